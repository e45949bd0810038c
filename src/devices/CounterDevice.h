#pragma once
#include "devices/CardReaderProtocol.h"
#include "devices/Devices.h"
#include <QObject>
#include <QString>

namespace store {
class Table;
}

namespace devices {

class SerialLink;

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
    };
    // The Setup row's device settings; blank settings when it has none.
    static Settings fromSetup(store::Table& setup);

    explicit CounterDevice(QObject* parent = nullptr);
    ~CounterDevice() override;

    // Opens the device the settings name. The keyboard reader, "NONE", an
    // unknown name or a Port that names no port leave nothing open, silently.
    void open(const Settings& settings);
    void close();
    bool isOpen() const;
    const Device& device() const { return m_device; }

Q_SIGNALS:
    void cardNumber(const QString& number); // a card was read
    void message(const QString& text);      // for the error box
    void logged(const QString& line);       // for the device log

private:
    void openCardReader(const Settings& settings);
    void bytes(const QByteArray& bytes);
    void fail(const QString& text);

    SerialLink* m_link;
    Device m_device;
    CardReaderProtocol m_cardReader;
    QString m_lastFailure; // a failure is shown once, not at every activation
};

} // namespace devices
