/*
 * Describes a goods sale to settleLines, which checks it, runs the transaction and calls back for
 * each line. The callbacks copy the line into its new row, name its amount and move the stock.
 */
#include "sales/ProductSale.h"
#include "base/Clock.h"
#include "sales/Settlement.h"
#include "stock/StockMove.h"
#include "store/Table.h"
#include "store/uDm.h"

namespace sales {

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
    // Runs between the new row's append and its post, before the dates and amounts are written.
    // The captured text is a local, which is enough because settleLines returns before it goes.
    lines.fill = [&damdang](store::Table* line, store::Table* row) {
        row->fieldByName(QStringLiteral("Ggubun")).setAsString(QStringLiteral("판매"));
        row->fieldByName(QStringLiteral("Damdang")).setAsString(damdang);
        row->fieldByName(QStringLiteral("SangpumCode")).setValue(line->fieldByName(QStringLiteral("SangpumCode")).value());
        row->fieldByName(QStringLiteral("Barcode")).setAsString(line->fieldByName(QStringLiteral("BarCode")).asString());
        row->fieldByName(QStringLiteral("SangpumName")).setAsString(line->fieldByName(QStringLiteral("SangpumName")).asString());
        row->fieldByName(QStringLiteral("Danga")).setAsFloat(line->fieldByName(QStringLiteral("Danga")).asFloat());
        row->fieldByName(QStringLiteral("Su")).setAsFloat(line->fieldByName(QStringLiteral("Su")).asFloat());
        row->fieldByName(QStringLiteral("Bigo")).setAsString(line->fieldByName(QStringLiteral("Bigo")).asString());
    };
    // SumPay is what gets settled; it is not worked out again from Danga and Su.
    lines.lineAmount = [](store::Table* line) { return line->fieldByName(QStringLiteral("SumPay")).asFloat(); };
    // Runs after the row is posted, still inside the transaction. Su 3 moves the stock by -3, a
    // return with Su -2 by +2.
    lines.perLine = [](store::Table* line, store::Table*) {
        stock::moveStock(line->fieldByName(QStringLiteral("SangpumCode")).asInteger(), -line->fieldByName(QStringLiteral("Su")).asFloat());
    };
    return settleLines(lines, Dm->DbSangpumIntmp, Dm->DbSangpumOut, Dm->DbGomast);
}

} // namespace sales
