#pragma once
#include "store/DataSet.h"
#include <QSqlQuery>
#include <QHash>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace store {

class Database;
class Statement;

// A cursor over one table: an ordered list of row ids for the current order
// and master filter, with rows fetched on demand. Posts and deletes are on
// disk when they return, unless a Transaction is open.
class Table : public DataSet {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Bookmark = qint64;

    Table(Database* db, const QString& tableName, QObject* parent = nullptr);
    ~Table() override;

    QString name() const override { return m_name; }
    const TableDef* def() const { return m_def; }
    Database* database() const { return m_db; }

    void open();
    void close();
    bool active() const override { return m_state != State::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    State state() const { return m_state; }
    bool editing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool modified() const { return m_modified; }

    // Order: a primary or secondary index, by name ("" = primary) or by its fields.
    void setIndexName(const QString& name);
    QString indexName() const { return m_indexName; }
    void setIndexFieldNames(const QString& fields);
    QString indexFieldNames() const { return m_indexFieldNames; }
    QStringList orderFields() const { return m_orderFields; }

    // Master-detail: only rows whose detailFields equal the master's current
    // masterFields are visible; the table follows the master as it moves.
    void setMasterSource(Table* master, const QString& masterFields, const QString& detailFields = QString());
    Table* masterSource() const { return m_master; }

    void append();
    void insert() { append(); }
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    void refresh();
    // One row changed behind the cursor's back (its key fields unchanged):
    // read again when it is shown or current, without reloading the row ids.
    void refreshRow(qint64 id);
    void emptyTable();

    // Exact key on the current order's leading fields.
    bool findKey(const QVariantList& values);
    // First row whose key is not below the values; the last row (eof) when none is.
    bool findNearest(const QVariantList& values);
    bool locate(const QString& field, const QVariant& value, bool caseInsensitive = true, bool partialKey = false);

    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const;
    void gotoBookmark(Bookmark b);

    QVariant value(int col) const override;
    void setValue(int col, const QVariant& v) override;
    QVariant valueAt(int row, int col) override;
    int recordCount() const override;
    int recNo() const override;
    void setRecNo(int n) override;
    qint64 rowId() const { return m_curId; }

protected:
    void goTo(int row) override;
    void checkBrowseMode() override;
    void afterRollback() override;
    void databaseGone() override;

private:
    void requireActive() const;
    void requireEditing(const char* op) const;
    void buildFields();
    void resolveOrder(const QStringList& fields, bool noCase);
    void applyOrder();
    QString orderClause() const;
    QString filterClause() const;
    QVariantList filterValues() const;
    void loadIds(qint64 keepId, int fallbackPos);
    void reposition(qint64 keepId, int fallbackPos);
    bool placeInserted(qint64 id);
    const QVector<QVariant>& rowById(qint64 id);
    QVector<QVariant> fetchRow(qint64 id);
    qint64 findFirst(const QString& extraWhere, const QVariantList& extraValues);
    bool positionOn(qint64 id);
    void onMasterChanged();
    QVariantList masterValues() const;
    QString comparisonCollate(int col) const;
    void clearBuffer();

    Database* m_db;
    QString m_name;
    const TableDef* m_def = nullptr;
    State m_state = State::Inactive;

    QString m_columnList;        // "rowid", "c1", ...
    int m_rowidAliasCol = -1;    // field holding the row id (auto key or integer primary)

    QString m_indexName;
    QString m_indexFieldNames;
    QStringList m_orderFields;   // empty = row id order
    bool m_orderNoCase = false;

    QPointer<Table> m_master;
    QStringList m_masterFields;
    QStringList m_detailFields;
    QVariantList m_linkValues;

    std::vector<qint64> m_ids;
    int m_pos = -1;
    qint64 m_curId = 0;
    QVector<QVariant> m_buf;
    std::vector<bool> m_changed;
    bool m_modified = false;
    int m_savedPos = -1;

    QHash<qint64, QVector<QVariant>> m_cache;
    std::unique_ptr<Statement> m_fetchQuery;
    std::unique_ptr<Statement> m_idsQuery;
    QString m_idsSql;
    // Posts reuse their prepared statements: a sale posts many rows and
    // preparing each again cost more than running it.
    std::unique_ptr<Statement> m_insertQuery;
    QHash<QByteArray, std::shared_ptr<Statement>> m_updateQueries;   // by the changed fields
    Statement& writeQuery(const QByteArray& changedKey, bool insert, const std::function<QString()>& sqlText);
    void dropStatements();
};

// A row being entered (insert or edit state) whose typed values must survive
// a failed save: the rollback puts the table back in browse state, and
// restore() starts the row again with what was typed, so the dialog can save
// once more.
class PendingRow {
public:
    explicit PendingRow(Table* t);
    // Back in the state it had, with its values; nothing when still editing.
    void restore();

private:
    Table* m_table;
    bool m_inserting;
    QVector<QVariant> m_values;
};

} // namespace store
