#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

// The birthday and anniversary greeting shown before a sale, and the yearly
// refresh of this year's dates.
namespace greeting {

// The two lines of the greeting for the current customer of DbGomast, or an
// empty list when neither date is near (windows Setup.BirthChk / MarryChk).
QStringList lines(const QDate& today);

// Recomputes ybirthDay, yMarryday and Nai of every customer for today's year.
// progress(done, total) is called after each row. Returns the rows visited.
int refreshYear(const QDate& today, const std::function<void(int, int)>& progress = {});

} // namespace greeting
