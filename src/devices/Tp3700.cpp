/*
 * Turns the TP3700 terminal's operations into framed commands on a Tp3700Port, and its reply bytes
 * into Events. Operations check their arguments, build the data field and pass it to send(), where
 * Ok means only that the port took the bytes. Completion comes later through receive(), as an 'o'
 * reply with 'W' that does not say which command it ends. issueCard() and printCard() therefore
 * leave a name in m_marker and a copy of their record, which receive() matches up. The port must
 * be open before anything is sent, and setInitial() must have succeeded before a card is issued or
 * printed.
 */
#include "devices/Tp3700.h"
#include "base/CodePage.h"
#include "base/uCommon.h"

namespace devices::tp3700 {

namespace {

// Pads with zeros on the left: 42 at width 7 gives 0000042. A longer number is not cut and a minus
// sign would land among the digits, so callers check the range first to keep the following fields
// in place.
QByteArray digits(qint64 value, int width) { return QByteArray::number(value).rightJustified(width, '0'); }

// Stricter than toInt(), which would also take a sign; an empty field does not count as a number.
bool allDigits(const QByteArray& s)
{
    if (s.isEmpty())
        return false;
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool isLeadByte(char c) { return uchar(c) >= 0x81; }

QByteArray fit(const QByteArray& text, int width, char halfMark)
{
    if (text.size() <= width)
        return text + QByteArray(width - text.size(), ' ');
    // Walk the characters from the start: a trail byte may look like a lead.
    int at = 0;
    while (at < width) {
        if (isLeadByte(text.at(at))) {
            // A lead byte in the last place kept has its trail byte outside. At width 50 that is
            // index 49: 49 bytes stay and halfMark fills the fiftieth, so the result is still
            // exactly width bytes.
            if (at == width - 1)
                return text.left(width - 1) + halfMark;
            at += 2;
        } else {
            ++at;
        }
    }
    // A pair ending exactly at the width is whole; one that would run past
    // it was caught above.
    return text.left(width);
}

} // namespace

QByteArray fitted(const QByteArray& text, int width) { return fit(text, width, '>'); }

int Terminal::send(char letter, const QByteArray& data)
{
    if (!m_port.isOpen())
        return Failed;
    return m_port.write(frame(letter, data)) ? Ok : Failed;
}

int Terminal::portOpen(int number)
{
    if (number < 1)
        return PortRange;
    // An open port is kept whatever number is given; moving to another one takes a portClose()
    // first.
    if (m_port.isOpen())
        return Ok;
    // Nothing of an earlier connection may carry over: a leftover marker would make the first 'W'
    // look like the completion of an old issue or print.
    m_receiver.clear();
    m_marker.clear();
    return m_port.open(number) ? Ok : Failed;
}

int Terminal::portClose()
{
    m_port.close();
    m_receiver.clear();
    m_marker.clear();
    return m_port.isOpen() ? Failed : Ok;
}

int Terminal::setInitial(const Settings& settings)
{
    if (settings.idMode != 0 && settings.idMode != 1)
        return CustomerIdRange;
    if (settings.downloadId < 1 || settings.downloadId > 999)
        return DownloadIdRange;
    // Stored only after both checks, so a refused call leaves the previous settings in force.
    m_settings = settings;
    m_initialized = true;
    return Ok;
}

int Terminal::checkTerminal() { return send('O', QByteArray()); }

int Terminal::buzzer(int count)
{
    if (count < 1 || count > 9)
        return BuzzerRange;
    return send('F', QByteArray::number(count));
}

int Terminal::showLcd(const QString& line1, const QString& line2)
{
    QByteArray text;
    if (line1.isEmpty() && line2.isEmpty()) {
        text = "  Z U Z I Z I  P O I N T M A N";
    } else {
        // Padding the first line to 15 bytes makes the second start at the sixteenth of the
        // display's 30.
        text = codepage::toCp949(line1);
        if (text.size() < 15)
            text += QByteArray(15 - text.size(), ' ');
        text += codepage::toCp949(line2);
        // A character the display's end would cut in half becomes a blank.
        text = fit(text, 30, ' ');
    }
    return send('C', text);
}

int Terminal::issueCard(const Issue& issue)
{
    if (!m_initialized)
        return NotInitialized;
    if (issue.type == MarkCardType)
        return MarkCard;
    if (issue.type != NormalCard)
        return UnknownCardType;
    if (issue.issueCount < 0 || issue.issueCount >= 10)
        return IssueCountRange;
    // Width and limit must change together: seven digits hold up to 9999999, nine up to 999999999.
    // parseCard() takes its width from the same idMode.
    const int idWidth = m_settings.idMode == 0 ? 7 : 9;
    const qint64 idLimit = m_settings.idMode == 0 ? 10000000LL : 1000000000LL;
    if (issue.customerId < 0 || issue.customerId >= idLimit)
        return CustomerIdRange;
    if (issue.sum < 0 || issue.sum >= 100000000LL)
        return SumRange;
    // The lines are cut while still windows-949, the encoding fitted() can walk, and converted to
    // Johab only once joined.
    QByteArray text;
    for (const QByteArray& line : issue.lines)
        text += fitted(line, 50);
    // With seven-digit IDs, issue count 2, download ID 1, customer 42 and sum 1500 go out as 1, 2,
    // 001, 0000042, 06, 00001500, then the text.
    QByteArray data = "1";
    data += digits(issue.issueCount, 1);
    data += digits(m_settings.downloadId, 3);
    data += digits(issue.customerId, idWidth);
    data += "06";
    data += digits(issue.sum, 8);
    data += common::HangulToJohab(text);
    const int r = send('I', data);
    if (r == Ok) {
        m_marker = QStringLiteral("ISSUE");
        m_issue = issue;
    }
    return r;
}

int Terminal::printCard(int cardType, Print& print)
{
    if (cardType == MarkCardType)
        return MarkCard;
    if (cardType != NormalCard)
        return UnknownCardType;
    if (print.line < 6)
        return PrintLineNo;
    // Mode 1 advances two lines per sale: a last line of 6 gives 8, and 8 gives 10. Mode 2 starts
    // at 8 and advances by one: 6 and 7 both give 8, and 8 gives 9.
    int line = 0;
    if (m_initialized && m_settings.printMode == 1)
        line = print.line + 2;
    else if (m_initialized && m_settings.printMode == 2)
        line = print.line > 7 ? print.line + 1 : 8;
    else
        return NotInitialized;
    // The line goes out in two digits.
    if (line > 99)
        return PrintLineNo;
    if (print.sum < 0 || print.sum > 99999999LL)
        return SumRange;
    // Written back before sending, so the caller's record holds the new line even when the send
    // fails.
    print.line = line;
    QByteArray text;
    if (m_settings.printMode == 1) {
        text = fitted(print.text, 50);
    } else {
        const QByteArray half = fitted(print.text, 25);
        // Even lines fill the left 25 bytes and odd ones the right: 8 prints on the left, 9 on the
        // right.
        text = line % 2 == 1 ? QByteArray(25, ' ') + half : half + QByteArray(25, ' ');
    }
    const int r = send('P', digits(line, 2) + digits(print.sum, 8) + common::HangulToJohab(text));
    if (r == Ok) {
        m_marker = QStringLiteral("NORMALPRINT");
        m_print = print;
    }
    return r;
}

int Terminal::eject() { return send('X', QByteArray()); }

bool Terminal::parseCard(const QByteArray& data, Card& card, QList<Event>& events)
{
    const int idWidth = m_settings.idMode == 1 ? 9 : 7;
    // Seven leading bytes, the ID, two for the line and eight for the sum: 24 bytes with
    // seven-digit IDs, 26 with nine.
    const int size = 7 + idWidth + 2 + 8;
    // Adds the error event itself, so receive() adds nothing more when parseCard() returns false.
    auto refuse = [&](int code) {
        Event e;
        e.code = ErrorEvent;
        e.value = code;
        events << e;
        send('X', QByteArray());
        return false;
    };
    if (data.size() != size)
        return refuse(ReadDataSize);
    if (data.at(0) != '1' && data.at(0) != '3')
        return refuse(UnknownCardType);
    const QByteArray issue = data.mid(1, 1);
    const QByteArray id = data.mid(7, idWidth);
    const QByteArray line = data.mid(7 + idWidth, 2);
    const QByteArray sum = data.mid(9 + idWidth, 8);
    // Fields that are not numbers cannot be read either.
    if (!allDigits(issue) || !allDigits(id) || !allDigits(line) || !allDigits(sum))
        return refuse(ReadDataSize);
    card.type = data.at(0) - '0';
    card.issueCount = issue.toInt();
    card.customerId = id.toLongLong();
    card.line = line.toInt();
    card.sum = sum.toLongLong();
    return true;
}

QList<Event> Terminal::receive(const QByteArray& bytes)
{
    QList<Event> events;
    for (const Reply& r : m_receiver.feed(bytes)) {
        // Acknowledged before the reply is looked at, so unknown and unreadable ones get their ACK
        // too.
        m_port.write(QByteArray(1, ACK));
        const char letter = r.data.isEmpty() ? 0 : r.data.at(0);
        Event e;
        switch (r.letter) {
        case 'e':
            // An error ends the waiting command even when its letter is not listed and no event
            // follows; otherwise a later 'W' would pass for that command's completion.
            m_marker.clear();
            if ((letter >= 'a' && letter <= 'm') || letter == 'q' || letter == 'v') {
                e.code = ErrorEvent;
                e.value = letter;
                events << e;
            }
            break;
        case 'g':
        case 'r':
            if (parseCard(r.data, e.card, events)) {
                e.code = r.letter == 'g' ? CardFullEvent : IssuedCardEvent;
                events << e;
            }
            break;
        case 'i':
            // The identity answers a check, not the issue or print that may
            // be waiting: the screen checks the terminal on coming to the
            // front, just before it issues a sale's card, and that issue's
            // completion must still be known as one.
            if (r.data.size() == 5 && allDigits(r.data)) {
                e.code = IdentityEvent;
                e.value = r.data.toInt();
                events << e;
            }
            break;
        case 'j':
            e.code = BlankCardEvent;
            events << e;
            break;
        case 'o':
            if (letter == 'W') {
                if (m_marker == QLatin1String("ISSUE")) {
                    e.code = CardIssuedEvent;
                    e.issue = m_issue;
                } else if (m_marker == QLatin1String("NORMALPRINT")) {
                    e.code = CardPrintedEvent;
                    e.print = m_print;
                } else if (m_marker == QLatin1String("MARKPRINT")) {
                    e.code = MarkPrintedEvent;
                    e.print = m_markPrint;
                } else {
                    e.code = StatusEvent;
                    e.value = 'W';
                }
                m_marker.clear();
                events << e;
            } else if (letter != 0 && QByteArray("CPQRUVX").contains(letter)) {
                e.code = StatusEvent;
                e.value = letter;
                events << e;
            }
            break;
        case 'q': {
            QByteArray input = r.data;
            input.replace(' ', QByteArray());
            m_keypad = codepage::fromCp949(input);
            e.code = KeypadEvent;
            // Counts the windows-949 bytes left once the blanks are gone, not characters.
            e.value = int(input.size());
            e.keypad = m_keypad;
            events << e;
            break;
        }
        case 's':
            e.code = NeedDownloadEvent;
            events << e;
            break;
        default:
            break; // a reply this program does not know
        }
    }
    return events;
}

} // namespace devices::tp3700
