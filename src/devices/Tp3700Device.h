#pragma once
#include "devices/PointCardDevice.h"
#include "devices/Tp3700.h"
#include <QString>

namespace devices {

class Tp3700Terminal;

// The TP3700 terminal as the counter's point-card device: it opens the
// terminal, turns the terminal's events into card reads, and issues and
// prints the cards the card session decides on.
class Tp3700Device : public PointCardDevice {
    Q_OBJECT
public:
    explicit Tp3700Device(QObject* parent = nullptr);
    ~Tp3700Device() override;

    // Opens the port the Port setting names ("COM1" … "COM8"), gives the
    // terminal its settings and checks it. Empty when it is open, otherwise
    // the message.
    QString open(const QString& port);

    CardRules rules() const override;
    bool isOpen() const override;
    void close() override;
    void read() override;
    void eject() override;
    void giveBack(GiveBack why) override;
    void issue(const CardHolder& holder, const CardSale& sale) override;
    void print(const CardHolder& holder, int line, const CardSale& sale) override;

    // The texts the cards carry (windows-949, as the terminal takes them).
    static tp3700::Issue issueFor(const CardHolder& holder, bool* ok = nullptr);
    static tp3700::Print saleLine(const CardHolder& holder, int cardLine, const CardSale& sale);

    Tp3700Terminal* link() const { return m_link; }

private:
    void event(const tp3700::Event& e);
    int run(const char* name, int result);
    bool terminalChecked();
    void logCard(const tp3700::Card& c, bool issued);
    void sendLcd();
    void refused(const char* name, int result);

    Tp3700Terminal* m_link;
    int m_downloadId = 0; // as the terminal last reported it; 0 before it has
    tp3700::Card m_card;   // the card in the terminal, as last read or written
    tp3700::Print m_print; // the sale line waiting for an issue to complete
    CardHolder m_holder;
    CardSale m_sale;
    bool m_printAfterIssue = false;
};

} // namespace devices
