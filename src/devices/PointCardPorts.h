#pragma once
#include "devices/CardExchange.h"
#include "devices/Devices.h"
#include "devices/Family1Protocol.h"
#include "devices/Family2Protocol.h"
#include "devices/PointCardDevice.h"
#include <QList>

class QTimer;

namespace devices {

class SerialLink;

// A point-card device on a serial port: the exchange's commands go out in
// order, a command that must wait holds back the ones after it, and what the
// exchange reports goes out as the interface's signals.
class SerialCardDevice : public PointCardDevice {
    Q_OBJECT
public:
    explicit SerialCardDevice(QObject* parent = nullptr);
    ~SerialCardDevice() override;

    // name is what the settings call the port ("COM3"), path the device.
    // Empty on success, otherwise the message. An open port on the same path
    // stays as it is: the screen opens again after every dialog, and the
    // card line of the sale follows at once.
    QString open(const QString& name, const QString& path, const PortSettings& settings, const QString& dsrFile = QString());
    bool isOpen() const override;
    void close() override;
    QString path() const;

protected:
    virtual void opened() = 0;
    void apply(CardReaction&& r);
    SerialLink* link() const { return m_link; }

private:
    void received(const QByteArray& bytes);
    virtual CardReaction feed(const QByteArray& bytes) = 0;
    void pump();

    SerialLink* m_link;
    QTimer* m_wait;
    QList<CardCommand> m_queue;
};

// TW2000 / ZP2000. A card in the slot raises DSR; a timer looks for it
// every second while the port is open, and once the card is read, a second
// timer waits for it to leave before looking again.
class Family1Device : public SerialCardDevice {
    Q_OBJECT
public:
    explicit Family1Device(QObject* parent = nullptr);
    CardRules rules() const override;
    void close() override;
    void read() override;
    void eject() override;
    void giveBack(GiveBack why) override;
    void issue(const CardHolder& holder, const CardSale& sale) override;
    void print(const CardHolder& holder, int line, const CardSale& sale) override;

    const Family1Protocol& protocol() const { return m_protocol; }

private:
    void opened() override;
    CardReaction feed(const QByteArray& bytes) override;
    void lookForCard();
    void waitForCardOut();

    Family1Protocol m_protocol;
    QTimer* m_detect;
    QTimer* m_out;
};

// KB205S.
class Family2Device : public SerialCardDevice {
    Q_OBJECT
public:
    using SerialCardDevice::SerialCardDevice;
    CardRules rules() const override;
    void close() override;
    void read() override;
    void eject() override;
    void giveBack(GiveBack why) override;
    void issue(const CardHolder& holder, const CardSale& sale) override;
    void print(const CardHolder& holder, int line, const CardSale& sale) override;

    const Family2Protocol& protocol() const { return m_protocol; }

private:
    void opened() override;
    CardReaction feed(const QByteArray& bytes) override;

    Family2Protocol m_protocol;
};

} // namespace devices
