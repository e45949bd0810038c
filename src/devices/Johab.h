#pragma once
#include <QByteArray>
#include <QString>

// The point-card devices and the terminal print Korean in the Johab code.
// Texts are windows-949 (Wansung) bytes; each two-byte character becomes:
// - a Hangul syllable: the same syllable in Johab (all 11,172, the extended
//   windows-949 ones included, so none is split or lost);
// - a symbol or letter before the syllable rows (lead byte below 0xB0 with a
//   second byte from 0xA1): unchanged;
// - anything else (Hanja and later rows, or a pair of two bytes below 0xA1
//   that is no syllable): two blanks, so the printed columns stay in place.
// Single bytes are copied.
namespace devices::johab {

QByteArray fromWansung(const QByteArray& wansung);
QByteArray fromText(const QString& text);

// Johab bytes read back as text, for the device log: single bytes as they
// are, each two-byte character as what it means in Johab; a pair that is no
// Johab character shows its bytes as <xx>.
QString toText(const QByteArray& johab);

} // namespace devices::johab
