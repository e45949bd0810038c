#include "devices/CounterDevice.h"
#include "devices/PortMap.h"
#include "devices/SerialLink.h"
#include "store/Table.h"

namespace devices {

namespace {

// Bytes for the log: control characters by name, so a CR is visible.
QString shown(const QByteArray& bytes)
{
    QString s;
    for (const char b : bytes) {
        const auto c = uchar(b);
        if (c == 13)
            s += QStringLiteral("<CR>");
        else if (c == 10)
            s += QStringLiteral("<LF>");
        else if (c < 32 || c >= 127)
            s += QStringLiteral("<%1>").arg(c, 2, 16, QLatin1Char('0'));
        else
            s += QLatin1Char(b);
    }
    return s;
}

} // namespace

CounterDevice::Settings CounterDevice::fromSetup(store::Table& setup)
{
    if (setup.recordCount() == 0)
        return {};
    auto text = [&setup](const char* field) { return setup.fieldByName(QLatin1String(field)).asString(); };
    return {text("Reader"), text("Port"), text("ReadStart"), text("ReadEnd")};
}

CounterDevice::CounterDevice(QObject* parent) : QObject(parent), m_link(new SerialLink(this))
{
    connect(m_link, &SerialLink::received, this, &CounterDevice::bytes);
    connect(m_link, &SerialLink::failed, this, &CounterDevice::fail);
}

CounterDevice::~CounterDevice() = default;

void CounterDevice::open(const Settings& settings)
{
    m_device = deviceFor(settings.reader);
    switch (m_device.kind) {
    case Kind::CardReader:
        openCardReader(settings);
        return;
    // The point-card devices and the terminal get their own exchanges; until
    // then they open nothing, like an unknown name.
    case Kind::PointFamily1:
    case Kind::PointFamily2:
    case Kind::Terminal:
    case Kind::KeyboardReader:
    case Kind::None:
        close();
        return;
    }
}

void CounterDevice::openCardReader(const Settings& settings)
{
    m_cardReader.setCut(settings.readStart, settings.readEnd);
    const QString path = PortMap::path(settings.port);
    const QString name = settings.port.trimmed();
    if (path.isEmpty()) {
        close();
        return;
    }
    // Activation comes again after every dialog: an open port with the same
    // settings stays open and keeps what it has received so far.
    if (m_link->isOpen() && m_link->path() == path && settingsText(m_link->settings()) == settingsText(m_device.port))
        return;
    m_cardReader.clear();
    const QString error = m_link->open(name, path, m_device.port);
    if (!error.isEmpty()) {
        fail(error);
        return;
    }
    m_lastFailure.clear();
    Q_EMIT logged(QStringLiteral("%1 열기: %2 %3").arg(m_device.reader, path, settingsText(m_device.port)));
}

void CounterDevice::close()
{
    if (!m_link->isOpen())
        return;
    m_link->close();
    m_cardReader.clear();
    Q_EMIT logged(QStringLiteral("%1 닫기").arg(m_device.reader));
}

bool CounterDevice::isOpen() const { return m_link->isOpen(); }

void CounterDevice::bytes(const QByteArray& bytes)
{
    Q_EMIT logged(QStringLiteral("수신: %1").arg(shown(bytes)));
    for (const CardRead& r : m_cardReader.feed(bytes)) {
        if (!r.ok()) {
            Q_EMIT logged(QStringLiteral("카드 %1: 읽지 못함").arg(r.text));
            Q_EMIT message(r.error);
            continue;
        }
        Q_EMIT logged(QStringLiteral("카드 %1: 고객번호 %2").arg(r.text, r.number));
        Q_EMIT cardNumber(r.number);
    }
}

void CounterDevice::fail(const QString& text)
{
    Q_EMIT logged(QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')));
    if (text == m_lastFailure)
        return;
    m_lastFailure = text;
    Q_EMIT message(text);
}

} // namespace devices
