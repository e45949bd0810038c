/*
 * Connects the terminal's protocol object to a serial link and turns traffic into signals.
 * m_terminal is given this object as its port, so its commands arrive at the private open, close,
 * isOpen and write. Bytes from the link go to received, which logs them, lets m_terminal cut them
 * into events and posts each one.
 */
#include "devices/Tp3700Terminal.h"
#include "devices/Devices.h"
#include "devices/Johab.h"
#include "devices/PortMap.h"
#include "devices/SerialLink.h"

namespace devices {

namespace {

// Bytes for the device log: control characters by name, the rest as text;
// with johab (the card texts of I and P) Korean is read as the terminal
// prints it, otherwise a byte above ASCII shows as its code.
QString shownBytes(const QByteArray& bytes, bool johab = false)
{
    static const char* const names[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT", "LF",
                                          "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                          "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    QString s;
    QByteArray run; // a Johab text between control characters
    auto flush = [&] {
        s += johab::toText(run);
        run.clear();
    };
    // Control characters are tested first, so they show by name in both modes: STX gives <STX>.
    // Johab characters take two bytes, so the others are gathered in run and converted together.
    // Without johab, 0x7F shows as <7f>.
    for (const char b : bytes) {
        const auto c = uchar(b);
        if (c < 32) {
            flush();
            s += QStringLiteral("<%1>").arg(QLatin1String(names[c]));
        } else if (johab) {
            run += b;
        } else if (c >= 127) {
            s += QStringLiteral("<%1>").arg(c, 2, 16, QLatin1Char('0'));
        } else {
            s += QLatin1Char(b);
        }
    }
    flush();
    return s;
}

} // namespace

Tp3700Terminal::Tp3700Terminal(QObject* parent)
    : QObject(parent), m_link(new SerialLink(this)), m_terminal(*this)
{
    qRegisterMetaType<tp3700::Event>();
    connect(m_link, &SerialLink::received, this, &Tp3700Terminal::received);
    connect(m_link, &SerialLink::failed, this, &Tp3700Terminal::failed);
}

Tp3700Terminal::~Tp3700Terminal() = default;

bool Tp3700Terminal::open(int number)
{
    const QString name = QStringLiteral("COM%1").arg(number);
    const QString path = PortMap::path(name);
    if (path.isEmpty()) {
        m_openError = QStringLiteral("%1 포트가 없습니다.").arg(name);
        return false;
    }
    // The link's open gives an error text, and an empty one means success.
    m_openError = m_link->open(name, path, deviceFor(QStringLiteral("TP3700")).port);
    return m_openError.isEmpty();
}

void Tp3700Terminal::close() { m_link->close(); }

bool Tp3700Terminal::isOpen() const { return m_link->isOpen(); }

bool Tp3700Terminal::write(const QByteArray& bytes)
{
    // A frame has its command letter after STX; a single byte has none and gets 0.
    const char letter = bytes.size() > 1 ? bytes.at(1) : 0;
    Q_EMIT logged(QStringLiteral("송신: %1").arg(shownBytes(bytes, letter == 'I' || letter == 'P')));
    return m_link->write(bytes);
}

void Tp3700Terminal::received(const QByteArray& bytes)
{
    Q_EMIT logged(QStringLiteral("수신: %1").arg(shownBytes(bytes)));
    // The lambda keeps its own copy of the event, because the loop's list is gone when the posted
    // call runs.
    for (const tp3700::Event& e : m_terminal.receive(bytes))
        QMetaObject::invokeMethod(this, [this, e] { Q_EMIT event(e); }, Qt::QueuedConnection);
}

} // namespace devices
