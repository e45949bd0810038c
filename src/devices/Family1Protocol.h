#pragma once
#include "devices/CardExchange.h"
#include <QByteArray>
#include <QList>

namespace devices {

// The TW2000 / ZP2000 card exchange. Frames are STX, the command text, ETX
// and a BCC (the exclusive-or of the text and ETX); the device answers a
// command with ACK, the program asks for the result with ENQ, and the result
// is a frame whose second byte is "P" (done) or "N" (error, code in bytes 5-6).
// No port inside: calls and received bytes in, commands and events out.
class Family1Protocol {
public:
    // What the next reply belongs to.
    enum Job { Idle = 0, CardRead = 2, Reading = 4, Writing = 5, Refused = 6 };

    static QByteArray frame(const QByteArray& text);
    static QString errorText(const QByteArray& code);
    // The five header lines (00 to 04) and a sale line, as printed (windows-949).
    static QList<QByteArray> headerLines(const CardHolder& holder);
    static QByteArray saleLine(const CardSale& sale, double balance);

    CardReaction ready();        // port opened, "읽기"
    CardReaction reset();        // "배출", and after every error
    CardReaction cardDetected(); // DSR came on: read the card
    CardReaction giveBack(PointCardDevice::GiveBack why);
    CardReaction issue(const CardHolder& holder, const CardSale& sale);
    CardReaction print(const CardHolder& holder, int line, const CardSale& sale);
    CardReaction feed(const QByteArray& bytes);

    int job() const { return m_job; }
    int awaited() const { return m_awaited; }
    int step() const { return m_step; }

private:
    static constexpr int AwaitAck = 1;
    static constexpr int AwaitReply = 2;

    CardReaction command(const QByteArray& text, int job);
    void reply(const QByteArray& frame, CardReaction& r);
    void nextStep(CardReaction& r);
    void fail(const QByteArray& frame, CardReaction& r);

    QByteArray m_buffer;
    bool m_afterEtx = false;
    int m_job = Idle;
    int m_awaited = AwaitAck;
    int m_step = 0;
    bool m_new = false;
    QList<QByteArray> m_header;
    QByteArray m_sale;
    int m_line = 0;
    bool m_finishing = false; // the last command of an exchange is out
};

} // namespace devices
