// The TP3700 terminal end to end: a socat pty pair, the terminal simulator on
// one end, the terminal link on the other, the way the customer screen
// drives it.
#include "TestHome.h"
#include "base/CodePage.h"
#include "base/IniFile.h"
#include "devices/Tp3700Terminal.h"
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "PtyPair.h"
#include <QTest>
#include <memory>

using namespace devices;
using namespace devices::tp3700;

// Drives a Tp3700Terminal against a simulator process joined to it by a pty pair, and checks the
// events, log lines and printed text that come back. start() opens the pair, saves the counter end
// in Vetly.ini as COM1 and runs the simulator on the other end, so it has to come before
// portOpen(1). type() sends commands to the simulator's standard input; the replies return through
// the link as events, which the card case collects in seen for next(). init() and cleanup() renew
// the shared members around each case.
class TstTp3700Terminal : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestHome> home;
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<QProcess> sim;
    QString simOutput;
    QList<Event> seen;

    QString simEnd() const { return pty->simEnd(); }
    QString counterEnd() const { return pty->counterEnd(); }

    void start(const QStringList& simArgs = {})
    {
        if (PtyPair::socatProgram().isEmpty())
            QSKIP("socat is not installed");
#ifndef VETLY_TPSIM
        QSKIP("the terminal simulator is built on Unix only");
#else
        pty = std::make_unique<PtyPair>("terminal");
        QVERIFY(pty->open());
        IniFile ini(home->file("Vetly.ini"));
        // The link finds the device behind port 1 under this key, so the pty path must be saved
        // before portOpen(1) runs.
        ini.writeString("Ports", "COM1", counterEnd());
        QVERIFY(ini.save());
        sim = std::make_unique<QProcess>();
        // Output is gathered only while the event loop runs, which is why the cases check
        // simOutput with QTRY_VERIFY and not with a plain QVERIFY.
        connect(sim.get(), &QProcess::readyReadStandardOutput, this,
                [this] { simOutput += QString::fromUtf8(sim->readAllStandardOutput()); });
        sim->start(VETLY_TPSIM, QStringList{"--port", simEnd()} + simArgs);
        QVERIFY(sim->waitForStarted());
#endif
    }
    void type(const QByteArray& line)
    {
        sim->write(line + "\n");
        QVERIFY(sim->waitForBytesWritten());
    }
    // Waits for the next event and returns it.
    Event next()
    {
        // Only events that arrive after this count are taken. Call next() straight after the step
        // that causes the event: if the event loop runs in between, the event is already in seen
        // and the wait goes on for another one.
        const int before = int(seen.size());
        // After 5 seconds without an event the caller gets a default-constructed Event.
        if (!QTest::qWaitFor([&] { return seen.size() > before; }, 5000))
            return {};
        return seen.at(before);
    }

private Q_SLOTS:
    void init()
    {
        home = std::make_unique<TestHome>();
        seen.clear();
        simOutput.clear();
    }
    void cleanup()
    {
        // The simulator ends before the pty pair it has open goes away, and the home folder with
        // the settings goes last.
        endSimulator(sim, false);
        pty.reset();
        home.reset();
    }

    // A blank card is issued and gets its first sale line; an issued card
    // and a full one are reported with what is on them.
    void issueAndPrint()
    {
        start({"--last-line", "26"});
        Tp3700Terminal link;
        connect(&link, &Tp3700Terminal::event, this, [this](const Event& e) { seen << e; });
        Terminal& t = link.terminal();
        QCOMPARE(t.portOpen(1), 0);
        Settings s;
        QCOMPARE(t.setInitial(s), 0);
        QCOMPARE(t.checkTerminal(), 0);
        Event e = next();
        QCOMPARE(e.code, int(IdentityEvent));
        QCOMPARE(e.value, 1001);

        type("blank");
        QCOMPARE(next().code, int(BlankCardEvent));
        Issue issue;
        issue.issueCount = 1;
        issue.customerId = 2;
        issue.sum = 600;
        // Card text goes to the terminal in code page 949, while the simulator's output is read as
        // UTF-8, so the checks compare ordinary QStrings. Lines count from 0 there: the second
        // entry, the name, shows as 01.
        issue.lines = {codepage::toCp949("회원번호: 00002"), codepage::toCp949("회원성명: 홍길동"), "", "", "", ""};
        QCOMPARE(t.issueCard(issue), 0);
        e = next();
        QCOMPARE(e.code, int(CardIssuedEvent));
        QCOMPARE(e.issue.customerId, qint64(2));
        QTRY_VERIFY(simOutput.contains("  01|회원성명: 홍길동"));

        Print p;
        p.line = 6;
        p.sum = 600;
        p.text = codepage::toCp949(" 1215미용       12,000          600          600");
        QCOMPARE(t.printCard(1, p), 0);
        e = next();
        QCOMPARE(e.code, int(CardPrintedEvent));
        // The line asked for was 6, but the terminal reports 8 and the simulator prints 08. The
        // card put in next therefore carries 8 as its line.
        QCOMPARE(e.print.line, 8);
        QTRY_VERIFY(simOutput.contains("PRINTED 08| 1215미용       12,000          600          600"));
        QCOMPARE(t.eject(), 0);
        QTRY_VERIFY(simOutput.contains("EJECTED"));

        // The four numbers are customer, issue count, line and sum, as the checks below read them
        // back.
        type("card 2 1 8 600");
        e = next();
        QCOMPARE(e.code, int(IssuedCardEvent));
        QCOMPARE(e.card.customerId, qint64(2));
        QCOMPARE(e.card.issueCount, 1);
        QCOMPARE(e.card.line, 8);
        QCOMPARE(e.card.sum, qint64(600));

        type("card 3 1 26 100");
        QCOMPARE(next().code, int(CardFullEvent));

        // A print the terminal refuses comes back as its error.
        type("blank");
        QCOMPARE(next().code, int(BlankCardEvent));
        // This card was never issued. printCard still returns 0, and the refusal only follows as
        // an event.
        QCOMPARE(t.printCard(1, p), 0);
        e = next();
        QCOMPARE(e.code, int(ErrorEvent));
        QCOMPARE(errorMessage(e.value), QString("ERROR: 카드 데이터 오류, 데이터 없음"));
        QVERIFY(t.marker().isEmpty());
        QCOMPARE(t.portClose(), 0);
    }

    // Two replies that may arrive in one read reach the screen in the order
    // the terminal sent them, and the log shows what went each way.
    void eventsInArrivalOrder()
    {
        start({"--card", "blank"});
        Tp3700Terminal link;
        QStringList order;
        connect(&link, &Tp3700Terminal::event, this, [&](const Event& e) { order << QString::number(e.code); });
        QSignalSpy logged(&link, &Tp3700Terminal::logged);
        QCOMPARE(link.terminal().portOpen(1), 0);
        link.terminal().setInitial(Settings());
        link.terminal().checkTerminal();
        // 105 and 106 are the character codes of i and j, the letters that open the two replies in
        // the log below.
        QTRY_COMPARE(order, QStringList({"105", "106"}));
        QCOMPARE(logged.first().first().toString(), QString("송신: <STX>O<ETX>N"));
        // The received bytes may be logged in one piece or several, so the pieces are joined
        // first. mid(4) cuts the four characters of the "수신: " prefix.
        QString in;
        for (const auto& l : logged)
            if (l.first().toString().startsWith("수신: "))
                in += l.first().toString().mid(4);
        // The character after <ETX> is the XOR of all bytes from <STX> through <ETX>: for the
        // second reply 02 ^ 6A ^ 03 = 6B, which is k.
        QCOMPARE(in, QString("<ACK><STX>i01001<ETX>X<STX>j<ETX>k"));
    }

    void portThatCannotOpen()
    {
        home = std::make_unique<TestHome>();
        IniFile ini(home->file("Vetly.ini"));
        ini.writeString("Ports", "COM2", home->file("no-such-port"));
        QVERIFY(ini.save());
        Tp3700Terminal link;
        QCOMPARE(link.terminal().portOpen(2), -1);
        QVERIFY(link.openError().startsWith("COM2(" + home->file("no-such-port") + ") 포트를 열 수 없습니다."));
        // With no open port a command reports -1 at once, and no event has to be awaited.
        QCOMPARE(link.terminal().checkTerminal(), -1);
    }
};

// A core application is enough here: the link and the processes need an event loop but no display.
QTEST_GUILESS_MAIN(TstTp3700Terminal)
#include "tst_tp3700_terminal.moc"
