#pragma once
#include "store/DataSet.h"
#include <QHash>
#include <QStringList>
#include <vector>

namespace store {
class Database;
}

// The change log as people read it: which rows of the log a viewer lists,
// and each row in words (the table's Korean name, the fields' captions,
// numbers as the grids show them).
namespace auditlog {

// What the viewer lists. Empty account, table and customer number mean any.
struct Filter {
    QString from, to;   // "YYYY-MM-DD", both days whole
    QString account;    // login name, exactly
    QString table;      // the log's table name ("Gomast"), exactly
    QString gono;       // customer number, exactly
};

// The Korean name the shop uses for a table ("Gomast" → "고객"); the name
// itself for a table it has none for.
QString tableTitle(const QString& table);
// A field's caption in a table's rows ("Gomast", "Outpay" → "매출금액").
QString fieldCaption(const QString& table, const QString& field);

// The changes of one log row, one "캡션: 이전 → 이후" per field in the
// table's field order; new and deleted rows list only their non-empty
// fields. changes is the log's JSON text.
QStringList changeLines(const QString& table, const QString& action, const QString& changes);
QString changeText(const QString& table, const QString& action, const QString& changes);
// The row's key fields as "캡션: 값", joined with ", ".
QString keyText(const QString& table, const QString& rowKey);

// The accounts and tables the log names, for the viewer's choices
// (accounts by name, tables by their Korean name).
QStringList accounts(store::Database& db);
QStringList tables(store::Database& db);
// The rows of the days from..to (for the purge question). Throws Error on a bad period.
int countPeriod(store::Database& db, const QString& from, const QString& to);

// Throws store::Error with the message a user sees for a bad period.
void checkPeriod(const QString& from, const QString& to);

// The log rows a filter selects, newest first, as a read-only data set for
// grids and exports: only the rows' numbers are held, and rows are read and
// put into words a page at a time as they are shown, so a log of half a
// million rows opens at once. Columns: No (hidden), 일시, 사용자, 테이블,
// 구분, 고객번호, 키, 변경 내용.
class LogSet : public store::DataSet {
    Q_OBJECT
public:
    enum Column { No, At, Account, Table, Action, Gono, Key, Changes, ColumnCount };

    explicit LogSet(store::Database* db, QObject* parent = nullptr);

    QString name() const override { return QStringLiteral("AuditLog"); }
    bool active() const override { return m_active; }

    // Lists the rows of the filter; throws Error (list unchanged) on a bad period.
    void open(const Filter& f);
    void close();
    const Filter& filter() const { return m_filter; }

    QVariant value(int col) const override;
    QVariant valueAt(int row, int col) override;
    int recordCount() const override { return int(m_ids.size()); }
    int recNo() const override { return m_pos < 0 ? 0 : m_pos + 1; }
    void setRecNo(int n) override;

    // The current row's changes, one field a line.
    QStringList currentLines();

protected:
    void goTo(int row) override;

private:
    struct Row {
        QVector<QVariant> values;
        QString table, action, changes;   // raw, for the detail lines
    };
    const Row& rowAt(int row);
    void loadPage(int page);

    store::Database* m_db;
    bool m_active = false;
    Filter m_filter;
    std::vector<qint64> m_ids;
    int m_pos = -1;
    QHash<int, QVector<Row>> m_pages;
};

} // namespace auditlog
