#pragma once
#include <QString>

// The goods till: the lines gathered in SangpumInTmp sold to the current
// customer through the settlement rule. Each line becomes one SangpumOut row
// of kind "판매", every product in the list loses the line's quantity from
// its stock (a negative quantity is a return and raises it; the stock may go
// below zero), and the customer is settled once for the sum of the lines —
// all in one transaction, so a failure leaves rows, stock and totals as they
// were and the lines still there.
namespace sales {

struct GoodsSale {
    QString payGubun;   // "현금", "신용카드", "적립금", "미수금"
    QString saleDate;   // "YYYY-MM-DD"
    QString damdang;    // the staff list's text
};

// The day the sale counts as a visit: the sale date when paid in cash,
// today for every other kind.
QString goodsVisitDate(const GoodsSale& sale);

// False (nothing written, SaleDone false) when there is no line. Throws
// sales::Refused for a kind or date the rule refuses, store::Error for a
// failure of the store; nothing is written either way.
bool sellGoods(const GoodsSale& sale);

} // namespace sales
