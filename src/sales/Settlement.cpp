/*
 * Applies the payment rules: checks kind and date, works out paid, owed and point amounts, then
 * writes the history row and the customer's totals in one transaction. settle handles a single
 * pending row, settleLines turns a scratch table into rows, and the smaller functions cover pets,
 * edited matings and check-ins. Those with a pending row go through saveTogether, which brings the
 * typed row back on failure. Only settle and settleLines fill the shared sale result, and only
 * after their commit.
 */
#include "sales/Settlement.h"
#include "base/Clock.h"
#include "base/uCommon.h"
#include "store/Database.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <QDate>
#include <cmath>

namespace sales {

// These texts are stored in PayGubun and compared exactly, so changing one also changes how rows
// already saved are read.
const QString kCash = QStringLiteral("현금");
const QString kCard = QStringLiteral("신용카드");
const QString kCardShort = QStringLiteral("카드");
const QString kPoints = QStringLiteral("적립금");
const QString kCredit = QStringLiteral("미수금");
const QString kPayout = QStringLiteral("지급");

namespace {

using store::Table;

struct ServiceInfo {
    Rates rates;
    const char* kind;   // the sale result's label
};

// The rates given for Payment and Payout are placeholders in effect: settle takes a payment's
// rates from the sale, and a payout uses none.
ServiceInfo info(Service s)
{
    switch (s) {
    case Service::Grooming: return {Rates::Sisul, " 미용"};
    case Service::Clinic: return {Rates::Clinic, " 진료"};
    case Service::Product: return {Rates::Sale, " 용품"};
    case Service::HotelOut: return {Rates::Hotel, " 호텔"};
    case Service::Breeding: return {Rates::Cross, " 교배"};
    case Service::Payment: return {Rates::Sale, " 입금"};
    case Service::Payout: return {Rates::Sale, " 지급"};
    }
    return {Rates::Sale, ""};
}

// The text must match an offered kind exactly; an empty one is refused too.
void checkKind(Service service, const QString& payGubun)
{
    if (!kindsOffered(service).contains(payGubun))
        throw Refused(QStringLiteral("입금구분을 선택하세요"));
}

// The calendar check refuses a day that does not exist, such as 2024-02-30. Later steps cut and
// compare the date as text, so it has to pass here first.
void checkDate(const QString& date)
{
    if (!common::IsDateText(date) || !QDate::fromString(date, Qt::ISODate).isValid())
        throw Refused(QStringLiteral("날짜를 바르게 입력하세요.\r%1").arg(date.trimmed()));
}

// The date fields a history table has.
void writeDates(Table* row, const QString& date)
{
    // A value is made only for a field the table has: the time and the
    // weekday cost more than the rest of a goods line's fields.
    auto set = [row](const char* field, const auto& value) {
        if (store::Field f = row->findField(QString::fromLatin1(field)))
            f.setAsString(value());
    };
    set("GDate", [&] { return date; });
    set("GMonth", [&] { return date.left(7); });
    set("GTime", [] { return Clock::now().toString(QStringLiteral("hh:mm")); });
    set("GWeek", [&] { return common::WeekName(date); });
}

// For fields that not every history table has; a missing one is skipped.
void setIfThere(Table* t, const char* field, const QString& v)
{
    if (store::Field f = t->findField(QString::fromLatin1(field)))
        f.setAsString(v);
}

// Adds to the value the row holds now, so the table must already be in edit.
void add(Table* t, const char* field, double delta)
{
    store::Field f = t->fieldByName(QString::fromLatin1(field));
    f.setAsFloat(f.asFloat() + delta);
}

void setResult(Service service, const QString& date, double amount, double points)
{
    SaleResult& r = saleResult();
    r.SaleAmount = amount;
    r.SalePoint = points;
    r.SaleKind = QString::fromUtf8(info(service).kind);
    // "2024-05-17" becomes "20240517", and four characters from position 4 give "0517".
    r.SaleMonthDay = common::RemoveAll(date, QStringLiteral("-")).mid(4, 4);
    r.SaleDone = true;
}

// The steps in one transaction on the data module's connection. Should they
// fail, the pending row comes back with what was typed in it, so the dialog
// stays and can apply again.
template <typename Fn>
void saveTogether(Table* pending, Fn&& steps)
{
    // Taken before any step runs, so it holds the row as typed. The transaction lives inside the
    // try block and is therefore already destroyed when the handler restores the row.
    store::PendingRow keep(pending);
    try {
        store::Transaction tx(*Dm->db());
        steps();
        tx.commit();
    } catch (...) {
        try {
            keep.restore();
        } catch (...) {
            // The first failure is the one worth showing.
        }
        // Rethrows the failure of the steps, even when restoring failed as well.
        throw;
    }
}

} // namespace

// Serves as the check as well as the list: a kind added here is accepted by checkKind, so settle,
// settleLines and rate must know how to treat it.
QStringList kindsOffered(Service service)
{
    switch (service) {
    case Service::Grooming: return {kCash, kCard, kPoints};
    case Service::Clinic: return {kCash, kCard, kCredit};
    case Service::Product: return {kCash, kCard, kPoints, kCredit};
    case Service::HotelOut:
    case Service::Breeding: return {kCash, kCard};
    case Service::Payment: return {kCash, kCardShort};
    case Service::Payout: return {kPayout};
    }
    return {};
}

double amount(const QString& text, const QString& caption)
{
    const QString plain = common::RemoveAll(text, QStringLiteral(",")).trimmed();
    if (plain.isEmpty())
        return 0;
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw Refused(QStringLiteral("'%1'은(는) 올바른 금액이 아닙니다. (%2)").arg(text.trimmed(), caption));
    return v;
}

// Returns a percentage from the setup row. Points, credit and payout earn nothing, and neither
// does any kind while the setup table is closed or empty.
double rate(Rates rates, const QString& payGubun)
{
    // Picked by int(rates), so the order of these pairs must follow the Rates enum.
    static const char* const fields[][2] = {{"CashSale", "CreditSale"},
                                            {"CashSisul", "CreditSisul"},
                                            {"CashClinic", "CreditClinic"},
                                            {"CashHotel", "CreditHotel"},
                                            {"CashCross", "CreditCross"}};
    int column = -1;
    if (payGubun == kCash)
        column = 0;
    else if (payGubun == kCard || payGubun == kCardShort)
        column = 1;
    Table* setup = Dm->DbSetup;
    if (column < 0 || !setup->active() || setup->isEmpty())
        return 0;
    return setup->fieldByName(QString::fromLatin1(fields[int(rates)][column])).asFloat();
}

SaleResult& saleResult()
{
    static SaleResult result;
    return result;
}

// Only the flag is cleared; the other values stay from the last sale, so read them only while
// SaleDone is true.
void clearSaleResult() { saleResult().SaleDone = false; }

// Counts at most one visit a day, and none for a date before the last one: with LastDate
// 2024-05-17, the 17th changes nothing and the 18th adds one. The customer must already be in
// edit.
void countVisit(Table* customer, const QString& date)
{
    // Dates are "YYYY-MM-DD" texts, so text order is date order.
    store::Field last = customer->fieldByName(QStringLiteral("LastDate"));
    if (last.asString() < date) {
        add(customer, "Incount", 1);
        last.setAsString(date);
    }
}

// Everything that can be refused is checked before the transaction starts. The row must already be
// in edit or append; a null customer means only the row is written.
void settle(const Sale& sale, Table* row, Table* customer)
{
    // A payout has a single kind, so the caller's payGubun is ignored.
    const QString kind = sale.service == Service::Payout ? kPayout : sale.payGubun;
    checkKind(sale.service, kind);
    checkDate(sale.saleDate);
    if (!row->editing())
        throw store::Error(QStringLiteral("저장할 내역이 없습니다."));

    double outPay = sale.outPay, inPay = sale.inPay, miPay = sale.miPay, points = 0;
    const Rates rates = sale.service == Service::Payment ? sale.rates : info(sale.service).rates;
    // What the customer's totals move by.
    double addOutpay = 0, addMiPay = 0;
    switch (sale.service) {
    case Service::Grooming:
    case Service::HotelOut:
    case Service::Breeding:
        if (kind == kPoints) {
            // Paying 10000 with points takes 10000 off the balance; nothing is received or owed,
            // but Outpay still grows by 10000.
            points = -outPay;
            inPay = 0;
            miPay = 0;
        } else {
            // Points are earned on the money received, not on the price: 20000 paid at 3 % gives
            // 600.
            points = inPay * rate(rates, kind) / 100;
        }
        addOutpay = outPay;
        addMiPay = miPay;
        break;
    case Service::Payment:
        outPay = 0;
        miPay = 0;
        points = inPay * rate(rates, kind) / 100;
        // A payment lowers the debt: 5000 received moves the customer's MiPay by -5000, and Outpay
        // stays.
        addMiPay = -inPay;
        break;
    case Service::Payout:
        outPay = inPay = miPay = 0;
        // Used with the sign the caller gave, both in the row and on the balance.
        points = sale.points;
        break;
    case Service::Clinic:
    case Service::Product:
        throw store::Error(QStringLiteral("여러 줄의 판매는 줄 단위로 정산합니다."));
    }

    saveTogether(row, [&] {
        // The date fields follow the sale date, but GTime is the clock's present time, even for a
        // sale dated on another day.
        writeDates(row, sale.saleDate);
        row->fieldByName(QStringLiteral("PayGubun")).setAsString(kind);
        row->fieldByName(QStringLiteral("OutPay")).setAsFloat(outPay);
        row->fieldByName(QStringLiteral("InPay")).setAsFloat(inPay);
        row->fieldByName(QStringLiteral("MiPay")).setAsFloat(miPay);
        row->fieldByName(QStringLiteral("BonusPoint")).setAsFloat(points);
        if (sale.service == Service::Payment || sale.service == Service::Payout) {
            setIfThere(row, "Ggubun", sale.service == Service::Payment ? QStringLiteral("입금") : QStringLiteral("지급"));
            row->fieldByName(QStringLiteral("Danga")).setAsFloat(0);
            row->fieldByName(QStringLiteral("Su")).setAsFloat(0);
        }
        row->post();
        if (customer) {
            customer->edit();
            add(customer, "Outpay", addOutpay);
            add(customer, "MiPay", addMiPay);
            add(customer, "BonusJanPay", points);
            countVisit(customer, sale.saleDate);
            customer->post();
        }
        // The last step before the commit, so an exception from it fails the whole sale.
        if (sale.within)
            sale.within();
    });
    // A payment has no price, so its result shows the money received.
    const double shown = sale.service == Service::Payment ? inPay : outPay;
    setResult(sale.service, sale.saleDate, shown, points);
}

// The kind and dates are checked even when there are no lines, so a bad one throws rather than
// returning false.
bool settleLines(const Lines& sale, Table* scratch, Table* rows, Table* customer)
{
    checkKind(sale.service, sale.payGubun);
    checkDate(sale.saleDate);
    if (!sale.visitDate.isEmpty())
        checkDate(sale.visitDate);
    if (scratch->isEmpty()) {
        clearSaleResult();
        return false;
    }
    const QString& kind = sale.payGubun;
    const double r = kind == kCash || kind == kCard ? rate(info(sale.service).rates, kind) : 0;
    // Every amount is read before the first row goes in.
    QList<double> amounts;
    // Amounts are matched to lines by position, so both walks must meet the lines in the same
    // order.
    for (scratch->first(); !scratch->eof(); scratch->next())
        amounts << (sale.lineAmount ? sale.lineAmount(scratch) : scratch->fieldByName(QStringLiteral("OutPay")).asFloat());

    double total = 0;
    store::Transaction tx(*Dm->db());
    int i = 0;
    for (scratch->first(); !scratch->eof(); scratch->next(), ++i) {
        const double a = amounts[i];
        rows->append();
        // Written before fill, which can therefore replace them.
        if (customer) {
            setIfThere(rows, "Gono", customer->fieldByName(QStringLiteral("Gono")).asString());
            setIfThere(rows, "Name", customer->fieldByName(QStringLiteral("Name")).asString());
        }
        if (sale.fill)
            sale.fill(scratch, rows);
        writeDates(rows, sale.saleDate);
        rows->fieldByName(QStringLiteral("PayGubun")).setAsString(kind);
        rows->fieldByName(QStringLiteral("OutPay")).setAsFloat(a);
        // For a line of 10000 at 3 %, cash or card gives InPay 10000 and 300 points; credit gives
        // MiPay 10000 and no points; points gives neither and -10000 points.
        double inPay = a, miPay = 0, points = a * r / 100;
        if (kind == kCredit) {
            inPay = 0;
            miPay = a;
            points = 0;
        } else if (kind == kPoints) {
            inPay = 0;
            points = -a;
        }
        rows->fieldByName(QStringLiteral("InPay")).setAsFloat(inPay);
        rows->fieldByName(QStringLiteral("MiPay")).setAsFloat(miPay);
        rows->fieldByName(QStringLiteral("BonusPoint")).setAsFloat(points);
        rows->post();
        if (sale.perLine)
            sale.perLine(scratch, rows);
        total += a;
    }
    // Emptied before the commit, so the lines disappear together with the sale being saved.
    scratch->emptyTable();

    // Worked out once from the total, by the same rule as for each row: 30000 at 3 % gives 900.
    double points = total * r / 100;
    if (kind == kCredit)
        points = 0;
    else if (kind == kPoints)
        points = -total;
    // Only the visit count uses this date; the rows and the sale result keep the sale date.
    const QString visit = sale.visitDate.isEmpty() ? sale.saleDate : sale.visitDate;
    if (customer) {
        customer->edit();
        add(customer, "Outpay", total);
        if (kind == kCredit)
            add(customer, "MiPay", total);
        add(customer, "BonusJanPay", points);
        countVisit(customer, visit);
        customer->post();
    }
    tx.commit();
    setResult(sale.service, sale.saleDate, total, points);
    return true;
}

// The customer is touched only when the debt changes or a sales day is given. That day is not
// checked here, and must be "YYYY-MM-DD" for countVisit to compare it.
void settlePet(Table* pet, Table* customer, double deltaMiPay, const QString& salesDay)
{
    saveTogether(pet, [&] {
        pet->post();
        if (customer && (deltaMiPay != 0 || !salesDay.isEmpty())) {
            customer->edit();
            add(customer, "MiPay", deltaMiPay);
            if (!salesDay.isEmpty())
                countVisit(customer, salesDay);
            customer->post();
        }
    });
}

void settleCrossEdit(Table* row, Table* customer, const QString& matingDate, double pointsBefore)
{
    checkDate(matingDate);
    const QString kind = row->fieldByName(QStringLiteral("PayGubun")).asString();
    const double points = row->fieldByName(QStringLiteral("InPay")).asFloat() * rate(Rates::Cross, kind) / 100;
    saveTogether(row, [&] {
        writeDates(row, matingDate);
        row->fieldByName(QStringLiteral("BonusPoint")).setAsFloat(points);
        row->post();
        if (customer) {
            customer->edit();
            // Only the difference moves the balance, since the earlier points are already in it:
            // 300 before and 360 now adds 60.
            add(customer, "BonusJanPay", points - pointsBefore);
            countVisit(customer, matingDate);
            customer->post();
        }
    });
}

// No money moves at check-in; the customer only gets the visit counted, in the same transaction as
// the stay.
void settleCheckIn(Table* stay, Table* customer, const QString& inDate)
{
    saveTogether(stay, [&] {
        stay->post();
        if (customer) {
            customer->edit();
            countVisit(customer, inDate);
            customer->post();
        }
    });
}

std::optional<int> stayTerm(const QString& inTime, const QString& outDate)
{
    const QDate in = QDate::fromString(inTime.trimmed(), Qt::ISODate);
    const QDate out = QDate::fromString(outDate.trimmed(), Qt::ISODate);
    if (!in.isValid() || !out.isValid())
        return std::nullopt;
    // Both end days count: the 1st to the 3rd is 3, and leaving the same day is 1. An out date
    // before the in date gives 0 or less, which callers must expect.
    return int(in.daysTo(out)) + 1;
}

QString expectedBirth(const QString& matingDate)
{
    const QDate d = QDate::fromString(matingDate.trimmed(), Qt::ISODate);
    // 63 days on: 2024-01-01 gives 2024-03-04. A date that cannot be read gives an empty text.
    return d.isValid() ? d.addDays(63).toString(Qt::ISODate) : QString();
}

} // namespace sales
