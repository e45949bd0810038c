#pragma once
#include "stock/StockIn.h"
#include <QString>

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

} // namespace stock
