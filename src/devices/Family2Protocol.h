#pragma once
#include "devices/CardExchange.h"
#include <QByteArray>
#include <QList>

namespace devices {

// The KB205S card exchange. Frames are STX, text, ETX both ways (no BCC); a
// reply's second byte is "P" (done) or "N" (error, code in bytes 5-6). Where
// the device needs a second before the next command, the command carries the
// wait and the transport keeps it, so nothing freezes and the order holds.
// No port inside: calls and received bytes in, commands and events out.
class Family2Protocol {
public:
    // What the next reply belongs to.
    enum Job { Waiting = 0, Issuing = 1, Checking = 2, Ejecting = 3, Printing = 4 };
    static constexpr int DeviceWait = 1000;

    static QByteArray frame(const QByteArray& text);
    static QString errorText(const QByteArray& code);
    // The magnetic data: "1", number, issue count, next line and 20 zeros.
    static QByteArray cardData(const QString& number, int issue, int line);
    // The "C50" texts (line, separator, size, Johab text) of the five
    // header lines and of a sale line.
    static QList<QByteArray> headerLines(const CardHolder& holder);
    static QByteArray saleLine(int line, const CardSale& sale, double balance);

    CardReaction waitForCard(); // "읽기", and after a card went back
    CardReaction eject();       // "배출"
    CardReaction end();         // the customer screen closes
    CardReaction giveBack(PointCardDevice::GiveBack why);
    CardReaction issue(const CardHolder& holder, const CardSale& sale);
    CardReaction print(const CardHolder& holder, int line, const CardSale& sale);
    CardReaction feed(const QByteArray& bytes);

    int job() const { return m_job; }
    int step() const { return m_step; }

private:
    CardReaction command(const QByteArray& text, int job, int delayMs = 0);
    void reply(const QByteArray& frame, CardReaction& r);

    QByteArray m_buffer;
    QByteArray m_read; // the card data of the last read
    bool m_new = false;
    int m_job = Waiting;
    int m_step = 0;
    QList<QByteArray> m_header;
    QByteArray m_sale;
};

} // namespace devices
