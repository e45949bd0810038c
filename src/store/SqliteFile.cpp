/*
 * Copies SQLite databases page by page through the backup interface and reads them through the C
 * interface, apart from the program's usual queries. copyLive() copies from a connection that is
 * already open, copyFile() opens its source itself. Reader opens a file read-only and passes its
 * statements to Rows, which steps through them and frees them. Each Rows must be gone before its
 * Reader, since SQLite refuses to close a connection that still has statements. Failures are
 * thrown, except that Reader's constructor stores its message for later.
 */
#include "store/SqliteFile.h"
#include "store/Database.h"
#include "store/Schema.h"
#include <QFile>
#include <QMap>
#include <QThread>
#include <sqlite3.h>

namespace store::sqlitefile {

namespace {

// The text belongs to the connection and a later call may replace it, so it is copied here, right
// after the failure.
QString messageOf(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

// A throwaway copy: no journal, no waiting for the disk.
void openCopy(const QString& target, Db& dst, int& rc)
{
    sqlite3* raw = nullptr;
    // A failed open usually still yields a handle. It goes to dst before rc is tested, so the
    // caller can read the message from it and it is closed either way.
    rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                         nullptr);
    dst.reset(raw);
    // Without a journal an interrupted copy can't be rolled back, so a target left by a failure is
    // not usable.
    if (rc == SQLITE_OK)
        sqlite3_exec(raw, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
}

QString textOf(const Rows& r, int c)
{
    // Passing the size keeps text with zero bytes whole; a NULL column has size 0 and gives an
    // empty string.
    const Rows::Bytes b = r.bytes(c);
    return QString::fromUtf8(b.data, b.size);
}

} // namespace

// Throws when the database isn't open or the copy fails; a normal return means that the target was
// completed and closed.
void copyLive(Database& db, const QString& target)
{
    sqlite3* src = db.handle();
    if (!src)
        throw Error(QStringLiteral("자료 파일이 열려 있지 않습니다."));
    auto failed = [](const QString& why) {
        return Error(QStringLiteral("자료 파일의 사본을 만들지 못했습니다.\r%1").arg(why));
    };
    Db dst;
    int rc;
    openCopy(target, dst, rc);
    if (rc != SQLITE_OK)
        throw failed(messageOf(dst.get()));
    // SQLite records a failure to start on the destination connection, hence the message from dst.
    sqlite3_backup* b = sqlite3_backup_init(dst.get(), "main", src, "main");
    if (!b)
        throw failed(messageOf(dst.get()));
    // Another program (a scheduled backup, the window) may hold the file
    // for a moment; wait a little for it rather than fail at once.
    for (int attempt = 0;; ++attempt) {
        // -1 asks for all remaining pages in one step, so success is SQLITE_DONE and not
        // SQLITE_OK.
        rc = sqlite3_backup_step(b, -1);
        // Attempts 0 to 99 each sleep 50 ms, about 5 seconds of pauses in total; the next busy
        // answer ends the loop. Other errors end it at once.
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && attempt < 100) {
            QThread::msleep(50);
            continue;
        }
        break;
    }
    // Finished before the result is tested, so the backup object is released on failure too and no
    // longer holds the destination open.
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        throw failed(QString::fromUtf8(sqlite3_errstr(rc)));
    // Closed by hand because the deleter would ignore a failure. If it fails, dst still owns the
    // handle.
    if (sqlite3_close(dst.get()) != SQLITE_OK)
        throw failed(messageOf(dst.get()));
    // The handle is already closed; without this the deleter would close it a second time.
    dst.release();
}

// Reports through CopyError which side failed, so a caller can tell an unreadable source from an
// unwritable target.
void copyFile(const QString& source, const QString& target)
{
    sqlite3* raw = nullptr;
    const QByteArray name = QFile::encodeName(source);
    // Read-write where it may (a reader cannot roll back a journal a killed
    // writer left), read-only where the file allows nothing else.
    int rc = sqlite3_open_v2(name.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // The failed first attempt may have left a handle, which must be closed before raw is used
        // again.
        sqlite3_close(raw);
        raw = nullptr;
        rc = sqlite3_open_v2(name.constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    }
    Db src(raw);
    if (rc != SQLITE_OK)
        throw CopyError(CopyError::Side::Source, messageOf(src.get()));
    sqlite3_busy_timeout(src.get(), 15000);
    // BEGIN alone takes no lock; the SELECT starts the read. It also makes a file that is no
    // database fail here, as a source error, and holds one state of the source until the COMMIT.
    if (sqlite3_exec(src.get(), "BEGIN; SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw CopyError(CopyError::Side::Source, messageOf(src.get()));

    Db dst;
    openCopy(target, dst, rc);
    if (rc != SQLITE_OK)
        throw CopyError(CopyError::Side::Target, messageOf(dst.get()));
    sqlite3_backup* b = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
    if (!b)
        throw CopyError(CopyError::Side::Target, messageOf(dst.get()));
    rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        throw CopyError(CopyError::Side::Target, QString::fromUtf8(sqlite3_errstr(rc)));
    sqlite3_exec(src.get(), "COMMIT", nullptr, nullptr, nullptr);
}

// Takes over the statement and finalizes it in the destructor, so callers must not do so
// themselves.
Rows::Rows(sqlite3* db, sqlite3_stmt* st) : m_db(db), m_st(st), m_columns(sqlite3_column_count(st)) {}

// The emptied source finalizes a null statement, which does nothing, so the statement is freed
// once.
Rows::Rows(Rows&& o) noexcept : m_db(o.m_db), m_st(o.m_st), m_columns(o.m_columns) { o.m_st = nullptr; }

Rows::~Rows() { sqlite3_finalize(m_st); }

// Stop at the first false: stepping a finished statement would run the query again from the start.
bool Rows::next()
{
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        throw ReadError(messageOf(m_db));
    return false;
}

QByteArray Rows::columnName(int c) const { return QByteArray(sqlite3_column_name(m_st, c)); }

// Tells the type of the value in this row, not the declared column type, which SQLite doesn't
// enforce in ordinary tables. Ask before reading the value, as a conversion makes the answer
// undefined.
Rows::Kind Rows::kind(int c) const
{
    switch (sqlite3_column_type(m_st, c)) {
    case SQLITE_INTEGER:
        return Kind::Integer;
    case SQLITE_FLOAT:
        return Kind::Real;
    case SQLITE_TEXT:
        return Kind::Text;
    case SQLITE_BLOB:
        return Kind::Blob;
    default:
        return Kind::Null;
    }
}

// NULL reads as 0 here and in real(), so check kind() where the difference matters.
qint64 Rows::integer(int c) const { return sqlite3_column_int64(m_st, c); }

double Rows::real(int c) const { return sqlite3_column_double(m_st, c); }

// The pointer first, then the size: asking for the size first could make
// SQLite convert the value and hand out a different buffer.
Rows::Bytes Rows::bytes(int c) const
{
    // Blobs are fetched as blobs to avoid a text conversion. The pointer is valid until the next
    // step, a conversion or the end of the Rows, so copy what must last.
    const char* data = sqlite3_column_type(m_st, c) == SQLITE_BLOB
                           ? static_cast<const char*>(sqlite3_column_blob(m_st, c))
                           : reinterpret_cast<const char*>(sqlite3_column_text(m_st, c));
    return Bytes{data, sqlite3_column_bytes(m_st, c)};
}

// Does not throw: the message is kept, damage() returns it and prepare() throws it.
Reader::Reader(const QString& file)
{
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        // The first read of the header: a file that is no database fails here.
        || sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        m_error = messageOf(m_db);
}

Reader::~Reader() { sqlite3_close(m_db); }

// The caller owns the statement, and here it goes straight into a Rows.
sqlite3_stmt* Reader::prepare(const QString& sql)
{
    if (!isOpen())
        throw ReadError(m_error);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        throw ReadError(messageOf(m_db));
    }
    return st;
}

// An empty result means no damage was found; otherwise it holds the messages, one per line. A read
// error during the check is returned as text too, not thrown.
QString Reader::damage(int limit)
{
    if (!isOpen())
        return m_error;
    // The check reads every page once: through a mapping of the file, not a
    // read call and a copy per page.
    sqlite3_exec(m_db, "PRAGMA mmap_size=2147418112", nullptr, nullptr, nullptr);
    QStringList found;
    try {
        Rows r(m_db, prepare(limit > 0 ? QStringLiteral("PRAGMA quick_check(%1)").arg(limit)
                                       : QStringLiteral("PRAGMA quick_check")));
        while (r.next())
            found << textOf(r, 0);
    } catch (const ReadError& e) {
        return e.text();
    }
    return found == QStringList{QStringLiteral("ok")} ? QString() : found.join(QLatin1Char('\r'));
}

QStringList Reader::tables()
{
    // In LIKE a bare underscore matches any character; the escape limits the exclusion to SQLite's
    // own tables, such as sqlite_sequence.
    Rows r(m_db, prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                        "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")));
    QStringList out;
    while (r.next())
        out << textOf(r, 0);
    return out;
}

QStringList Reader::columns(const QString& table)
{
    // SQLITE_STATIC makes SQLite use these bytes without copying them. Declared before the Rows,
    // they are destroyed after it.
    const QByteArray bound = table.toUtf8();
    sqlite3_stmt* st = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    // Built before the bind, so the statement is freed if binding throws.
    Rows r(m_db, st);
    if (sqlite3_bind_text(st, 1, bound.constData(), int(bound.size()), SQLITE_STATIC) != SQLITE_OK)
        throw ReadError(messageOf(m_db));
    QStringList out;
    while (r.next())
        out << textOf(r, 0);
    return out;
}

QStringList Reader::primaryKey(const QString& table)
{
    // Column 5 is the place in the key, counted from 1, or 0 outside it. The map sorts by it: for
    // a key (b, a) on columns a, b the result is b, a. A table without a key gives an empty list.
    Rows r(m_db, prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quoteId(table))));
    QMap<qint64, QString> byPosition;
    while (r.next())
        if (const qint64 pk = r.integer(5); pk > 0)
            byPosition.insert(pk, textOf(r, 1));
    return byPosition.values();
}

qint64 Reader::rowCount(const QString& table)
{
    Rows r(m_db, prepare(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteId(table))));
    // COUNT gives one row even for an empty table, so no row at all is treated as an error.
    if (!r.next())
        throw ReadError(messageOf(m_db));
    return r.integer(0);
}

Rows Reader::rows(const QString& table, const QStringList& orderBy)
{
    QStringList quoted;
    for (const QString& k : orderBy)
        quoted << quoteId(k);
    // Without key columns the rowid gives a stable order and is added as an extra last column,
    // which callers must allow for. With them the columns are the table's own.
    const QString sql = orderBy.isEmpty()
                            ? QStringLiteral("SELECT *, rowid FROM %1 ORDER BY rowid").arg(quoteId(table))
                            : QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                                  .arg(quoteId(table), quoted.join(QLatin1String(", ")));
    return Rows(m_db, prepare(sql));
}

} // namespace store::sqlitefile
