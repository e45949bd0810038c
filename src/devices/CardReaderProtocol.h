#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

namespace devices {

// One card the reader finished: the customer number cut out of its text, or,
// when the cut could not be made, the message and no number.
struct CardRead {
    QString text;   // the card's text without the CR
    QString number;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The serial card reader (KT2220, MST1222, JST1320, WMR-100): every byte is
// kept until a CR; then the customer number is cut out of what came before
// it, starting at ReadStart (1-based) and ReadEnd characters long, and the
// buffer starts again. No port inside: bytes in, reads out.
class CardReaderProtocol {
public:
    // The settings' texts, parsed only when a card completes, so a bad value
    // costs that card and nothing else.
    void setCut(const QString& readStart, const QString& readEnd);

    // Bytes as the port delivered them, in any pieces; the reads they complete.
    QList<CardRead> feed(const QByteArray& bytes);

    const QByteArray& buffer() const { return m_buffer; }
    void clear() { m_buffer.clear(); }

private:
    CardRead complete();

    QByteArray m_buffer;
    QString m_readStart = QStringLiteral("1");
    QString m_readEnd = QStringLiteral("5");
};

} // namespace devices
