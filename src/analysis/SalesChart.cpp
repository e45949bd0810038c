/*
 * Adds daily totals up into the series of a chart, and ranks products by sale amount. The chart
 * functions choose a bucket size where none is given and hand gather() a list of names with
 * functions that read one figure of a day; services and payments differ only in that list.
 * gather() first lays out each bucket of the range with zeros and then adds the days in, so gaps
 * in the data keep their place on the axis. topProducts is separate and reads a query directly.
 */
#include "analysis/SalesChart.h"
#include "store/Query.h"
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace analysis {

namespace {

QDate bucketStart(const QDate& d, Bucket b)
{
    switch (b) {
    case Bucket::Day: return d;
    // dayOfWeek() runs from 1 to 7, so a Wednesday goes back two days and a Sunday six.
    case Bucket::Week: return d.addDays(1 - d.dayOfWeek());   // Monday
    case Bucket::Month: return QDate(d.year(), d.month(), 1);
    }
    return d;
}

QDate nextStart(const QDate& start, Bucket b)
{
    switch (b) {
    case Bucket::Day: return start.addDays(1);
    case Bucket::Week: return start.addDays(7);
    // Starts are the first of a month, so adding a month cannot be shortened by a month's length.
    case Bucket::Month: return start.addMonths(1);
    }
    return start.addDays(1);
}

QString label(const QDate& start, Bucket b, bool manyYears)
{
    switch (b) {
    case Bucket::Day: return start.toString(QStringLiteral("MM-dd"));
    // The "~" marks the first day of a span. The year is added only when the range touches two
    // years; month labels carry it in any case.
    case Bucket::Week: return start.toString(manyYears ? QStringLiteral("yy-MM-dd") : QStringLiteral("MM-dd")) + QStringLiteral("~");
    case Bucket::Month: return start.toString(QStringLiteral("yyyy-MM"));
    }
    return {};
}

using Pick = double (*)(const DayTotals&);

ChartData gather(const QList<DayTotals>& days, const QDate& from, const QDate& to, Bucket bucket,
                 const QList<QPair<QString, Pick>>& picks)
{
    ChartData c;
    c.bucket = bucket;
    for (const auto& p : picks)
        c.series << Series{p.first, {}};
    // An invalid or reversed range still returns the named series, but with no buckets and no
    // values.
    if (!from.isValid() || !to.isValid() || from > to)
        return c;
    const bool manyYears = from.year() != to.year();
    QHash<QDate, int> index;
    // The first start can lie before from: a range beginning on a Wednesday has its first week
    // labelled with the Monday.
    for (QDate s = bucketStart(from, bucket); s <= to; s = nextStart(s, bucket)) {
        index.insert(s, int(c.starts.size()));
        c.starts << s;
        c.labels << label(s, bucket, manyYears);
    }
    // Sized only now that the number of buckets is known; values, labels and starts must stay
    // equally long.
    for (Series& s : c.series)
        s.values = QList<double>(c.starts.size(), 0.0);
    for (const DayTotals& d : days) {
        const QDate date = QDate::fromString(d.date, Qt::ISODate);
        // Tested against the range and not the bucket, so days before from are left out even when
        // they share its first week.
        if (!date.isValid() || date < from || date > to)
            continue;
        const int i = index.value(bucketStart(date, bucket), -1);
        if (i < 0)
            continue;
        // Series k was made from pick k, so both lists keep the same order.
        for (int k = 0; k < picks.size(); ++k)
            c.series[k].values[i] += picks[k].second(d);
    }
    return c;
}

const QList<QPair<QString, Pick>>& servicePicks()
{
    // The order here is the order of the series. The last one reads the day's own total and does
    // not add up the six before it.
    static const QList<QPair<QString, Pick>> picks{
        {QStringLiteral("동물분양"), [](const DayTotals& d) { return d.pet; }},
        {QStringLiteral("상품판매"), [](const DayTotals& d) { return d.goods; }},
        {QStringLiteral("시술"), [](const DayTotals& d) { return d.grooming; }},
        {QStringLiteral("진료"), [](const DayTotals& d) { return d.clinic; }},
        {QStringLiteral("교배"), [](const DayTotals& d) { return d.breeding; }},
        {QStringLiteral("호텔"), [](const DayTotals& d) { return d.hotel; }},
        {QStringLiteral("매출합계"), [](const DayTotals& d) { return d.total; }},
    };
    return picks;
}

const QList<QPair<QString, Pick>>& paymentPicks()
{
    static const QList<QPair<QString, Pick>> picks{
        {QStringLiteral("현금"), [](const DayTotals& d) { return d.cash; }},
        {QStringLiteral("카드"), [](const DayTotals& d) { return d.card; }},
        {QStringLiteral("미수"), [](const DayTotals& d) { return d.owing; }},
    };
    return picks;
}

} // namespace

Bucket bucketFor(const QDate& from, const QDate& to)
{
    // Both ends count, so a single day gives 1. The limit of 62 holds two months of 31 days, and
    // 366 a leap year.
    const qint64 days = from.daysTo(to) + 1;
    if (days <= 62)
        return Bucket::Day;
    if (days <= 366)
        return Bucket::Week;
    return Bucket::Month;
}

ChartData servicesChart(const QList<DayTotals>& days, const QDate& from, const QDate& to)
{
    return servicesChart(days, from, to, bucketFor(from, to));
}

ChartData servicesChart(const QList<DayTotals>& days, const QDate& from, const QDate& to, Bucket bucket)
{
    return gather(days, from, to, bucket, servicePicks());
}

ChartData paymentsChart(const QList<DayTotals>& days, const QDate& from, const QDate& to)
{
    return paymentsChart(days, from, to, bucketFor(from, to));
}

ChartData paymentsChart(const QList<DayTotals>& days, const QDate& from, const QDate& to, Bucket bucket)
{
    return gather(days, from, to, bucket, paymentPicks());
}

QList<QPair<QString, double>> topProducts(store::Query& goodsList, int n)
{
    QList<QPair<QString, double>> out;
    if (!goodsList.active())
        return out;
    const int code = goodsList.fieldIndex(QStringLiteral("SangpumCode"));
    const int name = goodsList.fieldIndex(QStringLiteral("SangpumName"));
    const int amount = goodsList.fieldIndex(QStringLiteral("OutPay"));
    // Name and amount are required; without a code column the products are told apart by name
    // alone.
    if (name < 0 || amount < 0)
        return out;
    // Keyed by code and name: two products may share a name.
    QHash<QString, int> at;
    const int rows = goodsList.recordCount();
    for (int r = 0; r < rows; ++r) {
        const QString productName = goodsList.valueAt(r, name).toString().trimmed();
        const QString productCode = code >= 0 ? goodsList.valueAt(r, code).toString().trimmed() : QString();
        if (productName.isEmpty() && productCode.isEmpty())
            continue;
        // The separator keeps joined keys distinct: without it code "A1" with name "B" and code
        // "A" with name "1B" would both read "A1B".
        const QString key = productCode + QLatin1Char('\x1f') + productName;
        auto it = at.find(key);
        if (it == at.end()) {
            // The hash holds positions in out, so out must not be reordered before the last row is
            // added.
            it = at.insert(key, int(out.size()));
            out << qMakePair(productName.isEmpty() ? productCode : productName, 0.0);
        }
        out[*it].second += goodsList.valueAt(r, amount).toDouble();
    }
    // Equal amounts keep the order in which they first appeared in the list, so the result is the
    // same on each run.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // Cut only after sorting; a list shorter than n is returned whole.
    if (out.size() > n)
        out.resize(n);
    return out;
}

QString amountText(double v)
{
    QLocale c(QLocale::C);
    // The C locale leaves out group separators unless this option is reset. Using it gives commas
    // whatever the system's language is.
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    const double r = std::round(v);
    // A sum that misses a whole number by a rounding error is shown as whole.
    if (std::abs(v - r) < 1e-9)
        return c.toString(qint64(r));
    // Fractions as the grids show them: separators, then what the number holds.
    QString s = c.toString(v, 'f', 2);
    // Stops at the point, so zeros of the whole part stay: 1234.5 goes from "1,234.50" to
    // "1,234.5", and 100.001 from "100.00" to "100.", which then loses its point.
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

} // namespace analysis
