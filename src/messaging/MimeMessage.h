#pragma once
#include "messaging/MailSender.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

// Building the mail the sender hands to the server: RFC 5322 headers and a
// MIME body, lines ending in CRLF. Korean text goes out in the character set
// of the settings ("euc-kr") when every character of it is in that set;
// otherwise in UTF-8, so a syllable such as "똠", which strict EUC-KR
// (KS X 1001) lacks, still arrives intact.
namespace messaging {

namespace mime {

struct Encoded {
    QByteArray bytes;
    QByteArray charset;   // the name written into the mail, lower case
};

// The text in `preferred` when that set holds every character of it, else in
// UTF-8. Strict sets only: glibc's iconv "EUC-KR" refuses the syllables that
// only the Windows code page 949 has.
Encoded encode(const QString& text, const QByteArray& preferred);

// A header value: as it is when it is plain printable ASCII, else RFC 2047
// B-words of at most 75 characters, never splitting a character, joined by
// `separator` ("\r\n " to fold a header, " " inside a quoted parameter).
QByteArray headerText(const QString& text, const QByteArray& preferred,
                      const QByteArray& separator = QByteArrayLiteral("\r\n "));

// `name*=charset''%XX...` of RFC 2231, continued as name*0*=, name*1*=...
// when long; a plain quoted value when the text is ASCII. Parameters are
// joined with ";\r\n\t".
QByteArray parameter(const QByteArray& name, const QString& value, const QByteArray& preferred);

// Base64 in lines of 76 characters, each ending in CRLF.
QByteArray base64Lines(const QByteArray& data);

} // namespace mime

class MimeMessage {
public:
    // Reads the attachments and encodes everything every recipient shares.
    // False, with "첨부 파일을 읽을 수 없습니다. : <path>", when an attachment
    // cannot be read, and with its own message when the sender's address
    // holds a blank, a bracket or a control character (a line break).
    bool prepare(const MailSettings& settings, QString* errorText);
    // The whole mail to one recipient, with its own Date and Message-ID.
    QByteArray forRecipient(const QString& address, const QDateTime& when) const;

private:
    QByteArray m_from;          // the From header's value
    QByteArray m_subject;       // the Subject header's value
    QByteArray m_mailer;
    QByteArray m_domain;        // of the sender, for Message-ID
    QByteArray m_contentHeaders; // Content-Type and friends of the whole mail
    QByteArray m_body;           // everything after the header block
};

} // namespace messaging
