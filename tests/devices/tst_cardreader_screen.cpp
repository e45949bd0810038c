// A serial card reader on the customer screen, end to end: a socat pty pair,
// the reader simulator on one end, the screen's port on the other.
#include "ScreenFixture.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "customers/ui/uCustomer.h"
#include "customers/ui/uGoInput.h"
#include "devices/CounterDevice.h"
#include "platform/Prompter.h"
#include "store/uDm.h"
#include <QDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "PtyPair.h"
#include <QTest>
#include <memory>

using namespace store;

class TstCardReaderScreen : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<QProcess> sim;
    QStringList opened;

    QString simEnd() const { return pty->simEnd(); }
    QString counterEnd() const { return pty->counterEnd(); }

    void setup(const QString& reader, const QString& port, double start = 1, double length = 5)
    {
        Table* s = Dm->DbSetup;
        s->first();
        s->edit();
        s->fieldByName("Reader").setAsString(reader);
        s->fieldByName("Port").setAsString(port);
        s->fieldByName("ReadStart").setValue(start);
        s->fieldByName("ReadEnd").setValue(length);
        s->post();
    }
    void mapPort(const QString& com, const QString& path)
    {
        IniFile ini(ProgramDir::file("Vetly.ini"));
        ini.writeString("Ports", com, path);
        QVERIFY(ini.save());
    }
    void addCustomer(const QString& gono, const QString& name)
    {
        Table* g = Dm->DbGomast;
        g->append();
        g->fieldByName("Gono").setAsString(gono);
        g->fieldByName("Name").setAsString(name);
        g->post();
    }
    // A pty pair: the simulator writes to one end, the screen opens the other.
    void startPtys()
    {
        if (PtyPair::socatProgram().isEmpty())
            QSKIP("socat is not installed");
        pty = std::make_unique<PtyPair>("reader");
        QVERIFY(pty->open());
    }
    void startSimulator(const QStringList& extra = {})
    {
#ifndef VETLY_CARDSIM
        QSKIP("the card reader simulator is built on Unix only");
#else
        sim = std::make_unique<QProcess>();
        sim->start(VETLY_CARDSIM, QStringList{"--port", simEnd()} + extra);
        QVERIFY(sim->waitForStarted());
#endif
    }
    void swipe(const QByteArray& card)
    {
        sim->write(card + "\n");
        QVERIFY(sim->waitForBytesWritten());
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        opened.clear();
        fixture->prompts.onDialog<TFrmGoInput>([this](TFrmGoInput&) {
            opened << QString("GoInput:%1:%2").arg(Dm->DbGomast->fieldByName("Gono").asString(),
                                                  Dm->DbGomast->state() == Table::State::Insert ? "new" : "edit");
            Dm->DbGomast->post();
            return int(QDialog::Accepted);
        });
    }
    void cleanup()
    {
        endSimulator(sim, false);
        pty.reset();
        fixture.reset();
    }

    // Cards through the port: a known one makes the customer current, an
    // unknown one asks to register it, each card arriving in pieces.
    void cardFindsOrRegistersTheCustomer()
    {
        startPtys();
        mapPort("COM1", counterEnd());
        setup("MST1222", "COM1", 3, 5);
        addCustomer("00001", "김철수");
        addCustomer("00002", "이영희");
        Dm->DbGomast->first();
        startSimulator({"--chunk", "3"});

        TFrmCustomer screen;
        screen.show();
        QVERIFY(screen.device()->isOpen());

        swipe("AB00002XYZ");
        QTRY_COMPARE(Dm->DbGomast->fieldByName("Name").asString(), QString("이영희"));
        QVERIFY(opened.isEmpty());
        QVERIFY(fixture->prompts.entries.isEmpty());

        fixture->prompts.answer(true);
        swipe("AB12345XYZ");
        QTRY_COMPARE(opened, QStringList({"GoInput:12345:new"}));
        QCOMPARE(fixture->prompts.texts("ask"), QStringList({"등록되어 있지  않은 고객입니다.\r\r신규로 등록할 까요?.."}));
        QCOMPARE(Dm->DbGomast->recordCount(), 3);

        // Declined: nothing registered, and the next card still reads.
        fixture->prompts.answer(false);
        swipe("AB77777XYZ");
        QTRY_COMPARE(fixture->prompts.texts("ask").size(), 2);
        QCOMPARE(Dm->DbGomast->recordCount(), 3);
        swipe("AB00001XYZ");
        QTRY_COMPARE(Dm->DbGomast->fieldByName("Name").asString(), QString("김철수"));

        // While a dialog is open on top (a sale on this customer), a card is
        // only logged: the current customer must not move under the dialog.
        {
            QDialog top(&screen);
            top.setModal(true);
            top.show();
            swipe("AB00002XYZ");
            QTRY_VERIFY(screen.deviceLog()->findItems("무시", Qt::MatchContains).size() == 1);
            QCOMPARE(Dm->DbGomast->fieldByName("Name").asString(), QString("김철수"));
        }

        // What came in is in the device log, which the detail labels show.
        QStringList log;
        for (int i = 0; i < screen.deviceLog()->count(); ++i)
            log << screen.deviceLog()->item(i)->text();
        QVERIFY2(log.contains("카드 AB00002XYZ: 고객번호 00002"), qPrintable(log.join('\n')));

        screen.reject();
        QVERIFY(!screen.device()->isOpen());
    }

    // The reader unplugged halfway through a card: told once, the port
    // closed and quiet; plugged in again, the next activation opens it and
    // the next card reads whole, without the half card before it.
    void readerGoneMidCard()
    {
        startPtys();
        mapPort("COM1", counterEnd());
        setup("MST1222", "COM1", 3, 5);
        addCustomer("00001", "김철수");
        addCustomer("00002", "이영희");
        Dm->DbGomast->first();
        startSimulator();
        TFrmCustomer screen;
        screen.show();
        QVERIFY(screen.device()->isOpen());

        swipe("cut AB000");
        QTRY_VERIFY(!screen.deviceLog()->findItems("수신: AB000", Qt::MatchExactly).isEmpty());
        pty->hangUp();
        const QString gone = QString("COM1(%1) 포트의 장치와 연결이 끊어져 포트를 닫았습니다.\r"
                                     "장치를 다시 연결한 뒤 고객 화면을 다시 열거나 선택하면 포트를 다시 엽니다.")
                                 .arg(counterEnd());
        QTRY_COMPARE(fixture->prompts.texts("error"), QStringList{gone});
        QVERIFY(!screen.device()->isOpen());
        QVERIFY(!screen.deviceLog()->findItems(QString(gone).replace('\r', ' '), Qt::MatchExactly).isEmpty());
        const double cpu = cpuSecondsOver(1000);
        QVERIFY2(cpu < 0.05, qPrintable(QString("%1 s of processor time in a second after the hang-up").arg(cpu)));
        QCOMPARE(fixture->prompts.texts("error").size(), 1);

        endSimulator(sim, false);
        QVERIFY(pty->open());
        startSimulator();
        screen.hide();
        screen.show();
        QVERIFY(screen.device()->isOpen());
        swipe("AB00002XYZ");
        QTRY_COMPARE(Dm->DbGomast->fieldByName("Name").asString(), QString("이영희"));
        QVERIFY(fixture->prompts.texts("ask").isEmpty());
        QCOMPARE(fixture->prompts.texts("error").size(), 1);
    }

    // A bad ReadStart costs the card with a clear message; nothing is looked up.
    void unreadableSettingLosesTheCard()
    {
        startPtys();
        mapPort("COM1", counterEnd());
        setup("WMR-100", "COM1", 2.5, 5);
        addCustomer("00001", "김철수");
        startSimulator();
        TFrmCustomer screen;
        screen.show();
        swipe("00001");
        QTRY_COMPARE(fixture->prompts.texts("error"),
                     QStringList({"카드를 읽지 못했습니다.\r'2.5'은(는) '유효자리(부터)' 항목에 맞는 정수가 아닙니다."}));
        QVERIFY(fixture->prompts.texts("ask").isEmpty());
        QVERIFY(opened.isEmpty());
    }

    // Ports that cannot serve the reader say so once, naming the port and
    // what it refused; a Port that names no port stays quiet.
    void portsThatCannotOpen_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("mapped"); // "pty", "missing" or none
        QTest::addColumn<QString>("message"); // %1: the path
        QTest::newRow("KT2220 on a pty") << "KT2220" << "COM1" << "pty"
                                         << "COM1(%1) 포트가 데이터 비트 7, 짝수 패리티 설정을 받아들이지 않습니다.\r"
                                            "이 장치(9600 7E2)에 맞는 직렬 포트를 지정하세요.";
        QTest::newRow("no such device") << "JST1320" << "COM2" << "missing"
                                        << "COM2(%1) 포트를 열 수 없습니다.\r장치가 없습니다.";
        QTest::newRow("NONE") << "MST1222" << "NONE" << "pty" << "";
        QTest::newRow("COM9") << "MST1222" << "COM9" << "pty" << "";
        QTest::newRow("keyboard reader") << "KBTYPE" << "COM1" << "pty" << "";
    }
    void portsThatCannotOpen()
    {
        QFETCH(QString, reader);
        QFETCH(QString, port);
        QFETCH(QString, mapped);
        QFETCH(QString, message);
        startPtys();
        const QString path = mapped == "pty" ? counterEnd() : pty->file("nothing");
        mapPort(port == "NONE" ? "COM1" : port, path);
        setup(reader, port);
        TFrmCustomer screen;
        screen.show();
        QVERIFY(!screen.device()->isOpen());
        QCoreApplication::processEvents(); // the message is queued
        const QStringList expected = message.isEmpty() ? QStringList() : QStringList{message.arg(path)};
        QCOMPARE(fixture->prompts.texts("error"), expected);
        // Activated again (a dialog closed): the same failure is not shown again.
        screen.hide();
        screen.show();
        QCoreApplication::processEvents();
        QCOMPARE(fixture->prompts.texts("error"), expected);
        QVERIFY(!screen.device()->isOpen());
    }
};

QTEST_MAIN(TstCardReaderScreen)
#include "tst_cardreader_screen.moc"
