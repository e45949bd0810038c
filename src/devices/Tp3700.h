#pragma once
#include "devices/Tp3700Link.h"
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>

// The TP3700 terminal's operations as the customer screen calls them, and the
// events its replies become. No port inside: the operations write through a
// Tp3700Port, the received bytes come in through receive().
namespace devices::tp3700 {

// What the screen sets with SetInitial; kept, never sent.
struct Settings {
    int idMode = 0;    // 0: customer IDs of 7 digits; 1: of 9
    int printMode = 1; // 1: one 50-character line per sale; 2: two 25-character halves
    int downloadId = 1;
    QDateTime time;
};

enum CardType { NormalCard = 1, MarkCardType = 3 };

// A card as the terminal reported it.
struct Card {
    int type = 0;
    int issueCount = 0;
    qint64 customerId = 0;
    int line = 0; // the last line printed
    qint64 sum = 0;
};

// A new card: its magnetic data and the six header lines printed on it.
// Texts are windows-949 (Wansung) bytes; they go out in Johab.
struct Issue {
    int type = NormalCard;
    int issueCount = 0;
    qint64 customerId = 0;
    qint64 sum = 0;
    std::array<QByteArray, 6> lines;
};

// One sale line. PrintCard takes the card's last line and writes back the
// line it printed on.
struct Print {
    int line = 0;
    qint64 sum = 0;
    QByteArray text; // windows-949
};

enum EventCode {
    ErrorEvent = 101,
    CardFullEvent = 103,
    IdentityEvent = 105,
    BlankCardEvent = 106,
    StatusEvent = 111,
    KeypadEvent = 113,
    IssuedCardEvent = 114,
    NeedDownloadEvent = 115,
    CardIssuedEvent = 116,
    CardPrintedEvent = 117,
    MarkPrintedEvent = 118,
};

// One reply turned into what the screen reacts to: the code and its value
// (an error letter's code, the identity number, a status letter, the keypad
// input's length), with the record the code speaks of.
struct Event {
    int code = 0;
    int value = 0;
    Card card;       // 103, 114
    Issue issue;     // 116
    Print print;     // 117, 118
    QString keypad;  // 113
};

// The port the operations write to; the terminal's own or a test's.
class Tp3700Port {
public:
    virtual ~Tp3700Port() = default;
    virtual bool open(int number) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool write(const QByteArray& bytes) = 0;
};

// The text of a print-mode line cut to width bytes of windows-949: padded with
// blanks, or cut, and when the last byte kept would be the first half of a
// two-byte character, cut one byte shorter and ended with ">".
QByteArray fitted(const QByteArray& text, int width);

class Terminal {
public:
    explicit Terminal(Tp3700Port& port) : m_port(port) {}

    // Each returns Ok, Failed or a Result; nothing is sent unless Ok.
    int portOpen(int number);
    int portClose();
    int setInitial(const Settings& settings);
    int checkTerminal();
    int buzzer(int count);
    int showLcd(const QString& line1, const QString& line2);
    int issueCard(const Issue& issue);
    int printCard(int cardType, Print& print);
    int eject();

    // Bytes as the port delivered them; the events they complete, in order.
    // Each reply is answered with ACK; a card reply that cannot be read is
    // also answered with an eject.
    QList<Event> receive(const QByteArray& bytes);

    const Settings& settings() const { return m_settings; }
    bool initialized() const { return m_initialized; }
    // "ISSUE", "NORMALPRINT", "MARKPRINT" while such a command waits for its
    // completion; empty otherwise.
    const QString& marker() const { return m_marker; }
    const QString& keypadInput() const { return m_keypad; }

private:
    int send(char letter, const QByteArray& data);
    bool parseCard(const QByteArray& data, Card& card, QList<Event>& events);

    Tp3700Port& m_port;
    Receiver m_receiver;
    Settings m_settings;
    bool m_initialized = false;
    QString m_marker;
    QString m_keypad;
    Issue m_issue;     // the last card issued, returned with its completion
    Print m_print;     // the last line printed, likewise
    Print m_markPrint; // never sent by this program; kept for its completion
};

} // namespace devices::tp3700
