#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

// The birthday and anniversary greeting shown before a sale.
namespace greeting {

// The two lines of the greeting for the current customer of DbGomast, or an
// empty list when neither date is near (windows Setup.BirthChk / MarryChk).
QStringList lines(const QDate& today);

} // namespace greeting
