#pragma once
#include <QString>

// What the product management screen does to vendors and their movements.
// Each runs in one transaction on the data module's tables: a failure leaves
// accounts, stock and rows as they were.
namespace stock {

// Deletes the current row of the current vendor's movements (Dm->DbSangpumIn)
// and takes back what it did: "매입" lowers InPay and JanPay and the stock by
// its Su, "반품" lowers BanPay and gives JanPay and the stock back, "결재"
// lowers OutPay and gives JanPay back. A row of any other kind is only
// deleted. A product deleted since keeps no stock to move, so only the
// account moves. Nothing happens when there is no row.
void deleteMovement();

// Deletes the current vendor with all its movements; stock stays as it is.
void deleteVendor();

// Refills the work table Temp with one row per vendor that bought in the
// period (from <= GDate <= to, as "YYYY-MM-DD" texts): Code, Sangho, Ip (the
// purchases) and bp (the returns of the same period). A vendor with returns
// only gets no row. Throws store::Error when the table cannot be made.
void fillVendorAmounts(const QString& from, const QString& to);

} // namespace stock
