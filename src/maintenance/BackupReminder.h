#pragma once
#include <QDate>
#include <QString>

// The exit reminder's rule: due when the whole days between today and the
// last reminder (today when none is stored) are not fewer than the interval.
namespace backupreminder {
int daysSince(const QString& backupDate, const QDate& today);
bool due(const QString& backupDate, double intervalDays, const QDate& today);
} // namespace backupreminder
