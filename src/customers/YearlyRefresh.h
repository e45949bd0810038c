#pragma once
#include <QDate>
#include <functional>

// The yearly refresh of every customer's dates of this year.
namespace birthdays {

// Recomputes ybirthDay, yMarryday and Nai of every customer for today's year.
// progress(done, total) is called after each row. Returns the rows visited.
int refreshYear(const QDate& today, const std::function<void(int, int)>& progress = {});

} // namespace birthdays
