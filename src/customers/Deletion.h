#pragma once

namespace store {
class Table;
}

// Removing rows of the customer screen's lists. Each runs in one
// transaction: a failure leaves every table as it was.
namespace deletion {

// The current customer of DbGomast and every row under its number in Inout,
// Pet, InoutChk, SangpumOut, Hotel, Clinic, Cross (reservations stay).
void deleteCustomer();

// The current row of one of the customer's lists, with its amounts taken back
// out of the customer's totals: Pet (SalesPay, BonusPoint, MiPay), SangpumOut
// (stock of the product put back first), Inout, Clinic, Cross, InoutChk
// (OutPay, BonusPoint, MiPay). Hotel: the row only, no totals.
void deleteHistoryRow(store::Table* table);

// The confirmation question asked before deleting from that table.
const char* question(const store::Table* table);

} // namespace deletion
