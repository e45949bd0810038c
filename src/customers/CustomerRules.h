#pragma once
#include <QString>
#include <optional>

namespace store {
class Table;
}

// Rules that fill a customer's derived fields and give new numbers.
// Widget-free; the dialogs call them.
namespace customer {

// Width of customer numbers: Setup.ReadEnd as a whole number, 8 when unreadable.
int numberWidth();
// The next number: last Gono in Gono order, its first `width` characters + 1,
// zero-padded to width; 1 on an empty table. Throws store::Error when those
// characters are not a whole number (nothing is appended then).
QString nextNumber(int width);
// A typed number as the width's text ("123" → "00123"); nullopt when not a whole number.
std::optional<QString> formatNumber(const QString& typed, int width);

// Appends a Gomast row and fills it as a new customer (count 1, totals 0,
// first/last visit today, "자택", "발송함", age 0). Leaves DbGomast in insert state.
void appendNewCustomer(const QString& gono, const QString& name);

// "02" ")" "123" "-" "4567".
QString composeTel1(const QString& tel11, const QString& tel12, const QString& tel13);
// A telephone number as shown and printed: nothing when no digit was typed
// (a home number left empty is stored as ")-").
QString shownTel(const QString& stored);

// Gives the customer with number oldNo the number newNo, carrying the seven
// history tables along in one transaction (reservations keep the old number).
// Refuses (throws store::Error, nothing changed) an empty or non-numeric new
// number or one that exists; see the .cpp for the messages.
void renumber(const QString& oldNo, const QString& newNo);

} // namespace customer
