#include "devices/SerialLink.h"
#include <QFile>
#include <QSerialPort>
#include <QStringList>
#ifdef Q_OS_UNIX
#include <termios.h>
#endif

namespace devices {

namespace {

QString reason(QSerialPort::SerialPortError e, const QString& system)
{
    switch (e) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("장치가 없습니다.");
    case QSerialPort::PermissionError:
        return QStringLiteral("사용 권한이 없거나 다른 프로그램이 사용하고 있습니다.");
    case QSerialPort::OpenError:
        return QStringLiteral("이미 열려 있습니다.");
    case QSerialPort::ResourceError:
        return QStringLiteral("장치와의 연결이 끊어졌습니다.");
    case QSerialPort::UnsupportedOperationError:
        return QStringLiteral("이 포트가 지원하지 않는 설정입니다.");
    default:
        return QStringLiteral("장치 오류입니다. (%1)").arg(system);
    }
}

QString parityName(Parity p)
{
    return p == Parity::Even ? QStringLiteral("짝수 패리티") : p == Parity::Odd ? QStringLiteral("홀수 패리티")
                                                                               : QStringLiteral("패리티 없음");
}

} // namespace

SerialLink::SerialLink(QObject* parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, [this] {
        const QByteArray bytes = m_port->readAll();
        if (!bytes.isEmpty())
            Q_EMIT received(bytes);
    });
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // A line that hung up (a pty or USB adapter gone) reads as end of
        // input again and again: left open, its notifier would spin a core
        // and the next activation would take it for open. Any read, write or
        // resource error therefore ends the port, once.
        if (e != QSerialPort::ResourceError && e != QSerialPort::ReadError && e != QSerialPort::WriteError)
            return;
        if (!m_port->isOpen() || m_gone)
            return;
        m_gone = true;
        // Closed after the port's own notification has returned: the
        // notifier that reported the error is not pulled from under it.
        QMetaObject::invokeMethod(this, [this] { lost(); }, Qt::QueuedConnection);
    });
}

void SerialLink::lost()
{
    if (!m_gone)
        return; // closed or opened again meanwhile
    m_gone = false;
    if (!m_port->isOpen())
        return;
    m_port->close();
    Q_EMIT failed(QStringLiteral("%1 포트의 장치와 연결이 끊어져 포트를 닫았습니다.\r"
                                 "장치를 다시 연결한 뒤 고객 화면을 다시 열거나 선택하면 포트를 다시 엽니다.")
                      .arg(where()));
}

SerialLink::~SerialLink() { close(); }

QString SerialLink::where() const
{
    return m_name == m_path || m_name.isEmpty() ? m_path : QStringLiteral("%1(%2)").arg(m_name, m_path);
}

QString SerialLink::open(const QString& name, const QString& path, const PortSettings& settings)
{
    close();
    m_name = name;
    m_path = path;
    m_settings = settings;
    m_port->setPortName(path);
    m_port->setBaudRate(settings.baud);
    m_port->setDataBits(QSerialPort::DataBits(settings.dataBits));
    m_port->setParity(settings.parity == Parity::Even  ? QSerialPort::EvenParity
                      : settings.parity == Parity::Odd ? QSerialPort::OddParity
                                                       : QSerialPort::NoParity);
    m_port->setStopBits(settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite))
        return QStringLiteral("%1 포트를 열 수 없습니다.\r%2").arg(where(), reason(m_port->error(), m_port->errorString()));
    // Some ports (a pseudo-terminal, some adapters) accept every setting and
    // quietly keep their own: the reader's characters would then arrive
    // garbled, so such a port is refused here.
    const QString refused = refusedSettings();
    if (!refused.isEmpty()) {
        m_port->close();
        return QStringLiteral("%1 포트가 %2 설정을 받아들이지 않습니다.\r이 장치(%3)에 맞는 직렬 포트를 지정하세요.")
            .arg(where(), refused, settingsText(settings));
    }
    return QString();
}

QString SerialLink::refusedSettings() const
{
    QStringList refused;
#ifdef Q_OS_UNIX
    termios t{};
    if (::tcgetattr(int(m_port->handle()), &t) != 0)
        return QString(); // nothing to compare with: trust what the port said
    const tcflag_t size = t.c_cflag & CSIZE;
    const int bits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    if (bits != m_settings.dataBits)
        refused << QStringLiteral("데이터 비트 %1").arg(m_settings.dataBits);
    const Parity parity = !(t.c_cflag & PARENB) ? Parity::None : (t.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
    if (parity != m_settings.parity)
        refused << parityName(m_settings.parity);
    if (((t.c_cflag & CSTOPB) ? 2 : 1) != m_settings.stopBits)
        refused << QStringLiteral("정지 비트 %1").arg(m_settings.stopBits);
    if (m_settings.baud == 9600 && cfgetispeed(&t) != B9600)
        refused << QStringLiteral("속도 %1").arg(m_settings.baud);
#endif
    return refused.join(QStringLiteral(", "));
}

void SerialLink::close()
{
    m_gone = false;
    if (m_port->isOpen())
        m_port->close();
}

bool SerialLink::isOpen() const { return m_port->isOpen(); }

void SerialLink::flush()
{
    if (m_port->isOpen() && m_port->bytesToWrite() > 0)
        m_port->waitForBytesWritten(500);
}

bool SerialLink::dsr() const
{
    if (!m_port->isOpen())
        return false;
    if (!m_dsrFile.isEmpty()) {
        QFile f(m_dsrFile);
        return f.open(QIODevice::ReadOnly) && f.read(1) == "1";
    }
    return m_port->pinoutSignals().testFlag(QSerialPort::DataSetReadySignal);
}

bool SerialLink::write(const QByteArray& bytes)
{
    if (!m_port->isOpen() || m_gone)
        return false;
    return m_port->write(bytes) == bytes.size();
}

} // namespace devices
