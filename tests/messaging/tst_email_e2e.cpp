// The e-mail window with the program's own sender against aiosmtpd on
// loopback: what a shop sees in its lists, and what arrives.
#include "ScreenFixture.h"
#include "SmtpServer.h"
#include "messaging/ui/uEmail.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Numbers are padded to two digits: customers(7) gives guest01 to guest07.
QStringList customers(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("guest%1@petmail.kr").arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

// Each test gets a fresh ScreenFixture, starts its own server process and drives a real window.
// Sending goes on in the event loop, so the tests wait with the QTRY macros before they read the
// lists.
class TestEmailEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> fixture;

    // Call this after activate(), whose first call loads the stored settings into these boxes and
    // would replace what was typed. The login is the one SmtpServer hands to its script, so the
    // two must stay the same.
    void fill(TFrmEmail& w, int port, const QString& attachment)
    {
        w.serverBox()->setText(QStringLiteral("127.0.0.1:%1").arg(port));
        w.userBox()->setText(kUser);
        w.passwordBox()->setText(kPassword);
        w.senderNameBox()->setText(QStringLiteral("멍멍 펫샵"));
        w.senderAddressBox()->setText(QStringLiteral("shop@vetly.test"));
        w.subjectBox()->setText(QStringLiteral("봄맞이 미용 할인 안내"));
        w.bodyBox()->setPlainText(QStringLiteral("<p>3월 한 달 미용 10% 할인</p>"));
        if (!attachment.isEmpty())
            w.attachmentBox()->setPlainText(attachment);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so a machine without Python or the module
        // reports no failures.
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            QSKIP("python3 is not installed");
        QProcess probe;
        probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            QSKIP("python3-aiosmtpd is not installed");
    }
    void init() { fixture = std::make_unique<ScreenFixture>(); }
    void cleanup() { fixture.reset(); }

    void twelveCustomersOneRefused()
    {
        SmtpServer server({QStringLiteral("--refuse"), QStringLiteral("guest07@petmail.kr")});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("3월 미용 안내.txt"));
        {
            // The inner scope closes the file, which flushes "hello" to disk before the sender
            // reads the attachment.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("hello");
        }
        TFrmEmail w(customers(12));
        w.activate();
        fill(w, server.port(), file);
        w.sendClicked();
        QVERIFY(w.sending());
        QTRY_VERIFY_WITH_TIMEOUT(!w.sending(), 60000);

        QCOMPARE(fixture->prompts.texts(), QStringList{"메일을 모두 발송 하였습니다.!"});
        QVERIFY(w.sendButton()->isEnabled());
        QCOMPARE(w.sentList()->count(), 11);
        const QStringList failed = texts(w.failedList());
        QCOMPARE(failed.size(), 1);
        // A failed line reads address[code-text]. Only the start is compared, because the rest of
        // the text comes from the server.
        QVERIFY2(failed[0].startsWith(QLatin1String("guest07@petmail.kr[550-")), qPrintable(failed[0]));
        QVERIFY(w.pendingBox()->toPlainText().trimmed().isEmpty());

        QVERIFY(server.connections().first >= 2);   // several at once
        const QJsonArray mail = server.messages();
        QCOMPARE(mail.size(), 11);
        // The messages come over several connections in no fixed order, so the loop checks what
        // they all share, not who is first.
        for (const QJsonValue& v : mail) {
            const QJsonObject m = v.toObject();
            QCOMPARE(m["subject"].toString(), QStringLiteral("봄맞이 미용 할인 안내"));
            QCOMPARE(m["from_name"].toString(), QStringLiteral("멍멍 펫샵"));
            QCOMPARE(m["attachments"].toArray()[0].toObject()["filename"].toString(),
                     QStringLiteral("3월 미용 안내.txt"));
        }
        QVERIFY(!w.logBox()->toPlainText().contains(kPassword));
    }

    void serverGoneMidRun()
    {
        // The server never answers the data of an address holding "hang":
        // five such messages keep every connection busy until it goes.
        auto server = std::make_unique<SmtpServer>();
        // The five "hang" addresses lead the list so that they take the five connections; the
        // other seven wait behind them, twelve in all.
        QStringList all;
        for (int i = 1; i <= 5; ++i)
            all << QStringLiteral("hang%1@petmail.kr").arg(i);
        all += customers(7);
        TFrmEmail w(all);
        w.activate();
        fill(w, server->port(), QString());
        w.sendClicked();
        // The server may go only when all five messages are held. Ending it sooner could catch a
        // connection still in its greeting, which is another case.
        QTRY_VERIFY_WITH_TIMEOUT(server->connections().second >= 5, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(server->held(), 5, 30000);
        // Destroying the object kills the process: the five held messages lose their connections,
        // and the seven waiting ones find no server to connect to.
        server.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!w.sending(), 120000);

        QCOMPARE(fixture->prompts.texts(), QStringList{"메일을 모두 발송 하였습니다.!"});
        const QStringList failed = texts(w.failedList());
        QCOMPARE(w.sentList()->count(), 0);
        QCOMPARE(failed.size(), 12);
        for (const QString& f : failed) {
            const int open = f.indexOf(QLatin1Char('['));
            QVERIFY2(f.mid(open + 1, f.indexOf(QLatin1Char('-'), open) - open - 1).toInt() > 10000, qPrintable(f));
        }
    }
};

QTEST_MAIN(TestEmailEndToEnd)
#include "tst_email_e2e.moc"
