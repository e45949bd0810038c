// The message window with the program's own service client against
// tools/xroshot-sim.py, when the gateway's answer to a batch does not come
// in time and its delivery results come newest first and over again: what
// the shop reads in the log, what the service took and what it charged.
#include "ScreenFixture.h"
#include "XroshotSim.h"
#include "messaging/XroshotHttpClient.h"
#include "messaging/ui/uXroshot.h"
#include "store/Query.h"
#include "store/uDm.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace messaging;

namespace {

QStringList lines(const QPlainTextEdit* box)
{
    return box->toPlainText().split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TstXroshotEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> fixture;

private Q_SLOTS:
    void initTestCase()
    {
        if (!XroshotSim::available())
            QSKIP("needs /usr/bin/python3 for the messaging simulator");
    }
    void init() { fixture = std::make_unique<ScreenFixture>(); }
    void cleanup()
    {
        setXroshotService(nullptr);
        fixture.reset();
    }

    void unansweredBatchIsSentOnce_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("submits");
        QTest::addColumn<QString>("logged");
        // The gateway takes batch 1 and answers after the client gave up.
        QTest::newRow("answer lost") << "lateNext" << 2
                                     << "발송 [1] : 접수 확인 - 접수되었습니다. 다시 보내지 않습니다.";
        // The gateway takes batch 1 up only after the client asked about it,
        // so the client sends it again under the same key.
        QTest::newRow("taken up late") << "delayNext" << 3 << "발송 [1] : 접수 확인 - 접수되지 않았습니다.";
    }

    void unansweredBatchIsSentOnce()
    {
        QFETCH(QString, control);
        QFETCH(int, submits);
        QFETCH(QString, logged);
        XroshotSim sim({"--account", "vetshop:s3cret!:2:23:10000"});
        XroshotSettings settings;
        settings.serviceUrl = sim.url();
        XroshotHttpClient client(settings);
        client.setPollInterval(100);
        client.setTimeout(300);
        setXroshotService(&client);

        store::Query rows(Dm->db());
        rows.setSql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150)\n"
                    "SELECT '고객' || i AS Name, '' AS Tel11, '' AS Tel12, '' AS Tel13,\n"
                    "'010-' || printf('%08d', i) AS Handphone FROM n");
        rows.open();
        auto w = std::make_unique<TFrmXroshot>(FromAnalysis, &rows);
        w->setBatchPause(0);
        w->idBox()->setText("vetshop");
        w->passwordBox()->setText("s3cret!");
        w->loginClicked();
        QTRY_VERIFY_WITH_TIMEOUT(w->textSend()->isEnabled(), 10000);
        w->readListClicked();
        w->textSubject()->setText("12월 안내");
        w->textBody()->setPlainText("연말 미용 예약 받습니다");
        w->textCallback()->setText("0212345678");

        sim.control({{control, 1.0}, {"scrambleResults", 40}});
        w->textSendClicked();
        QTRY_VERIFY_WITH_TIMEOUT(!w->sending(), 10000);
        QCOMPARE(w->textProgress()->value(), 2);

        // Each customer's result comes once, with its charge, however the
        // service told them.
        const QString delivered = QStringLiteral("전송결과 : XROSHOT RESULT : 성공");
        QTRY_COMPARE_WITH_TIMEOUT(lines(w->log()).count(delivered), 150, 15000);
        QTest::qWait(1200);     // the late attempt is done, more polls went by
        const QStringList log = lines(w->log());
        QCOMPARE(log.count(delivered), 150);
        QCOMPARE(log.count("  발송회차    = 1"), 100);
        QCOMPARE(log.count("  발송회차    = 2"), 50);
        QCOMPARE(log.count("  요금        = 20"), 150);
        QStringList sending;
        for (const QString& line : log)
            if (line.startsWith("발송 ["))
                sending << line;
        QCOMPARE(sending, (QStringList{"발송 [1] : FUNCTION CALL : Xroshot 응답 없음", logged}));
        QCOMPARE(log.size(), 2 + 3 * 150);

        // The service took two batches and charged each customer once.
        QCOMPARE(sim.receivedAt("submit").size(), submits);
        QCOMPARE(sim.receivedAt("batch-status").size(), 1);
        const QJsonObject account = sim.accounts().value("vetshop").toObject();
        QCOMPARE(account.value("batches").toInt(), 2);
        QCOMPARE(account.value("balance").toInt(), 10000 - 150 * 20);
        w->reject();
    }
};

QTEST_MAIN(TstXroshotEndToEnd)
#include "tst_xroshot_e2e.moc"
