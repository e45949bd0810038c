#pragma once
#include <QString>
#include <QVariant>
#include <QVector>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

// A statement prepared once on the program's connection and run many times,
// straight on SQLite. Qt's query layer cost a sale's line more than SQLite
// did: it builds a record of the column names on every run and copies each
// value twice. Values go in and come out as Qt's SQLite driver hands them
// over (a NULL as a null QString, whole numbers as qint64, text as QString),
// so a row read either way compares equal.
//
// Used like a QSqlQuery: bind, exec, next/value, finish. exec() runs the
// statement up to its first row, so a write is done when exec() returns.
class Statement {
public:
    // Throws Error when the text does not compile.
    Statement(sqlite3* db, const QString& sqlText);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const QString& sql() const { return m_sql; }

    // Values by position, from 0. Text is kept until the next finish().
    void bindValue(int index, const QVariant& value);
    // False on failure; lastError() then says why in SQLite's words.
    bool exec();
    // The next row (the first after exec()); false at the end or on failure.
    bool next();
    QVariant value(int col) const;
    int columnCount() const;
    // Lets go of the result and the bound values (and of the read lock a
    // half-read SELECT holds).
    void finish();
    const QString& lastError() const { return m_error; }
    qint64 lastInsertId() const;
    // Rows the last INSERT, UPDATE or DELETE run on this connection changed.
    int rowsChanged() const;

private:
    bool step();
    int bindText(int at, int index, const QString& text);

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
    QVector<QVariant> m_bound;   // keeps bound text alive while SQLite points at it
    QString m_error;
    bool m_pending = false;      // exec() stepped onto a row next() has not handed out yet
    bool m_onRow = false;
};

} // namespace store
