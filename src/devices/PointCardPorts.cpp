/*
 * Connects the card protocols to a serial port and to the signals of the device interface.
 * Received bytes go to the device's protocol, and its reaction comes back through one place that
 * logs, queues the commands and then emits the events. Calls from outside take the same path, so
 * commands leave in the order they were made. Opening a port starts a fresh protocol and begins
 * reading at once; closing drops what is still queued.
 */
#include "devices/PointCardPorts.h"
#include "devices/SerialLink.h"
#include <QTimer>

namespace devices {

SerialCardDevice::SerialCardDevice(QObject* parent)
    : PointCardDevice(parent), m_link(new SerialLink(this)), m_wait(new QTimer(this))
{
    // Must be single shot: a repeating timer would still be active when its timeout calls pump,
    // and nothing would ever be sent.
    m_wait->setSingleShot(true);
    connect(m_wait, &QTimer::timeout, this, &SerialCardDevice::pump);
    connect(m_link, &SerialLink::received, this, &SerialCardDevice::received);
    connect(m_link, &SerialLink::failed, this, [this](const QString& text) {
        // Closes first, so whoever handles the signals below already finds the device closed.
        close();
        Q_EMIT logged(QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')));
        Q_EMIT message(text);
        Q_EMIT failed();
        Q_EMIT gone();
    });
}

SerialCardDevice::~SerialCardDevice() = default;

QString SerialCardDevice::open(const QString& name, const QString& path, const PortSettings& settings, const QString& dsrFile)
{
    // Set before the early return, so a changed DSR file also reaches a port that stays open.
    m_link->setDsrFile(dsrFile);
    if (m_link->isOpen() && m_link->path() == path && settingsText(m_link->settings()) == settingsText(settings))
        return QString();
    close();
    const QString error = m_link->open(name, path, settings);
    if (!error.isEmpty())
        return error;
    Q_EMIT logged(QStringLiteral("열기: %1 %2").arg(path, settingsText(settings)));
    opened();
    return QString();
}

bool SerialCardDevice::isOpen() const { return m_link->isOpen(); }

QString SerialCardDevice::path() const { return m_link->path(); }

void SerialCardDevice::close()
{
    // Done even when the port is not open, so no old command can go out on the next one.
    m_queue.clear();
    m_wait->stop();
    if (!m_link->isOpen())
        return;
    m_link->flush();
    m_link->close();
    Q_EMIT logged(QStringLiteral("닫기"));
}

void SerialCardDevice::received(const QByteArray& bytes) { apply(feed(bytes)); }

void SerialCardDevice::apply(CardReaction&& r)
{
    for (const QString& line : std::as_const(r.log))
        Q_EMIT logged(line);
    // Commands are queued before any signal goes out: a handler of cardRead or done may call issue
    // or print at once, and its commands must line up behind these.
    m_queue += r.send;
    pump();
    if (!r.message.isEmpty())
        Q_EMIT message(r.message);
    if (r.failed)
        Q_EMIT failed();
    if (r.card)
        Q_EMIT cardRead(*r.card);
    if (r.done)
        Q_EMIT done();
}

void SerialCardDevice::pump()
{
    while (!m_queue.isEmpty() && !m_wait->isActive()) {
        CardCommand& c = m_queue.first();
        if (c.delayMs > 0) {
            m_wait->start(c.delayMs);
            // Clearing the delay lets the same command pass when the timer fires. A C14 with 1000
            // ms thus stays first in the queue for a second and holds back everything behind it.
            c.delayMs = 0;
            return;
        }
        m_link->write(c.bytes);
        m_queue.removeFirst();
    }
}

// ---- TW2000 / ZP2000 -------------------------------------------------------------------

Family1Device::Family1Device(QObject* parent) : SerialCardDevice(parent), m_detect(new QTimer(this)), m_out(new QTimer(this))
{
    m_detect->setInterval(1000);
    m_out->setInterval(1000);
    connect(m_detect, &QTimer::timeout, this, &Family1Device::lookForCard);
    connect(m_out, &QTimer::timeout, this, &Family1Device::waitForCardOut);
}

CardRules Family1Device::rules() const
{
    CardRules r;
    r.fullLine = 27;
    r.fullMessage = QStringLiteral("새로운 카드로 교체 하세요.");
    return r;
}

void Family1Device::opened()
{
    // A new protocol object forgets the step and any half-received frame of the previous
    // connection.
    m_protocol = Family1Protocol();
    read();
}

void Family1Device::close()
{
    m_detect->stop();
    m_out->stop();
    SerialCardDevice::close();
}

void Family1Device::lookForCard()
{
    if (!link()->dsr())
        return;
    // The timers change over before the command goes out, and just one of them runs at a time.
    // Without the wait for removal, a card left in the slot would be read again every second.
    m_detect->stop();
    m_out->start();
    apply(m_protocol.cardDetected());
}

void Family1Device::waitForCardOut()
{
    if (link()->dsr())
        return;
    Q_EMIT logged(QStringLiteral("카드 빠짐"));
    m_out->stop();
    m_detect->start();
}

void Family1Device::read()
{
    if (!isOpen())
        return;
    m_out->stop();
    m_detect->start();
    apply(m_protocol.ready());
}

void Family1Device::eject() { apply(m_protocol.reset()); }
void Family1Device::giveBack(GiveBack why) { apply(m_protocol.giveBack(why)); }
void Family1Device::issue(const CardHolder& h, const CardSale& s) { apply(m_protocol.issue(h, s)); }
void Family1Device::print(const CardHolder& h, int line, const CardSale& s) { apply(m_protocol.print(h, line, s)); }
CardReaction Family1Device::feed(const QByteArray& bytes) { return m_protocol.feed(bytes); }

// ---- KB205S ------------------------------------------------------------------------------

CardRules Family2Device::rules() const
{
    CardRules r;
    r.fullLine = 26;
    r.fullMessage = QStringLiteral("새로운 카드를 삽입 하세요.");
    r.unknownMessage = QStringLiteral("고객이 등록되어 있지 않은 카드입니다.");
    r.saleUsedByRead = true;
    r.readKeepsCard = true;
    return r;
}

void Family2Device::opened()
{
    m_protocol = Family2Protocol();
    read();
}

void Family2Device::close()
{
    // The end command bypasses the queue because the base close clears it. The check keeps a
    // repeated close from writing to a closed port.
    if (isOpen()) {
        CardReaction end = m_protocol.end();
        for (const QString& line : std::as_const(end.log))
            Q_EMIT logged(line);
        // The end command goes out now, ahead of anything still waiting.
        for (const CardCommand& c : std::as_const(end.send))
            link()->write(c.bytes);
    }
    SerialCardDevice::close();
}

void Family2Device::read() { apply(m_protocol.waitForCard()); }
void Family2Device::eject() { apply(m_protocol.eject()); }
void Family2Device::giveBack(GiveBack why) { apply(m_protocol.giveBack(why)); }
void Family2Device::issue(const CardHolder& h, const CardSale& s) { apply(m_protocol.issue(h, s)); }
void Family2Device::print(const CardHolder& h, int line, const CardSale& s) { apply(m_protocol.print(h, line, s)); }
CardReaction Family2Device::feed(const QByteArray& bytes) { return m_protocol.feed(bytes); }

} // namespace devices
