#include "sales/ProductSale.h"
#include "base/Clock.h"
#include "sales/Settlement.h"
#include "stock/StockIn.h"
#include "store/Table.h"
#include "store/uDm.h"

namespace sales {

namespace {
QString F(const char* name) { return QString::fromLatin1(name); }
} // namespace

QString goodsVisitDate(const GoodsSale& sale)
{
    return sale.payGubun == kCash ? sale.saleDate : Clock::todayText();
}

bool sellGoods(const GoodsSale& sale)
{
    Lines lines;
    lines.service = Service::Product;
    lines.payGubun = sale.payGubun;
    lines.saleDate = sale.saleDate;
    lines.visitDate = goodsVisitDate(sale);
    const QString damdang = sale.damdang;
    lines.fill = [&damdang](store::Table* line, store::Table* row) {
        row->fieldByName(F("Ggubun")).setAsString(QStringLiteral("판매"));
        row->fieldByName(F("Damdang")).setAsString(damdang);
        row->fieldByName(F("SangpumCode")).setValue(line->fieldByName(F("SangpumCode")).value());
        row->fieldByName(F("Barcode")).setAsString(line->fieldByName(F("BarCode")).asString());
        row->fieldByName(F("SangpumName")).setAsString(line->fieldByName(F("SangpumName")).asString());
        row->fieldByName(F("Danga")).setAsFloat(line->fieldByName(F("Danga")).asFloat());
        row->fieldByName(F("Su")).setAsFloat(line->fieldByName(F("Su")).asFloat());
        row->fieldByName(F("Bigo")).setAsString(line->fieldByName(F("Bigo")).asString());
    };
    lines.lineAmount = [](store::Table* line) { return line->fieldByName(F("SumPay")).asFloat(); };
    lines.perLine = [](store::Table* line, store::Table*) {
        stock::moveStock(line->fieldByName(F("SangpumCode")).asInteger(), -line->fieldByName(F("Su")).asFloat());
    };
    return settleLines(lines, Dm->DbSangpumIntmp, Dm->DbSangpumOut, Dm->DbGomast);
}

} // namespace sales
