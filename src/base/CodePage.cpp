#include "base/CodePage.h"
#include <QStringDecoder>
#include <QStringEncoder>

namespace codepage {

QByteArray toCp949(const QString& text, bool* ok)
{
    QStringEncoder enc("windows-949", QStringEncoder::Flag::Stateless);
    QByteArray out = enc.encode(text);
    if (ok)
        *ok = enc.isValid() && !enc.hasError();
    return out;
}

QString fromCp949(const QByteArray& bytes)
{
    QStringDecoder dec("windows-949", QStringDecoder::Flag::Stateless);
    return dec.decode(bytes);
}

int cp949Length(const QString& text)
{
    // ASCII takes one byte and every Hangul syllable and compatibility jamo
    // two (windows-949 holds all of them); only other characters need the
    // converter, which costs far more than the count.
    int bytes = 0;
    bool plain = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            ++bytes;
        } else if ((u >= 0xAC00 && u <= 0xD7A3) || (u >= 0x3131 && u <= 0x318E)) {
            bytes += 2;
        } else {
            plain = false;
            break;
        }
    }
    if (plain)
        return bytes;
    bool ok = false;
    const QByteArray b = toCp949(text, &ok);
    return ok ? int(b.size()) : -1;
}

QString firstUnencodable(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        int len = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            len = 2;
        const QString ch = text.mid(i, len);
        bool ok = false;
        toCp949(ch, &ok);
        if (!ok)
            return ch;
        i += len - 1;
    }
    return QString();
}

} // namespace codepage
