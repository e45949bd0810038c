#pragma once
#include <QObject>
#include <QString>

// The point-card devices at the counter (TW2000/ZP2000, KB205S, TP3700) all
// read a customer's card, issue a blank one, print one line per sale on it
// and give it back. CardSession holds what was read and decides; a device
// only speaks its own exchange. A new device is one more PointCardDevice.
namespace devices {

// The sale a card line records: what the last settlement left.
struct CardSale {
    bool done = false;
    QString monthDay; // "MMDD"
    QString kind;     // " 미용", " 용품", … (the KB205S prints no kind)
    double amount = 0;
    double point = 0;
};

// Who the card belongs to, for its header and its magnetic data.
struct CardHolder {
    QString number;  // Gono
    QString name;
    QString title;   // the shop title (Setup.Title)
    int issueCnt = 0;   // the customer's IssueCnt (after raising it, for an issue)
    int cardIssue = 0;  // the issue count read from the card in use
    double balance = 0; // BonusJanPay after the sale: the running total
};

// What a device found in the card it was given.
struct CardInfo {
    bool blank = true;  // nothing written on it yet
    QString number;     // the customer number on the card
    int issue = 0;      // its issue count
    int lastLine = 0;   // the last printed line (4 after the header)
};

// How a device's cards are judged; the session applies the same checks to
// every device with these differences.
struct CardRules {
    int fullLine = 0;        // a card whose next line is this or more is full; 0: the device says so itself
    QString fullMessage;     // shown when a full card is given back
    QString unknownMessage;  // a card of no customer: given back with this (%1: the card's number); empty: issued anew like a blank
    bool issueMod10 = false; // the card holds IssueCnt mod 10 (reissued when it differs) rather than IssueCnt (reissued when lower)
    bool saleUsedByRead = false; // a card read and a finished card line clear the pending sale
    bool readKeepsCard = false;  // "읽기" does nothing while a read card waits for its sale
};

class PointCardDevice : public QObject {
    Q_OBJECT
public:
    // Why a card is handed back without a sale line.
    enum class GiveBack { NoSale, Full, Reissued, Unknown, OtherCustomer };

    using QObject::QObject;
    ~PointCardDevice() override = default;

    virtual CardRules rules() const = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    virtual void read() = 0;  // "읽기": wait for or read a card
    virtual void eject() = 0; // "배출"
    virtual void giveBack(GiveBack why) = 0; // a card the session refuses, or one without a sale
    // A blank card becomes holder's: magnetic data, the five header lines, then
    // the sale line on the first sale line.
    virtual void issue(const CardHolder& holder, const CardSale& sale) = 0;
    // The sale line on line `line` of a card in use (the card's stored line
    // counter moves on with it).
    virtual void print(const CardHolder& holder, int line, const CardSale& sale) = 0;

Q_SIGNALS:
    void cardRead(const devices::CardInfo& card); // a card was read; the session decides
    void cardFull();                 // the device itself found the card full (and gives it back)
    void done();                     // the card was printed, issued or given back
    void failed();                   // an error reply ended the exchange
    void gone();                     // the device went away: the exchange ended and the port is closed
    void message(const QString& text); // for the error box
    void logged(const QString& line);  // for the device log
};

} // namespace devices
