#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace report {

// A value as a report cell shows it, through a Delphi-style mask:
// - numbers: ",0;-,0", "###,##0;-###,##0", "##,###,##0", "#,##0.0"
//   (common::FormatFloat: sections positive;negative;zero);
// - dates and times: "yyyy-mm-dd", "yyyy.mm.dd", "hh:nn", "yyyy-mm-dd hh:nn:ss"
//   (yyyy yy mm m dd d hh h nn n ss s; "mm" right after an hour is minutes;
//   text in quotes is copied).
// A mask is a date mask when it holds any of the letters y m d h n s.
// Dates kept as text ("YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss", "hh:mm") are read
// as dates; a text that is no number (or no date) is shown as it is. A null
// value shows as nothing; no mask shows the value's plain text.
QString formatValue(const QVariant& value, const QString& mask);

bool isDateMask(const QString& mask);

QString formatDateTime(const QDateTime& at, const QString& mask);

} // namespace report
