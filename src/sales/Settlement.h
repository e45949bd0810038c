#pragma once
#include "store/Error.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace store {
class Table;
}

// The one settlement every sale and money event on a customer's account
// ends in: history rows written, the customer's totals moved, a visit
// counted, the sale's result left for the counter's card devices. Every
// amount and the payment kind are checked before anything is posted, and
// the rows and the customer are saved in one transaction.
namespace sales {

extern const QString kCash;      // "현금"
extern const QString kCard;      // "신용카드"
extern const QString kCardShort; // "카드": the receivable payment's card
extern const QString kPoints;    // "적립금"
extern const QString kCredit;    // "미수금"
extern const QString kPayout;    // "지급"

// Whose pair of point rates applies.
enum class Rates { Sale, Sisul, Clinic, Hotel, Cross };

enum class Service { Grooming, Clinic, Product, HotelOut, Breeding, Payment, Payout };

// The payment kinds a service offers, in the order its box lists them.
QStringList kindsOffered(Service service);

// A settlement the rule refuses before writing anything; the text is the
// message the dialog shows.
class Refused : public store::Error {
public:
    using store::Error::Error;
};

// An amount as typed in an amount box: every "," dropped. Refused (with the
// box's caption in the message) when the rest is not a number; blank is 0.
double amount(const QString& text, const QString& caption);

// The percentage of the pair for a payment kind (cash, or card of either
// name), read from the settings row; 0 for any other kind.
double rate(Rates rates, const QString& payGubun);

// What the last completed settlement left for the card devices.
struct SaleResult {
    bool SaleDone = false;
    QString SaleMonthDay;   // "MMDD"
    QString SaleKind;       // " 미용", " 진료", …
    double SaleAmount = 0;
    double SalePoint = 0;
};
SaleResult& saleResult();
// Every sale dialog that hands a result on calls this when it is created.
void clearSaleResult();

// One single-row sale or money event.
struct Sale {
    Service service = Service::Grooming;
    QString payGubun;
    QString saleDate;      // "YYYY-MM-DD": GDate and the visit date
    Rates rates = Rates::Sisul;   // the receivable payment's chosen pair
    double outPay = 0;
    double inPay = 0;
    double miPay = 0;
    double points = 0;     // the point payout's figure
    // Runs inside the same transaction once the row and the customer are
    // posted (the hotel check-out removes the stay there).
    std::function<void()> within;
};

// Settles one prepared history row (in insert or edit state, its own boxes
// already written): dates, money and points filled, the row and the customer
// posted in one transaction, the sale result set. customer may be null (a
// hotel stay whose customer is gone): the row alone is saved.
void settle(const Sale& sale, store::Table* row, store::Table* customer);

// A clinic visit or a goods sale: one history row per line of the scratch
// table, in its order. fill(line, row) copies a line's own fields into its
// freshly appended history row; the rule then writes the money fields from
// lineAmount(line). perLine runs inside the transaction after each row is
// posted (stock). The scratch table is emptied in the same transaction.
// visitDate: empty for the sale date. Returns false (nothing written,
// SaleDone false) when the scratch table has no line.
struct Lines {
    Service service = Service::Clinic;
    QString payGubun;
    QString saleDate;
    QString visitDate;
    std::function<void(store::Table* line, store::Table* row)> fill;
    std::function<double(store::Table* line)> lineAmount;
    std::function<void(store::Table* line, store::Table* row)> perLine;
};
bool settleLines(const Lines& sale, store::Table* scratch, store::Table* rows, store::Table* customer);

// The visit rule alone: when LastDate < date (as text) Incount += 1 and
// LastDate = date. The customer must be in edit state.
void countVisit(store::Table* customer, const QString& date);

// A pet sale's reduced settlement: the Pet row (in edit or insert state,
// its fields written) and the customer's owing and visit in one transaction.
// deltaMiPay is what the customer's MiPay moves by.
void settlePet(store::Table* pet, store::Table* customer, double deltaMiPay, const QString& salesDay);

// The breeding edit: the row is rewritten with its points computed again at
// the current rate of its kind; the customer's points move by the change only,
// and the visit rule runs with the mating date. No sale result.
void settleCrossEdit(store::Table* row, store::Table* customer, const QString& matingDate, double pointsBefore);

// The hotel check-in: the stay row posted and the visit counted for the
// check-in date, together.
void settleCheckIn(store::Table* stay, store::Table* customer, const QString& inDate);

// Days charged for a hotel stay: whole days from the check-in date to the
// check-out date, plus 1 (the same day is 1; a check-out before the check-in
// gives 0 or less). nullopt when the check-in date is not a date.
std::optional<int> stayTerm(const QString& inTime, const QString& outDate);

// A mating's expected birth date: 63 days on; empty when the date is not one.
QString expectedBirth(const QString& matingDate);

} // namespace sales
