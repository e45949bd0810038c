#pragma once
#include "analysis/DailySummary.h"
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace store {
class Query;
}

// The figures behind the sales pictures: the daily summary's days gathered
// into days, weeks or months, and the best-selling products of a goods list.
// Pure data; the chart screen draws it.
namespace analysis {

enum class Bucket { Day, Week, Month };

// Days up to two months, weeks up to a year, months beyond.
Bucket bucketFor(const QDate& from, const QDate& to);

struct Series {
    QString name;
    QList<double> values;   // one per bucket
};

struct ChartData {
    Bucket bucket = Bucket::Day;
    QStringList labels;      // one per bucket, in time order
    QList<QDate> starts;     // the first day of each bucket
    QList<Series> series;
};

// Every bucket of from..to, sales rows outside it ignored. Services: the six
// kinds of business stacked, then "매출합계" (the line over the bars).
ChartData servicesChart(const QList<DayTotals>& days, const QDate& from, const QDate& to);
ChartData servicesChart(const QList<DayTotals>& days, const QDate& from, const QDate& to, Bucket bucket);
// Ways of payment: "현금", "카드", "미수".
ChartData paymentsChart(const QList<DayTotals>& days, const QDate& from, const QDate& to);
ChartData paymentsChart(const QList<DayTotals>& days, const QDate& from, const QDate& to, Bucket bucket);

// The n products with the largest sale amount among the rows of an open
// goods sales list (its SangpumCode, SangpumName and OutPay), largest first;
// rows without a product (a receivable paid, points paid out) are left out.
QList<QPair<QString, double>> topProducts(store::Query& goodsList, int n = 10);

// "1,234,567" for a chart's labels and tips.
QString amountText(double v);

} // namespace analysis
