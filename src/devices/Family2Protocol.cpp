/*
 * Runs the KB205S card exchange as a state machine that touches no port. Each call builds one
 * command and records as the job what the next reply belongs to. Replies are cut out of the
 * received bytes, and the job, with the step while issuing or printing, picks the command that
 * follows. A card that was found and checked is handed to the caller, who chooses what happens to
 * it. Issuing and printing end by ejecting the card, and the reply to that reports done and starts
 * the wait for the next one.
 */
#include "devices/Family2Protocol.h"
#include "devices/Johab.h"

namespace devices {

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char RS = 0x1E;
constexpr char US = 0x1F;

QByteArray line(int no, char separator, const char* size, const QByteArray& text)
{
    return twoDigits(no) + separator + size + text;
}

} // namespace

QByteArray Family2Protocol::frame(const QByteArray& text) { return STX + text + ETX; }

QString Family2Protocol::errorText(const QByteArray& code)
{
    static const struct {
        const char* code;
        const char* text;
    } texts[] = {
        {"00", "명령 선두 문자(C)가 틀렸습니다."},
        {"01", "미 정의 명령을 사용하였습니다."},
        {"02", "미 정의 파라미터를 사용하였습니다."},
        {"03", "장비내 카드가 없는 상태에서 명령 실행"},
        {"10", "트랙에 자기 데이터가 없습니다."},
        {"11", "자기 데이터 기록 이상"},
        {"12", "자기 테이터의 손상 또는 읽기 이상"},
        {"13", "엔코딩 테이터의 손상 또는 읽기 이상"},
        {"14", "자기 데이터 읽기 이상"},
        {"15", "쓰기 데이터 길이 이상(30 byte 가 아닐 경우)"},
        {"20", "인쇄 데이터 많음(52 byte 초과)"},
        {"21", "인쇄 행 번호 지정 이상"},
        {"22", "인쇄 X_Position 지정 이상"},
        {"23", "인쇄 바이트 크기 지정 이상 "},
    };
    // A code that is not in the table gives a null string.
    for (const auto& t : texts)
        if (code == t.code)
            return QString::fromUtf8(t.text);
    return QString();
}

QByteArray Family2Protocol::cardData(const QString& number, int issue, int line)
{
    return "1" + number.toLatin1() + twoDigits(issue) + twoDigits(line) + QByteArray(20, '0');
}

QList<QByteArray> Family2Protocol::headerLines(const CardHolder& h)
{
    using johab::fromText;
    return {
        line(0, US, "03", fromText(QStringLiteral("회원번호:") + h.number + QStringLiteral("      (")) + twoDigits(h.issueCnt) + ")"),
        line(1, US, "03", fromText(QStringLiteral("회원이름:") + h.name)),
        line(2, RS, "04", fromText(h.title)),
        line(3, RS, "03", QByteArray(45, '-')),
        line(4, RS, "03", fromText(QStringLiteral(" 월 일       금 액        적 립         누계"))),
    };
}

QByteArray Family2Protocol::saleLine(int no, const CardSale& sale, double balance)
{
    return line(no, RS, "04",
                johab::fromText(sale.monthDay) + amountField(sale.amount, 13) + amountField(sale.point, 13)
                    + amountField(balance, 13));
}

// The job changes as soon as the command is built, not when it is sent, so a reply is judged by
// the newest command even while that one still waits out its delay.
CardReaction Family2Protocol::command(const QByteArray& text, int job, int delayMs)
{
    m_job = job;
    CardReaction r;
    r.send.append({frame(text), delayMs});
    r.log << QStringLiteral("송신: %1").arg(shownBytes(text, TextCode::Johab));
    return r;
}

CardReaction Family2Protocol::waitForCard() { return command("C14", Waiting); }

CardReaction Family2Protocol::eject() { return command("C20", Ejecting); }

// Keeps the current job, as the closing command starts no exchange of its own.
CardReaction Family2Protocol::end() { return command("C70", m_job); }

CardReaction Family2Protocol::giveBack(PointCardDevice::GiveBack) { return command("C20", Ejecting); }

CardReaction Family2Protocol::issue(const CardHolder& holder, const CardSale& sale)
{
    m_new = false;
    m_step = 1;
    m_header = headerLines(holder);
    m_sale = saleLine(5, sale, holder.balance);
    return command("C40" + cardData(holder.number, holder.issueCnt, 5), Issuing);
}

CardReaction Family2Protocol::print(const CardHolder& holder, int no, const CardSale& sale)
{
    m_new = false;
    m_step = 1;
    m_sale = saleLine(no, sale, holder.balance);
    // Writes back the issue count read from the card, not the customer's current one, so a sale
    // line moves only the line counter.
    return command("C40" + cardData(holder.number, holder.cardIssue, no), Printing);
}

void Family2Protocol::reply(const QByteArray& f, CardReaction& r)
{
    r.log << QStringLiteral("수신: %1").arg(shownBytes(f, TextCode::Johab));
    if (f.size() < 2 || (f.at(1) != 'P' && f.at(1) != 'N'))
        return;
    if (f.at(1) == 'N') {
        const QByteArray code = errorCode(f);
        r.message = errorMessage(errorText(code), code);
        r.log << QStringLiteral("오류 %1: %2").arg(QString::fromLatin1(code), r.message);
        r.failed = true;
        // Waiting, ejecting: (again) give the card back; otherwise the card
        // goes back and the device waits for the next one.
        r.add(command("C20", m_job == Waiting || m_job == Ejecting ? Ejecting : Waiting));
        return;
    }
    // Includes the leading "P", so the comparisons below match a reply with nothing after its
    // code.
    const QByteArray text = f.mid(1, f.size() - 2); // between STX and ETX
    switch (m_job) {
    case Waiting: {
        if (text == "P6100") {
            r.add(command("C61", Waiting));
            return;
        }
        const QByteArray code = f.mid(2, 4);
        if (code == "1402") {
            r.add(command("C14", Waiting, DeviceWait));
        } else if (code == "3000" || code == "6002") {
            // "P6002" with no data behind it marks a new card. Otherwise the ten characters after
            // the code are kept until C10 is answered; they start at index 6, behind STX, "P" and
            // the four-digit code.
            m_new = text == "P6002";
            m_read = m_new ? QByteArray() : f.mid(6, 10);
            r.add(command("C10", Checking));
        }
        return;
    }
    case Issuing:
        if (m_step >= 1 && m_step <= 5)
            r.add(command("C50" + m_header.value(m_step - 1), Issuing));
        else if (m_step == 6)
            r.add(command("C50" + m_sale, Issuing));
        else if (m_step == 7) {
            m_read.clear();
            r.add(command("C20", Ejecting));
        }
        ++m_step;
        return;
    case Checking: {
        CardInfo card;
        if (!m_new) {
            // Card data from its second character: number, issue count, last line.
            card.blank = false;
            card.number = QString::fromLatin1(m_read.mid(1, 5));
            card.issue = m_read.mid(6, 2).toInt();
            card.lastLine = m_read.mid(8, 2).toInt();
            m_read.clear();
        }
        // No command is added here: the exchange rests until the caller decides on the card with
        // issue, print or giveBack.
        r.card = card;
        return;
    }
    case Ejecting:
        r.done = true;
        r.add(command("C14", Waiting, DeviceWait));
        return;
    case Printing:
        if (m_step == 1)
            r.add(command("C50" + m_sale, Printing));
        else if (m_step == 2) {
            m_read.clear();
            r.add(command("C20", Ejecting));
        }
        ++m_step;
        return;
    }
}

CardReaction Family2Protocol::feed(const QByteArray& bytes)
{
    CardReaction r;
    for (const char b : bytes) {
        // An STX drops whatever was collected before it, so a frame cut short cannot spoil the
        // next one. A frame split over several calls stays in m_buffer in between.
        if (b == STX) {
            m_buffer = QByteArray(1, STX);
            continue;
        }
        m_buffer += b;
        if (b == ETX) {
            const QByteArray f = m_buffer;
            m_buffer.clear();
            reply(f, r);
        } else if (m_buffer.size() > 4096) {
            m_buffer.clear(); // noise without an ETX must not grow without end
        }
    }
    return r;
}

} // namespace devices
