#pragma once
#include <QString>

// Barcodes the shop gives its own products.
namespace barcode {

// GTIN check digit of a run of digits: weights 3 and 1 alternating from the
// right (the last digit weighs 3), (10 - sum mod 10) mod 10. -1 when the text
// is empty or holds anything but digits.
int checkDigit(const QString& digits);

// The product's own EAN-13: "880", the code written with at least nine digits
// (leading zeros), and the check digit. Code 12 gives "8800000000121". A code
// above 999,999,999 makes a longer payload, checked over all of its digits.
QString forProduct(qint64 code);

} // namespace barcode
