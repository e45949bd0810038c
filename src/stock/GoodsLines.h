#pragma once
#include <QString>

// What the product sale and the stock-in share: the product lines gathered
// in SangpumInTmp (one posted row per line, so the total is always what the
// lines say), the product search, and the keypad's amount.
namespace goods {

// How the search box finds goods; remembered per screen in Vetly.ini
// [FindSangpum] under the screen's key.
enum class FindMode { Barcode = 0, Name = 1 };
extern const QString kSaleKey;     // "1": the product sale
extern const QString kStockInKey;  // "0": the stock-in

FindMode findMode(const QString& key);
// A choice that cannot be remembered is not worth a message: false then.
bool saveFindMode(const QString& key, FindMode mode);

// The product with exactly this barcode made current in the product table
// (ordered by barcode from then on). False when no product has it.
bool findBarcode(const QString& text);
// The first product whose name is not below the text (ordered by name).
void findName(const QString& text);

// A line for the current product: a sale line is priced at the product's
// sale price, a stock-in line at its last purchase price (with the sale
// price and the labels flag kept for the labels). Quantity 1. False, and
// nothing added, when the product table is empty.
enum class LineKind { Sale, StockIn };
bool addLine(LineKind kind);

// The sum of the lines' amounts.
double total();

// The current line's quantity (its amount follows the unit price) or unit
// price (its amount follows the quantity). False when there is no line.
bool setQuantity(double quantity);
bool setUnitPrice(double price);

// Deletes the current line; false when there is none.
bool deleteLine();

// Lines left behind (a closed dialog, a killed run) belong to nobody:
// a pending line is cancelled and the table emptied. Never throws.
void dropLines();

// The keypad: digits build the amount from the left; "-" turns it and every
// digit after it negative until a new keypad (a new dialog) starts.
class Keypad {
public:
    // The largest amount the keypad builds; a digit past it is ignored.
    static constexpr double kMax = 999999999;

    void digit(int d);
    void minus();
    void clear() { m_amount = 0; }
    double amount() const { return m_amount; }
    int sign() const { return m_sign; }
    // Typed into the amount box instead of pressed.
    void setAmount(double v) { m_amount = v; }

private:
    double m_amount = 0;
    int m_sign = 1;
};

} // namespace goods
