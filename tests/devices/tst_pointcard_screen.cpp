// The point-card devices on the customer screen, end to end: a socat pty
// pair, the device simulator on one end, the screen's port on the other, a
// grooming sale driven through its dialog and the card the simulator holds.
#include "CardScreen.h"
#include "ScreenFixture.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "customers/ui/uCustomer.h"
#include "devices/CardSession.h"
#include "devices/CounterDevice.h"
#include "platform/DbControls.h"
#include "platform/Prompter.h"
#include "sales/Settlement.h"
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

class TstPointCardScreen : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<QProcess> sim;
    QString simOutput;

    QString simEnd() const { return pty->simEnd(); }
    QString counterEnd() const { return pty->counterEnd(); }
    QString dsrFile() const { return pty->file("dsr"); }

    // Everything the simulator printed so far (read as it comes).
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

    void groom(TFrmCustomer& screen) { cardscreen::groom(*fixture, screen); }
    void groomWithoutSale(TFrmCustomer& screen)
    {
        fixture->prompts.removeDialog("TFrmSisul"); // closed without applying
        screen.serviceKey(3);
    }

    static bool isFamily1(const QString& reader) { return reader == "TW2000"; }
    // The device simulator on a fresh line (the same paths as before, when
    // the line had gone), the settings naming it on COM3.
    void startDevice(const QString& reader, const QString& simulator, const QStringList& extra = {})
    {
        if (PtyPair::socatProgram().isEmpty())
            QSKIP("socat is not installed");
        if (simulator.isEmpty())
            QSKIP("the point-card simulators are built on Unix only");
        if (!pty)
            pty = std::make_unique<PtyPair>("device");
        QVERIFY(pty->open());
        sim = std::make_unique<QProcess>();
        sim->start(simulator, QStringList{"--port", simEnd()}
                                  + (isFamily1(reader) ? QStringList{"--dsr", dsrFile()} : QStringList{}) + extra);
        QVERIFY(sim->waitForStarted());
        simOutput.clear();
        IniFile ini(ProgramDir::file("Vetly.ini"));
        ini.writeString("Ports", "COM3", counterEnd());
        ini.writeString("Ports", "COM3DSR", dsrFile());
        QVERIFY(ini.save());
        Table* s = Dm->DbSetup;
        s->first();
        s->edit();
        s->fieldByName("Reader").setAsString(reader);
        s->fieldByName("Port").setAsString("COM3");
        s->fieldByName("Title").setAsString("멍멍 애견샵");
        s->fieldByName("CashSisul").setAsFloat(5);
        s->post();
    }
    QStringList errors() const { return fixture->prompts.texts("error"); }
    QString gone() const
    {
        return QString("COM3(%1) 포트의 장치와 연결이 끊어져 포트를 닫았습니다.\r"
                       "장치를 다시 연결한 뒤 고객 화면을 다시 열거나 선택하면 포트를 다시 엽니다.")
            .arg(counterEnd());
    }
    static QString notPrinted() { return "이번 판매 내역을 카드에 인쇄하지 못했습니다. (판매는 저장되었습니다.)"; }

private Q_SLOTS:
    void init() { fixture = std::make_unique<ScreenFixture>(); }
    void cleanup()
    {
        endSimulator(sim, true);
        pty.reset();
        fixture.reset();
        simOutput.clear();
    }

    void cardLines_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("simulator");
        QTest::addColumn<int>("fullLast");   // a card with this last line is full
        QTest::addColumn<QString>("fullMessage");
        QTest::newRow("TW2000") << "TW2000" << QString(VETLY_F1SIM) << 26 << "새로운 카드로 교체 하세요.";
        QTest::newRow("KB205S") << "KB205S" << QString(VETLY_F2SIM) << 25 << "새로운 카드를 삽입 하세요.";
    }
    // One counter's day with one device: a blank card issued at a grooming
    // sale, the card in use printing its next line, a reissued card, a full
    // card, another customer's card after a sale, and a sale dialog closed
    // without a sale.
    void cardLines()
    {
        QFETCH(QString, reader);
        QFETCH(QString, simulator);
        QFETCH(int, fullLast);
        QFETCH(QString, fullMessage);
        const bool family1 = reader == "TW2000";
        if (PtyPair::socatProgram().isEmpty())
            QSKIP("socat is not installed");
        if (simulator.isEmpty())
            QSKIP("the point-card simulators are built on Unix only");

        pty = std::make_unique<PtyPair>("device");
        QVERIFY(pty->open());
        sim = std::make_unique<QProcess>();
        sim->start(simulator, QStringList{"--port", simEnd()} + (family1 ? QStringList{"--dsr", dsrFile()} : QStringList{}));
        QVERIFY(sim->waitForStarted());

        {
            IniFile ini(ProgramDir::file("Vetly.ini"));
            ini.writeString("Ports", "COM3", counterEnd());
            ini.writeString("Ports", "COM3DSR", dsrFile());
            QVERIFY(ini.save());
        }
        Table* s = Dm->DbSetup;
        s->first();
        s->edit();
        s->fieldByName("Reader").setAsString(reader);
        s->fieldByName("Port").setAsString("COM3");
        s->fieldByName("Title").setAsString("멍멍 애견샵");
        s->fieldByName("CashSisul").setAsFloat(5);
        s->post();
        cardscreen::addCustomer("00001", "홍길동", 0, 3000);
        cardscreen::addCustomer("00002", "김철수", 2, 0);
        current("00001");

        TFrmCustomer screen;
        screen.show();
        QVERIFY(screen.device()->isOpen());
        QVERIFY(screen.button("읽기")->isEnabled());
        QVERIFY(screen.button("배출")->isEnabled());
        devices::CardSession* session = screen.device()->session();
        auto errors = [this] { return fixture->prompts.texts("error"); };
        // A card left in a TW2000 must be seen to go before the next comes.
        auto takeOut = [&] {
            if (!family1)
                return;
            tell("remove");
            QTRY_VERIFY(!screen.deviceLog()->findItems("카드 빠짐", Qt::MatchExactly).isEmpty());
            screen.deviceLog()->clear();
        };

        // A blank card, issued to 00001 at the sale: IssueCnt 1 posted, the
        // header and the sale line on 05, 12,000 / 600 / 3,600.
        tell("insert blank");
        QTRY_VERIFY(session->cardPresent());
        QVERIFY(session->newCard());
        groom(screen);
        QTRY_VERIFY(output().contains("print 05 "));
        QCOMPARE(cardscreen::issueCnt("00001"), 1);
        QVERIFY(output().contains(family1 ? "write 1001000010105" : "write 100001010500000000000000000000"));
        QVERIFY2(output().contains("print 00 ") && output().contains("회원번호:") && output().contains("00001")
                     && output().contains("print 01 ") && output().contains("홍길동")
                     && output().contains("print 02 ") && output().contains("멍멍 애견샵"),
                 qPrintable(output()));
        const QString sale = family1 ? "print 05 <US>21215 미용  12,000     600   3,600"
                                     : "print 05 <RS>1215       12,000          600        3,600";
        QVERIFY2(output().contains(sale), qPrintable(output()));
        QVERIFY(!session->cardPresent());
        QVERIFY(errors().isEmpty());
        takeOut();

        // The same card again: the next line, 06, and its counter on the card.
        simOutput.clear();
        tell("insert 00001,1,5");
        QTRY_VERIFY(session->cardPresent());
        QVERIFY(!session->newCard());
        QCOMPARE(session->nextLine(), 6);
        groom(screen);
        QTRY_VERIFY2(output().contains("print 06 "), qPrintable(output()));
        QVERIFY(output().contains(family1 ? "write 1001000010106" : "write 100001010600000000000000000000"));
        QVERIFY(output().contains("4,200")); // the balance after a second sale
        QVERIFY(!output().contains("print 05"));
        QCOMPARE(cardscreen::issueCnt("00001"), 1);
        takeOut();

        // 00002's first card after a second one was issued: refused, given back.
        simOutput.clear();
        tell("insert 00002,1,10");
        QTRY_VERIFY2(output().contains("eject"), qPrintable(output()));
        QTRY_COMPARE(errors(), QStringList{"재 발급되어 사용이 중지된 카드입니다."});
        QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), QString("00002"));
        QVERIFY(!session->cardPresent());
        QVERIFY(!output().contains("print"));
        takeOut();

        // A full card.
        simOutput.clear();
        fixture->prompts.clear();
        tell("insert 00002,2," + QByteArray::number(fullLast));
        QTRY_VERIFY2(output().contains("eject"), qPrintable(output()));
        QTRY_COMPARE(errors(), QStringList{fullMessage});
        QVERIFY(!session->cardPresent());
        takeOut();

        // 00002's card in the device, the sale made for 00001.
        simOutput.clear();
        fixture->prompts.clear();
        tell("insert 00002,2,10");
        QTRY_VERIFY(session->cardPresent());
        QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), QString("00002"));
        current("00001");
        groom(screen);
        QTRY_VERIFY2(output().contains("eject"), qPrintable(output()));
        QTRY_COMPARE(errors(), QStringList{"카드번호가 다릅니다."});
        QVERIFY(!output().contains("print"));
        QVERIFY(!output().contains("write"));
        takeOut();

        // A sale dialog closed without a sale: the card goes back unprinted.
        simOutput.clear();
        fixture->prompts.clear();
        tell("insert 00001,1,6");
        QTRY_VERIFY(session->cardPresent());
        groomWithoutSale(screen);
        QTRY_VERIFY2(output().contains("eject"), qPrintable(output()));
        QVERIFY(!output().contains("print"));
        QVERIFY(errors().isEmpty());

        // Closing the screen closes the port (the KB205S told first).
        screen.reject();
        QVERIFY(!screen.device()->isOpen());
        if (!family1)
            QTRY_VERIFY(output().contains("command C70"));
    }

    void families_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("simulator");
        QTest::newRow("TW2000") << "TW2000" << QString(VETLY_F1SIM);
        QTest::newRow("KB205S") << "KB205S" << QString(VETLY_F2SIM);
    }

    // The device unplugged while it writes a card after a sale: the user is
    // told it is gone and that the sale line is not on the card, the port
    // closes and the program idles. Plugged in again, the next activation
    // opens it and the first card in is read.
    void deviceGoneMidExchange_data() { families_data(); }
    void deviceGoneMidExchange()
    {
        QFETCH(QString, reader);
        QFETCH(QString, simulator);
        const QByteArray write = isFamily1(reader) ? "C70" : "C40";
        startDevice(reader, simulator, {"--die-at", write});
        cardscreen::addCustomer("00001", "홍길동", 1, 3000);
        current("00001");
        TFrmCustomer screen;
        screen.show();
        devices::CardSession* session = screen.device()->session();
        tell("insert 00001,1,5");
        QTRY_VERIFY(session->cardPresent());
        groom(screen);
        QTRY_VERIFY2(output().contains("silent " + write), qPrintable(output()));

        pty->hangUp();
        QTRY_COMPARE(errors(), (QStringList{gone(), notPrinted()}));
        QVERIFY(!screen.device()->isOpen());
        QVERIFY(!screen.button("읽기")->isEnabled());
        QVERIFY(!screen.button("배출")->isEnabled());
        QVERIFY(!session->cardPresent());
        QVERIFY(!screen.deviceLog()->findItems(gone().replace('\r', ' '), Qt::MatchExactly).isEmpty());
        const double cpu = cpuSecondsOver(1000);
        QVERIFY2(cpu < 0.05, qPrintable(QString("%1 s of processor time in a second after the hang-up").arg(cpu)));

        endSimulator(sim, true);
        fixture->prompts.clear();
        startDevice(reader, simulator);
        screen.hide();
        screen.show();
        QVERIFY(screen.device()->isOpen());
        QVERIFY(screen.button("읽기")->isEnabled());
        tell("insert 00001,1,5");
        QTRY_VERIFY(session->cardPresent());
        QCOMPARE(session->nextLine(), 6);
        QVERIFY(errors().isEmpty());
    }

    // An error code the device's table does not know, while a new card is
    // written: the code is shown and the missing sale line is told.
    void unknownErrorCode_data() { families_data(); }
    void unknownErrorCode()
    {
        QFETCH(QString, reader);
        QFETCH(QString, simulator);
        startDevice(reader, simulator, {"--fail-at", isFamily1(reader) ? "C91:99" : "C50:99"});
        cardscreen::addCustomer("00001", "홍길동", 0, 3000);
        current("00001");
        TFrmCustomer screen;
        screen.show();
        devices::CardSession* session = screen.device()->session();
        tell("insert blank");
        QTRY_VERIFY(session->cardPresent());
        groom(screen);
        QTRY_COMPARE(errors(), (QStringList{"알 수 없는 오류 (99)", notPrinted()}));
        QCOMPARE(cardscreen::issueCnt("00001"), 1);
        QTRY_VERIFY2(output().contains("eject"), qPrintable(output()));
        QVERIFY(!output().contains("print 05"));
        QVERIFY(!screen.deviceLog()->findItems("오류 99: 알 수 없는 오류 (99)", Qt::MatchExactly).isEmpty());
        // The KB205S was sent its header in Johab; the log reads it as Korean.
        if (!isFamily1(reader))
            QVERIFY(!screen.deviceLog()->findItems("송신: C5000<US>03회원번호:00001      (01)", Qt::MatchExactly).isEmpty());
    }
};

QTEST_MAIN(TstPointCardScreen)
#include "tst_pointcard_screen.moc"
