#pragma once
#include "store/Error.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

class Database;

// SQLite database files handled as files, beside the program's own
// connection: a consistent copy of a database in use, a file's integrity,
// and reading the tables of a file the program has not opened (a snapshot,
// the database of an archive). Whatever backend the shop runs on, a backup
// and an export go through a SQLite file, so this stays SQLite's.
namespace sqlitefile {

// Reading a file failed; the text is SQLite's.
class ReadError : public Error {
public:
    using Error::Error;
};

// A copy failed on one side; the text is SQLite's.
class CopyError : public Error {
public:
    enum class Side { Source, Target };
    CopyError(Side side, const QString& why) : Error(why), m_side(side) {}
    Side side() const { return m_side; }

private:
    Side m_side;
};

// The database of this connection copied into target (made or replaced) in
// one step of SQLite's online backup, so rows committed by anyone are in and
// half-written pages never are. Another program holding the file for a
// moment is waited for a little. Throws Error ("자료 파일의 사본을 만들지
// 못했습니다." and SQLite's reason).
void copyLive(Database& db, const QString& target);

// The database file source copied into target, read in one read transaction
// (taken with a busy wait, so a writer in the middle of its commit is waited
// for): one moment of the shop while others go on writing. Throws CopyError.
void copyFile(const QString& source, const QString& target);

class Reader;

// The rows of one table, read forward. A value is valid until the next
// next(); text comes as UTF-8 as the file holds it, without a copy.
class Rows {
public:
    enum class Kind { Null, Integer, Real, Text, Blob };
    struct Bytes {
        const char* data;
        int size;
    };

    Rows(Rows&&) noexcept;
    ~Rows();

    // The next row; false at the end. Throws ReadError.
    bool next();
    int columnCount() const { return m_columns; }
    QByteArray columnName(int c) const;
    Kind kind(int c) const;
    qint64 integer(int c) const;
    double real(int c) const;
    // A text's or a blob's bytes as stored.
    Bytes bytes(int c) const;

private:
    friend class Reader;
    Rows(sqlite3* db, sqlite3_stmt* st);
    sqlite3* m_db;
    sqlite3_stmt* m_st;
    int m_columns;
};

// A database file opened read-only for reading, apart from the program's
// connection. Never writes to the file.
class Reader {
public:
    // Opens the file; isOpen() tells whether it could be read as a database.
    explicit Reader(const QString& file);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool isOpen() const { return m_error.isEmpty(); }
    // Why the file could not be opened, in SQLite's words.
    const QString& error() const { return m_error; }

    // Empty when SQLite's quick check finds nothing wrong; otherwise what it
    // found (at most limit problems; 0: SQLite's own limit) or why it could
    // not look.
    QString damage(int limit = 0);
    // The tables, SQLite's own left out. Throws ReadError.
    QStringList tables();
    // A table's fields in order; empty when there is no such table. Throws ReadError.
    QStringList columns(const QString& table);
    // A table's primary key fields in key order; empty when it has none.
    QStringList primaryKey(const QString& table);
    qint64 rowCount(const QString& table);
    // Every field of the table in order of orderBy (field names); with none,
    // in the order rows were stored, the row id then a last column.
    Rows rows(const QString& table, const QStringList& orderBy);

private:
    sqlite3_stmt* prepare(const QString& sql);
    sqlite3* m_db = nullptr;
    QString m_error;
};

} // namespace sqlitefile
} // namespace store
