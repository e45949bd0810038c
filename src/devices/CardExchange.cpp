/*
 * Helpers for a card exchange: they merge reactions, turn raw bytes and error codes into readable
 * text, and format number fields.
 */
#include "devices/CardExchange.h"
#include "base/CodePage.h"
#include "base/uCommon.h"
#include "devices/Johab.h"

namespace devices {

void CardReaction::add(CardReaction&& other)
{
    send += other.send;
    log += other.log;
    // An empty message or card keeps the earlier one, while failed and done, once true, stay true.
    if (!other.message.isEmpty())
        message = other.message;
    failed = failed || other.failed;
    if (other.card)
        card = other.card;
    done = done || other.done;
}

QString shownBytes(const QByteArray& bytes, TextCode code)
{
    static const char* const names[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",
                                        "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                        "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    QString s;
    QByteArray run; // printable bytes, Korean included, decoded together
    auto flush = [&] {
        s += code == TextCode::Johab ? johab::toText(run) : codepage::fromCp949(run);
        run.clear();
    };
    for (const char b : bytes) {
        const auto c = uchar(b);
        if (c < 32) {
            // Decodes the text so far before the control name goes in, keeping the order: 02 41 03
            // becomes <STX>A<ETX>.
            flush();
            s += QStringLiteral("<%1>").arg(QLatin1String(names[c]));
        } else {
            run += b;
        }
    }
    flush();
    return s;
}

QByteArray errorCode(const QByteArray& frame)
{
    // Takes bytes 4 and 5. A one-byte code followed by ETX is cut to that byte; a frame too short
    // gives an empty code.
    QByteArray code = frame.mid(4, 2);
    if (const qsizetype etx = code.indexOf('\x03'); etx >= 0)
        code.truncate(etx);
    return code;
}

QString errorMessage(const QString& text, const QByteArray& code)
{
    if (!text.isEmpty())
        return text;
    return QStringLiteral("알 수 없는 오류 (%1)").arg(code.isEmpty() ? QStringLiteral("코드 없음") : shownBytes(code));
}

QByteArray amountField(double value, int width)
{
    const QByteArray text = common::FormatFloat(QStringLiteral(",0"), value).toLatin1();
    // Pads on the left: 12345 in width 8 is two spaces and 12,345. Longer text is not cut.
    return text.size() >= width ? text : QByteArray(width - text.size(), ' ') + text;
}

QByteArray twoDigits(int value)
{
    // 7 gives 07; 123 stays 123.
    return QByteArray::number(value).rightJustified(2, '0');
}

} // namespace devices
