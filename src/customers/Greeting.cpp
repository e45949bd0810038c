/*
 * Decides whether the current customer's stored birthday or anniversary lies close enough to today
 * and words the greeting accordingly. lines reads both dates from DbGomast, near measures each
 * against its own window from DbSetup, and the result is either two lines of text or none.
 */
#include "customers/Greeting.h"
#include "customers/Birthdays.h"
#include "base/uCommon.h"
#include "store/uDm.h"
#include <cmath>

namespace greeting {

namespace {

// A date is near when it is at most window days before or after today; a
// date that does not read as one never is.
bool near(const QString& dateText, const QDate& today, double window)
{
    if (!common::IsDateText(dateText))
        return false;
    const QDate date = QDate::fromString(dateText, Qt::ISODate);
    // daysTo is negative for a past date, hence the absolute value: with a window of 3, dates 3
    // days back and 3 days ahead both pass, 4 days does not.
    return date.isValid() && std::abs(double(today.daysTo(date))) <= window;
}

double setupWindow(const char* field)
{
    store::Table* setup = Dm->DbSetup;
    // Without a setup row the window is 0, which still lets a date that is exactly today through.
    if (!setup->active() || setup->isEmpty())
        return 0;
    return setup->fieldByName(QString::fromLatin1(field)).asFloat();
}

} // namespace

QStringList lines(const QDate& today)
{
    store::Table* customers = Dm->DbGomast;
    if (!customers->active() || customers->isEmpty())
        return {};
    const QString name = customers->fieldByName(QStringLiteral("Name")).asString();
    const QString birth = customers->fieldByName(QStringLiteral("ybirthDay")).asString();
    const QString marry = customers->fieldByName(QStringLiteral("yMarryday")).asString();
    const bool birthNear = near(birth, today, setupWindow("BirthChk"));
    const bool marryNear = near(marry, today, setupWindow("MarryChk"));

    // Both dates must be tested first, or the birthday case below would hide the anniversary.
    if (birthNear && marryNear)
        return {name + QStringLiteral("님의 ") + birth + QStringLiteral("일 생일과"),
                marry + QStringLiteral("일 ") + QStringLiteral("기념일를 축하드립니다.")};
    if (birthNear)
        return {name + QStringLiteral("님의 ") + birth + QStringLiteral("일"), QStringLiteral("생일을 축하드립니다.")};
    if (marryNear)
        return {name + QStringLiteral("님의 ") + marry + QStringLiteral("일 "), QStringLiteral("기념일을 축하드립니다.")};
    return {};
}

} // namespace greeting
