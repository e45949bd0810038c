#pragma once
#include "stock/StockMove.h"
#include "store/Error.h"
#include <QString>

// Goods coming in from vendors and going back to them, payments to vendors,
// and the vendor's running account: InPay (bought), BanPay (returned),
// OutPay (paid) and JanPay (still owed) = InPay - BanPay - OutPay. Every
// movement moves the account, its SangpumIn rows and the stock together in
// one transaction.
namespace stock {

extern const QString kReceived;  // "매입"
extern const QString kReturned;  // "반품"
extern const QString kPaid;      // "결재"

// A movement refused before anything is written; the text is the message.
class Refused : public store::Error {
public:
    using store::Error::Error;
};

// The lines in SangpumInTmp received from (or returned to) the current
// vendor of the data module's Company table on date: one SangpumIn row per
// line, the stock up (down for a return) by each line's quantity, the
// vendor's account moved by the sum of the lines, and the lines emptied.
// False, with nothing written, when there is no line.
enum class Movement { Receive, Return };
bool moveLines(Movement movement, const QString& date);

// The payment row the caller appended to SangpumIn for the current vendor
// (insert state, SumPay filled) saved with its date, and the vendor's
// OutPay up and JanPay down by it.
void payVendor(const QString& date);

// The current SangpumIn row deleted and its effect taken back by its kind:
// a purchase lowers InPay, JanPay and the stock; a return lowers BanPay and
// raises JanPay and the stock; a payment lowers OutPay and raises JanPay.
// A product or vendor gone meanwhile is skipped; a row of any other kind is
// just deleted. False when there is no row.
bool deleteMovement();

} // namespace stock
