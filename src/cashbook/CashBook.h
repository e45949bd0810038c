#pragma once
#include <QString>
#include <functional>

namespace store {
class Query;
class Table;
}

// The shop's own receipts and payments: saving a row, the running balances,
// the account codes and the deletion of a period. Every change here runs in
// one transaction, so a failure leaves the book as it was.
namespace cashbook {

// Text of a period date: "YYYY-MM-DD" and a real day.
bool isDate(const QString& text);

// Saves the cash book row the caller has put in append or edit state, dated
// dateText, and gives it No2 = No (its place among the rows of its day).
void saveRow(store::Table* account, const QString& dateText);

// Every row's running balance, in date order and rows of one day in entry
// order: the previous balance + Inpay - Outpay (an empty amount is 0).
// progress(done, total) is told as rows pass. Gives the number of rows.
int recalculate(const std::function<void(int, int)>& progress = {});

struct PeriodSums {
    double in = 0;
    double out = 0;
};

// Deletes the rows dated from..to (compared as text) and writes in their
// place one carry row "자료삭제" on the last day holding their sums, so the
// balances after the period stay as they were once recalculated. The carry
// row is written even when nothing fell in the period.
PeriodSums deletePeriod(const QString& from, const QString& to);

// The code a new account gets: the last code + 1, four digits ("0001" first).
QString nextAccountCode();

// The lists of a period (from <= GDate <= to, as texts), each opened on q.
// Every field of its rows, by day and place in the day.
void openPeriod(store::Query* q, const QString& from, const QString& to);
// Its receipts and payments (an empty period sums to 0).
PeriodSums periodSums(const QString& from, const QString& to);
// The day book: GDate, GaejungCode, GaejungName, InOutText, Inpay, Outpay, Janpay.
void openDayBook(store::Query* q, const QString& from, const QString& to);
// GaejungCode, GaejungName and the sums InPay and OutPay by account.
void openTotalsByAccount(store::Query* q, const QString& from, const QString& to);
// The rows of known accounts (the carry rows of deleted periods are not):
// GaejungCode, GaejungName, GDate, InOutText, Inpay, Outpay, by account, day and place.
void openLedgerByAccount(store::Query* q, const QString& from, const QString& to);

} // namespace cashbook
