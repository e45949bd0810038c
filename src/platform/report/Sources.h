#pragma once
#include "platform/report/Report.h"
#include <QHash>

namespace store {
class DataSet;
class Table;
class Query;
} // namespace store

namespace report {

// A report over a store data set, from its first row on. Values are read by
// field name (any case, as the store names them); a name the data set does
// not have throws store::Error, so a misspelt definition shows at once.
class DataSetSource : public Source {
public:
    bool first() override;
    bool next() override;
    QVariant value(const QString& field) const override;
    QStringList fields() const override;

protected:
    explicit DataSetSource(store::DataSet* ds) : m_ds(ds) {}
    store::DataSet* m_ds;
    mutable QHash<QString, int> m_index;
    mutable QStringList m_fields;
};

// Over a table: its bound controls are frozen while the report walks it,
// and the row it stood on is current again when the source is destroyed.
class TableSource : public DataSetSource {
public:
    explicit TableSource(store::Table* t);
    ~TableSource() override;

private:
    store::Table* m_table;
    qint64 m_mark = -1;
};

// Over a query that is already open.
class QuerySource : public DataSetSource {
public:
    explicit QuerySource(store::Query* q);
    ~QuerySource() override;

private:
    int m_recNo;
};

} // namespace report
