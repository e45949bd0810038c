/*
 * Builds the shop's own product barcodes by padding a code behind a fixed prefix and closing it
 * with a weighted check digit.
 */
#include "stock/Barcode.h"

namespace barcode {

int checkDigit(const QString& digits)
{
    if (digits.isEmpty())
        return -1;
    int sum = 0;
    int weight = 3;
    for (int i = int(digits.size()) - 1; i >= 0; --i) {
        const QChar c = digits.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        sum += (c.unicode() - '0') * weight;
        weight = 4 - weight;
    }
    // For 880000000012 the sum is 39, giving 1. The outer modulo turns a 10 into 0.
    return (10 - sum % 10) % 10;
}

QString forProduct(qint64 code)
{
    const QString payload = QStringLiteral("880") + QStringLiteral("%1").arg(code, 9, 10, QLatin1Char('0'));
    return payload + QString::number(checkDigit(payload));
}

} // namespace barcode
