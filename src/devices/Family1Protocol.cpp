/*
 * Runs the command exchange with a point-card device as a state machine, with no port inside:
 * calls and received bytes go in, a CardReaction comes out. command() starts each command and
 * waits for ACK; reply() answers that with ENQ and then acts on the P or N frame that follows, by
 * m_job. feed() cuts the bytes into the replies. A write is C70, then five C90 header lines for a
 * new card, then C91 with the sale line.
 */
#include "devices/Family1Protocol.h"
#include "base/CodePage.h"

namespace devices {

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ENQ = 0x05;
constexpr char ACK = 0x06;
constexpr char US = 0x1F;

QByteArray wansung(const QString& text) { return codepage::toCp949(text); }

QByteArray cardData(const QString& number, int issue, int line)
{
    return "1001" + number.toLatin1() + twoDigits(issue) + twoDigits(line);
}

} // namespace

QByteArray Family1Protocol::frame(const QByteArray& text)
{
    // The BCC covers the text and ETX but not STX. For "C20" it is 0x43 ^ 0x32 ^ 0x30 ^ 0x03 =
    // 0x42.
    char bcc = ETX;
    for (const char c : text)
        bcc ^= c;
    return STX + text + ETX + bcc;
}

QString Family1Protocol::errorText(const QByteArray& code)
{
    static const struct {
        const char* code;
        const char* text;
    } texts[] = {
        {"00", "명령 선두 문자가 틀렸습니다."},
        {"01", "미 정의 명령을 사용하였습니다."},
        {"02", "미 정의 파라미터를 사용하였습니다."},
        {"03", "데이터 길이 이상 혹은 규정이외의 문자 사용"},
        {"04", "장비내 카드가 없는 상태에서 명령 실행"},
        {"05", "명령 실행 기능이 없습니다."},
        {"06", "명령순서가 틀려 실행 할 수 없습니다."},
        {"07", "기기 종류 이상 (SID ERROR)"},
        {"10", "트랙에 자기 데이터가 없습니다."},
        {"11", "마그네틱이 손상되어 사용할 수 없습니다."},
        {"12", "마그네틱이 손상되어 사용할 수 없습니다."},
        {"13", "LRC ERROR"},
        {"14", "PARITY ERROR"},
        {"15", "UID ERROR"},
        {"20", "자기 데이터 기록 이상"},
        {"21", "읽기 정상없이 기록할 수 없습니다."},
        {"22", "보안 이상, 카드 기록이상, 발생시 이상등"},
        {"23", "카드 위치 이상"},
        {"24", "카드의 길이 이상, 장비 청소"},
        {"25", "장비 이상 사용불가"},
        {"30", "인쇄 데이터 많음"},
        {"31", "인쇄 행 번호 많음"},
        {"32", "인쇄 US 지정 이상"},
        {"33", "인쇄 행 지정 번호 이상"},
        {"34", "인쇄 BYTE SIZE 지정 이상"},
        {"35", "MARK 번호 이상"},
    };
    for (const auto& t : texts)
        if (code == t.code)
            return QString::fromUtf8(t.text);
    // With no text here, errorMessage() names the code instead.
    return QString();
}

QList<QByteArray> Family1Protocol::headerLines(const CardHolder& h)
{
    const QByteArray small = QByteArray(1, US) + '2';
    const QByteArray large = QByteArray(1, US) + '3';
    return {
        small + wansung(QStringLiteral("회원번호:")) + large + wansung(h.number) + small + "          (" + twoDigits(h.issueCnt) + ")",
        small + wansung(QStringLiteral("회원이름:")) + large + wansung(h.name),
        small + wansung(h.title),
        small + QByteArray(31, '-'),
        small + wansung(QStringLiteral(" 월 일 구분     금 액     적 립     누계")),
    };
}

// The three amounts take 8 characters each to stay in columns; a longer one is not cut and pushes
// the rest to the right.
QByteArray Family1Protocol::saleLine(const CardSale& sale, double balance)
{
    return QByteArray(1, US) + '2' + wansung(sale.monthDay) + wansung(sale.kind) + amountField(sale.amount, 8)
           + amountField(sale.point, 8) + amountField(balance, 8);
}

CardReaction Family1Protocol::command(const QByteArray& text, int job)
{
    m_job = job;
    m_awaited = AwaitAck;
    CardReaction r;
    r.send.append({frame(text), 0});
    // The log shows the text alone, without STX, ETX and BCC.
    r.log << QStringLiteral("송신: %1").arg(shownBytes(text));
    return r;
}

CardReaction Family1Protocol::ready()
{
    m_finishing = false;
    return command("C20", Idle);
}

CardReaction Family1Protocol::reset()
{
    m_finishing = false;
    return command("C00", Idle);
}

CardReaction Family1Protocol::cardDetected()
{
    m_finishing = false;
    return command("C61", Reading);
}

CardReaction Family1Protocol::giveBack(PointCardDevice::GiveBack why)
{
    m_new = false;
    // A full card is handed back with the device's replies left unanswered,
    // as the device expects for a card it may not write.
    m_finishing = why != PointCardDevice::GiveBack::Full;
    CardReaction r = command("C30", why == PointCardDevice::GiveBack::Full ? Refused : Idle);
    // For a full card reply() ignores what comes back, so done is reported at once. For the other
    // reasons it waits for the P reply, by way of m_finishing.
    r.done = why == PointCardDevice::GiveBack::Full;
    return r;
}

CardReaction Family1Protocol::issue(const CardHolder& holder, const CardSale& sale)
{
    m_new = true;
    m_step = 1;
    m_line = 5;
    // All texts are built now, because they go out over several replies, when holder and sale are
    // no longer at hand.
    m_header = headerLines(holder);
    m_sale = saleLine(sale, holder.balance);
    m_finishing = false;
    return command("C70" + cardData(holder.number, holder.issueCnt, m_line), Writing);
}

CardReaction Family1Protocol::print(const CardHolder& holder, int line, const CardSale& sale)
{
    m_new = false;
    // Step 6 goes straight to the sale line; the header is already on the card.
    m_step = 6;
    m_line = line;
    m_sale = saleLine(sale, holder.balance);
    m_finishing = false;
    return command("C70" + cardData(holder.number, holder.issueCnt, line), Writing);
}

// Called for each P reply while writing. A new card goes through steps 1 to 5 for the header and 6
// for the sale line; any other card is put at step 6.
void Family1Protocol::nextStep(CardReaction& r)
{
    if (!m_new)
        m_step = 6;
    if (m_step >= 1 && m_step <= 5) {
        const QByteArray text = "C90" + twoDigits(m_step - 1) + m_header.value(m_step - 1);
        r.add(command(text, Writing));
    } else if (m_step == 6) {
        // The job is Idle already, so the P reply to C91 ends in reply()'s Idle case, where
        // m_finishing turns it into done.
        r.add(command("C91" + twoDigits(m_line) + m_sale, Idle));
        m_new = false;
        m_finishing = true;
    }
    ++m_step;
}

void Family1Protocol::fail(const QByteArray& frame, CardReaction& r)
{
    const QByteArray code = errorCode(frame);
    r.message = errorMessage(errorText(code), code);
    r.log << QStringLiteral("오류 %1: %2").arg(QString::fromLatin1(code), r.message);
    r.failed = true;
    // Otherwise the P reply to the C00 below would report the failed exchange as done.
    m_finishing = false;
    r.add(command("C00", Idle));
}

void Family1Protocol::reply(const QByteArray& f, CardReaction& r)
{
    r.log << QStringLiteral("수신: %1").arg(shownBytes(f));
    if (m_job != Idle && m_job != Reading && m_job != Writing)
        return; // a card read or refused: nothing is expected
    const bool ack = f.size() == 1 && f.at(0) == ACK;
    if (m_awaited == AwaitAck) {
        // Before the ACK, anything else counts as an error, even a P frame.
        if (!ack) {
            fail(f, r);
            return;
        }
        m_awaited = AwaitReply;
        r.send.append({QByteArray(1, ENQ), 0});
        r.log << QStringLiteral("송신: <ENQ>");
        return;
    }
    // A repeated ACK is passed over, and the size check protects the at(1) below.
    if (ack || f.size() < 2)
        return;
    if (f.at(1) == 'N') {
        fail(f, r);
        return;
    }
    if (f.at(1) != 'P')
        return;
    switch (m_job) {
    case Idle:
        m_awaited = AwaitAck;
        if (m_finishing) {
            m_finishing = false;
            r.done = true;
        }
        return;
    case Reading: {
        // In this state further replies are logged and ignored until the next command sets a new
        // job.
        m_job = CardRead;
        m_step = 0;
        CardInfo card;
        // Positions count from the STX as 1: "1001" from 7, the number at
        // 11-15, the issue count at 16-17, the last printed line at 18-19.
        if (f.size() > 6 && f.at(6) == '1') {
            card.blank = false;
            card.number = QString::fromLatin1(f.mid(10, 5));
            card.issue = f.mid(15, 2).toInt();
            card.lastLine = f.mid(17, 2).toInt();
        } else {
            m_step = 1;
        }
        r.card = card;
        return;
    }
    case Writing:
        m_awaited = AwaitAck;
        nextStep(r);
        return;
    }
}

// m_buffer and m_afterEtx outlast the call, so a frame may arrive in pieces; the replies completed
// by one batch share one reaction.
CardReaction Family1Protocol::feed(const QByteArray& bytes)
{
    CardReaction r;
    for (const char b : bytes) {
        // The byte after ETX is the BCC whatever its value (it may well be
        // an ACK's or an STX's).
        if (m_afterEtx) {
            m_buffer += b;
            m_afterEtx = false;
            const QByteArray f = m_buffer;
            m_buffer.clear();
            reply(f, r);
            continue;
        }
        if (b == ACK) {
            // Outside the BCC position an ACK is a reply of its own, and a frame begun before it
            // is dropped.
            m_buffer.clear();
            reply(QByteArray(1, ACK), r);
            continue;
        }
        if (b == STX) {
            // An STX starts afresh, so noise or a broken frame before it is lost and not joined to
            // the new one.
            m_buffer = QByteArray(1, STX);
            continue;
        }
        m_buffer += b;
        if (b == ETX)
            m_afterEtx = true;
        // A line of noise without STX must not grow without end.
        if (m_buffer.size() > 4096)
            m_buffer.clear();
    }
    return r;
}

} // namespace devices
