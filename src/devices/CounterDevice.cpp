/*
 * Opens the counter device the settings name and passes on what it finds as signals. open() runs
 * at every activation and chooses by kind: a plain card reader works through m_link, whose bytes
 * m_cardReader cuts into reads, while point-card devices and the terminal live in m_pointCard,
 * with m_session deciding what happens to the card. Each route closes the other's port first, so
 * at most one is open. Failures of opening and of the link go through fail(), which holds back
 * repeats.
 */
#include "devices/CounterDevice.h"
#include "devices/CardSession.h"
#include "devices/PointCardPorts.h"
#include "devices/PortMap.h"
#include "devices/SerialLink.h"
#include "devices/Tp3700Device.h"
#include "store/Table.h"

namespace devices {

namespace {

// Bytes for the log: control characters by name, so a CR is visible.
QString shown(const QByteArray& bytes)
{
    QString s;
    for (const char b : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative; as uchar they come out as
        // two hex digits, so 0x02 reads <02> and 0xB0 reads <b0>.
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
    // Blank settings carry an empty Reader, which deviceFor() maps to Kind::None, so open() then
    // just closes.
    if (setup.recordCount() == 0)
        return {};
    auto text = [&setup](const char* field) { return setup.fieldByName(QLatin1String(field)).asString(); };
    return {text("Reader"), text("Port"), text("ReadStart"), text("ReadEnd"), text("Title")};
}

// Without a customer table there is no session, and openPointCard() and openTerminal() return at
// once.
CounterDevice::CounterDevice(QObject* parent) : CounterDevice(nullptr, parent) {}

CounterDevice::CounterDevice(store::Table* customers, QObject* parent) : QObject(parent), m_link(new SerialLink(this))
{
    connect(m_link, &SerialLink::received, this, &CounterDevice::bytes);
    connect(m_link, &SerialLink::failed, this, [this](const QString& text) {
        // A card cut short by the break must not prefix the next one.
        m_cardReader.clear();
        fail(text);
        Q_EMIT gone();
    });
    if (customers) {
        m_session = new CardSession(customers, this);
        connect(m_session, &CardSession::message, this, &CounterDevice::message);
        connect(m_session, &CardSession::customerFound, this, &CounterDevice::cardCustomer);
        connect(m_session, &CardSession::customerHeld, this, &CounterDevice::cardCustomerHeld);
        connect(m_session, &CardSession::saleUsed, this, &CounterDevice::saleUsed);
    }
}

CounterDevice::~CounterDevice() = default;

void CounterDevice::open(const Settings& settings)
{
    m_device = deviceFor(settings.reader);
    switch (m_device.kind) {
    case Kind::CardReader:
        dropPointCard();
        openCardReader(settings);
        return;
    case Kind::PointFamily1:
    case Kind::PointFamily2:
        // m_link serves the plain card reader; its port must be released first, as the new device
        // may be set to the same one.
        if (m_link->isOpen())
            close();
        openPointCard(settings);
        return;
    case Kind::Terminal:
        if (m_link->isOpen())
            close();
        openTerminal(settings);
        return;
    case Kind::KeyboardReader:
    case Kind::None:
        // This shuts the port but keeps the m_pointCard object, which a later open() can use
        // again.
        close();
        return;
    }
}

void CounterDevice::openPointCard(const Settings& settings)
{
    if (!m_session)
        return;
    const QString path = PortMap::path(settings.port);
    if (path.isEmpty()) {
        dropPointCard();
        return;
    }
    const bool family1 = m_device.kind == Kind::PointFamily1;
    auto* serial = qobject_cast<SerialCardDevice*>(m_pointCard);
    // The object is kept only within its own family: going from TW2000 to ZP2000 reuses it, going
    // to KB205S or coming from the terminal replaces it.
    if (m_pointCard && (!serial || (qobject_cast<Family1Device*>(serial) != nullptr) != family1))
        dropPointCard();
    // After a drop, serial still holds the deleted object's address; m_pointCard is null then, so
    // this block gives serial a new object before it is used.
    if (!m_pointCard) {
        serial = family1 ? static_cast<SerialCardDevice*>(new Family1Device(this)) : new Family2Device(this);
        m_pointCard = serial;
        connect(m_pointCard, &PointCardDevice::logged, this, &CounterDevice::logged);
        connect(m_pointCard, &PointCardDevice::message, this, &CounterDevice::message);
        connect(m_pointCard, &PointCardDevice::gone, this, &CounterDevice::gone);
        m_session->setDevice(m_pointCard);
    }
    m_session->setTitle(settings.title);
    // Noted before open(), so activating a port that is already open adds no line to the log.
    const bool wasOpen = serial->isOpen();
    const QString error = serial->open(settings.port.trimmed(), path, m_device.port, PortMap::dsrFile(settings.port));
    if (!error.isEmpty()) {
        fail(error);
        return;
    }
    // A success ends the silence: the same failure is shown again if it comes back later.
    m_lastFailure.clear();
    if (!wasOpen)
        Q_EMIT logged(QStringLiteral("%1 열기: %2 %3").arg(m_device.reader, path, settingsText(m_device.port)));
}

void CounterDevice::dropPointCard()
{
    if (!m_pointCard)
        return;
    // The session lets go first, which cuts its connections, so nothing signalled by close()
    // reaches it and it keeps no deleted device. m_session is set here because m_pointCard is
    // created only after that check.
    m_session->setDevice(nullptr);
    m_pointCard->close();
    delete m_pointCard;
    m_pointCard = nullptr;
}

void CounterDevice::openTerminal(const Settings& settings)
{
    if (!m_session)
        return;
    // One terminal link for as long as the screen lives; every activation
    // opens it if need be, gives it its settings and checks it.
    auto* terminal = qobject_cast<Tp3700Device*>(m_pointCard);
    // The cast is null when there is no device and also when a serial one is left from earlier
    // settings; both need a new terminal.
    if (!terminal) {
        dropPointCard();
        terminal = new Tp3700Device(this);
        m_pointCard = terminal;
        connect(m_pointCard, &PointCardDevice::logged, this, &CounterDevice::logged);
        connect(m_pointCard, &PointCardDevice::message, this, &CounterDevice::message);
        connect(m_pointCard, &PointCardDevice::gone, this, &CounterDevice::gone);
        m_session->setDevice(m_pointCard);
    }
    m_session->setTitle(settings.title);
    // The terminal gets the port's name as the settings hold it, not a path from PortMap, and
    // reports an unusable name itself.
    const QString error = terminal->open(settings.port.trimmed());
    if (!error.isEmpty()) {
        fail(error);
        return;
    }
    m_lastFailure.clear();
}

bool CounterDevice::hasCardButtons() const { return m_pointCard && m_pointCard->isOpen(); }

PointCardDevice* CounterDevice::pointCard() const { return m_pointCard; }

void CounterDevice::readCard()
{
    if (m_session)
        m_session->read();
}

void CounterDevice::ejectCard()
{
    if (m_session)
        m_session->eject();
}

void CounterDevice::afterSale(const CardSale& sale)
{
    if (m_session && m_pointCard && m_pointCard->isOpen())
        m_session->afterSale(sale);
}

void CounterDevice::openCardReader(const Settings& settings)
{
    // Done before the early return below, so a changed ReadStart or ReadEnd takes effect on a port
    // that stays open.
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
    // Characters left from the former port or settings must not become the start of the next card.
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
    if (m_pointCard && m_pointCard->isOpen()) {
        // A card waiting in the device can no longer be written, so the session forgets it before
        // the port closes.
        m_session->clear();
        m_pointCard->close();
    }
    if (!m_link->isOpen())
        return;
    m_link->close();
    m_cardReader.clear();
    Q_EMIT logged(QStringLiteral("%1 닫기").arg(m_device.reader));
}

bool CounterDevice::isOpen() const { return m_link->isOpen() || (m_pointCard && m_pointCard->isOpen()); }

void CounterDevice::bytes(const QByteArray& bytes)
{
    Q_EMIT logged(QStringLiteral("수신: %1").arg(shown(bytes)));
    // One delivery may complete no card or several; a card that fails to parse gets its message
    // and the ones after it still go out.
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
    // The messages use CR as their line break; a blank in its place keeps the log entry on one
    // line.
    Q_EMIT logged(QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')));
    // The log gets each failure, but the error box only one that differs from the last, since
    // every activation tries the port again.
    if (text == m_lastFailure)
        return;
    m_lastFailure = text;
    Q_EMIT message(text);
}

} // namespace devices
