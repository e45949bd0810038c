#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>

struct sqlite3;

namespace store {

class DataSet;
class Statement;

// One connection to the shop's database file. Posts and deletes commit at
// once unless a Transaction is open.
class Database : public QObject {
    Q_OBJECT
public:
    // Opens (creating when missing) the file. Throws Error when the file
    // cannot be opened or is not a database; such a file is left untouched.
    explicit Database(const QString& file, QObject* parent = nullptr);
    ~Database() override;

    const QString& file() const { return m_file; }
    QSqlDatabase& sql() { return m_db; }
    // Shuts the connection while its file is swapped; sql().open() opens it
    // again. The kept statements go first: SQLite will not close a
    // connection that still has one, and they would run on it ever after.
    void closeConnection();
    sqlite3* handle() const;

    // Runs one statement with positional values. Throws Error on failure.
    void exec(const QString& sqlText, const QVariantList& values = {});
    QSqlQuery prepare(const QString& sqlText);
    // A statement prepared once and kept for this connection, for those
    // run on every line of a sale. Not re-entrant: bind, run, read it and
    // finish() before the same text is asked for again.
    Statement& cached(const QString& sqlText);
    // Throws Error with context when the query failed.
    static void check(const QSqlQuery& q, const QString& context);

    bool tableExists(const QString& name);
    QStringList columns(const QString& table);
    QStringList indexes(const QString& table);

    // Nested transactions as savepoints; the outermost commits.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }

    void attach(DataSet* ds);
    void detach(DataSet* ds);

Q_SIGNALS:
    void rolledBack();

private:
    QString m_file;
    QString m_conn;
    QSqlDatabase m_db;
    int m_depth = 0;
    bool m_doomed = false;   // an inner rollback failed: the outer one may not commit
    QList<DataSet*> m_sets;
    QHash<QString, std::shared_ptr<Statement>> m_cached;
    void execCached(const QString& sqlText);
};

// RAII: commits only when commit() is called; rolls back otherwise, and
// every open table then shows what is on disk again.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();
    void rollback();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& m_db;
    bool m_done = false;
};

} // namespace store
