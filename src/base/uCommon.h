#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>

// Text formats and small routines shared by every subsystem.
// Dates are "YYYY-MM-DD", months "YYYY-MM", times "hh:mm"; weekday names run
// "일" (Sunday) to "토" (Saturday).
namespace common {

// Weekday name of a date: one of "일","월","화","수","목","금","토"; empty for an invalid date.
QString WeekName(const QDate& date);
// Same, for a "YYYY-MM-DD" text; empty when the text is not such a date.
QString WeekName(const QString& dateText);

// Every occurrence of part removed, scanning left to right without overlap.
QString RemoveAll(const QString& text, const QString& part);
// 1-based position of the n-th non-overlapping occurrence of part; 0 when fewer.
int PosN(const QString& text, const QString& part, int n);

// Safe cuts (counted in characters): empty when n < 1 or the text is shorter
// than asked. MidStr clamps from (1-based) into the text.
QString LeftStr(const QString& text, int n);
QString RightStr(const QString& text, int n);
QString MidStr(const QString& text, int from, int count);

bool IsInteger(const QString& text);
// True when the text without blanks is longer than 9 characters and the text
// reads as a real "YYYY-MM-DD" date.
bool IsDateText(const QString& text);

// Resident registration number check.
struct JuminResult {
    enum Status { Valid, Invalid, Broken };
    Status status = Invalid;
    QString sex;        // "남" or "여" when Valid
    QString birthDate;  // "YYYY-MM-DD" when Valid
    QString error;      // why, when Broken
    bool ok() const { return status == Valid; }
};
// Invalid: wrong length/shape or wrong check digit (no sex, no birth date).
// Broken: a non-digit where a digit belongs, or a valid number whose seventh
// digit is not 1-4; callers treat it as the check ending with an error.
JuminResult CheckJumin(const QString& text);

// Hangul to Johab for devices that show or print the Johab code. Input is
// windows-949 (Wansung) bytes; see the .cpp for the rule.
QByteArray HangulToJohab(const QByteArray& wansung);
QByteArray HangulToJohab(const QString& text);

// Delphi-style number display format: sections split by ';' (positive;
// negative; zero), '#' and '0' digit places, ',' thousands separators,
// '.' decimals. ",0;-,0" shows 1234567.6 as "1,234,568" and -5 as "-5".
QString FormatFloat(const QString& format, double value);

} // namespace common
