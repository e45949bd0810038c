#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class IniFile;

namespace store {
class DataSet;
class Query;
}

// The analysis lists: the twelve report kinds as data, the query of a kind
// with its period, range conditions and sort (every value bound, every field
// name checked against the table's schema), the saved column layouts, the sum
// and average of a column and the e-mail recipients of a customer list.
namespace analysis {

constexpr int kKindCount = 12;
constexpr int kCustomers = 0;      // "회원 등록 현황"
constexpr int kBelowStock = 3;     // "적정재고 미달상품"
constexpr int kGoodsSales = 7;     // "기간 상품 판매 현황"
constexpr int kDailySummary = 11;  // "일별 매출 현황", built elsewhere
constexpr int kMaxConditions = 10;
constexpr int kMaxLayoutKeys = 51; // keys "0".."50"

struct Kind {
    QString title;
    QString table;         // as the schema names it
    QString periodField;   // empty: no period
    QString defaultSort;   // empty: the table's own order
    // Column titles in the order listed; fields missing here show their name.
    QList<QPair<QString, QString>> titles;
    QStringList hidden;    // in the query, not in the grid
};

const Kind& kind(int k);           // 0..11; throws store::Error otherwise
bool usesPeriod(int k);            // 4..11

// The title of field in kind k: its listed title, else the field's name.
QString columnTitle(int k, const QString& field);
// The schema's spelling of a field of kind k's table; throws store::Error
// when the table has no such field (no name reaches SQL unchecked).
QString schemaField(int k, const QString& field);
bool isNumberField(int k, const QString& field);

struct Condition {
    QString field;
    QString from;
    QString to;
};

struct Sort {
    QString field;
    bool descending = false;
};

// A condition as entered: commas dropped from both ends of the range, the
// field checked, a number field given numbers. Throws store::Error with the
// message for the user.
Condition makeCondition(int k, const QString& field, const QString& from, const QString& to);
// Adds c; an eleventh condition is refused (store::Error).
void addCondition(QList<Condition>& list, const Condition& c);
// Throws the same refusal when the list has no room for another condition.
void checkConditionRoom(const QList<Condition>& list);
// "성명 :가-->나", the line of the condition list.
QString conditionLine(int k, const Condition& c);
// "오름차순 : 성명" / "내림차순 : 성명".
QString sortLine(int k, const Sort& s);

// Checks a period box: "YYYY-MM-DD" with a four-digit year and a real date.
// Throws store::Error naming the box otherwise.
void checkPeriodDate(const QString& text, const QString& boxName);

struct Request {
    int kind = kCustomers;
    QString from;   // period, kinds 4..10
    QString to;
    QList<Condition> conditions;
    std::optional<Sort> sort;   // none: the kind's default, ascending
};

// Puts the SQL of the request into q with every value bound (q is left
// closed). Kinds 0..10; throws store::Error on a bad period or field.
void buildQuery(store::Query& q, const Request& r);
// Titles and hidden fields of kind k on an opened result.
void applyTitles(store::DataSet& ds, int k);

// ---- Saved column layouts ----------------------------------------------------

struct LayoutColumn {
    QString field;
    int width = -1;   // -1: keep the width the grid has
};

QString layoutSection(int k);   // "GRID_analyze" + title
// The saved layout by grid position: entry n is key "n", or nothing.
QList<std::optional<LayoutColumn>> readLayout(const IniFile& ini, int k);
// Writes one key per grid position (the section is written anew).
void writeLayout(IniFile& ini, int k, const QList<LayoutColumn>& columns);
// The grid columns (fields, in order) after a saved layout is put on them:
// each saved field in turn moves to its position and takes its width. A
// field the result no longer has is skipped; a position past the end means
// the last column.
QList<LayoutColumn> arrange(const QStringList& columns, const QList<std::optional<LayoutColumn>>& saved);

// ---- Column totals and e-mail recipients ------------------------------------

struct Totals {
    double sum = 0;
    double average = 0;
    QString sumText;       // "###,###", or "0" when the sum is 0
    QString averageText;
};
// Sum of a column over every row, empty values skipped in the sum but
// counted in the divisor.
Totals totals(store::DataSet& ds, int field);

// The customers' e-mail addresses that can be sent to: trimmed, an "@" after
// the first character. Each is kept as stored.
bool isMailAddress(const QString& email);
QStringList mailRecipients(store::DataSet& ds, const std::function<void(int done, int total)>& progress = {});

} // namespace analysis
