#pragma once
#include <QList>
#include <QString>
#include <functional>

// Price labels with the product's EAN-13, five across on an A4 sheet.
namespace labels {

// One stock-in line as the labels see it.
struct LabelLine {
    QString barcode;
    QString name;
    int su = 0;           // labels to print (units received)
    double salePay = 0;   // the product's sale price
    bool print = false;   // labels wanted for the product
};

// The price as the label table keeps it: a backslash, then the number with
// thousands separators and at least three digits (1500 → "\1,500", 50 → "\050").
QString priceText(double pay);

// The lines of the stock-in in progress (SangpumInTmp, in order).
QList<LabelLine> scratchLines();

// Empties the Barcode work table and refills it: `blanks` rows with the
// barcode "0" first, then su rows for every line with labels wanted, su > 0
// and a barcode. Gives the number of rows written. One transaction.
// progress(line, copy, copies) follows the lines (1-based) and their copies.
using Progress = std::function<void(int line, int copy, int copies)>;
int fill(const QList<LabelLine>& lines, int blanks, const Progress& progress = {});

// The blank count as typed: a whole number, 0 or more; -1 for anything else.
int blankCount(const QString& text);

} // namespace labels
