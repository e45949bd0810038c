#pragma once
#include "devices/PointCardDevice.h"
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <optional>

namespace devices {

// One command for the port. delayMs > 0: wait that long first (the device
// needs a moment); later commands queue behind it, so their order holds.
struct CardCommand {
    QByteArray bytes;
    int delayMs = 0;
};

// What a point-card exchange does in answer to one call or one batch of
// received bytes: the commands to send, in order, and what to tell the rest.
struct CardReaction {
    QList<CardCommand> send;
    QStringList log;                // replies received and commands sent
    QString message;                // a device error's text
    bool failed = false;            // an error reply ended the exchange
    std::optional<CardInfo> card;   // a card was read
    bool done = false;              // the card was printed or given back

    void add(CardReaction&& other);
};

// The code a device's Korean text is in.
enum class TextCode { Wansung, Johab };

// Bytes for the device log: control bytes by name, Korean as text (read in
// the code the device takes).
QString shownBytes(const QByteArray& bytes, TextCode code = TextCode::Wansung);

// The error code of an "N" reply: its bytes 5 and 6 (STX being byte 1), as
// many of them as come before ETX.
QByteArray errorCode(const QByteArray& frame);

// The message for a device error reply: the device's text for its code, or,
// for a code the table does not hold, one that names the code, so no error
// passes unseen.
QString errorMessage(const QString& text, const QByteArray& code);

// ",0" with blanks on the left to width characters; a longer one is not cut.
QByteArray amountField(double value, int width);

// A 2-digit field (issue count, line number); a larger value keeps its digits.
QByteArray twoDigits(int value);

} // namespace devices
