#pragma once
#include <QString>

namespace devices {

// What the Setup field Reader names.
enum class Kind {
    None,           // no device (also any name we do not know)
    KeyboardReader, // types the card's digits and Enter; no port
    CardReader,     // sends the card's text and CR on a serial port
    PointFamily1,   // TW2000 / ZP2000 point-card devices
    PointFamily2,   // KB205S
    Terminal,       // TP3700 point-card terminal
};

enum class Parity { None, Even, Odd };

struct PortSettings {
    int baud = 9600;
    int dataBits = 8;
    Parity parity = Parity::None;
    int stopBits = 1;
};

struct Device {
    QString reader; // the Reader text, as the settings hold it
    Kind kind = Kind::None;
    PortSettings port;
};

// The device a Reader text names; the names are matched exactly.
Device deviceFor(const QString& reader);

// "9600 7E2" for the device log and messages.
QString settingsText(const PortSettings& s);

} // namespace devices
