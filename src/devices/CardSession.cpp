/*
 * Takes a point card from its read to the card line after the next sale. cardRead() checks the
 * card against Gomast and either leaves it waiting, marked by m_cardPresent and m_newCard, or
 * gives it back. afterSale() spends those marks and has the device issue, print or return the
 * card. The holder's data comes from the customer table's current row, so that row must be the
 * right customer when afterSale() runs.
 */
#include "devices/CardSession.h"
#include "store/Query.h"
#include "store/Table.h"

namespace devices {

CardSession::CardSession(store::Table* customers, QObject* parent) : QObject(parent), m_customers(customers) {}

void CardSession::setDevice(PointCardDevice* device)
{
    // Setting the same device again must neither connect its signals twice nor forget a waiting
    // card.
    if (m_device == device)
        return;
    if (m_device)
        disconnect(m_device, nullptr, this, nullptr);
    m_device = device;
    clear();
    if (!device)
        return;
    connect(device, &PointCardDevice::cardRead, this, &CardSession::cardRead);
    // A card the device gives back or finds full on its own, or an exchange
    // an error ended, is no longer waiting for a sale.
    connect(device, &PointCardDevice::cardFull, this, &CardSession::clear);
    connect(device, &PointCardDevice::failed, this, &CardSession::failed);
    // Once the line is on the card, a later failure must not report it as missing.
    connect(device, &PointCardDevice::done, this, [this] { m_lineDue = false; });
}

void CardSession::clear()
{
    m_cardPresent = false;
    m_newCard = false;
    m_lineDue = false;
}

void CardSession::failed()
{
    // The device said what went wrong; whoever made the sale must also know
    // that the card does not show it.
    const bool due = m_lineDue;
    // clear() also resets m_lineDue, hence the copy taken first.
    clear();
    if (due)
        Q_EMIT message(QStringLiteral("이번 판매 내역을 카드에 인쇄하지 못했습니다. (판매는 저장되었습니다.)"));
}

std::optional<int> CardSession::lookUp(const QString& number) const
{
    // A separate query leaves the customer table's row alone, which matters while a dialog holds
    // the customer.
    store::Query q(m_customers->database());
    q.setSql(QStringLiteral("SELECT IssueCnt FROM Gomast WHERE Gono = :gono"));
    q.setParam(QStringLiteral("gono"), number);
    q.open();
    if (q.recordCount() == 0)
        return std::nullopt;
    return q.fieldByName(QStringLiteral("IssueCnt")).asInteger();
}

void CardSession::refuse(PointCardDevice::GiveBack why, const QString& text)
{
    m_cardPresent = false;
    m_newCard = false;
    m_device->giveBack(why);
    Q_EMIT message(text);
}

void CardSession::cardRead(const CardInfo& card)
{
    const CardRules rules = m_device->rules();
    if (card.blank) {
        m_newCard = m_cardPresent = true;
        return;
    }
    m_cardNumber = card.number;
    m_cardIssue = card.issue;
    m_nextLine = card.lastLine + 1;
    const std::optional<int> issueCnt = lookUp(card.number);
    if (!issueCnt) {
        if (rules.unknownMessage.isEmpty()) {
            // A number no customer has: the card is written over for this one.
            m_newCard = m_cardPresent = true;
            return;
        }
        // replace() leaves a text without %1 as it is.
        refuse(PointCardDevice::GiveBack::Unknown, QString(rules.unknownMessage).replace(QLatin1String("%1"), card.number));
        return;
    }
    // The customer is made current before the checks for a full or reissued card, so a refused
    // card still brings its customer up.
    if (m_held && m_held()) {
        Q_EMIT customerHeld(card.number);
    } else {
        m_customers->setIndexName(QStringLiteral("IGONO"));
        m_customers->findKey({card.number});
        Q_EMIT customerFound(card.number);
    }
    if (rules.fullLine > 0 && m_nextLine >= rules.fullLine) {
        refuse(PointCardDevice::GiveBack::Full, rules.fullMessage);
        return;
    }
    // With issueMod10 only the last digit is compared: a count of 12 matches a card showing 2.
    // Otherwise a card is refused only when its issue is below the count.
    const bool reissued = rules.issueMod10 ? card.issue != *issueCnt % 10 : card.issue < *issueCnt;
    if (reissued) {
        refuse(PointCardDevice::GiveBack::Reissued, QStringLiteral("재 발급되어 사용이 중지된 카드입니다."));
        return;
    }
    m_cardPresent = true;
    m_newCard = false;
    if (rules.saleUsedByRead)
        Q_EMIT saleUsed();
}

CardHolder CardSession::holder() const
{
    CardHolder h;
    h.number = m_customers->fieldByName(QStringLiteral("Gono")).asString();
    h.name = m_customers->fieldByName(QStringLiteral("Name")).asString();
    h.title = m_title;
    h.issueCnt = m_customers->fieldByName(QStringLiteral("IssueCnt")).asInteger();
    h.cardIssue = m_cardIssue;
    h.balance = m_customers->fieldByName(QStringLiteral("BonusJanPay")).asFloat();
    return h;
}

void CardSession::afterSale(const CardSale& sale)
{
    if (!m_device || !m_cardPresent)
        return;
    const bool isNew = m_newCard;
    // The marks fall before the device is told anything, so one read serves one sale.
    m_cardPresent = false;
    m_newCard = false;
    const bool used = m_device->rules().saleUsedByRead;
    if (!sale.done) {
        m_device->giveBack(PointCardDevice::GiveBack::NoSale);
    } else if (isNew) {
        // The issue count moves on before the card is written, so a card
        // issued earlier to this customer reads as reissued from now on.
        store::Table* g = m_customers;
        g->edit();
        g->fieldByName(QStringLiteral("IssueCnt")).setValue(g->fieldByName(QStringLiteral("IssueCnt")).asInteger() + 1);
        // The post comes before holder() reads the row: a count of 3 becomes 4, and 4 goes to the
        // device.
        g->post();
        m_nextLine = 5;
        m_lineDue = true;
        m_device->issue(holder(), sale);
    } else if (m_cardNumber != m_customers->fieldByName(QStringLiteral("Gono")).asString()) {
        Q_EMIT message(QStringLiteral("카드번호가 다릅니다."));
        m_device->giveBack(PointCardDevice::GiveBack::OtherCustomer);
    } else {
        // Set before print(), so a failure signalled during that call still reports the missing
        // line.
        m_lineDue = true;
        m_device->print(holder(), m_nextLine, sale);
    }
    if (used && sale.done)
        Q_EMIT saleUsed();
}

void CardSession::read()
{
    if (!m_device || (m_cardPresent && m_device->rules().readKeepsCard))
        return;
    m_device->read();
}

void CardSession::eject()
{
    if (!m_device)
        return;
    clear();
    m_device->eject();
}

} // namespace devices
