/*
 * Opens one SQLite connection through Qt, runs statements on it and nests transactions as
 * savepoints. m_depth counts the open levels and names their savepoints, so begin(), commit() and
 * rollback() must pair up in order. A rollback also makes the attached data sets reload.
 * Transaction wraps one level and undoes it unless it was committed. Statements kept by cached()
 * belong to the raw connection and must go before it closes.
 */
#include "store/Database.h"
#include "store/DataSet.h"
#include "store/Error.h"
#include "store/Schema.h"
#include "store/Statement.h"
#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <sqlite3.h>

namespace store {

namespace {
// Qt replaces a connection when its name is used again, so each Database in the process needs its
// own.
QAtomicInt g_connCounter;

QString errorText(const QSqlError& e)
{
    QString t = e.databaseText();
    if (t.isEmpty())
        t = e.text();
    return t.trimmed();
}
} // namespace

Database::Database(const QString& file, QObject* parent) : QObject(parent), m_file(file)
{
    m_conn = QStringLiteral("vetly-%1").arg(g_connCounter.fetchAndAddRelaxed(1));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conn);
    m_db.setDatabaseName(file);
    if (!m_db.open()) {
        const QString why = errorText(m_db.lastError());
        // The member must let go of the connection before removeDatabase(), which expects no user
        // of it to be left.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_conn);
        throw Error(QStringLiteral("데이터 파일을 열 수 없습니다.\r%1\r%2").arg(file, why));
    }
    // Reading the schema is the first access that touches the file's header:
    // a file that is not a database fails here before anything is written.
    try {
        // Declared inside the try block, so the query is gone before the handler removes the
        // connection.
        QSqlQuery probe(m_db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            throw Error(errorText(probe.lastError()));
        probe.finish();
        exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        // No table declares a foreign key yet; one added later is enforced from its first day.
        exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    } catch (const Error& e) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_conn);
        throw Error(QStringLiteral("데이터 파일을 열 수 없습니다.\r%1\r%2").arg(file, e.text()));
    }
}

// Unfinished transactions are rolled back, never committed. Data sets hear of the end while the
// connection is still open. The loop walks m_sets itself, so databaseGone() must not call
// detach().
Database::~Database()
{
    m_cached.clear();
    for (DataSet* ds : m_sets)
        ds->databaseGone();
    m_sets.clear();
    if (m_db.isValid()) {
        if (m_depth > 0)
            m_db.exec(QStringLiteral("ROLLBACK"));
        m_db.close();
    }
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_conn);
}

void Database::closeConnection()
{
    m_cached.clear();
    m_db.close();
}

sqlite3* Database::handle() const
{
    const QVariant v = m_db.driver()->handle();
    // The type name is checked before the cast; any other driver handle gives null.
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

QSqlQuery Database::prepare(const QString& sqlText)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sqlText))
        throw Error(QStringLiteral("SQL 문을 준비할 수 없습니다.\r%1\r%2").arg(errorText(q.lastError()), sqlText));
    return q;
}

// The exact text is the key. The reference stays good when the hash grows, since the entry only
// points to the statement, but it ends with closeConnection().
Statement& Database::cached(const QString& sqlText)
{
    auto it = m_cached.find(sqlText);
    if (it == m_cached.end())
        it = m_cached.insert(sqlText, std::make_shared<Statement>(handle(), sqlText));
    return **it;
}

void Database::execCached(const QString& sqlText)
{
    Statement& s = cached(sqlText);
    const bool ok = s.exec();
    // The message is copied before finish(), which runs on success and failure alike so that the
    // kept statement is not left mid-run.
    const QString why = s.lastError();
    s.finish();
    if (!ok)
        throw Error(QStringLiteral("자료를 처리하지 못했습니다.\r%1").arg(why));
}

void Database::check(const QSqlQuery& q, const QString& context)
{
    if (q.lastError().isValid())
        throw Error(context + QStringLiteral("\r") + errorText(q.lastError()));
}

void Database::exec(const QString& sqlText, const QVariantList& values)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    bool ok;
    if (values.isEmpty()) {
        ok = q.exec(sqlText);
    } else {
        ok = q.prepare(sqlText);
        for (const QVariant& v : values)
            q.addBindValue(v);
        // A failed prepare skips the run, so the error reported is the one from preparing.
        ok = ok && q.exec();
    }
    if (!ok)
        throw Error(QStringLiteral("자료를 처리하지 못했습니다.\r%1").arg(errorText(q.lastError())));
}

bool Database::tableExists(const QString& name)
{
    QSqlQuery q = prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE"));
    q.addBindValue(name);
    if (!q.exec())
        check(q, QStringLiteral("테이블 목록을 읽을 수 없습니다."));
    return q.next();
}

QStringList Database::columns(const QString& table)
{
    QStringList out;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteId(table))))
        check(q, QStringLiteral("테이블 구조를 읽을 수 없습니다."));
    while (q.next())
        out << q.value(1).toString();
    return out;
}

QStringList Database::indexes(const QString& table)
{
    QStringList out;
    // Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY have no SQL text and are left
    // out.
    QSqlQuery q = prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL"));
    q.addBindValue(table);
    if (!q.exec())
        check(q, QStringLiteral("인덱스 목록을 읽을 수 없습니다."));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void Database::begin()
{
    // The depth rises only after the savepoint exists, so a failure leaves the count right.
    execCached(QStringLiteral("SAVEPOINT vt%1").arg(m_depth + 1));
    ++m_depth;
}

void Database::commit()
{
    if (m_depth == 0)
        throw Error(QStringLiteral("진행 중인 트랜잭션이 없습니다."));
    if (m_doomed && m_depth == 1) {
        // An inner step could not be undone: saving the rest would save it too.
        rollback();
        throw Error(QStringLiteral("변경 내용을 되돌리지 못해 저장하지 않았습니다."));
    }
    // Releasing vt1 commits to disk; releasing vt2 only merges its work into vt1. If this throws,
    // the depth is unchanged and the same level can still be rolled back.
    execCached(QStringLiteral("RELEASE vt%1").arg(m_depth));
    --m_depth;
}

// ROLLBACK TO undoes the work but leaves the savepoint in place, so RELEASE must follow. At depth
// 2 this undoes and releases vt2 and leaves depth 1.
void Database::rollback()
{
    if (m_depth == 0)
        return;
    const int level = m_depth;
    --m_depth;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("ROLLBACK TO vt%1").arg(level)) || !q.exec(QStringLiteral("RELEASE vt%1").arg(level))) {
        // The savepoint is gone when SQLite already rolled the whole
        // transaction back on its own (e.g. a full disk).
        if (level == 1)
            q.exec(QStringLiteral("ROLLBACK"));
        else
            m_doomed = true; // what the inner step wrote may still be there
    }
    if (level == 1)
        m_doomed = false;
    // Every table must show the disk again, even when one of them cannot.
    const QList<DataSet*> sets = m_sets;
    // Only the first failure is kept, and it is thrown after the other sets have reloaded and
    // rolledBack() has gone out.
    QString failed;
    for (DataSet* ds : sets) {
        try {
            ds->afterRollback();
        } catch (const Error& e) {
            if (failed.isEmpty())
                failed = e.text();
        }
    }
    Q_EMIT rolledBack();
    if (!failed.isEmpty())
        throw Error(failed);
}

void Database::attach(DataSet* ds)
{
    // A set listed twice would reload twice. The pointers are not owned.
    if (!m_sets.contains(ds))
        m_sets.append(ds);
}

void Database::detach(DataSet* ds) { m_sets.removeAll(ds); }

Transaction::Transaction(Database& db) : m_db(db) { m_db.begin(); }

Transaction::~Transaction()
{
    if (!m_done) {
        // An exception leaving a destructor would end the program, so errors stop here; call
        // rollback() to see them.
        try {
            m_db.rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    if (m_done)
        return;
    // Set before the attempt, so the destructor cannot roll back a second time and undo an
    // enclosing level.
    m_done = true;
    try {
        m_db.commit();
    } catch (...) {
        // The commit's own error is the one to report, not a second one
        // from putting the tables back.
        try {
            // Does nothing when the failed commit already rolled back the outermost level, as the
            // depth is then 0.
            m_db.rollback();
        } catch (...) {
        }
        throw;
    }
}

void Transaction::rollback()
{
    if (m_done)
        return;
    m_done = true;
    m_db.rollback();
}

} // namespace store
