#pragma once
#include "devices/CardReaderProtocol.h"
#include "devices/Devices.h"
#include "devices/PointCardDevice.h"
#include <QObject>
#include <QString>

namespace store {
class Table;
}

namespace devices {

class SerialLink;
class CardSession;
class SerialCardDevice;

// The counter device the settings name, as the customer screen holds it:
// opened (or opened again) each time the screen becomes active, closed when
// it closes. What the device finds goes out as signals; the screen connects
// them queued, so a lookup never runs inside the port's notification.
class CounterDevice : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString reader;
        QString port;
        QString readStart;
        QString readEnd;
        QString title; // the shop title the point cards carry
    };
    // The Setup row's device settings; blank settings when it has none.
    static Settings fromSetup(store::Table& setup);

    explicit CounterDevice(QObject* parent = nullptr);
    // customers: the table whose current row is the customer at the counter,
    // for the point cards.
    CounterDevice(store::Table* customers, QObject* parent);
    ~CounterDevice() override;

    // Opens the device the settings name. The keyboard reader, "NONE", an
    // unknown name or a Port that names no port leave nothing open, silently;
    // the TP3700 says that its Port names no COM port.
    void open(const Settings& settings);
    void close();
    bool isOpen() const;
    const Device& device() const { return m_device; }
    // A point-card device is configured: "읽기" and "배출" work.
    bool hasCardButtons() const;
    CardSession* session() const { return m_session; }
    PointCardDevice* pointCard() const;

    void readCard();  // "읽기"
    void ejectCard(); // "배출"
    // The card line after a sale dialog closed.
    void afterSale(const CardSale& sale);

Q_SIGNALS:
    void cardNumber(const QString& number); // a card was read
    void message(const QString& text);      // for the error box
    void logged(const QString& line);       // for the device log
    void cardCustomer(const QString& number); // a point card made its customer current
    void cardCustomerHeld(const QString& number); // … or would have, but a dialog is open
    void saleUsed();                          // the pending sale result is spent
    void gone(); // the device went away and its port is closed; the next open() tries again

private:
    void openCardReader(const Settings& settings);
    void openPointCard(const Settings& settings);
    void openTerminal(const Settings& settings);
    void dropPointCard();
    void bytes(const QByteArray& bytes);
    void fail(const QString& text);

    SerialLink* m_link;
    Device m_device;
    CardReaderProtocol m_cardReader;
    QString m_lastFailure; // a failure is shown once, not at every activation
    CardSession* m_session = nullptr;
    PointCardDevice* m_pointCard = nullptr; // a point-card device, any kind
};

} // namespace devices
