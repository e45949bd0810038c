#include "customers/SolarLunar.h"
#include <QDate>
#include <QHash>
#include <QMutex>
#include <unicode/ucal.h>
#include <memory>

namespace {

// The years the conversion was checked over; ICU's astronomy goes further,
// but a shop never needs more than this year and the one before.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2100;
// The Korean calendar counts its years from Dangun.
constexpr int kDangiOffset = 2333;

struct CalendarCloser {
    void operator()(UCalendar* c) const { ucal_close(c); }
};
using Calendar = std::unique_ptr<UCalendar, CalendarCloser>;

Calendar openCalendar(const char* locale)
{
    static const UChar kSeoul[] = u"Asia/Seoul";
    UErrorCode status = U_ZERO_ERROR;
    Calendar c(ucal_open(kSeoul, -1, locale, UCAL_DEFAULT, &status));
    if (U_FAILURE(status))
        return nullptr;
    return c;
}

int digits(const QString& text, int from, int count)
{
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

struct MonthKey {
    int year;
    int month;   // 1-12
    bool leap;
    bool operator==(const MonthKey& o) const { return year == o.year && month == o.month && leap == o.leap; }
};

// Months where ICU's new-moon approximation lands on the wrong side of
// midnight in Korea; the dates are the Korea Astronomy and Space Science
// Institute's. The new moon of 26 February 2017 came at 23:58 KST, and ICU
// puts it just after midnight.
struct MonthStart {
    MonthKey month;
    QDate first;
};
const MonthStart kCorrections[] = {{{2017, 2, false}, QDate(2017, 2, 26)}};

QDate corrected(const MonthKey& m, const QDate& icuFirst)
{
    for (const MonthStart& c : kCorrections)
        if (c.month == m)
            return c.first;
    return icuFirst;
}

class Converter {
public:
    Converter()
        : m_dangi(openCalendar("ko_KR@calendar=dangi")), m_gregorian(openCalendar("ko_KR@calendar=gregorian"))
    {
    }

    QString solar(int year, int month, int day, bool leapMonth)
    {
        if (!m_dangi || !m_gregorian)
            return QString();
        UErrorCode status = U_ZERO_ERROR;
        UCalendar* d = m_dangi.get();
        ucal_clear(d);
        ucal_set(d, UCAL_EXTENDED_YEAR, year + kDangiOffset);
        ucal_set(d, UCAL_MONTH, month - 1);
        ucal_set(d, UCAL_IS_LEAP_MONTH, leapMonth ? 1 : 0);
        ucal_set(d, UCAL_DATE, 1);
        // Noon, so no daylight-saving jump of the 1950s can push the day over.
        ucal_set(d, UCAL_HOUR_OF_DAY, 12);
        const UDate first = ucal_getMillis(d, &status);
        if (U_FAILURE(status))
            return QString();

        // ICU moves a leap month the year lacks into the next month without a
        // word; the fields read back tell.
        const MonthKey asked{year, month, leapMonth};
        const MonthKey got = monthAt(first);
        if (!(got == asked))
            return QString();

        // The month's first day, its length from the next month's first day,
        // so a corrected new moon shortens or lengthens its neighbour as well.
        const int days = ucal_getLimit(d, UCAL_DATE, UCAL_ACTUAL_MAXIMUM, &status);
        if (U_FAILURE(status) || days < 29)
            return QString();
        const QDate start = corrected(asked, solarAt(first));
        const UDate following = first + double(days) * 86400000.0;
        const QDate next = corrected(monthAt(following), solarAt(following));
        if (!start.isValid() || !next.isValid() || day > start.daysTo(next))
            return QString();
        return start.addDays(day - 1).toString(QStringLiteral("yyyy-MM-dd"));
    }

private:
    MonthKey monthAt(UDate at)
    {
        UErrorCode status = U_ZERO_ERROR;
        UCalendar* d = m_dangi.get();
        ucal_setMillis(d, at, &status);
        const MonthKey m{ucal_get(d, UCAL_EXTENDED_YEAR, &status) - kDangiOffset, ucal_get(d, UCAL_MONTH, &status) + 1,
                         ucal_get(d, UCAL_IS_LEAP_MONTH, &status) != 0};
        return U_FAILURE(status) ? MonthKey{0, 0, false} : m;
    }

    QDate solarAt(UDate at)
    {
        UErrorCode status = U_ZERO_ERROR;
        UCalendar* g = m_gregorian.get();
        ucal_setMillis(g, at, &status);
        const QDate date(ucal_get(g, UCAL_EXTENDED_YEAR, &status), ucal_get(g, UCAL_MONTH, &status) + 1,
                         ucal_get(g, UCAL_DATE, &status));
        return U_FAILURE(status) ? QDate() : date;
    }

    Calendar m_dangi;
    Calendar m_gregorian;
};

QString convert(int year, int month, int day, bool leapMonth)
{
    // Opening a calendar costs far more than a conversion; the yearly
    // refresh converts thousands, so the pair is kept per thread.
    thread_local Converter converter;
    return converter.solar(year, month, day, leapMonth);
}

} // namespace

void TSolarLunar::setLunarDate(const QString& lunar)
{
    m_lunar = lunar;
    m_solar = toSolar(lunar, IntercalaryMoon);
}

QString TSolarLunar::toSolar(const QString& lunar, bool leapMonth)
{
    if (lunar.size() != 10 || lunar.at(4) != QLatin1Char('-') || lunar.at(7) != QLatin1Char('-'))
        return QString();
    const int year = digits(lunar, 0, 4);
    const int month = digits(lunar, 5, 2);
    const int day = digits(lunar, 8, 2);
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 || day > 30)
        return QString();

    // A year's customers share a few hundred lunar days between them.
    static QMutex lock;
    static QHash<QString, QString> known;
    const QString key = leapMonth ? lunar + QLatin1Char('L') : lunar;
    {
        QMutexLocker hold(&lock);
        const auto it = known.constFind(key);
        if (it != known.constEnd())
            return *it;
    }
    const QString solar = convert(year, month, day, leapMonth);
    QMutexLocker hold(&lock);
    known.insert(key, solar);
    return solar;
}
