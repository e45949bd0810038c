#pragma once
#include <QString>

class IniFile;

namespace devices {

// Which device path a Port setting means. "COM1" … "COM8" are looked up in
// the [Ports] section of Vetly.ini (COM1=/dev/ttyUSB0); without an entry they
// mean COMn on Windows and /dev/ttyS(n-1) elsewhere. An absolute path is taken
// as it is. Anything else ("NONE", "COM9", blank) is no port: empty.
class PortMap {
public:
    static QString path(const QString& port, const IniFile& ini);
    // The same against the program directory's Vetly.ini.
    static QString path(const QString& port);
    // The port's number 1..8, or 0 when the text names none.
    static int number(const QString& port);
    static QString defaultPath(int number);
    // A file standing in for the port's DSR line (COM1DSR=/tmp/f1.dsr in
    // [Ports]): for a pseudo-terminal, which has no modem lines. Empty: the
    // port's own line.
    static QString dsrFile(const QString& port);
};

} // namespace devices
