#include "store/Audit.h"
#include "base/Clock.h"
#include "base/Login.h"
#include "store/CreateDB.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include <QSqlQuery>
#include <sqlite3.h>
#include <limits>

namespace store::audit {

const QString kNew = QStringLiteral("신규");
const QString kChange = QStringLiteral("수정");
const QString kDelete = QStringLiteral("삭제");
const QString kPurge = QStringLiteral("정리");

namespace {

const QString kTriggerPrefix = QStringLiteral("vetly_audit_");

void resultText(sqlite3_context* ctx, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void nowFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    // Formatting the time cost more than the rest of a logged post: the text
    // is made again only when the second changes.
    static thread_local qint64 second = std::numeric_limits<qint64>::min();
    static thread_local QByteArray text;
    const qint64 s = Clock::pinned() ? Clock::now().toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch();
    if (s != second || Clock::pinned()) {
        text = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        second = Clock::pinned() ? std::numeric_limits<qint64>::min() : s;
    }
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void accountFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    const login::State& s = login::current();
    if (s.loggedIn && !s.userName.isEmpty())
        resultText(ctx, s.userName);
    else
        sqlite3_result_null(ctx);
}

void registerFunctions(Database& db)
{
    sqlite3* h = db.handle();
    if (!h)
        throw Error(QStringLiteral("변경 기록을 시작할 수 없습니다.\r%1").arg(db.file()));
    if (sqlite3_create_function_v2(h, "vetly_now", 0, SQLITE_UTF8, nullptr, nowFunction, nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_create_function_v2(h, "vetly_account", 0, SQLITE_UTF8, nullptr, accountFunction, nullptr, nullptr, nullptr)
               != SQLITE_OK)
        throw Error(QStringLiteral("변경 기록을 시작할 수 없습니다.\r%1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
}

QString literal(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// A value as the log keeps it. Pictures and other bytes are not copied into
// the log (JSON cannot hold them, and a photo per change would swell it): the
// log says how many bytes there were. Stored password digests never go in.
QString logged(const TableDef& t, const FieldDef& f, const char* row)
{
    const QString col = QStringLiteral("%1.%2").arg(QLatin1String(row), quoteId(f.name));
    if (t.name == QLatin1String("UserList") && f.name.compare(QLatin1String("Passwd"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE '***' END").arg(col);
    // Only fields that may hold bytes are checked: a plain column costs nothing extra.
    if (f.type == FieldType::Blob || f.type == FieldType::Graphic || f.type == FieldType::Memo)
        return QStringLiteral("CASE typeof(%1) WHEN 'blob' THEN '(' || length(%1) || ' bytes)' ELSE %1 END").arg(col);
    return col;
}

QString keyObject(const TableDef& t, const char* row)
{
    QStringList parts;
    for (const QString& k : t.primary)
        parts << literal(k) << QStringLiteral("%1.%2").arg(QLatin1String(row), quoteId(k));
    if (parts.isEmpty())
        parts << QStringLiteral("'rowid'") << QStringLiteral("%1.rowid").arg(QLatin1String(row));
    return QStringLiteral("json_object(%1)").arg(parts.join(QLatin1Char(',')));
}

QString gonoOf(const TableDef& t, const char* row)
{
    const FieldDef* g = t.field(QStringLiteral("Gono"));
    return g ? QStringLiteral("%1.%2").arg(QLatin1String(row), quoteId(g->name)) : QStringLiteral("NULL");
}

QString insertHead(const TableDef& t, const QString& action)
{
    return QStringLiteral("INSERT INTO \"Audit\"(At, Account, TableName, Action, RowKey, Gono, Changes) ")
           + QStringLiteral("SELECT vetly_now(), vetly_account(), %1, %2, ").arg(literal(t.name), literal(action));
}

// A new or deleted row: every field's value on its side of the pair.
QString wholeRowTrigger(const TableDef& t, const QList<FieldDef>& fields, bool inserted)
{
    const char* row = inserted ? "NEW" : "OLD";
    QStringList pairs;
    for (const FieldDef& f : fields) {
        const QString v = logged(t, f, row);
        pairs << literal(f.name)
              << (inserted ? QStringLiteral("json_array(NULL, %1)").arg(v) : QStringLiteral("json_array(%1, NULL)").arg(v));
    }
    return QStringLiteral("CREATE TEMP TRIGGER %1 AFTER %2 ON main.%3 BEGIN %4%5, %6, json_object(%7); END")
        .arg(quoteId(kTriggerPrefix + (inserted ? QStringLiteral("i_") : QStringLiteral("d_")) + t.name),
             inserted ? QStringLiteral("INSERT") : QStringLiteral("DELETE"), quoteId(t.name),
             insertHead(t, inserted ? kNew : kDelete), keyObject(t, row), gonoOf(t, row), pairs.join(QLatin1Char(',')));
}

// A changed row: only the fields that changed, each with its old and new value.
QString changeTrigger(const TableDef& t, const QList<FieldDef>& fields)
{
    QStringList when, rows;
    for (const FieldDef& f : fields) {
        const QString c = quoteId(f.name);
        when << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(c);
        rows << QStringLiteral("SELECT %1 AS k, %2 AS o, %3 AS n, OLD.%4 IS NOT NEW.%4 AS d")
                    .arg(literal(f.name), logged(t, f, "OLD"), logged(t, f, "NEW"), c);
    }
    return QStringLiteral("CREATE TEMP TRIGGER %1 AFTER UPDATE ON main.%2 WHEN %3 BEGIN %4%5, %6, "
                          "json_group_object(k, json_array(o, n)) FROM (%7) WHERE d; END")
        .arg(quoteId(kTriggerPrefix + QStringLiteral("u_") + t.name), quoteId(t.name), when.join(QStringLiteral(" OR ")),
             insertHead(t, kChange), keyObject(t, "OLD"), gonoOf(t, "NEW"), rows.join(QStringLiteral(" UNION ALL ")));
}

QStringList triggerNames(Database& db)
{
    QStringList names;
    QSqlQuery q = db.prepare(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND name LIKE ?"));
    q.addBindValue(kTriggerPrefix + QLatin1Char('%'));
    Database::check(q, QStringLiteral("변경 기록"));
    if (!q.exec())
        Database::check(q, QStringLiteral("변경 기록"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void dropTriggers(Database& db)
{
    for (const QString& n : triggerNames(db))
        db.exec(QStringLiteral("DROP TRIGGER temp.%1").arg(quoteId(n)));
}

} // namespace

bool excluded(const QString& table)
{
    // Postal codes are reference data a download replaces wholesale.
    static const QStringList scratch{QStringLiteral("Clinictmp"), QStringLiteral("SangpumInTmp"), QStringLiteral("Temp"),
                                     QStringLiteral("Temp1"),     QStringLiteral("Label"),        QStringLiteral("Barcode"),
                                     QStringLiteral("Zipcode"),   QStringLiteral("Audit")};
    return scratch.contains(table, Qt::CaseInsensitive);
}

void install(Database& db)
{
    registerFunctions(db);
    if (!db.tableExists(auditTable().name))
        CreateDB::createTable(db, auditTable().name);
    dropTriggers(db);
    for (const TableDef& t : schema()) {
        if (excluded(t.name) || !db.tableExists(t.name))
            continue;
        // Only the columns the file has: a trigger naming a missing one would fail every post.
        const QStringList present = db.columns(t.name);
        QList<FieldDef> fields;
        for (const FieldDef& f : t.fields)
            if (present.contains(f.name, Qt::CaseInsensitive))
                fields << f;
        if (fields.isEmpty())
            continue;
        db.exec(wholeRowTrigger(t, fields, true));
        db.exec(changeTrigger(t, fields));
        db.exec(wholeRowTrigger(t, fields, false));
    }
}

void uninstall(Database& db) { dropTriggers(db); }

bool installed(Database& db) { return !triggerNames(db).isEmpty(); }

int purge(Database& db, const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid() || from > to)
        throw Error(QStringLiteral("기간이 올바르지 않습니다."));
    registerFunctions(db);
    const QString a = from.toString(QStringLiteral("yyyy-MM-dd"));
    const QString b = to.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    Transaction tx(db);
    QSqlQuery del = db.prepare(QStringLiteral("DELETE FROM \"Audit\" WHERE At >= ? AND At < ?"));
    del.addBindValue(a);
    del.addBindValue(b);
    if (!del.exec())
        Database::check(del, QStringLiteral("변경 기록 정리"));
    const int removed = del.numRowsAffected();
    del.finish();
    db.exec(QStringLiteral("INSERT INTO \"Audit\"(At, Account, TableName, Action, RowKey, Gono, Changes) "
                           "VALUES (vetly_now(), vetly_account(), 'Audit', ?, json_object('시작일', ?, '종료일', ?), NULL, "
                           "json_object('삭제 건수', json_array(?, NULL)))"),
            {kPurge, a, to.toString(QStringLiteral("yyyy-MM-dd")), removed});
    tx.commit();
    return removed;
}

} // namespace store::audit
