#pragma once
#include "stock/StockIn.h"
#include <QString>

namespace store {
class Query;
}

// What the product management screen does to vendors and their movements.
// Each runs in one transaction on the data module's tables: a failure leaves
// accounts, stock and rows as they were.
namespace stock {

// Deleting one movement is stock::deleteMovement() (stock/StockIn.h).

// Deletes the current vendor with all its movements; stock stays as it is.
void deleteVendor();

// Refills the work table Temp with one row per vendor that bought in the
// period (from <= GDate <= to, as "YYYY-MM-DD" texts): Code, Sangho, Ip (the
// purchases) and bp (the returns of the same period). A vendor with returns
// only gets no row. Throws store::Error when the table cannot be made.
void fillVendorAmounts(const QString& from, const QString& to);

// The printed lists, each opened on q.
// The movements of the period (GDate, Ggubun, CompanyName, SangpumCode,
// SangpumName, Su, Danga, SumPay) in the order they were made; kind "매입"
// or "반품" keeps only those, an empty kind lists every one.
void openMovements(store::Query* q, const QString& kind, const QString& from, const QString& to);
// Temp refilled for the period (see fillVendorAmounts): Code, Sangho, Ip, Bp by vendor code.
void openVendorAmounts(store::Query* q, const QString& from, const QString& to);
// Every movement of every known vendor with the vendor's Code, Sangho, Tel
// and Fax, by vendor and then as they were made.
void openVendorMovements(store::Query* q);

} // namespace stock
