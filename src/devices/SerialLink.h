#pragma once
#include "devices/Devices.h"
#include <QByteArray>
#include <QObject>
#include <QString>

class QSerialPort;

namespace devices {

// A serial port opened with one device's settings. Bytes arrive through
// received() on the thread that owns the link, in the order the port
// delivered them. A port that cannot be opened, or that does not take every
// setting, is left closed and says why in Korean, naming the port.
class SerialLink : public QObject {
    Q_OBJECT
public:
    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;

    // name is what the settings call the port ("COM1"), path the device
    // behind it. Empty on success, otherwise the message.
    QString open(const QString& name, const QString& path, const PortSettings& settings);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }
    const PortSettings& settings() const { return m_settings; }
    bool write(const QByteArray& bytes);
    // Waits (briefly) until what was written has left, before a close.
    void flush();

    // The DSR modem line. A pseudo-terminal has no modem lines: for one, a
    // file can stand in for the line ("1" on, anything else off), which a
    // device simulator keeps up to date.
    void setDsrFile(const QString& path) { m_dsrFile = path; }
    bool dsr() const;

Q_SIGNALS:
    void received(const QByteArray& bytes);
    // The open port broke (a device unplugged, the line hung up); it is
    // closed now. Said once per break, after the notification that found it.
    void failed(const QString& message);

private:
    QString refusedSettings() const;
    QString where() const;
    void lost();

    QSerialPort* m_port;
    QString m_name;
    QString m_path;
    PortSettings m_settings;
    QString m_dsrFile;
    bool m_gone = false; // an error ended the line; the close is on its way
};

} // namespace devices
