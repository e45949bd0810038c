/*
 * Gathers the product lines of a sale or stock-in in a shared temporary table and holds the
 * product search and keypad arithmetic used with them. A search moves the current row of the
 * product table, addLine copies that row into a new line, and the quantity, price and delete calls
 * act on the current line. Every change is posted at once, which lets total sum the table with a
 * query. Callers must therefore keep both tables' positions in mind between calls.
 */
#include "stock/GoodsLines.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "store/Query.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <cmath>

namespace goods {

const QString kSaleKey = QStringLiteral("1");
const QString kStockInKey = QStringLiteral("0");

namespace {

using store::Table;

const QString kSection = QStringLiteral("FindSangpum");

QString iniPath() { return ProgramDir::file(QStringLiteral("Vetly.ini")); }

QString F(const char* name) { return QString::fromLatin1(name); }

// Changes the current line and posts it; a failure leaves no line half edited.
template <typename Fn>
bool changeLine(Fn&& fn)
{
    Table* lines = Dm->DbSangpumIntmp;
    if (lines->isEmpty())
        return false;
    try {
        lines->edit();
        fn(lines);
        lines->post();
    } catch (...) {
        if (lines->editing())
            lines->cancel();
        // The exception is passed on after the cleanup, so false means only that there was no line
        // to change.
        throw;
    }
    return true;
}

} // namespace

FindMode findMode(const QString& key)
{
    const IniFile ini(iniPath());
    // A missing entry reads as 1 and gives the name search; so does every value other than 0.
    return ini.readInteger(kSection, key, 1) == 0 ? FindMode::Barcode : FindMode::Name;
}

bool saveFindMode(const QString& key, FindMode mode)
{
    IniFile ini(iniPath());
    ini.writeInteger(kSection, key, int(mode));
    return ini.save();
}

bool findBarcode(const QString& text)
{
    Table* products = Dm->DbSangpum;
    if (products->indexName() != QLatin1String("IBarcode"))
        products->setIndexName(QStringLiteral("IBarcode"));
    // The index ignores case; a barcode is matched as it is written.
    if (!products->findKey({text}))
        return false;
    // Entries that differ only in case lie next to each other in this index, so the walk covers
    // just that run. Looking for "ab1" steps over "AB1" and stops at the exact one. When the run
    // holds no exact match, the product table is left past it, on a different product or at the
    // end.
    while (!products->eof() && products->fieldByName(F("BarCode")).asString().compare(text, Qt::CaseInsensitive) == 0) {
        if (products->fieldByName(F("BarCode")).asString() == text)
            return true;
        products->next();
    }
    return false;
}

void findName(const QString& text)
{
    Table* products = Dm->DbSangpum;
    if (products->indexName() != QLatin1String("ISANGPUMNAME"))
        products->setIndexName(QStringLiteral("ISANGPUMNAME"));
    if (!products->isEmpty())
        products->findNearest({text});
}

bool addLine(LineKind kind)
{
    Table* products = Dm->DbSangpum;
    if (!products->active() || products->isEmpty())
        return false;
    Table* lines = Dm->DbSangpumIntmp;
    // The price is read from the product now and stored in the line, so a later change to the
    // product does not alter lines already added.
    const double price = products->fieldByName(F(kind == LineKind::Sale ? "OutPay" : "LastInPay")).asFloat();
    try {
        lines->append();
        lines->fieldByName(F("SangpumCode")).setValue(products->fieldByName(F("SangpumCode")).value());
        lines->fieldByName(F("BarCode")).setAsString(products->fieldByName(F("BarCode")).asString());
        lines->fieldByName(F("SangpumName")).setAsString(products->fieldByName(F("SangPumName")).asString());
        lines->fieldByName(F("Su")).setAsInteger(1);
        lines->fieldByName(F("Danga")).setAsFloat(price);
        // The quantity is 1, so the amount equals the unit price.
        lines->fieldByName(F("SumPay")).setAsFloat(price);
        if (kind == LineKind::StockIn) {
            lines->fieldByName(F("SalePay")).setAsFloat(products->fieldByName(F("OutPay")).asFloat());
            lines->fieldByName(F("prnstatus")).setAsBoolean(products->fieldByName(F("prnstatus")).asBoolean());
        }
        lines->post();
    } catch (...) {
        if (lines->editing())
            lines->cancel();
        throw;
    }
    return true;
}

double total()
{
    store::Query q(Dm->db());
    q.setSql(QStringLiteral("Select SUM(SumPay) as pay from SangpumInTmp"));
    q.open();
    return q.isEmpty() ? 0.0 : q.fieldByName(QStringLiteral("pay")).asFloat();
}

bool setQuantity(double quantity)
{
    return changeLine([quantity](Table* line) {
        line->fieldByName(F("Su")).setAsFloat(quantity);
        // The amount is stored and not computed on reading, so it must change in the same post as
        // the quantity. With a unit price of 1500, a quantity of 3 stores 4500.
        line->fieldByName(F("SumPay")).setAsFloat(quantity * line->fieldByName(F("Danga")).asFloat());
    });
}

bool setUnitPrice(double price)
{
    return changeLine([price](Table* line) {
        line->fieldByName(F("Danga")).setAsFloat(price);
        line->fieldByName(F("SumPay")).setAsFloat(line->fieldByName(F("Su")).asFloat() * price);
    });
}

bool deleteLine()
{
    Table* lines = Dm->DbSangpumIntmp;
    if (lines->isEmpty())
        return false;
    lines->deleteRecord();
    return true;
}

void dropLines()
{
    if (!Dm)
        return;
    Table* t = Dm->DbSangpumIntmp;
    if (!t->active())
        return;
    try {
        // A pending line is cancelled first, because the table is to be emptied only when no edit
        // is open.
        if (t->editing())
            t->cancel();
        if (!t->isEmpty())
            t->emptyTable();
    } catch (...) {
        // Nothing to show it in; the next dialog empties them again.
    }
}

void Keypad::digit(int d)
{
    // The sign is kept apart from the amount because a zero cannot show it: minus and then 5 gives
    // -5. With -12 and the sign at -1, a 5 gives -120 - 5 = -125.
    const double next = m_amount * 10 + d * m_sign;
    // The limit applies to both signs. A tenth digit after 999999999 is dropped and the amount
    // stays as it was.
    if (std::fabs(next) > kMax)
        return;
    m_amount = next;
}

void Keypad::minus()
{
    m_amount = -m_amount;
    m_sign = -1;
}

} // namespace goods
