#pragma once
#include "devices/Tp3700.h"
#include <QObject>
#include <QString>

namespace devices {

class SerialLink;

// The TP3700 terminal on its serial port, as the customer screen holds it.
// The operations are terminal()'s; what the terminal replies comes out as
// event(), always posted, so the screen reacts after its current handler has
// returned and in the order the replies arrived.
class Tp3700Terminal : public QObject, private tp3700::Tp3700Port {
    Q_OBJECT
public:
    explicit Tp3700Terminal(QObject* parent = nullptr);
    ~Tp3700Terminal() override;

    tp3700::Terminal& terminal() { return m_terminal; }
    bool portIsOpen() const { return isOpen(); }
    // Why the last PortOpen failed, naming the port; empty after a success.
    const QString& openError() const { return m_openError; }

Q_SIGNALS:
    void event(const devices::tp3700::Event& e);
    void logged(const QString& line); // bytes sent and received
    void failed(const QString& message); // the open port broke and is closed

private:
    bool open(int number) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& bytes) override;
    void received(const QByteArray& bytes);

    SerialLink* m_link;
    tp3700::Terminal m_terminal;
    QString m_openError;
};

} // namespace devices

Q_DECLARE_METATYPE(devices::tp3700::Event)
