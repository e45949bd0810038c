/*
 * Books goods received, goods returned and vendor payments, and undoes them again. Each operation
 * writes its SangpumIn row, passes signed deltas to moveAccount() for the vendor's totals and, for
 * goods, to moveStock() for the product, all before a single commit. Deleting a movement uses the
 * same helpers with the signs turned round, so booking and deleting must change together. The
 * functions work on the current rows of the shared tables in Dm, so the caller's cursor position
 * decides which vendor or row is meant.
 */
#include "stock/StockIn.h"
#include "base/uCommon.h"
#include "stock/StockMove.h"
#include "store/Database.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <QDate>

namespace stock {

const QString kReceived = QStringLiteral("매입");
const QString kReturned = QStringLiteral("반품");
const QString kPaid = QStringLiteral("결재");

namespace {

using store::Table;

QString F(const char* name) { return QString::fromLatin1(name); }

// Adds to the value the record holds now, so the table must already be in edit or insert state.
void add(Table* t, const char* field, double delta)
{
    store::Field f = t->fieldByName(F(field));
    f.setAsFloat(f.asFloat() + delta);
}

void checkDate(const QString& date)
{
    // The QDate test catches dates that look right but do not exist, such as 2023-02-30.
    if (!common::IsDateText(date) || !QDate::fromString(date, Qt::ISODate).isValid())
        throw Refused(QStringLiteral("날짜를 바르게 입력하세요.\r%1").arg(date.trimmed()));
}

Table* currentVendor()
{
    Table* vendors = Dm->DbCompany;
    if (!vendors->active() || vendors->isEmpty())
        throw Refused(QStringLiteral("거래처을 등록 하신후 입고을 하세요"));
    return vendors;
}

// The vendor with this code made current; false when it is gone.
bool findVendor(qint64 code)
{
    Table* vendors = Dm->DbCompany;
    // The search is skipped when the cursor already stands on the vendor.
    if (!vendors->isEmpty() && vendors->fieldByName(QStringLiteral("Code")).asInteger() == code)
        return true;
    return vendors->locate(QStringLiteral("Code"), code, false);
}

// Moves the vendor's account: each delta added to its field.
void moveAccount(Table* vendor, double inPay, double banPay, double outPay)
{
    // JanPay is moved by the same deltas as the other three, never recomputed from them. Receiving
    // 1000 raises InPay and JanPay by 1000; paying 300 of it raises OutPay by 300 and lowers
    // JanPay to 700.
    vendor->edit();
    add(vendor, "InPay", inPay);
    add(vendor, "BanPay", banPay);
    add(vendor, "OutPay", outPay);
    add(vendor, "JanPay", inPay - banPay - outPay);
    vendor->post();
}

} // namespace

bool moveLines(Movement movement, const QString& date)
{
    checkDate(date);
    Table* vendor = currentVendor();
    Table* lines = Dm->DbSangpumIntmp;
    // A line still being edited is posted first, so that it counts in the sum and gets its row.
    if (lines->editing())
        lines->post();
    if (lines->isEmpty())
        return false;
    const bool receive = movement == Movement::Receive;
    const QString kind = receive ? kReceived : kReturned;
    const qint64 code = vendor->fieldByName(QStringLiteral("Code")).asInteger();
    const QString sangho = vendor->fieldByName(QStringLiteral("Sangho")).asString();
    Table* rows = Dm->DbSangpumIn;

    store::Transaction tx(*Dm->db());
    // Two passes: the first only sums, so the vendor's account is moved once for the whole
    // delivery; the second writes a row and moves the stock for each line.
    double total = 0;
    for (lines->first(); !lines->eof(); lines->next())
        total += lines->fieldByName(QStringLiteral("SumPay")).asFloat();
    moveAccount(vendor, receive ? total : 0, receive ? 0 : total, 0);
    for (lines->first(); !lines->eof(); lines->next()) {
        rows->append();
        rows->fieldByName(QStringLiteral("Ggubun")).setAsString(kind);
        rows->fieldByName(QStringLiteral("GDate")).setAsString(date);
        // The first seven characters are year and month: "2024-03-15" gives "2024-03".
        rows->fieldByName(QStringLiteral("GMonth")).setAsString(date.left(7));
        rows->fieldByName(QStringLiteral("Companycode")).setValue(code);
        rows->fieldByName(QStringLiteral("CompanyName")).setAsString(sangho);
        static const QString carried[] = {QStringLiteral("SangpumCode"), QStringLiteral("BarCode"),
                                          QStringLiteral("SangpumName"), QStringLiteral("Danga"),
                                          QStringLiteral("Su"),          QStringLiteral("SumPay"),
                                          QStringLiteral("Bigo")};
        for (const QString& f : carried)
            rows->fieldByName(f).setValue(lines->fieldByName(f).value());
        rows->post();
        const double su = lines->fieldByName(QStringLiteral("Su")).asFloat();
        moveStock(lines->fieldByName(QStringLiteral("SangpumCode")).asInteger(), receive ? su : -su);
    }
    // Emptied before the commit, so the lines go in the same transaction that books them and
    // cannot be booked a second time.
    lines->emptyTable();
    tx.commit();
    return true;
}

void payVendor(const QString& date)
{
    Table* row = Dm->DbSangpumIn;
    if (!row->editing())
        throw store::Error(QStringLiteral("저장할 내역이 없습니다."));
    checkDate(date);
    const qint64 code = row->fieldByName(QStringLiteral("Companycode")).asInteger();
    // Made while the row is still pending, because post() below ends that state. The transaction
    // lives inside the try block, so it has already ended when the handler calls restore().
    store::PendingRow keep(row);
    try {
        store::Transaction tx(*Dm->db());
        row->fieldByName(QStringLiteral("Ggubun")).setAsString(kPaid);
        row->fieldByName(QStringLiteral("GDate")).setAsString(date);
        row->fieldByName(QStringLiteral("GMonth")).setAsString(date.left(7));
        const double paid = row->fieldByName(QStringLiteral("SumPay")).asFloat();
        row->post();
        // The row is already posted here, but a missing vendor throws before the commit.
        if (!findVendor(code))
            throw Refused(QStringLiteral("등록된 거래처가 없습니다."));
        moveAccount(Dm->DbCompany, 0, 0, paid);
        tx.commit();
    } catch (...) {
        try {
            keep.restore();
        } catch (...) {
            // The first failure is the one worth showing.
        }
        throw;
    }
}

bool deleteMovement()
{
    Table* rows = Dm->DbSangpumIn;
    if (!rows->active() || rows->isEmpty())
        return false;
    // Drops unsaved edits, so the amounts taken back below are the stored ones that were booked.
    if (rows->editing())
        rows->cancel();
    // Everything needed for the reversal is read now, because after deleteRecord() the cursor no
    // longer stands on this row.
    const QString kind = rows->fieldByName(QStringLiteral("Ggubun")).asString();
    const qint64 vendorCode = rows->fieldByName(QStringLiteral("Companycode")).asInteger();
    const qint64 product = rows->fieldByName(QStringLiteral("SangpumCode")).asInteger();
    const double su = rows->fieldByName(QStringLiteral("Su")).asFloat();
    const double sum = rows->fieldByName(QStringLiteral("SumPay")).asFloat();

    store::Transaction tx(*Dm->db());
    rows->deleteRecord();
    const bool known = kind == kReceived || kind == kReturned || kind == kPaid;
    // findVendor() also makes the vendor current, which moveAccount() relies on. Deleting a
    // payment of 300 passes -300 as outPay: OutPay falls by 300 and JanPay rises by 300.
    if (known && findVendor(vendorCode)) {
        if (kind == kReceived)
            moveAccount(Dm->DbCompany, -sum, 0, 0);
        else if (kind == kReturned)
            moveAccount(Dm->DbCompany, 0, -sum, 0);
        else
            moveAccount(Dm->DbCompany, 0, 0, -sum);
    }
    // Kept outside the vendor test, so the stock is put right even when the vendor is gone.
    // Payments move no stock.
    if (kind == kReceived)
        moveStock(product, -su);
    else if (kind == kReturned)
        moveStock(product, su);
    tx.commit();
    return true;
}

} // namespace stock
