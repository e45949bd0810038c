// The TP3700 terminal on the customer screen, end to end: a socat pty pair,
// the terminal simulator on one end, the screen's port on the other, grooming
// sales driven through their dialog and the card the simulator holds.
#include "CardScreen.h"
#include "ScreenFixture.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "customers/ui/uCustomer.h"
#include "devices/CardSession.h"
#include "devices/CounterDevice.h"
#include "platform/Prompter.h"
#include "sales/ui/uSisul.h"
#include "store/Query.h"
#include "store/uDm.h"
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "PtyPair.h"
#include <QTest>
#include <memory>

using namespace store;

class TstTp3700Screen : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<QProcess> sim;
    QString simOutput;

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
        startSim(simArgs);
        IniFile ini(ProgramDir::file("Vetly.ini"));
        ini.writeString("Ports", "COM1", counterEnd());
        QVERIFY(ini.save());
#endif
    }
    void startSim(const QStringList& simArgs = {})
    {
#ifdef VETLY_TPSIM
        sim = std::make_unique<QProcess>();
        sim->start(VETLY_TPSIM, QStringList{"--port", simEnd()} + simArgs);
        QVERIFY(sim->waitForStarted());
        simOutput.clear();
#else
        Q_UNUSED(simArgs);
#endif
    }
    void setup(const QString& port)
    {
        Table* s = Dm->DbSetup;
        s->first();
        s->edit();
        s->fieldByName("Reader").setAsString("TP3700");
        s->fieldByName("Port").setAsString(port);
        s->fieldByName("Title").setAsString("멍멍 애견샵");
        s->fieldByName("CashSisul").setAsFloat(5);
        s->post();
    }
    const QString& output()
    {
        simOutput += QString::fromUtf8(sim->readAllStandardOutput());
        return simOutput;
    }
    void tell(const QByteArray& line)
    {
        sim->write(line + "\n");
        QVERIFY(sim->waitForBytesWritten());
    }
    void current(const QString& gono) { QVERIFY(Dm->DbGomast->locate("Gono", gono, false)); }
    QStringList errors() const { return fixture->prompts.texts("error"); }

    void groom(TFrmCustomer& screen) { cardscreen::groom(*fixture, screen); }
    // Waits until the simulator has given the card back.
    void ejected()
    {
        QTRY_VERIFY2(output().contains("EJECTED"), qPrintable(output()));
    }
    void next()
    {
        simOutput.clear();
        fixture->prompts.clear();
    }

private Q_SLOTS:
    void init() { fixture = std::make_unique<ScreenFixture>(); }
    void cleanup()
    {
        endSimulator(sim, true);
        pty.reset();
        fixture.reset();
        simOutput.clear();
    }

    // A day at the counter with the terminal: the screen opens and checks
    // it, a blank card is issued at a grooming sale, the card in use takes
    // its next line, and the cards the terminal must give back go back with
    // their message.
    void cardLines()
    {
        start();
        setup("COM1");
        {
            IniFile info(ProgramDir::file("SaleInfo.ini"));
            info.writeString("SalesInfo", "Tel", "02-123-4567");
            QVERIFY(info.save());
        }
        cardscreen::addCustomer("00001", "홍길동", 0, 3000);
        cardscreen::addCustomer("00002", "김철수", 2, 0);
        cardscreen::addCustomer("00003", "이영희", 12, 0);
        current("00002");

        TFrmCustomer screen;
        screen.show();
        QVERIFY(screen.device()->isOpen());
        QVERIFY(screen.button("읽기")->isEnabled());
        QVERIFY(screen.button("배출")->isEnabled());
        devices::CardSession* session = screen.device()->session();
        // Checked on opening: the terminal names itself and shows the seller.
        QTRY_VERIFY2(output().contains("LCD |  판매자 전화  | 02-123-4567   |"), qPrintable(output()));
        QVERIFY(!screen.deviceLog()->findItems("USER ID: TERMINAL ID(01), DOWNLOAD ID(001)", Qt::MatchExactly).isEmpty());

        // A blank card, issued to the current customer at the sale: IssueCnt
        // 1 posted, the six header lines, then the sale on line 08.
        current("00001");
        tell("blank");
        QTRY_VERIFY(session->cardPresent());
        QVERIFY(session->newCard());
        groom(screen);
        QTRY_VERIFY2(output().contains("PRINTED 08| 1215 미용       12,000          600        3,600"),
                      qPrintable(output()));
        QCOMPARE(cardscreen::issueCnt("00001"), 1);
        for (const QString& line : QStringList{"  00|회원번호: 00001                       ( 1 )", "  01|회원성명: 홍길동",
                                    "  02|멍멍 애견샵", "  03|" + QString(49, QChar(0x3D)),
                                    "  04| 월일 구분      금 액        적 립        누계"})
            QVERIFY2(output().contains(line), qPrintable(line + "\n" + output()));
        QVERIFY(output().contains("CARD customer 0000001 issue 1 last line 06 sum 3600"));
        ejected();
        QVERIFY(!session->cardPresent());
        QVERIFY(errors().isEmpty());

        // The card again, with 00002 current: its customer comes up and the
        // next sale goes on line 10.
        next();
        current("00002");
        tell("card 1 1 8 3600");
        QTRY_VERIFY(session->cardPresent());
        QVERIFY(!session->newCard());
        QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), QString("00001"));
        groom(screen);
        QTRY_VERIFY2(output().contains("PRINTED 10| 1215 미용       12,000          600        4,200"),
                     qPrintable(output()));
        QVERIFY(!output().contains("ISSUED"));
        QCOMPARE(cardscreen::issueCnt("00001"), 1);
        ejected();

        // The first card of a customer issued twice since (issue count 1,
        // IssueCnt 2): refused.
        next();
        tell("card 2 1 8");
        ejected();
        QTRY_COMPARE(errors(), QStringList{"재 발급되어 사용이 중지된 카드입니다."});
        QVERIFY(!session->cardPresent());

        // The card holds the issue count's last digit: 2 is IssueCnt 12's.
        next();
        tell("card 3 2 8");
        QTRY_VERIFY(session->cardPresent());
        QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), QString("00003"));
        QVERIFY(errors().isEmpty());
        screen.button("배출")->click();
        ejected();

        // A card without a free line: the terminal says so, the card goes back.
        next();
        tell("card 1 1 26");
        ejected();
        QTRY_COMPARE(errors(), QStringList{"인쇄할 라인이 없습니다. 새 카드로 교체하세요"});
        QVERIFY(!session->cardPresent());

        // A card no customer has.
        next();
        tell("card 77 1 8");
        ejected();
        QTRY_COMPARE(errors(), QStringList{"고객번호[00077]을 찾을 수 없습니다."});

        // 00001's card in the terminal, the sale made for 00002.
        next();
        tell("card 1 1 10 4200");
        QTRY_VERIFY(session->cardPresent());
        current("00002");
        groom(screen);
        ejected();
        QTRY_COMPARE(errors(), QStringList{"카드번호가 다릅니다."});
        QVERIFY(!output().contains("PRINTED"));

        // A sale dialog closed without a sale: the card goes back unprinted.
        next();
        tell("card 1 1 10 4200");
        QTRY_VERIFY(session->cardPresent());
        fixture->prompts.removeDialog("TFrmSisul");
        screen.serviceKey(3);
        ejected();
        QVERIFY(!output().contains("PRINTED"));
        QVERIFY(errors().isEmpty());

        // "배출" gives a waiting card back; "읽기" checks the terminal again.
        next();
        tell("blank");
        QTRY_VERIFY(session->cardPresent());
        screen.button("배출")->click();
        ejected();
        QVERIFY(!session->cardPresent());
        screen.button("읽기")->click();
        QTRY_VERIFY(output().contains("<- O"));

        screen.reject();
        QVERIFY(!screen.device()->isOpen());
    }

    // A Port that names no COM port, and a terminal set to another download ID.
    void refusedTerminal()
    {
        start({"--download-id", "7"});
        setup("LPT1");
        cardscreen::addCustomer("00001", "홍길동", 0, 0);
        {
            TFrmCustomer screen;
            screen.show();
            QVERIFY(!screen.button("읽기")->isEnabled());
            QVERIFY(!screen.button("배출")->isEnabled());
            QTRY_COMPARE(errors(), QStringList{"포트설정을 정확히 하세요"});
        }
        next();
        setup("COM1");
        TFrmCustomer screen;
        screen.show();
        QVERIFY(screen.button("읽기")->isEnabled());
        QTRY_VERIFY2(output().contains("-> i01007"), qPrintable(output()));
        tell("blank");
        ejected();
        QTRY_COMPARE(errors(), QStringList{"단말기 ID[7] 와 설정된 ID[1]가 다릅니다."});
        QVERIFY(!screen.device()->session()->cardPresent());

        // The Port changed to no COM port while the terminal is open: the
        // next activation closes it and takes the buttons away.
        next();
        setup("LPT1");
        screen.hide();
        screen.show();
        QVERIFY(!screen.device()->isOpen());
        QVERIFY(!screen.button("읽기")->isEnabled());
        QVERIFY(!screen.button("배출")->isEnabled());
        QTRY_COMPARE(errors(), QStringList{"포트설정을 정확히 하세요"});
    }

    // 5,000 bytes of line noise: the next card is still read and issued.
    void noiseThenCard()
    {
        start();
        setup("COM1");
        cardscreen::addCustomer("00001", "홍길동", 0, 3000);
        current("00001");
        TFrmCustomer screen;
        screen.show();
        devices::CardSession* session = screen.device()->session();
        QTRY_VERIFY2(output().contains("-> i01001"), qPrintable(output()));
        tell("noise 5000");
        QTRY_VERIFY(output().contains("NOISE 5000"));
        tell("blank");
        QTRY_VERIFY(session->cardPresent());
        QVERIFY(session->newCard());
        groom(screen);
        QTRY_VERIFY2(output().contains("PRINTED 08| 1215 미용"), qPrintable(output()));
        QCOMPARE(cardscreen::issueCnt("00001"), 1);
        ejected();
        QVERIFY(errors().isEmpty());
        // The card texts went out in Johab; the log reads them as Korean.
        QCOMPARE(screen.deviceLog()->findItems("회원성명: 홍길동", Qt::MatchContains).size(), 1);
    }

    // The terminal unplugged while it issues a card: the user is told it is
    // gone and that the sale line is not on the card, the port closes and
    // the program idles. Plugged in again, the next activation opens and
    // checks it, and the first card in is read.
    void terminalGoneMidExchange()
    {
        start({"--die-at", "I"});
        setup("COM1");
        cardscreen::addCustomer("00001", "홍길동", 0, 3000);
        current("00001");
        TFrmCustomer screen;
        screen.show();
        devices::CardSession* session = screen.device()->session();
        QTRY_VERIFY2(output().contains("-> i01001"), qPrintable(output()));
        tell("blank");
        QTRY_VERIFY(session->cardPresent());
        groom(screen);
        QTRY_VERIFY2(output().contains("SILENT I"), qPrintable(output()));

        pty->hangUp();
        const QString gone = QString("COM1(%1) 포트의 장치와 연결이 끊어져 포트를 닫았습니다.\r"
                                     "장치를 다시 연결한 뒤 고객 화면을 다시 열거나 선택하면 포트를 다시 엽니다.")
                                 .arg(counterEnd());
        QTRY_COMPARE(errors(), (QStringList{gone, "이번 판매 내역을 카드에 인쇄하지 못했습니다. (판매는 저장되었습니다.)"}));
        QVERIFY(!screen.device()->isOpen());
        QVERIFY(!screen.button("읽기")->isEnabled());
        QVERIFY(!screen.button("배출")->isEnabled());
        QVERIFY(!session->cardPresent());
        QVERIFY(!screen.deviceLog()->findItems(QString(gone).replace('\r', ' '), Qt::MatchExactly).isEmpty());
        const double cpu = cpuSecondsOver(1000);
        QVERIFY2(cpu < 0.05, qPrintable(QString("%1 s of processor time in a second after the hang-up").arg(cpu)));

        endSimulator(sim, true);
        next();
        QVERIFY(pty->open());
        startSim();
        screen.hide();
        screen.show();
        QVERIFY(screen.device()->isOpen());
        QVERIFY(screen.button("읽기")->isEnabled());
        QTRY_VERIFY2(output().contains("-> i01001"), qPrintable(output()));
        tell("card 1 1 6");
        QTRY_VERIFY(session->cardPresent());
        QCOMPARE(session->cardNumber(), QString("00001"));
        QVERIFY(errors().isEmpty());
    }
};

QTEST_MAIN(TstTp3700Screen)
#include "tst_tp3700_screen.moc"
