/*
 * Builds a mail in two stages. prepare() checks the sender address, loads the attachments into
 * memory and encodes once what the recipients share; forRecipient() then puts Date, To and
 * Message-ID around those stored parts, so it needs a prepare() that returned true. The character
 * set is settled text by text: a subject, name or body is tried whole in the preferred set and
 * falls back to UTF-8 on its own, so one mail can carry both.
 */
#include "messaging/MimeMessage.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QStringView>
#include <QUuid>

#include <cerrno>
#include <iconv.h>

namespace messaging {
namespace mime {

namespace {

bool isUtf8(const QByteArray& charset)
{
    const QByteArray c = charset.toLower();
    return c == "utf-8" || c == "utf8";
}

// The text in `charset`, or false when one of its characters is not there.
bool convert(const QString& text, const QByteArray& charset, QByteArray* out)
{
    QByteArray in = text.toUtf8();
    if (isUtf8(charset)) {
        *out = in;
        return true;
    }
    iconv_t cd = iconv_open(charset.constData(), "UTF-8");
    if (cd == iconv_t(-1))
        return false;
    out->resize(in.size() * 2 + 16);
    char* src = in.data();
    size_t srcLeft = size_t(in.size());
    size_t done = 0;
    bool ok = true;
    for (;;) {
        // Recomputed each round from the offset in done, because a resize can move the buffer and
        // leave an old pointer dangling.
        char* dst = out->data() + done;
        size_t dstLeft = size_t(out->size()) - done;
        // A null source flushes a stateful set's closing sequence.
        const size_t r = srcLeft ? iconv(cd, &src, &srcLeft, &dst, &dstLeft)
                                 : iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        done = size_t(dst - out->data());
        if (r != size_t(-1)) {
            if (!srcLeft)
                break;
            continue;
        }
        // iconv has already moved src and srcLeft past what it converted, so the next round
        // continues in the larger buffer instead of starting over.
        if (errno == E2BIG) {
            out->resize(out->size() * 2);
            continue;
        }
        ok = false;   // EILSEQ or EINVAL: not in this set
        break;
    }
    iconv_close(cd);
    out->resize(qsizetype(done));
    return ok;
}

bool plainAscii(const QString& text)
{
    // Tabs and line breaks fall outside this range as well. An empty text passes, so headerText()
    // gives an empty value for it, not an empty encoded word.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    // "=?" would be read as the start of an encoded word.
    return !text.contains(QLatin1String("=?"));
}

// One string per character (a surrogate pair stays together).
QStringList characters(const QString& text)
{
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
            out << text.mid(i, 2);
            ++i;
        } else {
            out << text.mid(i, 1);
        }
    }
    return out;
}

// Rounds up to whole groups of three bytes, padding included: 45 bytes give 60 characters, 46 give
// 64.
qsizetype base64Length(qsizetype bytes) { return (bytes + 2) / 3 * 4; }

QByteArray quoted(const QString& text)
{
    QByteArray v = text.toLatin1();
    // Backslashes are doubled first; in the other order, those put before the quotes would be
    // doubled too and the quotes would end the string early.
    v.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + v + '"';
}

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

Encoded encode(const QString& text, const QByteArray& preferred)
{
    Encoded e;
    const QByteArray wanted = preferred.trimmed().toLower();
    // A set name iconv does not know fails here just like a missing character. The partial bytes a
    // failure can leave are overwritten by the UTF-8 below.
    if (!wanted.isEmpty() && convert(text, wanted, &e.bytes)) {
        e.charset = wanted;
        return e;
    }
    e.bytes = text.toUtf8();
    e.charset = QByteArrayLiteral("utf-8");
    return e;
}

QByteArray headerText(const QString& text, const QByteArray& preferred, const QByteArray& separator)
{
    if (plainAscii(text))
        return text.toLatin1();
    // Settled on the whole text, so a single character outside the preferred set moves every word
    // of this value to UTF-8.
    const QByteArray charset = encode(text, preferred).charset;
    const QByteArray head = "=?" + charset + "?B?";
    // What the 75 characters leave for base64 once head and the closing "?=" are taken off. For
    // euc-kr, head is 11 long and room is 62, so a word takes 44 bytes (60 characters), or 22
    // two-byte syllables; one more would need 64.
    const qsizetype room = 75 - head.size() - 2;
    QList<QByteArray> words;
    QByteArray chunk;
    for (const QString& ch : characters(text)) {
        QByteArray bytes;
        convert(ch, charset, &bytes);   // cannot fail: the whole text converted
        if (!chunk.isEmpty() && base64Length(chunk.size() + bytes.size()) > room) {
            words << head + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words << head + chunk.toBase64() + "?=";
    return words.join(separator);
}

QByteArray parameter(const QByteArray& name, const QString& value, const QByteArray& preferred)
{
    if (plainAscii(value))
        return name + '=' + quoted(value);
    const Encoded e = encode(value, preferred);
    static const QByteArray keep = QByteArrayLiteral("!#$&+-.^_`|~");
    // One piece per character, so that a continuation cuts neither an
    // escape nor a character (readers decode each segment on its own).
    QList<QByteArray> pieces;
    for (const QString& ch : characters(value)) {
        QByteArray bytes;
        convert(ch, e.charset, &bytes);
        QByteArray piece;
        for (char c : bytes) {
            const uchar u = uchar(c);
            if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || keep.contains(c))
                piece += c;
            else
                piece += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        }
        pieces << piece;
    }
    const QByteArray lead = e.charset + "''";
    QByteArray whole = lead;
    for (const QByteArray& p : pieces)
        whole += p;
    // The 2 is for "*=". With filename and euc-kr'' that leaves 54 characters, nine syllables at
    // six each (%B0%A1); a longer value is split.
    if (name.size() + 2 + whole.size() <= 72)
        return name + "*=" + whole;
    QList<QByteArray> parts;
    QByteArray current = lead;
    for (const QByteArray& p : pieces) {
        // Only the first segment carries the charset, so it has less room: the 8 characters of
        // euc-kr'' and eight syllables make 56, while later segments hold ten syllables in 60.
        if (current.size() + p.size() > 60) {
            parts << current;
            current.clear();
        }
        current += p;
    }
    parts << current;
    QList<QByteArray> out;
    for (int i = 0; i < parts.size(); ++i)
        out << name + '*' + QByteArray::number(i) + "*=" + parts[i];
    return out.join(";\r\n\t");
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    out.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

} // namespace mime

namespace {

QByteArray boundary()
{
    // Part bodies are all base64, which has neither hyphen nor underscore, so no line of them can
    // be taken for this boundary.
    return "----=_NextPart_" + QUuid::createUuid().toByteArray(QUuid::Id128);
}

QByteArray rfc5322Date(const QDateTime& when)
{
    const QLocale c = QLocale::c();
    const int offset = when.offsetFromUtc() / 60;
    // The sign is written apart from the digits: -210 minutes has to come out as -0330, and
    // dividing the negative number would put a minus into both halves.
    const int a = qAbs(offset);
    return c.toString(when, QStringLiteral("ddd, d MMM yyyy HH:mm:ss")).toLatin1() + ' '
        + (offset < 0 ? '-' : '+') + QByteArray::number(a / 60).rightJustified(2, '0')
        + QByteArray::number(a % 60).rightJustified(2, '0');
}

} // namespace

bool MimeMessage::prepare(const MailSettings& s, QString* errorText)
{
    // Every refusal comes before the first member is assigned, so a failed call leaves an earlier
    // prepared mail as it was.
    const QString address = s.senderAddress.trimmed();
    // The address goes into the From header and the MAIL command as it is:
    // a line break would start a header or a command of its own.
    const bool usable = !address.isEmpty() && std::none_of(address.cbegin(), address.cend(), [](QChar ch) {
        return ch.unicode() <= 0x20 || ch.unicode() == 0x7f || ch == QLatin1Char('<') || ch == QLatin1Char('>');
    });
    if (!usable) {
        if (errorText)
            *errorText = QStringLiteral("보낸 메일 주소가 올바르지 않습니다. 빈칸이나 줄바꿈, < > 없이 입력하세요.");
        return false;
    }
    const QByteArray charset = s.charset.trimmed().toLatin1().toLower();

    struct Attachment {
        QString name;
        QByteArray type;
        QByteArray data;
    };
    QVector<Attachment> files;
    QMimeDatabase types;
    for (const QString& path : s.attachments) {
        if (path.trimmed().isEmpty())
            continue;
        QFile f(path);
        if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
            if (errorText)
                *errorText = QStringLiteral("첨부 파일을 읽을 수 없습니다. : %1").arg(path);
            return false;
        }
        Attachment a;
        a.name = QFileInfo(path).fileName();
        a.type = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
        a.data = f.readAll();
        // readAll() returns what it got even when reading breaks off, so error() is what tells a
        // cut-off file from a whole one.
        if (f.error() != QFileDevice::NoError) {
            if (errorText)
                *errorText = QStringLiteral("첨부 파일을 읽을 수 없습니다. : %1").arg(path);
            return false;
        }
        files << a;
    }

    const QString name = mime::oneLine(s.senderName).trimmed();
    // Encoded words stay outside quotes, since readers are not meant to decode them within a
    // quoted string.
    if (name.isEmpty())
        m_from = '<' + address.toUtf8() + '>';
    else if (mime::plainAscii(name))
        m_from = mime::quoted(name) + " <" + address.toUtf8() + '>';
    else
        m_from = mime::headerText(name, charset) + " <" + address.toUtf8() + '>';
    m_subject = mime::headerText(mime::oneLine(s.subject), charset);
    m_mailer = mime::oneLine(s.mailer).trimmed().toLatin1();
    m_domain = address.mid(address.lastIndexOf(QLatin1Char('@')) + 1).toUtf8();
    if (m_domain.isEmpty())
        m_domain = QByteArrayLiteral("localhost");

    QString text = s.body;
    // CRLF is reduced first, or the lone-CR step would turn each one into two line breaks. The
    // next line then makes every break a CRLF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const mime::Encoded body = mime::encode(text, charset);
    const QByteArray textHeaders = QByteArray("Content-Type: ") + (s.html ? "text/html" : "text/plain")
        + ";\r\n\tcharset=\"" + body.charset + "\"\r\nContent-Transfer-Encoding: base64\r\n";
    const QByteArray textBody = mime::base64Lines(body.bytes);

    if (files.isEmpty()) {
        m_contentHeaders = textHeaders;
        m_body = textBody;
        return true;
    }
    const QByteArray b = boundary();
    m_contentHeaders = "Content-Type: multipart/mixed;\r\n\tboundary=\"" + b + "\"\r\n";
    m_body = "This is a multi-part message in MIME format.\r\n\r\n";
    // textHeaders ends its own last line, so the extra CRLF is the blank line before the content.
    // base64Lines() ends in CRLF too, which puts the next boundary at the start of a line.
    m_body += "--" + b + "\r\n" + textHeaders + "\r\n" + textBody;
    for (const Attachment& a : files) {
        m_body += "--" + b + "\r\n";
        // name= in RFC 2047 words is for readers that predate RFC 2231.
        const QByteArray nameValue = mime::plainAscii(a.name)
            ? mime::quoted(a.name)
            : '"' + mime::headerText(a.name, charset, " ") + '"';
        m_body += "Content-Type: " + a.type + ";\r\n\tname=" + nameValue + "\r\n";
        m_body += "Content-Transfer-Encoding: base64\r\n";
        m_body += "Content-Disposition: attachment;\r\n\t" + mime::parameter("filename", a.name, charset) + "\r\n\r\n";
        m_body += mime::base64Lines(a.data);
    }
    m_body += "--" + b + "--\r\n";
    return true;
}

QByteArray MimeMessage::forRecipient(const QString& address, const QDateTime& when) const
{
    const QByteArray id = QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray m;
    m.reserve(m_body.size() + 1024);
    m += "Date: " + rfc5322Date(when) + "\r\n";
    m += "From: " + m_from + "\r\n";
    m += "To: <" + mime::oneLine(address).trimmed().toUtf8() + ">\r\n";
    m += "Subject: " + m_subject + "\r\n";
    m += "Message-ID: <" + id + '.' + QByteArray::number(when.toMSecsSinceEpoch()) + '@' + m_domain + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += m_contentHeaders;
    m += "X-Priority: 3\r\n";
    m += "X-MSMail-Priority: Normal\r\n";
    if (!m_mailer.isEmpty())
        m += "X-Mailer: " + m_mailer + "\r\n";
    // The blank line closes the header block; a header added after it would be read as body.
    m += "\r\n";
    m += m_body;
    return m;
}

} // namespace messaging
