#include "customers/Birthdays.h"
#include "customers/SolarLunar.h"
#include "base/uCommon.h"

namespace birthdays {

namespace {
QString yearText(int year) { return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')); }
} // namespace

YearDate resolveThisYear(const QString& stored, const QString& calendar, int year)
{
    // Only a date that was never typed is skipped; a solar date is taken as
    // written (its month and day are copied, not judged).
    if (stored.isEmpty() || stored == QStringLiteral("    -  -"))
        return {YearDate::Failed, {}};
    const QString monthDay = stored.mid(4, 6);   // "-MM-DD"
    if (calendar == QStringLiteral("양"))
        // Kept as the shop has always had it: 29 February gives "YYYY-02-29"
        // in a common year, which no greeting then reads as a date.
        return {YearDate::Set, yearText(year) + monthDay};
    if (calendar != QStringLiteral("음"))
        return {YearDate::Kept, {}};

    if (!common::IsDateText(stored))
        return {YearDate::Failed, {}};
    QString solar = TSolarLunar::toSolar(yearText(year) + monthDay);
    // A birthday late in the lunar year falls in next January; last lunar
    // year's one is this year's.
    if (!solar.isEmpty() && solar > yearText(year) + QStringLiteral("-12-31"))
        solar = TSolarLunar::toSolar(yearText(year - 1) + monthDay);
    if (solar.isEmpty())
        return {YearDate::Failed, {}};
    return {YearDate::Set, solar};
}

std::optional<QString> thisYearDate(const QString& stored, const QString& calendar, int year)
{
    const YearDate r = resolveThisYear(stored, calendar, year);
    if (r.kind != YearDate::Set)
        return std::nullopt;
    return r.date;
}

std::optional<int> koreanAge(const QString& birthDay, int year)
{
    bool ok = false;
    const int born = birthDay.left(4).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return year - born + 1;
}

} // namespace birthdays
