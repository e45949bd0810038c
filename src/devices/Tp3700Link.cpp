#include "devices/Tp3700Link.h"

namespace devices::tp3700 {

char bcc(const QByteArray& bytes)
{
    char x = 0;
    for (const char b : bytes)
        x = char(x ^ b);
    return x;
}

QByteArray frame(char letter, const QByteArray& data)
{
    QByteArray f;
    f.reserve(data.size() + 4);
    f += STX;
    f += letter;
    f += data;
    f += ETX;
    f += bcc(f);
    return f;
}

QList<Reply> Receiver::feed(const QByteArray& bytes)
{
    QList<Reply> replies;
    // STX … ETX in the buffer, and the BCC after it when there is one.
    auto take = [&](qsizetype etx) {
        const QByteArray body = m_buffer.mid(1, etx - 1);
        m_buffer.clear();
        Reply r;
        if (!body.isEmpty()) {
            r.letter = body.at(0);
            r.data = body.mid(1);
        }
        replies << r;
    };
    for (const char b : bytes) {
        // The terminal's lone ACK or SI answers a command; it carries nothing
        // and gives way to whatever comes next.
        if (!m_buffer.isEmpty() && (m_buffer.at(0) == ACK || m_buffer.at(0) == SI))
            m_buffer.clear();
        // Anything before a reply's STX (line noise, a reply cut short by a
        // restart) could never become a reply; it is not kept.
        if (m_buffer.isEmpty() && b != STX && b != ACK && b != SI)
            continue;
        if (b == STX && !m_buffer.isEmpty()) {
            // After ETX comes the BCC, whatever its value; an STX there is
            // the BCC only when it is the right one (a wrong BCC is otherwise
            // accepted). Anywhere else an STX starts the reply over: what came
            // before it was noise or a reply cut short.
            if (m_buffer.back() == ETX && bcc(m_buffer) != STX)
                take(m_buffer.size() - 1);
            if (m_buffer.isEmpty() || m_buffer.back() != ETX) {
                m_buffer = QByteArray(1, STX);
                continue;
            }
        }
        // Longer than any reply: noise. Dropped, and the next reply is looked
        // for at its STX, not in the middle of more noise.
        if (m_buffer.size() >= MaxReply) {
            m_buffer.clear();
            if (b != STX)
                continue;
        }
        m_buffer += b;
        const qsizetype n = m_buffer.size();
        if (n >= 3 && m_buffer.at(0) == STX && m_buffer.at(n - 2) == ETX)
            take(n - 2);
    }
    return replies;
}

QString resultText(int code)
{
    switch (code) {
    case Ok: return QStringLiteral("-> OK!!");
    case Failed: return QStringLiteral("-> FAILED!!");
    case NotInitialized: return QStringLiteral("-> NOT INITIALIZE");
    case CustomerIdRange: return QStringLiteral("-> CUSTOMER ID RANGE( 7 or 9 )");
    case DownloadIdRange: return QStringLiteral("-> DOWNLOADID RANGE( 1 ~ 999 )");
    case BuzzerRange: return QStringLiteral("-> BUZZER RANGE( 1 ~ 9 )");
    case SumRange: return QStringLiteral("-> SUM RANGE( 0 ~ 99999999 )");
    case ReadDataSize: return QStringLiteral("-> READ DATA SIZE");
    case UnknownCardType: return QStringLiteral("-> UNKNOWN CARDTYPE");
    case MarkCard: return QStringLiteral("-> RESERVED FOR USE CARDTYPE( MARK CARD )");
    case NoUseCommand: return QStringLiteral("-> NO USE COMMAND");
    case PrintLineNo: return QStringLiteral("-> PRINT LINE NO ERROR");
    case PortRange: return QStringLiteral("-> PORT RANGE( 1 ~ )");
    default: return QStringLiteral("-> ") + QChar(char16_t(code));
    }
}

QString errorMessage(int code)
{
    const char* text = nullptr;
    switch (code) {
    case 70: text = "ERROR: 데이터 길이 오류"; break;
    case 71: text = "ERROR: 알수없는 카드종류"; break;
    case 97: text = "ERROR: 카드 데이터 체크섬 오류"; break;
    case 98: text = "ERROR: 프린트 오류"; break;
    case 99: text = "ERROR: 다운로드 데이터 저장 오류"; break;
    case 100: text = "ERROR: 카드 걸림"; break;
    case 101: text = "ERROR: RTC 시간손상"; break;
    case 102: text = "ERROR: WRONG TEMPERATURE[이상 기온]"; break;
    case 103: text = "ERROR: 카드 데이터 오류, 데이터 없음"; break;
    case 104: text = "ERROR: 카드의 사용자 코드 틀림"; break;
    case 105: text = "ERROR: 통신명령어 오류(알수 없는 명령)"; break;
    case 106: text = "ERROR: 자기 데이타 기록 오류"; break;
    case 107: text = "ERROR: 발행 오류"; break;
    case 108: text = "ERROR: 프린트라인 오류"; break;
    case 109: text = "ERROR: 카드없음"; break;
    case 113: text = "ERROR: 마크번호 오류(97 초과)"; break;
    case 118: text = "ERROR: 비밀번호 틀림"; break;
    default: return QStringLiteral("ERROR: ") + QChar(char16_t(code));
    }
    return QString::fromUtf8(text);
}

} // namespace devices::tp3700
