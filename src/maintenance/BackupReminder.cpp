/*
 * Reads a stored yyyy-MM-dd date and compares its distance from today with an interval.
 */
#include "maintenance/BackupReminder.h"
#include <cstdlib>

namespace backupreminder {

int daysSince(const QString& backupDate, const QDate& today)
{
    const QDate last = QDate::fromString(backupDate.trimmed(), QStringLiteral("yyyy-MM-dd"));
    // A blank or unreadable date counts as 0 days, so only an interval of 0 or less is then due.
    if (!last.isValid())
        return 0;
    // A date 3 days ahead counts as 3, just like one 3 days back.
    return int(std::llabs(last.daysTo(today)));
}

bool due(const QString& backupDate, double intervalDays, const QDate& today)
{
    return daysSince(backupDate, today) >= intervalDays;
}

} // namespace backupreminder
