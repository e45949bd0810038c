/*
 * Turns the settings' Reader text into a device kind and port settings by one fixed table; a text
 * without a row becomes Kind::None, which opens no port.
 */
#include "devices/Devices.h"
#include <iterator>

namespace devices {

namespace {

struct Row {
    const char* reader;
    Kind kind;
    PortSettings port;
};

// Every device the counter knows, by the name the settings hold.
const Row kDevices[] = {
    {"KBTYPE", Kind::KeyboardReader, {}},
    {"KT2220", Kind::CardReader, {9600, 7, Parity::Even, 2}},
    {"MST1222", Kind::CardReader, {9600, 8, Parity::None, 1}},
    {"JST1320", Kind::CardReader, {9600, 8, Parity::None, 2}},
    {"WMR-100", Kind::CardReader, {9600, 8, Parity::None, 1}},
    {"TW2000", Kind::PointFamily1, {9600, 8, Parity::None, 1}},
    {"ZP2000", Kind::PointFamily1, {9600, 8, Parity::None, 1}},
    {"KB205S", Kind::PointFamily2, {9600, 8, Parity::None, 1}},
    {"TP3700", Kind::Terminal, {9600, 8, Parity::None, 1}},
};

} // namespace

Device deviceFor(const QString& reader)
{
    for (const Row& r : kDevices)
        if (reader == QLatin1String(r.reader))
            return {reader, r.kind, r.port};
    return {reader, Kind::None, {}};
}

// CounterDevice also compares two ports by this text, so it has to cover each field of
// PortSettings: 9600, 7, Even and 2 give "9600 7E2", and a differing stop bit alone makes the port
// reopen.
QString settingsText(const PortSettings& s)
{
    const char parity = s.parity == Parity::Even ? 'E' : s.parity == Parity::Odd ? 'O' : 'N';
    return QStringLiteral("%1 %2%3%4").arg(s.baud).arg(s.dataBits).arg(QLatin1Char(parity)).arg(s.stopBits);
}

} // namespace devices
