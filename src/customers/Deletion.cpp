#include "customers/Deletion.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include "store/uDm.h"

using store::Table;

namespace {

bool is(const Table* t, const char* name) { return t->name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

// Everything kept under a customer's number, in the order it goes; Yeyak and
// the cash book are not among them.
QList<Table*> customerTables()
{
    return {Dm->DbInout, Dm->DbPet, Dm->DbInoutChk, Dm->DbSangpumOut, Dm->DbHotel, Dm->DbClinic, Dm->DbCross};
}

// Puts the sold quantity back into the product; a row whose code names no
// product (a payment or a point payout) has no stock to return.
void restoreStock(Table* sale)
{
    const QVariant code = sale->fieldByName(QStringLiteral("SangpumCode")).value();
    if (code.isNull())
        return;
    const int quantity = sale->fieldByName(QStringLiteral("Su")).asInteger();
    Table* products = Dm->DbSangpum;
    // The product screen may be showing another product; it stays there.
    const Table::Bookmark shown = products->bookmark();
    if (!products->locate(QStringLiteral("SangpumCode"), code, false))
        return;
    products->edit();
    auto stock = products->fieldByName(QStringLiteral("Jaego"));
    stock.setAsInteger(stock.asInteger() + quantity);
    products->post();
    if (products->bookmarkValid(shown))
        products->gotoBookmark(shown);
}

} // namespace

namespace deletion {

void deleteCustomer()
{
    Table* customers = Dm->DbGomast;
    if (customers->isEmpty())
        return;
    const QVariant gono = customers->fieldByName(QStringLiteral("Gono")).value();
    store::Database* db = Dm->db();
    store::Transaction tx(*db);
    const QList<Table*> tables = customerTables();
    for (Table* t : tables)
        db->exec(QStringLiteral("DELETE FROM %1 WHERE Gono = ?").arg(store::quoteId(t->name())), {gono});
    for (Table* t : tables)
        if (t->active())
            t->refresh();
    customers->deleteRecord();
    tx.commit();
}

void deleteHistoryRow(Table* table)
{
    if (!table || !table->active() || table->isEmpty())
        return;
    if (is(table, "Hotel")) {
        // A guest still in the hotel has paid nothing yet.
        store::Transaction tx(*Dm->db());
        table->deleteRecord();
        tx.commit();
        return;
    }
    const char* amountField = nullptr;
    if (is(table, "Pet"))
        amountField = "SalesPay";
    else if (is(table, "SangpumOut") || is(table, "Inout") || is(table, "Clinic") || is(table, "Cross")
             || is(table, "InoutChk"))
        amountField = "OutPay";
    else
        throw store::Error(QStringLiteral("'%1' 목록의 자료는 여기서 삭제할 수 없습니다.").arg(table->name()));

    Table* customer = Dm->DbGomast;
    if (customer->isEmpty())
        throw store::Error(QStringLiteral("선택된 고객이 없습니다."));

    const double amount = table->fieldByName(QString::fromLatin1(amountField)).asFloat();
    const double points = table->fieldByName(QStringLiteral("BonusPoint")).asFloat();
    const double owing = table->fieldByName(QStringLiteral("MiPay")).asFloat();
    const Table::Bookmark row = table->bookmark();

    store::Transaction tx(*Dm->db());
    if (is(table, "SangpumOut"))
        restoreStock(table);
    customer->edit();
    auto outpay = customer->fieldByName(QStringLiteral("Outpay"));
    auto bonus = customer->fieldByName(QStringLiteral("BonusJanPay"));
    auto mipay = customer->fieldByName(QStringLiteral("MiPay"));
    outpay.setAsFloat(outpay.asFloat() - amount);
    bonus.setAsFloat(bonus.asFloat() - points);
    mipay.setAsFloat(mipay.asFloat() - owing);
    customer->post();
    // Posting the customer may reload its details; the row to delete is
    // the one whose amounts were taken back.
    if (table->bookmark() != row)
        table->gotoBookmark(row);
    table->deleteRecord();
    tx.commit();
}

const char* question(const Table* table)
{
    if (!table)
        return nullptr;
    if (is(table, "Gomast"))
        return "고객의 모든정보가 삭제됩니다.\r\r삭제할 까요?";
    if (is(table, "Pet"))
        return " 선택된 동물정보가 삭제됩니다.\r\r삭제할 까요?";
    if (is(table, "SangpumOut"))
        return "선택된 판매정보가 삭제됩니다.\r\r삭제할 까요?";
    if (is(table, "Inout"))
        return "선택된 시술정보가 삭제됩니다.\r\r삭제할 까요?";
    if (is(table, "Hotel"))
        return "선택된 동물 입실정보가 삭제됩니다.\r\r삭제할 까요?";
    if (is(table, "Clinic"))
        return "선택된 진료내역 정보가 삭제됩니다.\r\r삭제할 까요?";
    if (is(table, "Cross"))
        return "선택된 교배내역 정보가 삭제됩니다.\r\r삭제할 까요?";
    if (is(table, "InoutChk"))
        return "선택된 동물호텔 이용 내역정보가 삭제됩니다.\r\r삭제할 까요?";
    return nullptr;
}

} // namespace deletion
