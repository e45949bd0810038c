#include "store/Audit.h"
#include "base/Clock.h"
#include "base/Login.h"
#include "store/CreateDB.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include <QSqlQuery>
#include <sqlite3.h>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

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
    const qint64 s = Clock::secsSinceEpoch();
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

// The log's JSON is written here rather than with SQLite's JSON functions: a
// call per field, each value wrapped and unwrapped again, made a logged post
// of a new row cost half as much again as the post itself.
// Each field's key as it opens its pair in the JSON: "Name":[
using Names = std::vector<std::string>;

const Names* fieldNames(sqlite3_value* list)
{
    // The list is a constant of its trigger; a trigger fires once per row
    // and splitting its list each time cost a tenth of a logged line. The
    // lists are few (one per table and action), kept for the program's life.
    struct Known {
        std::string text;
        Names names;
    };
    static thread_local std::deque<Known> known;
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(list));
    const size_t size = size_t(sqlite3_value_bytes(list));
    if (!text)
        text = "";
    for (const Known& k : known)
        if (k.text.size() == size && std::memcmp(k.text.data(), text, size) == 0)
            return &k.names;
    Known k{std::string(text, size), {}};
    std::string current;
    for (size_t i = 0;; ++i) {
        if (i == size || text[i] == ',') {
            k.names.push_back("\"" + current + "\":[");
            current.clear();
            if (i == size)
                break;
        } else {
            current += text[i];
        }
    }
    known.push_back(std::move(k));
    return &known.back().names;
}

void appendString(std::string& out, const char* s, int n)
{
    out += '"';
    int run = 0;   // start of the characters that need no escape
    for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(s + run, size_t(i - run));
        run = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
        }
    }
    out.append(s + run, size_t(n - run));
    out += '"';
}

// Pictures and other bytes are not copied into the log (a photo per change
// would swell it): the log says how many bytes there were.
void appendValue(std::string& out, sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        out += "null";
        break;
    case SQLITE_INTEGER: {
        char buf[24];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, sqlite3_value_int64(v)).ptr);
        break;
    }
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        if (!std::isfinite(d)) {
            out += "null";
            break;
        }
        char buf[64];
        // Whole amounts, most of a shop's money, written as "%!.15g" writes
        // them ("6000.0") without going through its formatter.
        if (d != 0 && std::fabs(d) < 1e15 && d == std::trunc(d)) {
            char* end = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d)).ptr;
            out.append(buf, end).append(".0");
            break;
        }
        sqlite3_snprintf(sizeof buf, buf, "%!.15g", d);
        out += buf;
        break;
    }
    case SQLITE_TEXT:
        appendString(out, reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        break;
    default: {
        const std::string bytes = "(" + std::to_string(sqlite3_value_bytes(v)) + " bytes)";
        appendString(out, bytes.data(), int(bytes.size()));
    }
    }
}

void appendPair(std::string& out, const std::string& key, sqlite3_value* oldValue, sqlite3_value* newValue)
{
    if (out.size() > 1)
        out += ',';
    out += key;
    if (oldValue)
        appendValue(out, oldValue);
    else
        out += "null";
    out += ',';
    if (newValue)
        appendValue(out, newValue);
    else
        out += "null";
    out += ']';
}

void resultJson(sqlite3_context* ctx, std::string& out)
{
    out += '}';
    sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

// vetly_audit_row(names, deleted, v1, …): every field of a new row (deleted 0)
// as [null, value], of a deleted one as [value, null].
void rowFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const Names* names = fieldNames(argv[0]);
    const bool deleted = sqlite3_value_int(argv[1]) != 0;
    std::string out = "{";
    out.reserve(512);
    for (int i = 2; i < argc && size_t(i - 2) < names->size(); ++i)
        appendPair(out, (*names)[size_t(i - 2)], deleted ? argv[i] : nullptr, deleted ? nullptr : argv[i]);
    resultJson(ctx, out);
}

// vetly_audit_diff(names, old1, new1, …): the fields whose value changed.
void diffFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const Names* names = fieldNames(argv[0]);
    std::string out = "{";
    out.reserve(512);
    for (int i = 1; i + 1 < argc && size_t((i - 1) / 2) < names->size(); i += 2) {
        sqlite3_value* o = argv[i];
        sqlite3_value* n = argv[i + 1];
        const int to = sqlite3_value_type(o), tn = sqlite3_value_type(n);
        const bool numbers = (to == SQLITE_INTEGER || to == SQLITE_FLOAT) && (tn == SQLITE_INTEGER || tn == SQLITE_FLOAT);
        bool same = to == tn;
        // Compared as the trigger's IS NOT compares: 3 and 3.0 are the same.
        if (numbers && to == SQLITE_INTEGER && tn == SQLITE_INTEGER)
            same = sqlite3_value_int64(o) == sqlite3_value_int64(n);
        else if (numbers)
            same = sqlite3_value_double(o) == sqlite3_value_double(n);
        else if (same && to != SQLITE_NULL)
            same = sqlite3_value_bytes(o) == sqlite3_value_bytes(n)
                   && std::memcmp(to == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(o)) : sqlite3_value_blob(o),
                                  to == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(n)) : sqlite3_value_blob(n),
                                  size_t(sqlite3_value_bytes(o))) == 0;
        if (!same)
            appendPair(out, (*names)[size_t((i - 1) / 2)], o, n);
    }
    resultJson(ctx, out);
}

void registerFunctions(Database& db)
{
    sqlite3* h = db.handle();
    if (!h)
        throw Error(QStringLiteral("변경 기록을 시작할 수 없습니다.\r%1").arg(db.file()));
    if (sqlite3_create_function_v2(h, "vetly_now", 0, SQLITE_UTF8, nullptr, nowFunction, nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_create_function_v2(h, "vetly_account", 0, SQLITE_UTF8, nullptr, accountFunction, nullptr, nullptr, nullptr)
               != SQLITE_OK
        || sqlite3_create_function_v2(h, "vetly_audit_row", -1, SQLITE_UTF8, nullptr, rowFunction, nullptr, nullptr, nullptr)
               != SQLITE_OK
        || sqlite3_create_function_v2(h, "vetly_audit_diff", -1, SQLITE_UTF8, nullptr, diffFunction, nullptr, nullptr, nullptr)
               != SQLITE_OK)
        throw Error(QStringLiteral("변경 기록을 시작할 수 없습니다.\r%1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
}

QString literal(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// A value as the log keeps it: stored password digests never go in.
QString logged(const TableDef& t, const FieldDef& f, const char* row)
{
    const QString col = QStringLiteral("%1.%2").arg(QLatin1String(row), quoteId(f.name));
    if (t.name == QLatin1String("UserList") && f.name.compare(QLatin1String("Passwd"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE '***' END").arg(col);
    return col;
}

QString nameList(const QList<FieldDef>& fields)
{
    QStringList names;
    for (const FieldDef& f : fields)
        names << f.name;
    return literal(names.join(QLatin1Char(',')));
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
    QStringList values;
    for (const FieldDef& f : fields)
        values << logged(t, f, row);
    return QStringLiteral("CREATE TEMP TRIGGER %1 AFTER %2 ON main.%3 BEGIN %4%5, %6, vetly_audit_row(%7, %8, %9); END")
        .arg(quoteId(kTriggerPrefix + (inserted ? QStringLiteral("i_") : QStringLiteral("d_")) + t.name),
             inserted ? QStringLiteral("INSERT") : QStringLiteral("DELETE"), quoteId(t.name),
             insertHead(t, inserted ? kNew : kDelete), keyObject(t, row), gonoOf(t, row), nameList(fields),
             inserted ? QStringLiteral("0") : QStringLiteral("1"), values.join(QLatin1Char(',')));
}

// A changed row: only the fields that changed, each with its old and new value.
QString changeTrigger(const TableDef& t, const QList<FieldDef>& fields)
{
    QStringList when, pairs;
    for (const FieldDef& f : fields) {
        when << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(quoteId(f.name));
        pairs << logged(t, f, "OLD") << logged(t, f, "NEW");
    }
    return QStringLiteral("CREATE TEMP TRIGGER %1 AFTER UPDATE ON main.%2 WHEN %3 BEGIN %4%5, %6, "
                          "vetly_audit_diff(%7, %8); END")
        .arg(quoteId(kTriggerPrefix + QStringLiteral("u_") + t.name), quoteId(t.name), when.join(QStringLiteral(" OR ")),
             insertHead(t, kChange), keyObject(t, "OLD"), gonoOf(t, "NEW"), nameList(fields), pairs.join(QLatin1Char(',')));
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
