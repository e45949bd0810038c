#pragma once
#include "store/DataSet.h"
#include <QStringList>
#include <QVariantMap>

class QSqlQuery;

namespace store {

class Database;

// SQL text with named parameters (":name"), opened into an in-memory result
// or executed. Values always travel as bound parameters.
class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(Database* db, const QString& name = QStringLiteral("Query"), QObject* parent = nullptr);

    QString name() const override { return m_name; }
    bool active() const override { return m_active; }

    void setSql(const QString& text);
    QString sql() const { return m_lines.join(QLatin1Char('\n')); }
    void clearSql();
    void addLine(const QString& line);

    // Parameter by name, without the colon. Values stay until the SQL changes.
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const { return m_params.value(name); }

    void open();
    void close();
    // Runs a statement that returns no rows; gives the rows it changed.
    int execSql();

    QVariant value(int col) const override;
    QVariant valueAt(int row, int col) override;
    int recordCount() const override { return int(m_rows.size()); }
    int recNo() const override { return m_pos < 0 ? 0 : m_pos + 1; }
    void setRecNo(int n) override;

protected:
    void goTo(int row) override;

private:
    void bindAll(QSqlQuery& q) const;
    Database* m_db;
    QString m_name;
    QStringList m_lines;
    QVariantMap m_params;
    bool m_active = false;
    QVector<QVector<QVariant>> m_rows;
    int m_pos = -1;
};

// A condition that the field expression holds the value expression (a
// bound parameter such as ":text"), literally and as written; never true for
// an empty value or a NULL field. Taking the value out of the field changes
// it exactly then, on every engine: LIKE would read "%" and "_" in a typed
// text as wildcards, and ignores case on one engine but not on another.
QString holdsSql(const QString& field, const QString& value);

} // namespace store
