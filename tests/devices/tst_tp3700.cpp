// The TP3700 terminal's bytes: the frames its operations send, what they
// refuse without sending, and the events its replies become.
#include "base/CodePage.h"
#include "devices/Tp3700.h"
#include "devices/Tp3700Device.h"
#include <QTest>

using namespace devices::tp3700;

namespace {

// A port that keeps what is written.
struct FakePort : Tp3700Port {
    // A fresh FakePort starts out open, so most tests can send at once without calling portOpen().
    bool opened = true;
    bool openWorks = true;
    QByteArray written;
    // Sets the port's state and the result together: with openWorks false a failed open also
    // leaves the port closed, whatever it was before.
    bool open(int) override { return opened = openWorks; }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    // The bytes are kept even while the port is closed, and the failure shows only in the result.
    // An empty `written` therefore proves that no write was tried, not merely that one failed.
    bool write(const QByteArray& bytes) override
    {
        written += bytes;
        return opened;
    }
};

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }
QByteArray cp949(const QString& s) { return codepage::toCp949(s); }

// Settings that setInitial() accepts as long as idMode is 0 or 1. printMode is not checked there:
// mode 3 gets through and is refused later by printCard().
Settings mode(int printMode, int idMode = 0)
{
    Settings s;
    s.idMode = idMode;
    s.printMode = printMode;
    s.downloadId = 1;
    return s;
}

// The reply frame the terminal would send: STX, letter, data, ETX, BCC.
QByteArray reply(const QByteArray& body) { return frame(body.at(0), body.mid(1)); }

// n bytes of line noise opening with STX: every byte value but ETX (and but
// STX too, unless withStx), in a fixed scrambled order.
QByteArray noise(int n, bool withStx)
{
    // The opening STX counts towards n, so noise(5000, ...) is 5,000 bytes in all and starts like
    // a frame that never ends.
    QByteArray out(1, STX);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps at 32 bits by definition, and the byte is taken from bits 16 to 23 because
    // the low bits of such a generator repeat after a short period.
    quint32 x = 7;
    while (out.size() < n) {
        x = x * 1103515245u + 12345u;
        const char b = char(x >> 16);
        if (b != ETX && (withStx || b != STX))
            out += b;
    }
    return out;
}

// Flattens events to text such as "105:1001 106:0", so a data row can state count, order and
// values in one string. No events give an empty string.
QString events(const QList<Event>& list)
{
    QStringList out;
    for (const Event& e : list)
        out << QStringLiteral("%1:%2").arg(e.code).arg(e.value);
    return out.join(' ');
}

} // namespace

// Tests that need a terminal build their own Terminal over their own FakePort, so a pending
// command or half a frame cannot leak from one data row into the next. Expected bytes are mostly
// built with frame(), which is why framesCarryTheirBcc() checks that function against literal
// bytes.
class TstTp3700 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framesCarryTheirBcc()
    {
        // STX 'O' ETX and the exclusive-or of those three bytes.
        QCOMPARE(frame('O'), hex("024f034e"));
        // The data byte goes into the sum too: 02 ^ 46 ^ 32 ^ 03 = 75.
        QCOMPARE(frame('F', "2"), hex("0246320375"));
        QCOMPARE(bcc(frame('P', "0800001234abc").chopped(1)), frame('P', "0800001234abc").back());
        // Worked out by hand, so a framer and a bcc() that agree on a wrong
        // sum cannot pass: a long body, and bytes above 0x7f.
        QCOMPARE(frame('P', "0800001234abc"), hex("025030383030303031323334616263033d"));
        // Without the ETX the sum must differ by exactly that byte: 3d ^ 03 = 3e. This shows that
        // the frame's BCC takes in the ETX.
        QCOMPARE(bcc(hex("025030383030303031323334616263")), char(0x3d ^ 0x03));
        QCOMPARE(frame('P', cp949(QStringLiteral("홍"))), hex("0250c8ab0332"));
    }

    // Operations that send one short command, and the ones they refuse.
    void simpleCommands_data()
    {
        // `op` is a small command language that simpleCommands() takes apart: a bare word, a word
        // and a number after a blank, or "lcd" with its two lines after bars. `sent` is everything
        // the port must have received, empty for a refusal.
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("check") << "check" << 0 << frame('O');
        QTest::newRow("eject") << "eject" << 0 << frame('X');
        QTest::newRow("buzzer 2") << "buzzer 2" << 0 << frame('F', "2");
        QTest::newRow("buzzer 9") << "buzzer 9" << 0 << frame('F', "9");
        // The accepted rows send the number as one character, and both neighbours of the range 1
        // to 9 are refused with 68 before anything is written.
        QTest::newRow("buzzer 0") << "buzzer 0" << 68 << QByteArray();
        QTest::newRow("buzzer 10") << "buzzer 10" << 68 << QByteArray();
        // Two empty lines bring up the built-in greeting. It is 30 bytes long, the same as two
        // display lines of 15.
        QTest::newRow("default greeting") << "lcd||" << 0 << frame('C', "  Z U Z I Z I  P O I N T M A N");
        QTest::newRow("two lines") << "lcd|ab|cd" << 0 << frame('C', "ab             cd             ");
        // The first line is 8 characters but 13 bytes in CP949, so it gets 2 blanks to reach 15.
        // Padding by characters would add 7 and push the second line out of place.
        QTest::newRow("Hangul counts its bytes")
            << "lcd|  판매자 전화| 02-123-4567" << 0 << frame('C', cp949("  판매자 전화  ") + " 02-123-4567   ");
        // A syllable the display's end would split is left out, not half sent.
        QTest::newRow("split at the end")
            << "lcd|123456789012345|12345678901234가" << 0 << frame('C', "12345678901234512345678901234 ");
    }
    void simpleCommands()
    {
        QFETCH(QString, op);
        QFETCH(int, result);
        QFETCH(QByteArray, sent);
        FakePort port;
        Terminal t(port);
        // The settings must be accepted without sending anything, since `written` is compared
        // below with the one command's frame alone.
        QCOMPARE(t.setInitial(mode(1)), 0);
        // With no blank in `op`, indexOf() gives -1 and mid(0) returns the whole string. That does
        // no harm, because `arg` is read in the buzzer branch alone.
        const QString arg = op.mid(op.indexOf(QLatin1Char(' ')) + 1);
        // No row expects -2, so an operation that matches none of the branches fails instead of
        // passing unnoticed.
        int r = -2;
        if (op == "check")
            r = t.checkTerminal();
        else if (op == "eject")
            r = t.eject();
        else if (op.startsWith("buzzer"))
            r = t.buzzer(arg.toInt());
        else if (op.startsWith("lcd"))
            r = t.showLcd(op.section('|', 1, 1), op.section('|', 2, 2));
        QCOMPARE(r, result);
        QCOMPARE(port.written, sent);
    }

    // Goes through the port's states in order: closed, out of range, failing to open, open and
    // closed again. setInitial() is never called, so this also fixes that checkTerminal() works
    // without settings.
    void nothingGoesThroughAClosedPort()
    {
        FakePort port;
        port.opened = false;
        Terminal t(port);
        QCOMPARE(t.checkTerminal(), -1);
        QVERIFY(port.written.isEmpty());
        // Port numbers start at 1, so 0 is refused with 75. A valid number that the port cannot
        // open gives -1 instead.
        QCOMPARE(t.portOpen(0), 75);
        port.openWorks = false;
        QCOMPARE(t.portOpen(1), -1);
        port.openWorks = true;
        QCOMPARE(t.portOpen(1), 0);
        QCOMPARE(t.checkTerminal(), 0);
        QCOMPARE(t.portClose(), 0);
        QVERIFY(!port.opened);
    }

    // Each attempt has one value out of range: idMode 2 gives 66 and a downloadId of 1000 gives
    // 67. A refusal must leave the terminal uninitialised and send nothing.
    void settingsInRange()
    {
        FakePort port;
        Terminal t(port);
        Settings s = mode(1, 2);
        QCOMPARE(t.setInitial(s), 66);
        s = mode(1);
        s.downloadId = 1000;
        QCOMPARE(t.setInitial(s), 67);
        QVERIFY(!t.initialized());
        QVERIFY(port.written.isEmpty());
    }

    void issueCardFrame()
    {
        FakePort port;
        Terminal t(port);
        Issue issue;
        issue.issueCount = 3;
        issue.customerId = 42;
        issue.sum = 3600;
        // The lines go in as CP949 and come out as Johab, padded to 50 bytes. The second line
        // holds a syllable so that the conversion shows in the frame.
        issue.lines = {"No: 00042", cp949("Name: 가"), "Shop", QByteArray(49, '='), "x",
                       QByteArray(49, '=')};
        QCOMPARE(t.issueCard(issue), 65); // before the settings
        QVERIFY(port.written.isEmpty());
        QCOMPARE(t.setInitial(mode(1)), 0);
        QCOMPARE(t.issueCard(issue), 0);
        QCOMPARE(t.marker(), QString("ISSUE"));
        const QByteArray f = port.written;
        // STX, the letter, 22 characters of fields, six lines of 50 bytes, then ETX and BCC: 326
        // bytes.
        QCOMPARE(f.size(), 1 + 1 + 22 + 300 + 2);
        // The fields have fixed widths and leading zeros: type 1, issue count 3, 001, customer
        // 0000042, 06, and the sum 00003600. The text starts right after them, at offset 24.
        QCOMPARE(f.left(24), QByteArray("\x02I1300100000420600003600"));
        const QByteArray text = f.mid(24, 300);
        // Each line in 50 bytes, Hangul in Johab (가 = 88 61).
        QCOMPARE(text.mid(50, 50), QByteArray("Name: ") + hex("8861") + QByteArray(42, ' '));
        QCOMPARE(text.mid(100, 50), QByteArray("Shop") + QByteArray(46, ' '));
        QCOMPARE(text.mid(150, 50), QByteArray(49, '=') + ' ');
        QCOMPARE(f.back(), bcc(f.chopped(1)));
        // In the 9-digit mode the customer ID takes nine places.
        port.written.clear();
        QCOMPARE(t.setInitial(mode(1, 1)), 0);
        QCOMPARE(t.issueCard(issue), 0);
        // Offset 7 is where the customer ID starts: STX, letter, type, issue count and three
        // digits come before it. Two more digits here shift the fields behind it by two.
        QCOMPARE(port.written.mid(7, 9), QByteArray("000000042"));
    }

    void issueCardLimits_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("sum");
        QTest::addColumn<int>("result");
        // The issue count has one digit in the frame, so 9 is the largest that fits and 10 is
        // refused with 76. Each refused row in this table has a single bad value, so the result
        // does not depend on the order of the checks.
        QTest::newRow("issue count 10") << 1 << 10 << qint64(1) << qint64(0) << 76;
        QTest::newRow("issue count 9") << 1 << 9 << qint64(1) << qint64(0) << 0;
        QTest::newRow("mark card") << 3 << 1 << qint64(1) << qint64(0) << 72;
        QTest::newRow("unknown type") << 2 << 1 << qint64(1) << qint64(0) << 71;
        // mode(1) leaves idMode at 0, which allows seven digits: 9999999 passes and 10000000 gives
        // 66.
        QTest::newRow("ID of 8 digits") << 1 << 1 << qint64(10000000) << qint64(0) << 66;
        QTest::newRow("largest 7-digit ID") << 1 << 1 << qint64(9999999) << qint64(0) << 0;
        // The sum has eight places, so 100000000 is one too many. A negative sum gets the same
        // code.
        QTest::newRow("sum of 9 digits") << 1 << 1 << qint64(1) << qint64(100000000) << 69;
        QTest::newRow("negative sum") << 1 << 1 << qint64(1) << qint64(-1) << 69;
    }
    void issueCardLimits()
    {
        QFETCH(int, type);
        QFETCH(int, count);
        QFETCH(qint64, id);
        QFETCH(qint64, sum);
        QFETCH(int, result);
        FakePort port;
        Terminal t(port);
        t.setInitial(mode(1));
        Issue issue;
        issue.type = type;
        issue.issueCount = count;
        issue.customerId = id;
        issue.sum = sum;
        QCOMPARE(t.issueCard(issue), result);
        QCOMPARE(port.written.isEmpty(), result != 0);
        // The marker may be set only when the command went out. If a refused issue left one
        // behind, a later completion would be reported as a finished issue.
        QCOMPARE(t.marker().isEmpty(), result != 0);
    }

    // The card's last line → the line the sale goes on, and the text laid
    // out for the print mode.
    void printCard_data()
    {
        // `line` is the last line on the card and `data` opens with the line printed next. In the
        // mode 1 rows it goes up by two: 6 gives 08 and 20 gives 22. In the mode 2 rows it goes up
        // by one but starts at 08: 6 and 7 both give 08, 9 gives 10 and 10 gives 11.
        QTest::addColumn<int>("printMode");
        QTest::addColumn<int>("cardType");
        QTest::addColumn<int>("line");
        QTest::addColumn<qint64>("sum");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("data"); // after the letter, before ETX
        // The data is two digits of line, eight digits of sum and 50 bytes of text: "08",
        // "00003600", then "abc" with 47 blanks.
        QTest::newRow("mode 1, line 6") << 1 << 1 << 6 << qint64(3600) << QByteArray("abc") << 0
                                        << QByteArray("0800003600abc") + QByteArray(47, ' ');
        QTest::newRow("mode 1, line 20") << 1 << 1 << 20 << qint64(0) << QByteArray("abc") << 0
                                         << QByteArray("2200000000abc") + QByteArray(47, ' ');
        QTest::newRow("mode 2, line 6 (even: text first)")
            << 2 << 1 << 6 << qint64(5) << QByteArray("abc") << 0
            << QByteArray("0800000005abc") + QByteArray(22 + 25, ' ');
        QTest::newRow("mode 2, line 7") << 2 << 1 << 7 << qint64(5) << QByteArray("abc") << 0
                                        << QByteArray("0800000005abc") + QByteArray(47, ' ');
        QTest::newRow("mode 2, line 9") << 2 << 1 << 9 << qint64(5) << QByteArray("abc") << 0
                                        << QByteArray("1000000005") + QByteArray("abc") + QByteArray(22 + 25, ' ');
        QTest::newRow("mode 2, line 10 (odd: blanks first)") << 2 << 1 << 10 << qint64(5) << QByteArray("abc") << 0
                                         << QByteArray("1100000005") + QByteArray(25, ' ') + "abc" + QByteArray(22, ' ');
        // 5 is refused where 6 is accepted. At the other end, 98 would move on to 100, which no
        // longer fits the two digits.
        QTest::newRow("line 5") << 1 << 1 << 5 << qint64(0) << QByteArray("abc") << 74 << QByteArray();
        QTest::newRow("line past two digits") << 1 << 1 << 98 << qint64(0) << QByteArray("abc") << 74 << QByteArray();
        // setInitial() takes print mode 3 without complaint, so the refusal comes from
        // printCard(), with the same 65 that issueCard() gives before the settings are made.
        QTest::newRow("mode 3") << 3 << 1 << 6 << qint64(0) << QByteArray("abc") << 65 << QByteArray();
        QTest::newRow("sum of 9 digits") << 1 << 1 << 6 << qint64(100000000) << QByteArray("abc") << 69 << QByteArray();
        QTest::newRow("largest sum") << 1 << 1 << 6 << qint64(99999999) << QByteArray() << 0
                                     << QByteArray("0899999999") + QByteArray(50, ' ');
        QTest::newRow("mark card") << 1 << 3 << 6 << qint64(0) << QByteArray("abc") << 72 << QByteArray();
        QTest::newRow("unknown card") << 1 << 0 << 6 << qint64(0) << QByteArray("abc") << 71 << QByteArray();
        // 49 bytes and a syllable: its first byte would be the 50th.
        QTest::newRow("cut before a syllable")
            << 1 << 1 << 6 << qint64(0) << QByteArray(49, 'a') + cp949("가") << 0
            << QByteArray("0800000000") + QByteArray(49, 'a') + '>';
        // 48 bytes leave room for exactly one syllable, in bytes 49 and 50. The second syllable is
        // dropped whole, and no '>' appears because no byte is left to fill.
        QTest::newRow("syllable ends on the 50th byte")
            << 1 << 1 << 6 << qint64(0) << QByteArray(48, 'a') + cp949("가나") << 0
            << QByteArray("0800000000") + QByteArray(48, 'a') + hex("8861");
        // The trail byte of 가 (A1) must not be taken for a lead byte.
        QTest::newRow("syllables to the end")
            << 1 << 1 << 6 << qint64(0) << cp949(QString(26, QChar(0xAC00))) << 0
            << QByteArray("0800000000") + hex("8861").repeated(25);
        // The same cut at the half-line's width: the syllable would start on byte 25 and end on
        // 26, so '>' takes byte 25 and the other half stays blank.
        QTest::newRow("mode 2 cut at 24")
            << 2 << 1 << 6 << qint64(0) << QByteArray(24, 'a') + cp949("가") << 0
            << QByteArray("0800000000") + QByteArray(24, 'a') + '>' + QByteArray(25, ' ');
    }
    void printCard()
    {
        QFETCH(int, printMode);
        QFETCH(int, cardType);
        QFETCH(int, line);
        QFETCH(qint64, sum);
        QFETCH(QByteArray, text);
        QFETCH(int, result);
        QFETCH(QByteArray, data);
        FakePort port;
        Terminal t(port);
        QCOMPARE(t.setInitial(mode(printMode)), 0);
        Print p;
        p.line = line;
        p.sum = sum;
        p.text = text;
        QCOMPARE(t.printCard(cardType, p), result);
        if (result != 0) {
            QVERIFY(port.written.isEmpty());
            // printCard() changes the Print it is given, but not when it refuses: the caller's
            // line must still be the card's last line so that it can try again.
            QCOMPARE(p.line, line);
            return;
        }
        QCOMPARE(port.written, frame('P', data));
        // On success p.line becomes the line that went into the frame, for example 6 turns into 8.
        // Printing again with the same Print therefore moves on from there.
        QCOMPARE(p.line, data.left(2).toInt());
        QCOMPARE(t.marker(), QString("NORMALPRINT"));
    }

    // Replies as they arrive → events posted and bytes answered.
    void replies_data()
    {
        // `answered` holds what the terminal object writes back by itself: one ACK for each
        // complete frame and, for a card it cannot use, an eject command after the ACK.
        QTest::addColumn<int>("idMode");
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QString>("events");
        QTest::addColumn<QByteArray>("answered");
        const QByteArray ack(1, ACK);
        QTest::newRow("identity") << 0 << reply("i01001") << "105:1001" << ack;
        QTest::newRow("blank card") << 0 << reply("j") << "106:0" << ack;
        QTest::newRow("issued card") << 0 << reply("r130010600000421200003600") << "114:0" << ack;
        QTest::newRow("card without free line") << 0 << reply("g130010600000422800003600") << "103:0" << ack;
        QTest::newRow("25 characters in ID mode 0")
            << 0 << reply("r1300106000004212000036001") << "101:70" << ack + frame('X');
        QTest::newRow("24 characters in ID mode 1")
            << 1 << reply("r130010600000421200003600") << "101:70" << ack + frame('X');
        QTest::newRow("26 characters in ID mode 1") << 1 << reply("r13001060000000421200003600") << "114:0" << ack;
        QTest::newRow("card type 2") << 0 << reply("r230010600000421200003600") << "101:71" << ack + frame('X');
        // The length is right at 24, but the last character is no digit. It is reported as 70,
        // like a wrong length, and the card is ejected.
        QTest::newRow("letters in the sum") << 0 << reply("r13001060000042120000360x") << "101:70" << ack + frame('X');
        // The event's value is the character code of the error letter: 'a' is 97, 'm' 109, 'q' 113
        // and 'v' 118. Status replies work the same way, with 'X' as 88.
        QTest::newRow("error a") << 0 << reply("ea") << "101:97" << ack;
        QTest::newRow("error m") << 0 << reply("em") << "101:109" << ack;
        QTest::newRow("error q") << 0 << reply("eq") << "101:113" << ack;
        QTest::newRow("error v") << 0 << reply("ev") << "101:118" << ack;
        // A dropped letter makes no event but is still acknowledged, because the frame itself was
        // complete.
        QTest::newRow("error n is dropped") << 0 << reply("en") << "" << ack;
        QTest::newRow("error z is dropped") << 0 << reply("ez") << "" << ack;
        QTest::newRow("status X") << 0 << reply("oX") << "111:88" << ack;
        QTest::newRow("completion, nothing pending") << 0 << reply("oW") << "111:87" << ack;
        QTest::newRow("status A is dropped") << 0 << reply("oA") << "" << ack;
        // The value is the number of characters left once the blanks are gone, 4 for "1234". The
        // text itself travels in the event's keypad field.
        QTest::newRow("keypad, blanks removed") << 0 << reply("q12 34 ") << "113:4" << ack;
        QTest::newRow("needs download") << 0 << reply("s") << "115:0" << ack;
        QTest::newRow("unknown letter") << 0 << reply("z123") << "" << ack;
        // The length has to be given, because the last byte is zero and a plain literal would end
        // before it. The right BCC would be 02 ^ 6a ^ 03 = 6b.
        QTest::newRow("bad BCC is accepted") << 0 << QByteArray("\x02j\x03\x00", 4) << "106:0" << ack;
        QTest::newRow("noise, ACK and SI before a reply")
            << 0 << QByteArray("xx\x06\x0f") + reply("j") << "106:0" << ack;
        QTest::newRow("two replies at once") << 0 << reply("i01001") + reply("j") << "105:1001 106:0" << ack + ack;
        // Only the BCC is missing, yet nothing is reported or acknowledged: a frame counts as
        // complete once the byte after ETX is in.
        QTest::newRow("half a reply") << 0 << reply("j").chopped(1) << "" << QByteArray();
        // Noise longer than any reply, or a reply cut short, never costs the
        // reply that follows.
        QTest::newRow("5,000 bytes of noise, then a reply") << 0 << noise(5000, false) + reply("j") << "106:0" << ack;
        QTest::newRow("noise full of STX, then a reply") << 0 << noise(5000, true) + reply("j") << "106:0" << ack;
        // The second STX starts a new frame and drops the unfinished one without an ACK, hence one
        // answer for two beginnings.
        QTest::newRow("a reply cut short by the next")
            << 0 << QByteArray("\x02r13001") + reply("i01001") << "105:1001" << ack;
        // STX after ETX is the BCC only when it is the right one.
        QTest::newRow("noise frame, then a reply at once")
            << 0 << QByteArray("\x02zz\x03") + reply("j") << "106:0" << ack + ack;
        // 02 ^ 6a ^ 69 ^ 03 = 02, so this frame's correct BCC looks like an STX. It must be used
        // up as the BCC; taken as a new start, it would cost the first reply or garble the second.
        QTest::newRow("a reply whose BCC is STX, then another")
            << 0 << reply("ji") + reply("j") << "106:0 106:0" << ack + ack;
    }
    void replies()
    {
        QFETCH(int, idMode);
        QFETCH(QByteArray, in);
        QFETCH(QString, events);
        QFETCH(QByteArray, answered);
        FakePort port;
        Terminal t(port);
        QCOMPARE(t.setInitial(mode(1, idMode)), 0);
        // The fetched column `events` hides the helper function of the same name, so the call
        // needs the leading colons.
        QCOMPARE(::events(t.receive(in)), events);
        QCOMPARE(port.written, answered);
        // The same bytes one at a time make the same events.
        FakePort port2;
        Terminal t2(port2);
        t2.setInitial(mode(1, idMode));
        QList<Event> got;
        // Serial data can be split anywhere, so the terminal must keep a partial frame between
        // calls, including the wait for the byte after ETX.
        for (const char b : in)
            got += t2.receive(QByteArray(1, b));
        QCOMPARE(::events(got), events);
    }

    void cardFieldsAndKeypad()
    {
        FakePort port;
        Terminal t(port);
        t.setInitial(mode(1));
        const QList<Event> e = t.receive(reply("r130010600000421200003600") + reply("q 0 1 0 "));
        QCOMPARE(e.size(), 2);
        QCOMPARE(e[0].card.type, 1);
        QCOMPARE(e[0].card.issueCount, 3);
        QCOMPARE(e[0].card.customerId, qint64(42));
        QCOMPARE(e[0].card.line, 12);
        QCOMPARE(e[0].card.sum, qint64(3600));
        // The input is kept as text, so its leading zero survives; as a number, "010" would become
        // 10.
        QCOMPARE(e[1].keypad, QString("010"));
        QCOMPARE(t.keypadInput(), QString("010"));
    }

    // A completion belongs to the command that was last sent; an error or a
    // completion ends it, so a later completion is only a status.
    void completionFollowsTheLastCommand()
    {
        FakePort port;
        Terminal t(port);
        t.setInitial(mode(1));
        Issue issue;
        issue.issueCount = 1;
        issue.customerId = 7;
        issue.sum = 500;
        QCOMPARE(t.issueCard(issue), 0);
        QList<Event> e = t.receive(reply("oW"));
        // The same 'W' reply that is 111:87 with nothing pending becomes 116:0 while an issue is
        // pending, and the event carries the issue that was sent.
        QCOMPARE(events(e), QString("116:0"));
        QCOMPARE(e[0].issue.customerId, qint64(7));
        QCOMPARE(e[0].issue.sum, qint64(500));
        QVERIFY(t.marker().isEmpty());

        Print p;
        p.line = 6;
        p.sum = 500;
        QCOMPARE(t.printCard(1, p), 0);
        e = t.receive(reply("oP") + reply("oW") + reply("oW"));
        // The 'P' status (80) comes first and leaves the print pending. The first 'W' ends it as
        // 117, so the second is a plain status again.
        QCOMPARE(events(e), QString("111:80 117:0 111:87"));
        // The event reports the line that was printed, 8, and not the 6 the caller started from.
        QCOMPARE(e[1].print.line, 8);
        QCOMPARE(e[1].print.sum, qint64(500));

        QCOMPARE(t.printCard(1, p), 0);
        // Error 'b' (98) clears the pending print, so the 'W' behind it must not report the sale
        // line as printed.
        QCOMPARE(events(t.receive(reply("eb") + reply("oW"))), QString("101:98 111:87"));
    }

    // The screen checks the terminal each time it comes to the front, which
    // is just before it issues the card of a sale: the terminal's identity
    // then arrives between the issue and its completion.
    void identityBetweenIssueAndCompletion()
    {
        FakePort port;
        Terminal t(port);
        t.setInitial(mode(1));
        QCOMPARE(t.checkTerminal(), 0);
        Issue issue;
        issue.issueCount = 1;
        issue.customerId = 7;
        QCOMPARE(t.issueCard(issue), 0);
        // The check went out before the issue but is answered after it. The identity reply must
        // leave the pending issue alone, or the completion would arrive as 111:87 and the issue
        // would never be reported as done.
        QCOMPARE(events(t.receive(reply("i01001") + reply("oW"))), QString("105:1001 116:0"));
    }

    // What a sale puts on the card: the running total as the card's sum
    // (whole, never below 0) and the line's three amounts in 10 places.
    void saleLineText_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("point");
        QTest::addColumn<double>("balance");
        QTest::addColumn<qint64>("sum");
        QTest::addColumn<QString>("text");
        QTest::newRow("grooming") << 12000.0 << 600.0 << 3600.0 << qint64(3600)
                                  << " 1215 미용       12,000          600        3,600";
        // Rounding is the same in the text and in the card's sum: 999.5 prints as 1,000, and
        // 3600.6 gives 3,601 in both places.
        QTest::newRow("a fraction rounds") << 999.5 << 0.0 << 3600.6 << qint64(3601)
                                           << " 1215 미용        1,000            0        3,601";
        // The printed text keeps the true balance of -500, while the sum is held at 0, since the
        // terminal object refuses a negative sum with 69.
        QTest::newRow("balance below 0") << 1234567.0 << 0.0 << -500.0 << qint64(0)
                                         << " 1215 미용    1,234,567            0         -500";
    }
    void saleLineText()
    {
        QFETCH(double, amount);
        QFETCH(double, point);
        QFETCH(double, balance);
        QFETCH(qint64, sum);
        QFETCH(QString, text);
        devices::CardHolder h;
        h.balance = balance;
        devices::CardSale sale;
        sale.done = true;
        sale.monthDay = "1215";
        sale.kind = " 미용";
        sale.amount = amount;
        sale.point = point;
        // The line number passes through unchanged: it is still the card's last line, and
        // printCard() moves it on when the sale is sent.
        const Print p = devices::Tp3700Device::saleLine(h, 8, sale);
        QCOMPARE(p.line, 8);
        QCOMPARE(p.sum, sum);
        QCOMPARE(codepage::fromCp949(p.text), text);
    }

    void issueTexts()
    {
        devices::CardHolder h;
        h.number = "00042";
        h.name = "홍길동";
        h.title = "멍멍 애견샵";
        h.issueCnt = 13;
        h.balance = 2500.4;
        // Starting from false, the first check needs issueFor() to set the flag; it is true by the
        // second call, so that one needs it to be cleared.
        bool ok = false;
        const Issue i = devices::Tp3700Device::issueFor(h, &ok);
        QVERIFY(ok);
        // 13 becomes 3 in the card's field, but the printed first line below still shows the full
        // ( 13 ).
        QCOMPARE(i.issueCount, 3); // the card has room for the last digit
        QCOMPARE(i.customerId, qint64(42));
        QCOMPARE(i.sum, qint64(2500));
        QCOMPARE(codepage::fromCp949(i.lines[0]), QString("회원번호: 00042                       ( 13 )"));
        QCOMPARE(codepage::fromCp949(i.lines[1]), QString("회원성명: 홍길동"));
        QCOMPARE(codepage::fromCp949(i.lines[2]), QString("멍멍 애견샵"));
        QCOMPARE(i.lines[3], QByteArray(49, '='));
        QCOMPARE(i.lines[5], QByteArray(49, '='));
        // A customer number with a letter has no numeric ID to put in the frame, so issueFor()
        // reports failure through `ok`.
        h.number = "A0042";
        devices::Tp3700Device::issueFor(h, &ok);
        QVERIFY(!ok);
    }

    void texts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("error");
        QTest::newRow("0") << 0 << "-> OK!!" << "";
        QTest::newRow("-1") << -1 << "-> FAILED!!" << "";
        // Without wording of its own, a code is shown as the character with that value: 66 is 'B',
        // 76 'L' and 110 'n'. The two functions fall back separately, so 66 has a result text but
        // a bare letter as its error.
        QTest::newRow("66") << 66 << "-> CUSTOMER ID RANGE( 7 or 9 )" << "ERROR: B";
        QTest::newRow("70") << 70 << "-> READ DATA SIZE" << "ERROR: 데이터 길이 오류";
        QTest::newRow("72") << 72 << "-> RESERVED FOR USE CARDTYPE( MARK CARD )" << "ERROR: H";
        QTest::newRow("75") << 75 << "-> PORT RANGE( 1 ~ )" << "ERROR: K";
        QTest::newRow("76") << 76 << "-> L" << "ERROR: L";
        QTest::newRow("102") << 102 << "-> f" << "ERROR: WRONG TEMPERATURE[이상 기온]";
        QTest::newRow("109") << 109 << "-> m" << "ERROR: 카드없음";
        QTest::newRow("110") << 110 << "-> n" << "ERROR: n";
        QTest::newRow("118") << 118 << "-> v" << "ERROR: 비밀번호 틀림";
    }
    void texts()
    {
        QFETCH(int, code);
        QFETCH(QString, result);
        QFETCH(QString, error);
        QCOMPARE(resultText(code), result);
        // 0 and -1 are results and not error codes, so errorMessage() is not asked about them and
        // their last column is empty.
        if (code > 0)
            QCOMPARE(errorMessage(code), error);
    }
};

// Runs on a plain QCoreApplication, so this test needs no display. The moc file has to be included
// after the class because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TstTp3700)
#include "tst_tp3700.moc"
