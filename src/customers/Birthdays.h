#pragma once
#include <QString>
#include <optional>

// This year's birthday / anniversary and the Korean age.
namespace birthdays {

// This year's solar date of a stored birthday or anniversary: "양" keeps
// month-day in this year; "음" converts this year's lunar month-day, or the
// previous year's when that falls after 31 December. nullopt: leave the field
// unchanged (no date typed, other calendar text, or no such lunar day).
std::optional<QString> thisYearDate(const QString& stored, const QString& calendar, int year);

// The same, telling a calendar text we leave alone (Kept) from a date that
// could not be worked out (Failed): the yearly refresh skips the age after a
// failure but not after a kept date.
struct YearDate {
    enum Kind { Set, Kept, Failed };
    Kind kind = Failed;
    QString date;   // when Set
};
YearDate resolveThisYear(const QString& stored, const QString& calendar, int year);

// Korean age: year − birth year + 1; nullopt when the text does not begin
// with a four-digit year.
std::optional<int> koreanAge(const QString& birthDay, int year);

} // namespace birthdays
