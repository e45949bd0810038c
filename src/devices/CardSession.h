#pragma once
#include "devices/PointCardDevice.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace store {
class Table;
}

namespace devices {

// The point card in the counter's device, between its read and the card
// line after the next sale: the same checks and the same decisions for every
// point-card device (issue a blank card, print the next line, or give the
// card back). The customer table's current row is the customer at the
// counter; a card of a known customer moves it there.
class CardSession : public QObject {
    Q_OBJECT
public:
    explicit CardSession(store::Table* customers, QObject* parent = nullptr);

    // The device in use (not owned); null when none is configured.
    void setDevice(PointCardDevice* device);
    PointCardDevice* device() const { return m_device; }
    void setTitle(const QString& title) { m_title = title; }
    // While this says so (a sale dialog is open on the current customer), a
    // card is still checked but its customer is not made current.
    void setCustomerHeld(std::function<bool()> held) { m_held = std::move(held); }

    // After a sale dialog closed: issue, print or give back.
    void afterSale(const CardSale& sale);
    // "읽기" (unless a card is waiting) and "배출".
    void read();
    void eject();
    // Forget the card (the device was closed or failed).
    void clear();

    bool cardPresent() const { return m_cardPresent; }
    bool newCard() const { return m_newCard; }
    QString cardNumber() const { return m_cardNumber; }
    int cardIssue() const { return m_cardIssue; }
    int nextLine() const { return m_nextLine; }

Q_SIGNALS:
    void customerFound(const QString& number); // the card's customer is current now
    void customerHeld(const QString& number);  // … but stayed where it was (see setCustomerHeld)
    void saleUsed();                           // the pending sale result is spent
    void message(const QString& text);

private:
    void cardRead(const CardInfo& card);
    void failed();
    void refuse(PointCardDevice::GiveBack why, const QString& text);
    CardHolder holder() const;
    // The IssueCnt of the customer with this number, when there is one.
    std::optional<int> lookUp(const QString& number) const;

    store::Table* m_customers;
    QPointer<PointCardDevice> m_device;
    QString m_title;
    std::function<bool()> m_held;
    bool m_cardPresent = false;
    bool m_newCard = false;
    QString m_cardNumber;
    int m_cardIssue = 0;
    int m_nextLine = 0;
    bool m_lineDue = false; // a sale line is on its way to the card
};

} // namespace devices
