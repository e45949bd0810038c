#include "devices/CardReaderProtocol.h"
#include <optional>

namespace devices {

namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;

// A whole number as the settings dialog names it, or the message for the read.
std::optional<int> wholeNumber(const QString& text, const QString& caption, QString* error)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        return v;
    *error = text.trimmed().isEmpty()
                 ? QStringLiteral("카드를 읽지 못했습니다.\r'%1' 항목에 값이 없습니다.").arg(caption)
                 : QStringLiteral("카드를 읽지 못했습니다.\r'%1'은(는) '%2' 항목에 맞는 정수가 아닙니다.").arg(text, caption);
    return std::nullopt;
}

} // namespace

void CardReaderProtocol::setCut(const QString& readStart, const QString& readEnd)
{
    m_readStart = readStart;
    m_readEnd = readEnd;
}

QList<CardRead> CardReaderProtocol::feed(const QByteArray& bytes)
{
    QList<CardRead> reads;
    for (const char b : bytes) {
        if (b == kLF && m_buffer.isEmpty())
            continue; // a reader that ends with CR LF: the LF is not the next card's first character
        if (b != kCR) {
            m_buffer += b;
            continue;
        }
        if (m_buffer.isEmpty())
            continue; // a CR alone carries no card
        reads << complete();
    }
    return reads;
}

CardRead CardReaderProtocol::complete()
{
    CardRead r;
    // One byte is one character: ReadStart counts bytes as the reader sends them.
    r.text = QString::fromLatin1(m_buffer);
    m_buffer.clear();
    const auto start = wholeNumber(m_readStart, QStringLiteral("유효자리(부터)"), &r.error);
    if (!start)
        return r;
    const auto length = wholeNumber(m_readEnd, QStringLiteral("유효자리(자리)"), &r.error);
    if (!length)
        return r;
    if (*start >= 1 && *length >= 1)
        r.number = r.text.mid(*start - 1, *length);
    return r;
}

} // namespace devices
