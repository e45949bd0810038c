#pragma once
#include <QByteArray>
#include <QString>

// The Korean code page (windows-949 / CP949) used for stored byte limits and
// device texts. Qt's "CP949" and "EUC-KR" names stand for IBM-949 here, which
// lacks the extended syllables, so only "windows-949" is used.
namespace codepage {

// Encodes to windows-949. ok becomes false when a character has no code.
QByteArray toCp949(const QString& text, bool* ok = nullptr);
QString fromCp949(const QByteArray& bytes);
// Bytes the text takes in windows-949, or -1 when a character has no code.
int cp949Length(const QString& text);
// The first character of text that windows-949 cannot hold, or a null QChar.
QString firstUnencodable(const QString& text);

} // namespace codepage
