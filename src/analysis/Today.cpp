/*
 * Collects the figures of one day into a report: sales, reservations, coming birthdays and
 * anniversaries, hotel guests due out, products low in stock and money owed. todayReport asks for
 * them one after the other, and its own queries go through run(), which turns a database error
 * into store::Error, so a failed query ends the report instead of leaving a part empty. Dates are
 * compared as ISO text, in SQL as well as in the code.
 */
#include "analysis/Today.h"
#include "customers/Birthdays.h"
#include "store/Database.h"
#include "store/Error.h"
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace analysis {

namespace {

// Values are bound to the "?" marks in list order. The query comes back placed before its first
// row, so callers must call next() before reading, and being forward-only it can be read through
// once.
QSqlQuery run(store::Database& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db.sql());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw store::Error(QStringLiteral("오늘의 현황을 읽지 못했습니다.\r%1").arg(q.lastError().databaseText()));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw store::Error(QStringLiteral("오늘의 현황을 읽지 못했습니다.\r%1").arg(q.lastError().databaseText()));
    return q;
}

// Year, month and day in fixed width make text order the same as date order, which the comparisons
// and the sort below rely on.
QString iso(const QDate& d) { return d.toString(Qt::ISODate); }

// Birthdays and anniversaries from today to today + 6. The stored "this
// year" dates serve within the year; a window that runs into January works
// out next year's date, lunar ones included, for the dates already past.
void greetings(store::Database& db, const QDate& today, QList<TodayGreeting>& out)
{
    const QDate last = today.addDays(6);
    struct Kind {
        const char* yearField;
        const char* storedField;
        const char* calendarField;
        const char* text;
    };
    // Column names cannot be bound as values, so they are put into the SQL text, and only from
    // this fixed table.
    static const Kind kinds[] = {{"ybirthDay", "BirthDay", "bEm", "생일"}, {"yMarryday", "MarryDay", "mEm", "기념일"}};
    for (const Kind& k : kinds) {
        const QString y = QString::fromLatin1(k.yearField);
        QSqlQuery q = run(db, QStringLiteral("SELECT %1, Name, Gono FROM Gomast WHERE %1 >= ? AND %1 <= ?").arg(y),
                          {iso(today), iso(last)});
        while (q.next())
            out << TodayGreeting{q.value(0).toString(), QString::fromUtf8(k.text), q.value(1).toString(), q.value(2).toString()};
        // Within one year the first query has found everything. Past this point today is 26
        // December or later.
        if (last.year() == today.year())
            continue;
        // Only dates early in the year can move into the window next year.
        QSqlQuery w = run(db,
                          QStringLiteral("SELECT %1, %2, Name, Gono FROM Gomast WHERE %3 >= ? AND %3 < ?")
                              .arg(QString::fromLatin1(k.storedField), QString::fromLatin1(k.calendarField), y),
                          {QStringLiteral("%1-01-01").arg(today.year(), 4, 10, QLatin1Char('0')),
                           QStringLiteral("%1-03-01").arg(today.year(), 4, 10, QLatin1Char('0'))});
        while (w.next()) {
            const auto next = birthdays::thisYearDate(w.value(0).toString(), w.value(1).toString(), last.year());
            // A date that could not be worked out is skipped.
            if (next && *next >= iso(today) && *next <= iso(last))
                out << TodayGreeting{*next, QString::fromUtf8(k.text), w.value(2).toString(), w.value(3).toString()};
        }
    }
    // The rows come in groups by kind and query; sorting here mixes birthdays and anniversaries
    // into one list by date, then name.
    std::sort(out.begin(), out.end(), [](const TodayGreeting& a, const TodayGreeting& b) {
        return a.date != b.date ? a.date < b.date : a.name < b.name;
    });
}

} // namespace

TodayReport todayReport(store::Database& db, const QDate& date)
{
    TodayReport r;
    const QString day = iso(date);
    const QList<DayTotals> sales = DailySummary::compute(db, day, day);
    // Set first so that a day without sales still carries its date; a found row replaces the whole
    // record.
    r.sales.date = day;
    if (!sales.isEmpty())
        r.sales = sales.first();

    QSqlQuery y = run(db, QStringLiteral("SELECT YTime, gName, gono, Bigo, Damdang FROM Yeyak WHERE YDate = ? ORDER BY YTime, Num"), {day});
    while (y.next())
        r.reservations << TodayReservation{y.value(0).toString(), y.value(1).toString(), y.value(2).toString(),
                                           y.value(3).toString(), y.value(4).toString()};

    greetings(db, date, r.greetings);

    // Includes guests whose day has already passed, not just today's. Those without a date are
    // left out, since an empty text would sort before any day.
    QSqlQuery h = run(db, QStringLiteral("SELECT Name, Gono, PetName, OutTime FROM Hotel WHERE OutTime <> '' AND OutTime <= ? "
                                         "ORDER BY OutTime, Name"),
                      {day});
    while (h.next())
        r.dueOut << TodayGuest{h.value(0).toString(), h.value(1).toString(), h.value(2).toString(), h.value(3).toString()};

    // Strictly below: a stock of 5 with a Jukjung of 5 is not listed.
    QSqlQuery s = run(db, QStringLiteral("SELECT SangpumCode, SangPumName, Jaego, Jukjung FROM Sangpum WHERE Jaego < Jukjung "
                                         "ORDER BY SangpumCode"));
    while (s.next())
        r.lowStock << TodayProduct{s.value(0).toString(), s.value(1).toString(), s.value(2).toDouble(), s.value(3).toDouble()};

    // SUM over no rows is NULL, which COALESCE turns into 0. Negative balances count as customers
    // too and lower the sum.
    QSqlQuery o = run(db, QStringLiteral("SELECT COALESCE(SUM(MiPay), 0), COUNT(*) FROM Gomast WHERE MiPay <> 0"));
    if (o.next()) {
        r.owing = o.value(0).toDouble();
        r.owingCustomers = o.value(1).toInt();
    }
    return r;
}

} // namespace analysis
