#include "devices/CardExchange.h"
#include "base/CodePage.h"
#include "base/uCommon.h"

namespace devices {

void CardReaction::add(CardReaction&& other)
{
    send += other.send;
    log += other.log;
    if (!other.message.isEmpty())
        message = other.message;
    failed = failed || other.failed;
    if (other.card)
        card = other.card;
    done = done || other.done;
}

QString shownBytes(const QByteArray& bytes)
{
    static const char* const names[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",
                                        "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                        "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    QString s;
    QByteArray run; // printable bytes, Korean included, decoded together
    auto flush = [&] {
        s += codepage::fromCp949(run);
        run.clear();
    };
    for (const char b : bytes) {
        const auto c = uchar(b);
        if (c < 32) {
            flush();
            s += QStringLiteral("<%1>").arg(QLatin1String(names[c]));
        } else {
            run += b;
        }
    }
    flush();
    return s;
}

QByteArray amountField(double value, int width)
{
    const QByteArray text = common::FormatFloat(QStringLiteral(",0"), value).toLatin1();
    return text.size() >= width ? text : QByteArray(width - text.size(), ' ') + text;
}

QByteArray twoDigits(int value)
{
    return QByteArray::number(value).rightJustified(2, '0');
}

} // namespace devices
