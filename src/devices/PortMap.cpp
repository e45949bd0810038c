/*
 * Turns the port name from the settings into a device path, and finds the DSR file that may go
 * with it. Entries in the ini file come before the platform's default.
 */
#include "devices/PortMap.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"

namespace devices {

int PortMap::number(const QString& port)
{
    const QString p = port.trimmed();
    // Takes COM1 to COM8 in either case: " com3 " gives 3, while COM9 and COM10 give 0, which
    // callers treat as no port.
    if (p.size() != 4 || !p.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return 0;
    const QChar d = p.at(3);
    return d >= QLatin1Char('1') && d <= QLatin1Char('8') ? d.digitValue() : 0;
}

QString PortMap::defaultPath(int number)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(number);
#else
    // Linux counts serial ports from 0, so COM3 is /dev/ttyS2.
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
#endif
}

static bool isAbsolutePath(const QString& p)
{
    return p.startsWith(QLatin1Char('/')) || p.startsWith(QLatin1String("\\\\.\\"));
}

QString PortMap::path(const QString& port, const IniFile& ini)
{
    const QString p = port.trimmed();
    if (isAbsolutePath(p))
        return p;
    const int n = number(p);
    if (n == 0)
        return QString();
    // Rebuilt from the number, so "com3" finds the entry COM3.
    const QString key = QStringLiteral("COM%1").arg(n);
    const QString mapped = ini.readString(QStringLiteral("Ports"), key).trimmed();
    return mapped.isEmpty() ? defaultPath(n) : mapped;
}

QString PortMap::path(const QString& port)
{
    const IniFile ini(ProgramDir::file(QStringLiteral("Vetly.ini")));
    return path(port, ini);
}

QString PortMap::dsrFile(const QString& port)
{
    // A port given as an absolute path has no number and so gets no DSR file.
    const int n = number(port);
    if (n == 0)
        return QString();
    const IniFile ini(ProgramDir::file(QStringLiteral("Vetly.ini")));
    return ini.readString(QStringLiteral("Ports"), QStringLiteral("COM%1DSR").arg(n)).trimmed();
}

} // namespace devices
