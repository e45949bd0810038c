/*
 * Converts between windows-949 and Johab one character at a time, so that a character without a
 * counterpart costs only itself and not the rest of the text. Going to Johab, the result is as
 * long as the input, byte for byte, which keeps printed columns aligned. Going back, unreadable
 * bytes stay visible as hex for the log.
 */
#include "devices/Johab.h"
#include "base/CodePage.h"
#include <cerrno>
#include <iconv.h>

namespace devices::johab {

namespace {

// One conversion descriptor per thread of use; glibc names the code "JOHAB"
// and reads windows-949 as "CP949" (its UHC, with the extended syllables).
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The pair in the target code, or empty when iconv has no code for it.
    QByteArray pair(char first, char second)
    {
        if (m_cd == iconv_t(-1))
            return {};
        char in[2] = {first, second};
        char out[8];
        char* ip = in;
        char* op = out;
        size_t il = 2;
        size_t ol = sizeof out;
        // Puts the descriptor back in its initial state, so a pair that failed before cannot
        // affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0)
            return {};
        // iconv moves op forward as it writes, so the distance from out is the length of the
        // result.
        return QByteArray(out, int(op - out));
    }

private:
    iconv_t m_cd;
};

bool isSyllable(const QString& ch) { return ch.size() == 1 && ch.at(0).unicode() >= 0xAC00 && ch.at(0).unicode() <= 0xD7A3; }

} // namespace

QByteArray fromWansung(const QByteArray& wansung)
{
    // A descriptor carries conversion state, so each thread gets its own and no lock is needed.
    thread_local Converter converter("JOHAB", "CP949");
    QByteArray out;
    out.reserve(wansung.size());
    const qsizetype size = wansung.size();
    for (qsizetype i = 0; i < size; ++i) {
        const auto first = uchar(wansung.at(i));
        // windows-949 leads from 0x81: the extended syllables start there.
        if (first < 0x81 || first == 0xFF || i + 1 >= size) {
            out += char(first);
            continue;
        }
        const auto second = uchar(wansung.at(i + 1));
        ++i;
        const QByteArray two = wansung.mid(i - 1, 2);
        if (isSyllable(codepage::fromCp949(two))) {
            const QByteArray johab = converter.pair(char(first), char(second));
            if (johab.size() == 2) {
                out += johab;
                continue;
            }
        }
        // For second bytes 0xA1 to 0xFE, n is negative exactly when the lead byte is below 0xB0:
        // 0xAF 0xFE gives -94 + 93 = -1 and is copied, while 0xCA 0xA1 gives 2444 and becomes two
        // blanks.
        const int n = (first - 0xB0) * 94 + (second - 0xA1);
        if (second >= 0xA1 && n < 0)
            out += two;
        else
            out += "  ";
    }
    return out;
}

QByteArray fromText(const QString& text) { return fromWansung(codepage::toCp949(text)); }

QString toText(const QByteArray& johab)
{
    thread_local Converter converter("UTF-8", "JOHAB");
    QString out;
    const qsizetype size = johab.size();
    for (qsizetype i = 0; i < size; ++i) {
        const auto first = uchar(johab.at(i));
        if (first < 0x80) {
            out += QLatin1Char(char(first));
            continue;
        }
        if (i + 1 < size) {
            const QByteArray utf8 = converter.pair(char(first), johab.at(i + 1));
            if (!utf8.isEmpty()) {
                out += QString::fromUtf8(utf8);
                ++i;
                continue;
            }
        }
        // Only the first byte is used up here; the next one is looked at afresh, since it may be
        // plain ASCII or start a pair. 0xFF 0x41 gives "<ff>A".
        out += QStringLiteral("<%1>").arg(first, 2, 16, QLatin1Char('0'));
    }
    return out;
}

} // namespace devices::johab
