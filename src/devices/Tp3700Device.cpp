/*
 * Runs the counter's card work on a TP3700: calls go to the Terminal inside m_link, and the events
 * that come back become PointCardDevice signals. Calls return once a command has been sent, and
 * event() carries the work on. For a new card, issue() keeps the holder and the sale,
 * CardIssuedEvent sets off print(), and CardPrintedEvent ejects the card and reports done().
 * open() must come first, because the identity its check brings back decides whether
 * terminalChecked() lets a card through.
 */
#include "devices/Tp3700Device.h"
#include "base/Clock.h"
#include "base/CodePage.h"
#include "base/uCommon.h"
#include "devices/PortMap.h"
#include "devices/Tp3700Terminal.h"
#include "settings/SellerInfo.h"
#include <QTimer>
#include <cmath>

namespace devices {

using namespace tp3700;

namespace {

QString money(double v) { return common::FormatFloat(QStringLiteral("##,###,##0"), v); }

// issueCard() and printCard() refuse a negative sum, so a balance below zero goes out as 0. Halves
// round up: 1234.5 gives 1235.
qint64 wholeSum(double v) { return v < 0 ? 0 : qint64(std::llround(v)); }

} // namespace

Tp3700Device::Tp3700Device(QObject* parent) : PointCardDevice(parent), m_link(new Tp3700Terminal(this))
{
    connect(m_link, &Tp3700Terminal::event, this, &Tp3700Device::event);
    connect(m_link, &Tp3700Terminal::logged, this, &PointCardDevice::logged);
    // With the link broken no completion can be expected, so the pending sale line is dropped
    // before listeners are told. The log gets the text on one line, while message() keeps its line
    // breaks.
    connect(m_link, &Tp3700Terminal::failed, this, [this](const QString& text) {
        m_printAfterIssue = false;
        Q_EMIT logged(QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')));
        Q_EMIT message(text);
        Q_EMIT failed();
        Q_EMIT gone();
    });
}

// Goes straight to the terminal, because close() would emit logged() during destruction. m_link is
// a child object and still exists at this point.
Tp3700Device::~Tp3700Device() { m_link->terminal().portClose(); }

// Logs the outcome and hands the result back unchanged, so a command can be logged and tested in
// one expression.
int Tp3700Device::run(const char* name, int result)
{
    Q_EMIT logged(QLatin1String(name) + QLatin1Char(' ') + resultText(result));
    return result;
}

QString Tp3700Device::open(const QString& port)
{
    Terminal& t = m_link->terminal();
    const int number = PortMap::number(port);
    if (number == 0) {
        // A Port changed to no COM port while the terminal was open: its
        // buttons go off with it.
        if (m_link->portIsOpen())
            close();
        return QStringLiteral("포트설정을 정확히 하세요");
    }
    if (run("PortOpen", t.portOpen(number)) != Ok)
        return m_link->openError().isEmpty() ? QStringLiteral("포트설정을 정확히 하세요") : m_link->openError();
    Settings s;
    // ID mode 0 limits customer numbers to seven digits, and print mode 1 gives each sale a full
    // line. Download ID 1 is also the value terminalChecked() compares with, so the two must
    // change together.
    s.idMode = 0;
    s.printMode = 1;
    s.downloadId = 1;
    s.time = Clock::now();
    if (run("SetInitial", t.setInitial(s)) != Ok)
        return QString();
    // The result is only logged; the terminal's answer arrives later as an IdentityEvent.
    run("CheckTerminal", t.checkTerminal());
    return QString();
}

CardRules Tp3700Device::rules() const
{
    CardRules r;
    r.fullLine = 0; // the terminal finds a full card itself
    r.fullMessage = QStringLiteral("인쇄할 라인이 없습니다. 새 카드로 교체하세요");
    r.unknownMessage = QStringLiteral("고객번호[%1]을 찾을 수 없습니다.");
    r.issueMod10 = true;
    r.saleUsedByRead = true;
    return r;
}

bool Tp3700Device::isOpen() const { return m_link->portIsOpen(); }

void Tp3700Device::close()
{
    m_printAfterIssue = false;
    run("PortClose", m_link->terminal().portClose());
}

void Tp3700Device::read() { run("CheckTerminal", m_link->terminal().checkTerminal()); }

void Tp3700Device::eject()
{
    // Dropping the pending sale keeps a completion that arrives after the eject from printing on a
    // card already on its way out.
    m_print = Print();
    m_printAfterIssue = false;
    run("Eject", m_link->terminal().eject());
}

// The reason makes no difference here, and done() follows at once without waiting for the terminal
// to answer.
void Tp3700Device::giveBack(GiveBack)
{
    eject();
    Q_EMIT done();
}

// The record is filled even when the number is unusable: the ID is then 0 or negative and *ok is
// false, so a caller that means to issue must test it. The upper limit of the ID is left to
// issueCard().
Issue Tp3700Device::issueFor(const CardHolder& holder, bool* ok)
{
    bool isNumber = false;
    const qint64 id = holder.number.trimmed().toLongLong(&isNumber);
    if (ok)
        *ok = isNumber && id >= 0;
    const QString number = QString::number(id).rightJustified(5, QLatin1Char('0'));
    Issue issue;
    issue.type = NormalCard;
    // The card's data has one digit for the count: 12 is stored as 2, while the first printed line
    // still shows 12.
    issue.issueCount = holder.issueCnt % 10;
    issue.customerId = id;
    issue.sum = wholeSum(holder.balance);
    const QString equals(49, QLatin1Char('='));
    const QString lines[6] = {
        QStringLiteral("회원번호: %1                       ( %2 )").arg(number).arg(holder.issueCnt),
        QStringLiteral("회원성명: ") + holder.name,
        holder.title,
        equals,
        QStringLiteral(" 월일 구분      금 액        적 립        누계"),
        equals,
    };
    for (int i = 0; i < 6; ++i)
        issue.lines[size_t(i)] = codepage::toCp949(lines[i]);
    return issue;
}

// cardLine is the last line already printed, not the one to print on. Amounts are padded on the
// left to ten characters, and printCard() fits the whole text to its width.
Print Tp3700Device::saleLine(const CardHolder& holder, int cardLine, const CardSale& sale)
{
    Print p;
    p.line = cardLine;
    p.sum = wholeSum(holder.balance);
    const QString text = QLatin1Char(' ') + sale.monthDay + sale.kind +
                         QStringLiteral("   %1   %2   %3")
                             .arg(money(sale.amount), 10)
                             .arg(money(sale.point), 10)
                             .arg(money(holder.balance), 10);
    p.text = codepage::toCp949(text);
    return p;
}

void Tp3700Device::refused(const char* name, int result)
{
    // The card cannot be written: it goes back and the session lets it go.
    Q_EMIT message(QStringLiteral("카드에 기록하지 못했습니다. (%1 %2)").arg(QLatin1String(name), resultText(result)));
    eject();
    Q_EMIT failed();
}

void Tp3700Device::issue(const CardHolder& holder, const CardSale& sale)
{
    bool ok = false;
    const Issue issue = issueFor(holder, &ok);
    if (!ok) {
        Q_EMIT message(QStringLiteral("고객번호[%1]이(가) 숫자가 아니어서 카드를 발급할 수 없습니다.").arg(holder.number));
        eject();
        Q_EMIT failed();
        return;
    }
    // Kept because the sale is printed from event(), after this call has returned.
    m_holder = holder;
    m_sale = sale;
    const int r = run("IssueCard", m_link->terminal().issueCard(issue));
    if (r != Ok) {
        refused("IssueCard", r);
        return;
    }
    // Raised only after IssueCard has gone out; the refused paths above leave through eject(),
    // which clears it.
    m_printAfterIssue = true;
}

void Tp3700Device::print(const CardHolder& holder, int line, const CardSale& sale)
{
    // The session counts the next free line; the terminal wants the last one
    // printed and moves on from it itself.
    m_print = saleLine(holder, line - 1, sale);
    const int r = run("PrintCard", m_link->terminal().printCard(NormalCard, m_print));
    if (r != Ok)
        refused("PrintCard", r);
}

// Passes a card only when the terminal has reported download ID 1. Before the first IdentityEvent
// m_downloadId is 0, which is refused like any other ID. On false the eject has been requested and
// failed() emitted, so the caller just returns.
bool Tp3700Device::terminalChecked()
{
    if (m_downloadId == 1)
        return true;
    Q_EMIT message(QStringLiteral("단말기 ID[%1] 와 설정된 ID[1]가 다릅니다.").arg(m_downloadId));
    eject();
    Q_EMIT failed();
    return false;
}

// The flag selects only the layout of the log; both forms list the same five values.
void Tp3700Device::logCard(const Card& c, bool issued)
{
    if (issued) {
        Q_EMIT logged(QStringLiteral("        CARD TYPE = %1").arg(c.type));
        Q_EMIT logged(QStringLiteral("        ISSUE CNT = %1").arg(c.issueCount));
        Q_EMIT logged(QStringLiteral("        CUST ID   = %1").arg(c.customerId));
        Q_EMIT logged(QStringLiteral("        LINE NO   = %1").arg(c.line));
        Q_EMIT logged(QStringLiteral("        SUM       = %1").arg(c.sum));
        return;
    }
    Q_EMIT logged(QStringLiteral("    Card Type: %1").arg(c.type));
    Q_EMIT logged(QStringLiteral("    Issue Cnt: %1").arg(c.issueCount));
    Q_EMIT logged(QStringLiteral("    Cust ID  : %1").arg(c.customerId));
    Q_EMIT logged(QStringLiteral("    Line NO  : %1").arg(c.line));
    Q_EMIT logged(QStringLiteral("    SUM      : %1").arg(c.sum));
}

void Tp3700Device::sendLcd()
{
    // The heading takes 13 bytes in windows-949 and showLcd() pads it to 15, so the telephone
    // number starts in the second half of the display.
    run("ShowLCD", m_link->terminal().showLcd(QStringLiteral("  판매자 전화"), QLatin1Char(' ') + SellerInfo::read().tel));
}

void Tp3700Device::event(const Event& e)
{
    switch (e.code) {
    case ErrorEvent:
        // No eject is sent from here: for an unreadable card parseCard() has already sent one, and
        // for the terminal's own error letters only the buzzer sounds.
        m_printAfterIssue = false;
        Q_EMIT message(errorMessage(e.value));
        run("Buzzer", m_link->terminal().buzzer(2));
        Q_EMIT failed();
        return;
    case CardFullEvent:
        logCard(e.card, false);
        Q_EMIT message(rules().fullMessage);
        eject();
        Q_EMIT cardFull();
        return;
    case IdentityEvent: {
        // Two digits of terminal ID and three of download ID: 01001 arrives as the number 1001, is
        // padded back for the log, and leaves download ID 1.
        const QString digits = QString::number(e.value).rightJustified(5, QLatin1Char('0'));
        m_downloadId = e.value % 1000;
        Q_EMIT logged(QStringLiteral("USER ID: TERMINAL ID(%1), DOWNLOAD ID(%2)").arg(digits.left(2), digits.mid(2)));
        // The terminal takes the display text only a moment after its answer.
        QTimer::singleShot(100, this, [this] { sendLcd(); });
        return;
    }
    case BlankCardEvent:
        Q_EMIT logged(QStringLiteral("NEW CARD IN"));
        if (!terminalChecked())
            return;
        m_card = Card();
        Q_EMIT cardRead(CardInfo{true, QString(), 0, 0});
        return;
    case StatusEvent:
        // 'W' gets here only when no issue or print was waiting; otherwise Terminal reports it as
        // that command's completion.
        Q_EMIT logged(e.value == 'W'   ? QStringLiteral("STATUS: COMPLETE")
                      : e.value == 'X' ? QStringLiteral("STATUS: CAN NOT RECEIVE COMMAND")
                                       : QStringLiteral("STATUS: ") + QChar(char16_t(e.value)));
        return;
    case KeypadEvent:
        Q_EMIT logged(QStringLiteral("INPUT VALUE: %1Bytes(%2)").arg(e.value).arg(e.keypad));
        return;
    case IssuedCardEvent:
        Q_EMIT logged(QStringLiteral("ISSUED CARD IN"));
        logCard(e.card, true);
        if (!terminalChecked())
            return;
        m_card = e.card;
        // Padded to five digits, the form issueFor() prints on the card: 42 becomes 00042.
        Q_EMIT cardRead(CardInfo{false, QString::number(e.card.customerId).rightJustified(5, QLatin1Char('0')),
                                 e.card.issueCount, e.card.line});
        return;
    case NeedDownloadEvent:
        Q_EMIT logged(QStringLiteral("TERMINAL NEED DOWNLOAD DATA"));
        run("SetInitial", m_link->terminal().setInitial(m_link->terminal().settings()));
        return;
    case CardIssuedEvent:
        Q_EMIT logged(QStringLiteral("CARD ISSUED COMPLETE"));
        m_card.type = e.issue.type;
        m_card.issueCount = e.issue.issueCount;
        m_card.customerId = e.issue.customerId;
        m_card.sum = e.issue.sum;
        m_card.line = 6;
        if (m_printAfterIssue) {
            // Lowered before printing, so a repeated completion cannot print the same sale twice.
            m_printAfterIssue = false;
            print(m_holder, m_card.line + 1, m_sale);
        }
        return;
    case CardPrintedEvent:
    case MarkPrintedEvent:
        Q_EMIT logged(QStringLiteral("NORMAL CARD PRINT COMPLETE"));
        // This is the line printCard() wrote back, the one actually sent, not the last line it was
        // given.
        m_card.line = e.print.line;
        m_card.sum = e.print.sum;
        eject();
        Q_EMIT done();
        return;
    default:
        Q_EMIT logged(QStringLiteral("UNKNOWN: %1, %2").arg(e.code).arg(e.value));
        return;
    }
}

} // namespace devices
