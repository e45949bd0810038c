// The point-card exchanges byte by byte (TW2000/ZP2000 and KB205S), the Johab
// conversion, and the card session's decisions against a recording device.
#include "ShopFixture.h"
#include "base/CodePage.h"
#include "base/uCommon.h"
#include "devices/CardSession.h"
#include "devices/Family1Protocol.h"
#include "devices/Family2Protocol.h"
#include "devices/Johab.h"
#include "store/Table.h"
#include <QTest>
#include <memory>

using namespace devices;

namespace {

// Plays the device's side of the point-card protocols: reply frames are fed in, and the commands
// in the returned CardReaction are compared byte for byte. The session tests put RecordingDevice
// in place of a real one. A card read goes from its signal into CardSession, which sets
// cardPresent and newCard or gives the card back; afterSale then issues, prints or returns it.
// These tests need a ShopFixture before they touch Dm, and addCustomers before the first card.
constexpr char STX = 0x02, ETX = 0x03, ENQ = 0x05, ACK = 0x06, RS = 0x1E, US = 0x1F;

// Joins the bytes of all commands in order and drops their delays. Tests that care about a delay
// look at r.send themselves.
QByteArray sent(const CardReaction& r)
{
    QByteArray all;
    for (const CardCommand& c : r.send)
        all += c.bytes;
    return all;
}

// Short names for the two framings, which are not interchangeable: family 1 adds a check byte
// after ETX, family 2 ends with ETX.
QByteArray f1(const QByteArray& text) { return Family1Protocol::frame(text); }
QByteArray f2(const QByteArray& text) { return Family2Protocol::frame(text); }

// The customer's count and the card's own issue both start at 3. A test that needs them apart
// raises issueCnt, as family1Issue does.
CardHolder holder()
{
    CardHolder h;
    h.number = "00012";
    h.name = "김철수";
    h.title = "멍멍샵";
    h.issueCnt = 3;
    h.cardIssue = 3;
    h.balance = 3600;
    return h;
}

// The kind starts with a blank, which is part of the printed text. The 600 points are 5 % of
// 12,000.
CardSale sale()
{
    CardSale s;
    s.done = true;
    s.monthDay = "0307";
    s.kind = " 미용";
    s.amount = 12000;
    s.point = 600;
    return s;
}

// A device that only records what the session asked of it.
class RecordingDevice : public PointCardDevice {
public:
    // Set by each test before the first card is read; the session's decisions depend on it.
    CardRules r;
    QStringList calls;
    CardHolder lastHolder;
    CardRules rules() const override { return r; }
    bool isOpen() const override { return true; }
    void close() override {}
    void read() override { calls << "read"; }
    void eject() override { calls << "eject"; }
    void giveBack(GiveBack why) override
    {
        // Indexed by the enum's value, so the order here must follow the declaration of GiveBack.
        // A reason added there needs its name at the same place, or the lookup goes wrong or past
        // the end.
        static const char* const names[] = {"no sale", "full", "reissued", "unknown", "other customer"};
        calls << QString("giveBack:%1").arg(names[int(why)]);
    }
    // Notes the issue count as the session passed it, which shows whether it was raised before the
    // device was asked. The sale itself is not recorded.
    void issue(const CardHolder& h, const CardSale&) override
    {
        lastHolder = h;
        calls << QString("issue:%1:%2").arg(h.number).arg(h.issueCnt);
    }
    void print(const CardHolder& h, int line, const CardSale&) override
    {
        lastHolder = h;
        calls << QString("print:%1:%2").arg(h.number).arg(line);
    }
    // Stands for a card put into the device. The tests look at the session right after this call,
    // so they count on the signal being handled before it returns.
    void readCard(const CardInfo& c) { Q_EMIT cardRead(c); }
};

CardRules family1Rules()
{
    CardRules r;
    r.fullLine = 27;
    r.fullMessage = "새로운 카드로 교체 하세요.";
    return r;
}

CardRules family2Rules()
{
    CardRules r;
    r.fullLine = 26;
    r.fullMessage = "새로운 카드를 삽입 하세요.";
    r.unknownMessage = "고객이 등록되어 있지 않은 카드입니다.";
    r.saleUsedByRead = true;
    r.readKeepsCard = true;
    return r;
}

// The message takes the card's number in place of %1. With issueMod10 the customer's count is
// compared by its last digit, so a count of 12 matches a card that says 2.
CardRules terminalRules()
{
    CardRules r;
    r.unknownMessage = "고객번호[%1]을 찾을 수 없습니다.";
    r.issueMod10 = true;
    r.saleUsedByRead = true;
    return r;
}

// A card already in use. The blank flag has to be cleared here because a default CardInfo stands
// for a blank card, and the tests use CardInfo() as one.
CardInfo card(const QString& number, int issue, int lastLine)
{
    CardInfo c;
    c.blank = false;
    c.number = number;
    c.issue = issue;
    c.lastLine = lastLine;
    return c;
}

} // namespace

// Lets the rules and the card be columns of the cardRead table.
Q_DECLARE_METATYPE(devices::CardRules)
Q_DECLARE_METATYPE(devices::CardInfo)

class TstPointCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void family1Frames_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("bytes");
        // The last byte is the XOR of everything after STX, ETX included: 43 ^ 30 ^ 30 ^ 03 = 40.
        // The literal is split to set it apart.
        QTest::newRow("reset") << QByteArray("C00") << QByteArray::fromHex("0243303003" "40");
        QTest::newRow("ready") << QByteArray("C20") << QByteArray::fromHex("0243323003" "42");
        QTest::newRow("read") << QByteArray("C61") << QByteArray::fromHex("0243363103" "47");
    }
    void family1Frames()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Family1Protocol::frame(text), bytes);
    }

    // Ready, ACK answered with ENQ at once, the result frame; then a card read
    // through to its data; an error reply resets the device with its text.
    void family1Exchange()
    {
        Family1Protocol p;
        QCOMPARE(sent(p.ready()), f1("C20"));
        CardReaction r = p.feed(QByteArray(1, ACK));
        QCOMPARE(sent(r), QByteArray(1, ENQ));
        // awaited() is 2 while a result frame is due and goes back to 1 once that frame has come.
        // The two states read the ACK value differently, as the next frame shows.
        QCOMPARE(p.awaited(), 2);
        // This frame's BCC is the ACK byte: it still ends the frame.
        QCOMPARE(f1("PU").back(), ACK);
        r = p.feed(f1("PU"));
        QVERIFY(r.send.isEmpty());
        QCOMPARE(p.awaited(), 1);

        QCOMPARE(sent(p.cardDetected()), f1("C61"));
        QCOMPARE(sent(p.feed(QByteArray(1, ACK))), QByteArray(1, ENQ));
        // The frame in pieces.
        const QByteArray reply = f1("P61001001000120324");
        // Seven bytes end inside the card data, so the protocol must hold them and report no card
        // until the rest arrives.
        QVERIFY(!p.feed(reply.left(7)).card);
        r = p.feed(reply.mid(7));
        QVERIFY(r.card);
        QVERIFY(!r.card->blank);
        QCOMPARE(r.card->number, QString("00012"));
        QCOMPARE(r.card->issue, 3);
        QCOMPARE(r.card->lastLine, 24);
        QCOMPARE(p.job(), int(Family1Protocol::CardRead));

        // A blank card: no data after the status.
        Family1Protocol blank;
        // Each case takes a fresh protocol, so no job or half frame carries over from the one
        // before. The ACK has to be fed first, since a frame in its place counts as an error.
        blank.cardDetected();
        blank.feed(QByteArray(1, ACK));
        r = blank.feed(f1("P6100"));
        QVERIFY(r.card && r.card->blank);

        Family1Protocol err;
        err.cardDetected();
        err.feed(QByteArray(1, ACK));
        // The reply names the command, 61, and then the error code, 04, which selects the message.
        // The answer is the reset command, and the job is back to 0.
        r = err.feed(f1("N6104"));
        QVERIFY(r.failed);
        QCOMPARE(r.message, QString("장비내 카드가 없는 상태에서 명령 실행"));
        QCOMPARE(sent(r), f1("C00"));
        QCOMPARE(err.job(), 0);
        // A frame where an ACK was awaited is an error too.
        Family1Protocol early;
        early.ready();
        QVERIFY(early.feed(f1("N2025")).failed);
    }

    void family1ErrorTexts_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("00") << QByteArray("00") << "명령 선두 문자가 틀렸습니다.";
        QTest::newRow("12") << QByteArray("12") << "마그네틱이 손상되어 사용할 수 없습니다.";
        QTest::newRow("35") << QByteArray("35") << "MARK 번호 이상";
        // The table gives an empty text for a code it does not hold; the exchange puts a general
        // message in its place, which unknownErrorCode checks.
        QTest::newRow("unknown") << QByteArray("99") << "";
    }
    void family1ErrorTexts()
    {
        QFETCH(QByteArray, code);
        QFETCH(QString, text);
        QCOMPARE(Family1Protocol::errorText(code), text);
    }

    void family1SaleLine()
    {
        const QByteArray line = Family1Protocol::saleLine(sale(), 3600);
        // Amount, points and balance are each set right-aligned in eight places with thousands
        // separators: "12,000" has six characters and gets two blanks in front.
        QCOMPARE(line, QByteArray(1, US) + "2" + "0307" + codepage::toCp949(" 미용") + "  12,000" + "     600" + "   3,600");
        CardSale big = sale();
        big.amount = 123456789;
        // "123,456,789" has eleven characters and runs past its eight places, pushing the later
        // fields right instead of losing digits.
        big.point = -5000;
        // A number wider than the field is not cut; a negative one keeps its sign.
        QVERIFY(Family1Protocol::saleLine(big, 0).endsWith("123,456,789  -5,000       0"));
    }

    // Issuing: the magnetic data with line 05, the five header lines, then the
    // sale line on 05; each command after its ACK, ENQ and "P".
    void family1Issue()
    {
        Family1Protocol p;
        CardHolder h = holder();
        // Only the customer's count goes up, the card's own issue stays 3. The 04 in the data and
        // in the header shows that issuing writes the customer's count.
        h.issueCnt = 4;
        CardReaction r = p.issue(h, sale());
        QCOMPARE(sent(r), f1("C701001000120405"));
        const QList<QByteArray> header = Family1Protocol::headerLines(h);
        QCOMPARE(header.at(0), QByteArray(1, US) + "2" + codepage::toCp949("회원번호:") + US + "3" + "00012" + US + "2" + "          (04)");
        QCOMPARE(header.at(3), QByteArray(1, US) + "2" + QByteArray(31, '-'));
        QByteArray commands;
        bool done = false;
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(sent(p.feed(QByteArray(1, ACK))), QByteArray(1, ENQ));
            r = p.feed(f1("P7000"));
            commands += sent(r);
            done = done || r.done;
        }
        QByteArray expected;
        // Header lines go out with "C90" and the line numbers 00 to 04, the sale line with "C91"
        // on 05.
        for (int i = 0; i < 5; ++i)
            expected += f1("C90" + QByteArray("0") + QByteArray::number(i) + header.at(i));
        expected += f1("C9105" + Family1Protocol::saleLine(sale(), 3600));
        QCOMPARE(commands, expected);
        QVERIFY(done);

        // A card in use: the data with the next line, then only the sale line.
        Family1Protocol q;
        // The card stores the line about to be printed, 12, as its last line, so the next read
        // continues from there.
        QCOMPARE(sent(q.print(holder(), 12, sale())), f1("C701001000120312"));
        q.feed(QByteArray(1, ACK));
        QCOMPARE(sent(q.feed(f1("P7000"))), f1("C9112" + Family1Protocol::saleLine(sale(), 3600)));
    }

    void family2Frames()
    {
        // STX, the text and ETX, with no check byte behind them.
        QCOMPARE(Family2Protocol::frame("C14"), QByteArray::fromHex("0243313403"));
        const QByteArray data = Family2Protocol::cardData("00012", 3, 6);
        QCOMPARE(data, QByteArray("1000120306") + QByteArray(20, '0'));
        QCOMPARE(data.size(), 30);
        // The blank at the end belongs to the table's text and is compared as well.
        QCOMPARE(Family2Protocol::errorText("23"), QString("인쇄 바이트 크기 지정 이상 "));
        QCOMPARE(Family2Protocol::errorText("99"), QString());
        // Line number first, then the date and three amounts, each right-aligned in 13 places.
        // Unlike family 1's line, this one leaves out the kind of sale.
        QCOMPARE(Family2Protocol::saleLine(25, sale(), 3600),
                 QByteArray("25") + RS + "04" + "0307" + "       12,000" + "          600" + "        3,600");
    }

    // Waiting for a card: "1402" asks again a second later; "P6100" reads;
    // the read's data is checked after "C10"; an error gives the card back.
    void family2Read()
    {
        Family2Protocol p;
        QCOMPARE(sent(p.waitForCard()), f2("C14"));
        CardReaction r = p.feed(f2("P1402"));
        QCOMPARE(r.send.size(), 1);
        QCOMPARE(r.send.at(0).bytes, f2("C14"));
        // The repeat is put off by a second, so an empty device is polled at that pace and not in
        // a tight loop.
        QCOMPARE(r.send.at(0).delayMs, 1000);
        QCOMPARE(sent(p.feed(f2("P6100"))), f2("C61"));
        // Only the first ten characters of the data carry anything; they are enough for the card.
        // It is held back until "C10" has been answered, so r.card is still empty here.
        r = p.feed(f2("P3000" + Family2Protocol::cardData("00012", 3, 24).left(10)));
        QCOMPARE(sent(r), f2("C10"));
        QVERIFY(!r.card);
        r = p.feed(f2("P1000"));
        QVERIFY(r.card);
        QCOMPARE(r.card->number, QString("00012"));
        QCOMPARE(r.card->issue, 3);
        QCOMPARE(r.card->lastLine, 24);

        Family2Protocol blank;
        blank.waitForCard();
        // Status 02 in place of 00 means that there is no data to read. A blank card too is
        // reported only after the reply to "C10".
        QCOMPARE(sent(blank.feed(f2("P6002"))), f2("C10"));
        r = blank.feed(f2("P1000"));
        QVERIFY(r.card && r.card->blank);

        Family2Protocol err;
        err.waitForCard();
        r = err.feed(f2("N6114"));
        QVERIFY(r.failed);
        QCOMPARE(r.message, QString("자기 데이터 읽기 이상"));
        QCOMPARE(sent(r), f2("C20"));
        // An error does not leave the protocol idle as in family 1: the card is on its way out,
        // and the reply to "C20" has to come before the next wait.
        QCOMPARE(err.job(), int(Family2Protocol::Ejecting));
        // The card out: a second, then wait for the next one.
        r = err.feed(f2("P2000"));
        QVERIFY(r.done);
        QCOMPARE(r.send.at(0).bytes, f2("C14"));
        QCOMPARE(r.send.at(0).delayMs, 1000);
        // Garbage and a reply that is neither "P" nor "N" change nothing.
        r = err.feed("xx" + f2("Q1234"));
        QVERIFY(r.send.isEmpty());
    }

    void family2Issue()
    {
        Family2Protocol p;
        CardHolder h = holder();
        QCOMPARE(sent(p.issue(h, sale())), f2("C40" + Family2Protocol::cardData("00012", 3, 5)));
        QByteArray commands;
        // One reply moves this family one step, without the ACK and ENQ of family 1. Seven replies
        // bring the header lines, the sale line on 05 and at last "C20", which ejects the card.
        for (int i = 0; i < 7; ++i)
            commands += sent(p.feed(f2("P5000")));
        const QList<QByteArray> header = Family2Protocol::headerLines(h);
        QCOMPARE(header.at(0), QByteArray("00") + US + "03" + johab::fromText("회원번호:00012      (") + "03)");
        QCOMPARE(header.at(2), QByteArray("02") + RS + "04" + johab::fromText("멍멍샵"));
        QByteArray expected;
        for (const QByteArray& l : header)
            expected += f2("C50" + l);
        expected += f2("C50" + Family2Protocol::saleLine(5, sale(), 3600)) + f2("C20");
        QCOMPARE(commands, expected);

        Family2Protocol q;
        QCOMPARE(sent(q.print(h, 25, sale())), f2("C40" + Family2Protocol::cardData("00012", 3, 25)));
        QCOMPARE(sent(q.feed(f2("P4000"))), f2("C50" + Family2Protocol::saleLine(25, sale(), 3600)));
        QCOMPARE(sent(q.feed(f2("P5000"))), f2("C20"));
    }

    // An error code the device's table does not hold still ends the
    // exchange, and says so with its code.
    void unknownErrorCode()
    {
        // Takes the job past the magnetic data to the sale line, so the error arrives at "C91" in
        // the middle of a print.
        Family1Protocol p1;
        p1.print(holder(), 12, sale());
        p1.feed(QByteArray(1, ACK));
        p1.feed(f1("P7000"));
        p1.feed(QByteArray(1, ACK));
        CardReaction r = p1.feed(f1("N9199"));
        QVERIFY(r.failed);
        QCOMPARE(r.message, QString("알 수 없는 오류 (99)"));
        QCOMPARE(sent(r), f1("C00"));
        QVERIFY(r.log.contains("오류 99: 알 수 없는 오류 (99)"));

        Family2Protocol p2;
        p2.print(holder(), 12, sale());
        // The reply stops after the command number, so there is no code to look up and the message
        // says so.
        r = p2.feed(f2("N40"));
        QVERIFY(r.failed);
        QCOMPARE(r.message, QString("알 수 없는 오류 (코드 없음)"));
        QCOMPARE(sent(r), f2("C20"));
        // Comes while the card is being ejected. A code that is not a number is shown as it was
        // received.
        r = p2.feed(f2("N20AB"));
        QCOMPARE(r.message, QString("알 수 없는 오류 (AB)"));
    }

    // What the KB205S is sent reads as Korean in the device log.
    void johabInTheLog()
    {
        Family2Protocol p;
        p.issue(holder(), sale());
        const CardReaction r = p.feed(f2("P4000"));
        // value(1) gives an empty string if the log has no second entry, so the comparison fails
        // instead of the program stopping. The control byte shows by its name, <US>.
        QCOMPARE(r.log.value(1), QString("송신: C5000<US>03회원번호:00012      (03)"));
        // There and back must give the same text, also for 똠, which lies outside the 2,350
        // syllables of the basic Wansung set.
        QCOMPARE(johab::toText(johab::fromText("A한글1 똠")), QString("A한글1 똠"));
        // Bytes that are no Johab character show as their codes.
        QCOMPARE(johab::toText(QByteArray::fromHex("41ff20d3")), QString("A<ff> <d3>"));
    }

    void johab_data()
    {
        QTest::addColumn<QByteArray>("wansung");
        QTest::addColumn<QByteArray>("johab");
        QTest::newRow("가") << QByteArray::fromHex("b0a1") << QByteArray::fromHex("8861");
        QTest::newRow("힝 last syllable") << QByteArray::fromHex("c8fe") << QByteArray::fromHex("d3b7");
        QTest::newRow("한글 and ASCII") << codepage::toCp949("A한글1") << QByteArray::fromHex("41d0658b6931");
        // A Hanja has no counterpart here and turns into two blanks, as many bytes as it had, so
        // what follows on a printed line keeps its place.
        QTest::newRow("Hanja 漢") << codepage::toCp949("漢") << QByteArray("  ");
        // Symbols pass through with their bytes unchanged.
        QTest::newRow("symbol ※") << codepage::toCp949("※") << codepage::toCp949("※");
        QTest::newRow("extended syllable 똠") << codepage::toCp949("똠") << QByteArray::fromHex("99b1");
        QTest::newRow("pair below A1, no character") << QByteArray::fromHex("8120") << QByteArray("  ");
        QTest::newRow("user row, no character") << QByteArray::fromHex("c941") << QByteArray("  ");
        // A lead byte without its second half is copied as it is; the conversion must not read
        // past the end for it.
        QTest::newRow("lone lead at the end") << QByteArray::fromHex("41b0") << QByteArray::fromHex("41b0");
    }
    void johab()
    {
        QFETCH(QByteArray, wansung);
        QFETCH(QByteArray, johab);
        // Compared as hex, so that a failure shows readable codes and not raw Johab bytes.
        QCOMPARE(johab::fromWansung(wansung).toHex(), johab.toHex());
    }

    // Every syllable against the formula the displays' code was derived
    // from: two ways to the same bytes.
    void johabEverySyllable()
    {
        // Runs over all 11,172 modern syllables. The end lies well below the largest char16_t, so
        // the counter cannot wrap around.
        for (char16_t u = 0xAC00; u <= 0xD7A3; ++u) {
            const QByteArray w = codepage::toCp949(QString(QChar(u)));
            QVERIFY2(johab::fromWansung(w) == common::HangulToJohab(w), QByteArray::number(int(u), 16).constData());
        }
    }

    // ---- the card session ----------------------------------------------------------

    void cardRead_data()
    {
        // "current" is the customer number the table stands on after the read. Each row starts on
        // 00001, so that value means the read moved nothing.
        QTest::addColumn<CardRules>("rules");
        QTest::addColumn<CardInfo>("card");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("current");
        const QString none;
        const QStringList nothing;
        const QString reissued = "재 발급되어 사용이 중지된 카드입니다.";
        QTest::newRow("blank") << family1Rules() << CardInfo() << true << true << nothing << none << "00001";
        QTest::newRow("in use, moves to its customer") << family1Rules() << card("00002", 2, 10) << true << false << nothing << none << "00002";
        QTest::newRow("family 1 last line 25") << family1Rules() << card("00002", 2, 25) << true << false << nothing << none << "00002";
        // The card is refused, yet its customer has become current: the move does not depend on
        // the card being usable.
        QTest::newRow("family 1 last line 26 full") << family1Rules() << card("00002", 2, 26) << false << false
                                                    << QStringList{"giveBack:full"} << "새로운 카드로 교체 하세요." << "00002";
        QTest::newRow("family 2 last line 24") << family2Rules() << card("00002", 2, 24) << true << false << nothing << none << "00002";
        QTest::newRow("family 2 last line 25 full") << family2Rules() << card("00002", 2, 25) << false << false
                                                    << QStringList{"giveBack:full"} << "새로운 카드를 삽입 하세요." << "00002";
        // The customer's count is 2 and the card says 1, so a later card has replaced this one.
        QTest::newRow("reissued") << family1Rules() << card("00002", 1, 10) << false << false << QStringList{"giveBack:reissued"} << reissued << "00002";
        // Only an older issue is refused under these rules; 3 against a count of 2 passes.
        QTest::newRow("newer issue than the customer's") << family1Rules() << card("00002", 3, 10) << true << false << nothing << none << "00002";
        // The current customer stays, and the card counts as new, to be issued to that customer
        // after a sale.
        QTest::newRow("family 1 unknown number: issued anew") << family1Rules() << card("99999", 1, 10) << true << true << nothing << none << "00001";
        QTest::newRow("family 2 unknown number") << family2Rules() << card("99999", 1, 10) << false << false
                                                 << QStringList{"giveBack:unknown"} << "고객이 등록되어 있지 않은 카드입니다." << "00001";
        QTest::newRow("terminal unknown number") << terminalRules() << card("99999", 1, 10) << false << false
                                                 << QStringList{"giveBack:unknown"} << "고객번호[99999]을 찾을 수 없습니다." << "00001";
        // Customer 00003 has a count of 12, and 12 mod 10 is the card's 2. The next row's 1
        // differs and is refused.
        QTest::newRow("terminal issue mod 10 equal") << terminalRules() << card("00003", 2, 10) << true << false << nothing << none << "00003";
        QTest::newRow("terminal issue mod 10 differs") << terminalRules() << card("00003", 1, 10) << false << false
                                                       << QStringList{"giveBack:reissued"} << reissued << "00003";
    }
    void cardRead()
    {
        QFETCH(CardRules, rules);
        QFETCH(CardInfo, card);
        QFETCH(bool, present);
        QFETCH(bool, isNew);
        QFETCH(QStringList, calls);
        QFETCH(QString, message);
        QFETCH(QString, current);
        // The fixture comes first because the customers and the session use Dm. Locals are
        // destroyed in reverse, so the session goes before the device it points to, and the
        // fixture last.
        ShopFixture shop;
        addCustomers();
        RecordingDevice dev;
        dev.r = rules;
        CardSession s(Dm->DbGomast);
        s.setDevice(&dev);
        QStringList messages;
        connect(&s, &CardSession::message, [&](const QString& t) { messages << t; });
        // Puts the table on 00001; adding the customers leaves it elsewhere.
        Dm->DbGomast->first();
        dev.readCard(card);
        QCOMPARE(s.cardPresent(), present);
        QCOMPARE(s.newCard(), isNew);
        QCOMPARE(dev.calls, calls);
        QCOMPARE(messages.join("|"), message);
        QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), current);
    }

    // A card read while a sale dialog is open on the current customer is
    // checked as ever, but the customer under the dialog stays current.
    void heldCustomerStays()
    {
        ShopFixture shop;
        addCustomers();
        RecordingDevice dev;
        dev.r = family1Rules();
        CardSession s(Dm->DbGomast);
        s.setDevice(&dev);
        bool held = true;
        // The lambda captures the flag by reference, so setting held to false further down
        // releases the customer without another call.
        s.setCustomerHeld([&] { return held; });
        QStringList seen;
        connect(&s, &CardSession::customerHeld, [&](const QString& n) { seen << "held:" + n; });
        connect(&s, &CardSession::customerFound, [&](const QString& n) { seen << "found:" + n; });
        Dm->DbGomast->first();
        // Issue 1 against a count of 2: the card is given back even while the customer is held,
        // and customerHeld is still emitted, which accounts for the first of the two "held:00002"
        // entries.
        dev.readCard(card("00002", 1, 10));
        QCOMPARE(dev.calls, QStringList{"giveBack:reissued"});
        dev.readCard(card("00002", 2, 10));
        QVERIFY(s.cardPresent());
        QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), QString("00001"));
        held = false;
        dev.readCard(card("00003", 12, 10));
        QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), QString("00003"));
        QCOMPARE(seen, QStringList({"held:00002", "held:00002", "found:00003"}));
    }

    // After the sale dialog: a blank card is issued with the raised issue
    // count posted; a card in use gets its next line; another customer's
    // card and a dialog without a sale give the card back; no card, nothing.
    void afterSale()
    {
        ShopFixture shop;
        addCustomers();
        RecordingDevice dev;
        dev.r = family2Rules();
        CardSession s(Dm->DbGomast);
        s.setTitle("멍멍샵");
        s.setDevice(&dev);
        QStringList messages;
        int used = 0;
        connect(&s, &CardSession::message, [&](const QString& t) { messages << t; });
        connect(&s, &CardSession::saleUsed, [&] { ++used; });

        // No card has been read yet, so the sale passes without a call to the device.
        s.afterSale(sale());
        QVERIFY(dev.calls.isEmpty());

        Dm->DbGomast->first(); // 00001, IssueCnt 0
        dev.readCard(CardInfo());
        s.read(); // a card is waiting: "읽기" leaves it for the KB205S
        s.afterSale(sale());
        // The count goes from 0 to 1, and the device gets the new value. There is no "read" in the
        // list, since the read above did not reach the device.
        QCOMPARE(dev.calls, QStringList{"issue:00001:1"});
        QCOMPARE(dev.lastHolder.title, QString("멍멍샵"));
        QCOMPARE(dev.lastHolder.name, QString("홍길동"));
        QVERIFY(!s.cardPresent() && !s.newCard());
        // A card just issued has its first sale line on 05.
        QCOMPARE(s.nextLine(), 5);
        // A second table on the same database sees what was posted, not what is merely being
        // edited in DbGomast.
        store::Table check(Dm->db(), "Gomast");
        check.open();
        QVERIFY(check.locate("Gono", "00001"));
        QCOMPARE(check.fieldByName("IssueCnt").asInteger(), 1);
        QCOMPARE(used, 1);

        dev.calls.clear();
        dev.readCard(card("00002", 2, 11));
        s.afterSale(sale());
        QCOMPARE(dev.calls, QStringList{"print:00002:12"});
        QCOMPARE(dev.lastHolder.balance, 1500.0);

        dev.calls.clear();
        dev.readCard(card("00002", 2, 12));
        // Moves to another customer after the card was read, so the card's number no longer fits
        // the current one.
        Dm->DbGomast->locate("Gono", "00003");
        s.afterSale(sale());
        QCOMPARE(dev.calls, QStringList{"giveBack:other customer"});
        QCOMPARE(messages, QStringList{"카드번호가 다릅니다."});

        dev.calls.clear();
        dev.readCard(card("00002", 2, 12));
        CardSale none = sale();
        none.done = false;
        s.afterSale(none);
        QCOMPARE(dev.calls, QStringList{"giveBack:no sale"});
        QVERIFY(!s.cardPresent());
        // Giving the card back made the session forget it, so a further sale finds no card and the
        // number of calls stays at one.
        s.afterSale(sale());
        QCOMPARE(dev.calls.size(), 1);
    }

    // A card line the device could not finish (an error reply, the device
    // gone) is told; a failure with no line on its way adds nothing.
    void unfinishedLineIsTold()
    {
        ShopFixture shop;
        addCustomers();
        RecordingDevice dev;
        dev.r = family1Rules();
        CardSession s(Dm->DbGomast);
        s.setDevice(&dev);
        QStringList messages;
        connect(&s, &CardSession::message, [&](const QString& t) { messages << t; });
        const QString note = "이번 판매 내역을 카드에 인쇄하지 못했습니다. (판매는 저장되었습니다.)";

        Dm->DbGomast->first();
        dev.readCard(CardInfo());
        // The blank card is forgotten on this failure although nothing is told.
        Q_EMIT dev.failed(); // a read that failed: no sale line was due
        QVERIFY(messages.isEmpty());
        QVERIFY(!s.cardPresent());

        // Goes through both ways a line can be due: issuing a blank card, then printing on one in
        // use. The first pass raises the customer's count from 0 to 1, which the card of issue 1
        // in the second pass then matches.
        for (const bool blank : {true, false}) {
            messages.clear();
            dev.readCard(blank ? CardInfo() : card("00001", 1, 5));
            s.afterSale(sale());
            Q_EMIT dev.failed();
            QCOMPARE(messages, QStringList{note});
            Q_EMIT dev.failed(); // told once
            QCOMPARE(messages.size(), 1);
        }

        // Printed to the end: a later failure has nothing to tell.
        messages.clear();
        dev.readCard(card("00001", 1, 6));
        s.afterSale(sale());
        // done() clears the line that was due, so the failure right after it has nothing to
        // report.
        Q_EMIT dev.done();
        Q_EMIT dev.failed();
        QVERIFY(messages.isEmpty());
    }

private:
    // The three customers differ where the rules look: no card issued yet, a count of 2 with a
    // balance of 1,500, and a count of 12 for the comparison by last digit. Changing a count
    // changes the expected results of the cardRead rows.
    static void addCustomers()
    {
        store::Table* g = Dm->DbGomast;
        const struct {
            const char* gono;
            const char* name;
            int issueCnt;
            double balance;
        } rows[] = {{"00001", "홍길동", 0, 0}, {"00002", "김철수", 2, 1500}, {"00003", "이영희", 12, 0}};
        for (const auto& r : rows) {
            g->append();
            g->fieldByName("Gono").setAsString(r.gono);
            g->fieldByName("Name").setAsString(QString::fromUtf8(r.name));
            g->fieldByName("IssueCnt").setValue(r.issueCnt);
            g->fieldByName("BonusJanPay").setValue(r.balance);
            g->post();
        }
    }
};

QTEST_GUILESS_MAIN(TstPointCard)
#include "tst_pointcard.moc"
