// The mail sender against a real SMTP server on loopback: aiosmtpd, played
// by smtp_server.py, which also reads the saved mail back with Python's email
// package as a second opinion on our MIME.
#include "base/Clock.h"
#include "messaging/MimeMessage.h"
#include "messaging/SmtpSender.h"
#include "SmtpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace messaging;

namespace {

// Baseline for the tests, which change single fields before building a Run, because the Run
// constructor hands the settings to the sender. A field changed later has no effect until
// setSettings() is called again, as the attachment test does.
MailSettings settingsFor(int port)
{
    MailSettings s;
    // The blanks around the host are deliberate input: the tests that deliver mail reach the
    // server only if the sender copes with them.
    s.host = QStringLiteral(" 127.0.0.1 ");
    s.port = port;
    s.user = kUser;
    s.password = kPassword;
    s.senderName = QStringLiteral("멍멍 펫샵");
    s.senderAddress = QStringLiteral("shop@vetly.test");
    s.subject = QStringLiteral("봄맞이 미용 할인 안내");
    s.body = QStringLiteral("<p>안녕하세요.</p>");
    s.timeoutSeconds = 30;
    return s;
}

// One address that was given up. The attempt is the number reported with the final failure, so 1
// means the address was not sent again and 2 means the second try failed as well.
struct Failure {
    QString address;
    int error;
    QString text;
    int attempt;
};

// Drives a sender as the e-mail window does: the first five addresses go to
// the five slots, each finished message frees its slot for the next address,
// a network-level failure on a first attempt is sent again, any other
// failure is recorded, and the run is stopped once every slot is empty.
class Run {
public:
    // Five entries in trail and busy match the five slots, and the slot number n carried by the
    // signals indexes both directly. The lambdas capture this, so the Run must stay where it was
    // built while the sender can still emit.
    Run(const MailSettings& settings, const QStringList& addresses) : pending(addresses), trail(5), busy(5)
    {
        sender.setSettings(settings);
        QObject::connect(&sender, &MailSender::connected, [this](int n) { trail[n] << "connected"; });
        QObject::connect(&sender, &MailSender::senderAccepted, [this](int n) { trail[n] << "from"; });
        QObject::connect(&sender, &MailSender::recipientAccepted, [this](int n) { trail[n] << "rcpt"; });
        // The address is read back from the slot, which works because the slot still holds it
        // here: handNext() replaces it only later, on closedAfterMessage.
        QObject::connect(&sender, &MailSender::messageSent, [this](int n) {
            trail[n] << "sent";
            sent << sender.recipient(n);
        });
        // This is where a delivered message gives up its slot. A failed one does so in the
        // processed handler below, so each message hands its slot on once.
        QObject::connect(&sender, &MailSender::closedAfterMessage, [this](int n) {
            trail[n] << "closed";
            handNext(n);
        });
        QObject::connect(&sender, &MailSender::retrying, [this](int n, const QString& kind) {
            trail[n] << "retrying";
            retries << kind;
        });
        QObject::connect(&sender, &MailSender::protocolMessage, [this](int, const QString& line) { log << line; });
        QObject::connect(&sender, &MailSender::finished, [this] { done = true; });
        QObject::connect(&sender, &MailSender::processed,
                         [this](int n, int attempt, int exchanger, int error, const QString& rcpt) {
            trail[n] << QStringLiteral("processed %1").arg(error);
            attempts[rcpt] << attempt;
            exchangers << exchanger;
            // Replies of the mail server are three-digit codes such as 535 or 550, while
            // network-level errors lie above 10000. Error 10028 on attempt 1 is therefore sent
            // again and on attempt 2 falls through to the record below; 550 falls through at once.
            // The recipient stays in the slot for the second try.
            if (attempt < 2 && error > 10000) {
                sender.send(n);
                return;
            }
            // Error 0 does nothing here, because the connection is still to be closed and
            // closedAfterMessage will hand the slot on. The failure is recorded before handNext(),
            // which resets the slot and puts another address in it.
            if (error > 0) {
                failed << Failure{rcpt, error, sender.errorText(error), attempt};
                handNext(n);
            }
        });
    }

    // Fills the slots from 0 upwards and marks them busy before the start. With three addresses,
    // slots 3 and 4 stay idle and do not delay the end of the run. Returns false with the reason
    // in error when the sender refuses its settings, and then no finished signal should be waited
    // for.
    bool begin(QString* error)
    {
        for (int n = 0; n < 5 && !pending.isEmpty(); ++n) {
            sender.setRecipient(n, pending.takeFirst());
            busy[n] = true;
        }
        return sender.start(error);
    }
    // Runs the event loop until the sender reports finished, or gives up after 60 seconds and
    // returns false. The signals that fill the lists below are handled while this loop runs.
    bool finish() { return QTest::qWaitFor([this] { return done; }, 60000); }

    SmtpSender sender;
    // Addresses that have no slot yet, taken from the front, so the order of the list decides
    // which slot the first five get.
    QStringList pending;
    QStringList sent;
    QList<Failure> failed;
    QHash<QString, QList<int>> attempts;   // per recipient, as processed
    QSet<int> exchangers;
    QVector<QStringList> trail;            // per connection, event by event
    QStringList retries;
    QStringList log;
    bool done = false;

private:
    // Gives slot n its next address, or retires it. The old message is stopped and the slot reset
    // before a new recipient goes in. With 12 addresses, begin() places 5 and the other 7 come
    // through here. Once nothing is pending, the slot is emptied and marked idle, and the last
    // slot to become idle calls stopAll(), which leads to the finished signal that finish() waits
    // for.
    void handNext(int n)
    {
        sender.stop(n);
        sender.reset(n);
        if (!pending.isEmpty()) {
            sender.setRecipient(n, pending.takeFirst().trimmed());
            sender.send(n);
            return;
        }
        sender.setRecipient(n, QString());
        busy[n] = false;
        if (!busy.contains(true))
            sender.stopAll();
    }
    QVector<bool> busy;
};

QStringList addresses(const QString& stem, int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("%1%2@example.com").arg(stem).arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

// Neither the login name nor the password may reach the log, plain or base64.
void checkNoSecrets(const QStringList& log, const QString& password)
{
    // Joined into one text so that a secret is found anywhere inside a line, not just as a whole
    // line.
    const QString all = log.join(QLatin1Char('\n'));
    for (const QString& secret : {password, kUser})
        for (const QString& form : {secret, QString::fromLatin1(secret.toUtf8().toBase64())})
            QVERIFY2(!all.contains(form), qPrintable(form));
    // These two match whole log lines and keep the check above from passing on an empty log: a
    // login must have taken place and its answers must have been logged masked. A failing macro
    // leaves just this helper, not the calling test, so callers put the call last.
    QVERIFY(log.contains(QStringLiteral("C: AUTH LOGIN")));
    QVERIFY(log.contains(QStringLiteral("C: ***")));
}

// A mail server of our own that answers each command like a plain one, but
// falls silent from one point on: at the greeting, at the end of the data,
// or at QUIT. It never closes a connection itself.
class SilentServer : public QObject {
public:
    explicit SilentServer(const QByteArray& silentAt) : m_silentAt(silentAt)
    {
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("cannot listen");
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* c = m_server.nextPendingConnection()) {
                ++accepted;
                // Takes the socket over from the listening server, so the connection stays open
                // until this object is destroyed.
                c->setParent(this);
                // Whether this connection is inside a message's data. It is shared with the lambda
                // because the state has to last from one readyRead to the next, and each
                // connection needs its own.
                auto inData = std::make_shared<bool>(false);
                QObject::connect(c, &QTcpSocket::readyRead, c, [this, c, inData] { answer(c, *inData); });
                say(c, "greeting", "220 silent.test ESMTP\r\n");
            }
        });
    }
    int port() const { return m_server.serverPort(); }
    int accepted = 0;

private:
    // The step is compared before writing, so the reply at the chosen step is already withheld.
    // The silence then lasts, for all connections of this server. With "end of data", the greeting
    // and the replies up to 354 go out, but "250 queued" does not.
    void say(QTcpSocket* c, const QByteArray& step, const QByteArray& reply)
    {
        if (step == m_silentAt)
            m_silent = true;
        if (!m_silent)
            c->write(reply);
    }
    void answer(QTcpSocket* c, bool& inData)
    {
        // A readyRead may bring several lines or part of one. Complete lines are handled in this
        // loop, and a partial one stays buffered until the rest arrives.
        while (c->canReadLine()) {
            const QByteArray line = c->readLine().trimmed();
            // Message lines get no reply until the lone dot that ends the data. Without this
            // state, a body line would be answered as if it were a command.
            if (inData) {
                if (line == ".") {
                    inData = false;
                    say(c, "end of data", "250 queued\r\n");
                }
                continue;
            }
            // Four upper-case letters serve both to pick the reply and as the step name for say(),
            // so "QUIT" can be chosen as the silent step. The lower-case names "greeting" and "end
            // of data" cannot collide with a verb.
            const QByteArray verb = line.left(4).toUpper();
            if (verb == "EHLO")
                say(c, verb, "250-silent.test\r\n250 SIZE 1000000\r\n");
            else if (verb == "DATA") {
                inData = true;
                say(c, verb, "354 go on\r\n");
            } else if (verb == "QUIT")
                say(c, verb, "221 bye\r\n");
            else
                say(c, verb, "250 ok\r\n");
        }
    }
    QTcpServer m_server;
    QByteArray m_silentAt;
    bool m_silent = false;
};

} // namespace

// Qt Test runs the private slots in the order declared and calls a test once per row of its _data
// function. Tests that need a server build their own server and Run, so they share no connection
// state and do not depend on this order.
class TestSmtp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void charsetOfText_data();
    void charsetOfText();
    void twelveRecipientsThroughFiveConnections();
    void koreanTextDecodesBack_data();
    void koreanTextDecodesBack();
    void wrongPasswordFailsEveryRecipient();
    void refusedRecipientFailsAlone();
    void addressThatWouldBreakTheCommandIsRefused();
    void serverStoppingMidRunIsANetworkErrorSentAgainOnce();
    void silentServerHoldsUpNoOtherConnection();
    void unreadableAttachmentSendsNothing();
    void silentServerTakesTheConnectionsTimeOutOnce_data();
    void silentServerTakesTheConnectionsTimeOutOnce();
    void senderAddressThatWouldBreakAHeaderIsRefused_data();
    void senderAddressThatWouldBreakAHeaderIsRefused();
};

// A skip in initTestCase() skips the whole class, including the tests that do not use the Python
// server. execute() returns a negative value when the interpreter cannot be started, so a missing
// python3 skips too instead of failing.
void TestSmtp::initTestCase()
{
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}) != 0)
        QSKIP("python3-aiosmtpd is not installed");
}

void TestSmtp::charsetOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("bytes");   // hex; empty: the UTF-8 of the text

    // The first three rows fit strict EUC-KR and must stay in it, even plain ASCII, whose bytes
    // would be the same in UTF-8. In the rows after them, a single character outside the set moves
    // the whole text to UTF-8, including the syllables that would have fitted.
    QTest::newRow("hangul of KS X 1001") << QStringLiteral("가") << QByteArray("euc-kr") << QByteArray("b0a1");
    QTest::newRow("hanja and jamo") << QStringLiteral("漢ㄱ") << QByteArray("euc-kr") << QByteArray("f9d3a4a1");
    QTest::newRow("ascii") << QStringLiteral("Sale 20%") << QByteArray("euc-kr") << QByteArray("53616c6520323025");
    // Only code page 949 has these syllables: strict EUC-KR must refuse them.
    QTest::newRow("똠") << QStringLiteral("똠") << QByteArray("utf-8") << QByteArray();
    QTest::newRow("뷁 among others") << QStringLiteral("가나뷁다") << QByteArray("utf-8") << QByteArray();
    QTest::newRow("emoji") << QStringLiteral("미용 😀") << QByteArray("utf-8") << QByteArray();
}

void TestSmtp::charsetOfText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, bytes);
    // "euc-kr" is the charset asked for, while e.charset is the one actually used. Both are
    // checked, since correct bytes under the wrong label would be unreadable to the recipient.
    const mime::Encoded e = mime::encode(text, "euc-kr");
    QCOMPARE(e.charset, charset);
    QCOMPARE(e.bytes, bytes.isEmpty() ? text.toUtf8() : QByteArray::fromHex(bytes));
}

void TestSmtp::twelveRecipientsThroughFiveConnections()
{
    // The Date header is the program's clock, not the machine's.
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 30, 15));
    Clock::pin(at);
    // The guard also runs when a failing QVERIFY or QCOMPARE returns early. Otherwise the pinned
    // time would carry over into the tests that follow.
    const auto unpin = qScopeGuard([] { Clock::unpin(); });
    SmtpServer server;
    MailSettings s = settingsFor(server.port());
    s.mailer = QStringLiteral("Vetly Test Mailer");
    const QStringList all = addresses(QStringLiteral("c"), 12);
    Run run(s, all);
    QString error;
    QVERIFY2(run.begin(&error), qPrintable(error));
    QVERIFY(run.finish());

    QVERIFY(run.failed.isEmpty());
    // The set comparison ignores order, which depends on how the five connections race. It would
    // also hide an address sent twice, so the size is checked separately.
    QCOMPARE(QSet<QString>(run.sent.begin(), run.sent.end()), QSet<QString>(all.begin(), all.end()));
    QCOMPARE(run.sent.size(), 12);
    QCOMPARE(run.exchangers, QSet<int>{-1});

    // Every message in the order of the protocol, then the slot is free.
    const QStringList one = {"connected", "from", "rcpt", "sent", "processed 0", "closed"};
    qint64 counted = 0;
    // A trail must consist of whole rounds of the six events. A slot that carried two messages has
    // 12 entries, entry 6 must be "connected" again, and its counter must be 12 / 6 = 2. A slot
    // without a message would pass with 0, which is why the counters are also summed to 12.
    for (int n = 0; n < 5; ++n) {
        const QStringList& t = run.trail[n];
        QCOMPARE(t.size() % one.size(), 0);
        for (int i = 0; i < t.size(); ++i)
            QCOMPARE(t[i], one[i % one.size()]);
        QCOMPARE(run.sender.counter(n), qint64(t.size() / one.size()));
        counted += run.sender.counter(n);
    }
    QCOMPARE(counted, qint64(12));

    // The sends must overlap, yet stay within the five slots. A total of 12 shows that each
    // message opened a connection of its own rather than reusing the slot's previous one.
    const auto [most, total] = server.connections();
    QVERIFY2(most >= 2 && most <= 5, qPrintable(QString::number(most)));
    QCOMPARE(total, 12);

    const QJsonArray mail = server.messages();
    QCOMPARE(mail.size(), 12);
    QStringList arrived;
    QSet<QString> ids;
    for (const QJsonValue& v : mail) {
        const QJsonObject m = v.toObject();
        const QJsonArray rcpt = m["rcpt"].toArray();
        // One recipient per envelope, and the To header names the same one, so no customer sees
        // another's address.
        QCOMPARE(rcpt.size(), 1);
        arrived << rcpt[0].toString();
        QCOMPARE(m["to"].toArray(), rcpt);
        const QString id = m["message_id"].toString();
        QVERIFY2(id.endsWith(QLatin1String("@vetly.test>")), qPrintable(id));
        ids << id;
        QVERIFY(!m["date"].toString().isEmpty());
        // Compared as seconds since the epoch, so the time zone in which the header was written
        // makes no difference.
        QCOMPARE(QDateTime::fromString(m["date"].toString(), Qt::ISODate).toSecsSinceEpoch(), at.toSecsSinceEpoch());
        QCOMPARE(m["mime_version"].toString(), QStringLiteral("1.0"));
        QCOMPARE(m["mailer"].toString(), s.mailer);
        QCOMPARE(m["priority"].toString(), QStringLiteral("3"));
        QCOMPARE(m["from_address"].toString(), s.senderAddress);
        QCOMPARE(m["defects"].toArray().size(), 0);
    }
    arrived.sort();
    QCOMPARE(arrived, all);
    QCOMPARE(ids.size(), 12);
    checkNoSecrets(run.log, s.password);
}

void TestSmtp::koreanTextDecodesBack_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("senderName");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("html");
    QTest::addColumn<QString>("charset");

    // Long enough that the subject needs several encoded words and the file
    // name continued parameters.
    QTest::newRow("fits euc-kr")
        << QStringLiteral("[멍멍샵] 봄맞이 미용 20% 할인 안내 - 예약은 전화로 부탁드립니다 (3월 31일까지)")
        << QStringLiteral("멍멍 펫샵 \"본점\"")
        << QStringLiteral("봄맞이 할인 쿠폰 및 미용 가격표 안내문 최종본.bin")
        << QStringLiteral("<p>안녕하세요, 고객님!</p>\n<p>漢字와 ㄱ도 보입니다.</p>")
        << true << QStringLiteral("euc-kr");
    // Besides forcing UTF-8, this row is plain text with a line that begins with a dot. SMTP ends
    // the data at a lone dot, so leading dots are doubled on the way and removed by the server;
    // the body must come back with exactly one.
    QTest::newRow("똠 needs utf-8")
        << QStringLiteral("똠이 미용 예약 안내: 이번 주 토요일 오전 열 시에 뵙겠습니다")
        << QStringLiteral("똠방 펫샵")
        << QStringLiteral("똠이 사진 모음.bin")
        << QStringLiteral("똠이 보호자님께\n예약 확인 부탁드립니다.\n. 점 하나로 시작하는 줄")
        << false << QStringLiteral("utf-8");
}

void TestSmtp::koreanTextDecodesBack()
{
    QFETCH(QString, subject);
    QFETCH(QString, senderName);
    QFETCH(QString, fileName);
    QFETCH(QString, body);
    QFETCH(bool, html);
    QFETCH(QString, charset);

    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    QByteArray content;
    // 7 has no common factor with 256, so the first 256 steps hit each byte value once; i = 37
    // gives 259, stored as byte 3. NUL, CR and LF are thus among the bytes the attachment has to
    // carry.
    for (int i = 0; i < 300; ++i)
        content += char(i * 7);   // every byte value, binary
    {
        // The inner scope closes the file, and so flushes it, before the sender reads it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    SmtpServer server;
    MailSettings s = settingsFor(server.port());
    s.subject = subject;
    s.senderName = senderName;
    s.body = body;
    s.html = html;
    s.attachments = {path};
    Run run(s, {QStringLiteral("guest@example.com")});
    QString error;
    QVERIFY2(run.begin(&error), qPrintable(error));
    QVERIFY(run.finish());
    QVERIFY(run.failed.isEmpty());

    const QJsonArray mail = server.messages();
    QCOMPARE(mail.size(), 1);
    const QJsonObject m = mail[0].toObject();
    QCOMPARE(m["subject"].toString(), subject);
    QCOMPARE(m["from_name"].toString(), senderName);
    QCOMPARE(m["body_type"].toString(), html ? QStringLiteral("text/html") : QStringLiteral("text/plain"));
    QCOMPARE(m["body_charset"].toString(), charset);
    // Mail lines end in CR LF while the test bodies use LF, so line ends are evened out before
    // comparing.
    QCOMPARE(m["body"].toString().replace(QLatin1String("\r\n"), QLatin1String("\n")), body);
    QCOMPARE(m["defects"].toArray().size(), 0);
    const QJsonArray files = m["attachments"].toArray();
    QCOMPARE(files.size(), 1);
    const QJsonObject a = files[0].toObject();
    // The file name is read back from two separate fields, and both must decode to the same Korean
    // text. The data arrives as hex because JSON cannot carry raw bytes.
    QCOMPARE(a["filename"].toString(), fileName);
    QCOMPARE(a["name"].toString(), fileName);
    QCOMPARE(QByteArray::fromHex(a["data"].toString().toLatin1()), content);
    QCOMPARE(a["defects"].toArray().size(), 0);
}

// Each of the three addresses has its own connection and so fails its own login. 535 lies below
// 10000, so Run does not send again: the attempt stays 1 and no retry is announced.
void TestSmtp::wrongPasswordFailsEveryRecipient()
{
    SmtpServer server;
    MailSettings s = settingsFor(server.port());
    s.password = QStringLiteral("wrong-one");
    const QStringList all = addresses(QStringLiteral("w"), 3);
    Run run(s, all);
    QString error;
    QVERIFY2(run.begin(&error), qPrintable(error));
    QVERIFY(run.finish());

    QVERIFY(run.sent.isEmpty());
    QCOMPARE(run.failed.size(), 3);
    QStringList failedAddresses;
    for (const Failure& f : run.failed) {
        failedAddresses << f.address;
        QCOMPARE(f.error, 535);
        QCOMPARE(f.attempt, 1);
        QVERIFY2(f.text.contains(QLatin1String("Authentication credentials invalid")), qPrintable(f.text));
    }
    failedAddresses.sort();
    QCOMPARE(failedAddresses, all);
    QVERIFY(run.retries.isEmpty());
    QCOMPARE(server.messages().size(), 0);
    // s.password is the wrong password here. What was typed must stay out of the log even when the
    // server rejects it.
    checkNoSecrets(run.log, s.password);
}

void TestSmtp::refusedRecipientFailsAlone()
{
    SmtpServer server({QStringLiteral("--refuse"), QStringLiteral("gone@example.com")});
    const QStringList all = {QStringLiteral("a@example.com"), QStringLiteral("gone@example.com"),
                             QStringLiteral("b@example.com"), QStringLiteral("c@example.com")};
    Run run(settingsFor(server.port()), all);
    QString error;
    QVERIFY2(run.begin(&error), qPrintable(error));
    QVERIFY(run.finish());

    QCOMPARE(run.failed.size(), 1);
    QCOMPARE(run.failed[0].address, QStringLiteral("gone@example.com"));
    QCOMPARE(run.failed[0].error, 550);
    QVERIFY2(run.failed[0].text.contains(QLatin1String("Recipient address rejected")), qPrintable(run.failed[0].text));
    // The text must come without the reply code in front, since the code is already delivered
    // separately as the error number.
    QVERIFY(!run.failed[0].text.startsWith(QLatin1String("550")));
    QVERIFY(run.retries.isEmpty());

    QStringList arrived;
    for (const QJsonValue& v : server.messages())
        arrived << v.toObject()["rcpt"].toArray()[0].toString();
    arrived.sort();
    QCOMPARE(arrived, (QStringList{"a@example.com", "b@example.com", "c@example.com"}));
    // What the sender reported as sent must agree with what the server received, not merely with
    // what was expected.
    QCOMPARE(QSet<QString>(run.sent.begin(), run.sent.end()), QSet<QString>(arrived.begin(), arrived.end()));
}

void TestSmtp::addressThatWouldBreakTheCommandIsRefused()
{
    SmtpServer server;
    // Pasted into a command unchanged, the line break would end it and turn the rest into a second
    // RCPT TO. The address must be refused with 501 and reported back exactly as given.
    const QString bad = QStringLiteral("x@example.com>\r\nRCPT TO:<evil@example.com");
    Run run(settingsFor(server.port()), {QStringLiteral("a@example.com"), bad, QStringLiteral("b@example.com")});
    QString error;
    QVERIFY2(run.begin(&error), qPrintable(error));
    QVERIFY(run.finish());

    QCOMPARE(run.failed.size(), 1);
    QCOMPARE(run.failed[0].address, bad);
    QCOMPARE(run.failed[0].error, 501);
    QStringList arrived;
    // Collects all recipients of each envelope, not just the first, because an extra one would
    // show up as a second entry beside a proper address.
    for (const QJsonValue& v : server.messages())
        for (const QJsonValue& r : v.toObject()["rcpt"].toArray())
            arrived << r.toString();
    arrived.sort();
    QCOMPARE(arrived, (QStringList{"a@example.com", "b@example.com"}));
}

void TestSmtp::serverStoppingMidRunIsANetworkErrorSentAgainOnce()
{
    // The server never answers these after their data, so all five are in
    // flight when it goes away; "late" waits for a free slot.
    SmtpServer server;
    const QStringList hanging = addresses(QStringLiteral("hang"), 5);
    Run run(settingsFor(server.port()), hanging + QStringList{QStringLiteral("late@example.com")});
    QString error;
    QVERIFY2(run.begin(&error), qPrintable(error));
    // Five 354 replies in the log mean that all five connections have passed login and recipient
    // and reached the data phase. Killing the server earlier would catch some of them at another
    // step.
    QVERIFY(QTest::qWaitFor([&] { return run.log.count(QStringLiteral("S: 354 End data with <CR><LF>.<CR><LF>")) == 5; }, 30000));
    QVERIFY(run.failed.isEmpty());
    server.kill();
    QVERIFY(run.finish());

    QVERIFY(run.sent.isEmpty());
    QCOMPARE(run.failed.size(), 6);
    for (const Failure& f : run.failed) {
        QVERIFY2(f.error > 10000, qPrintable(QString::number(f.error)));
        QVERIFY(!f.text.isEmpty());
        // Sent once more on the same connection, then given up; "late" took
        // a slot that had just failed and still began at attempt 1.
        QCOMPARE(run.attempts.value(f.address), (QList<int>{1, 2}));
    }
    // One entry for each of the six addresses: the second attempt is announced, and no third one
    // follows.
    QCOMPARE(run.retries, QStringList(6, QStringLiteral("Normal")));
}

void TestSmtp::silentServerHoldsUpNoOtherConnection()
{
    // The server never answers the end of the first message; the twelve
    // others go through the four remaining connections meanwhile.
    SmtpServer server;
    MailSettings s = settingsFor(server.port());
    // Far longer than the 60 seconds waited below, so the hanging message cannot time out and free
    // its slot during the test.
    s.timeoutSeconds = 600;
    const QStringList others = addresses(QStringLiteral("c"), 12);
    // First in the list, so it takes slot 0. The checks on recipient(0) and trail[0] rely on this.
    Run run(s, QStringList{QStringLiteral("hang@example.com")} + others);
    QString error;
    QVERIFY2(run.begin(&error), qPrintable(error));
    QVERIFY(QTest::qWaitFor([&] { return run.sent.size() == 12; }, 60000));
    QVERIFY(run.failed.isEmpty());
    // attempts is filled by the processed signal alone, so a missing entry means the message has
    // had no outcome yet, good or bad.
    QVERIFY(!run.attempts.contains(QStringLiteral("hang@example.com")));
    QCOMPARE(run.sender.recipient(0), QStringLiteral("hang@example.com"));

    // Stopped, the waiting message reports nothing more.
    run.sender.stopAll();
    // Slot 0 is still marked busy, so Run would not have stopped by itself; finished comes from
    // the explicit stopAll(). The short wait afterwards gives a late signal time to show up before
    // the checks are repeated.
    QVERIFY(run.finish());
    QTest::qWait(100);
    QVERIFY(!run.attempts.contains(QStringLiteral("hang@example.com")));
    QCOMPARE(run.trail[0].last(), QStringLiteral("rcpt"));
}

void TestSmtp::unreadableAttachmentSendsNothing()
{
    SmtpServer server;
    QTemporaryDir dir;
    MailSettings s = settingsFor(server.port());
    const QString missing = dir.filePath(QStringLiteral("없는 파일.jpg"));
    s.attachments = {missing};
    Run run(s, addresses(QStringLiteral("x"), 2));
    QString error;
    // The attachment is checked in start() itself, so the caller learns of it at once and finish()
    // is not called.
    QVERIFY(!run.begin(&error));
    QCOMPARE(error, QStringLiteral("첨부 파일을 읽을 수 없습니다. : ") + missing);

    // A folder is no attachment either.
    s.attachments = {dir.path()};
    // The sender still holds the old settings, so the changed ones are handed over again. The
    // recipients are left in their slots from begin().
    run.sender.setSettings(s);
    QVERIFY(!run.sender.start(&error));
    QCOMPARE(error, QStringLiteral("첨부 파일을 읽을 수 없습니다. : ") + dir.path());

    // Gives a connection opened by mistake time to reach the server before the total is checked to
    // be 0.
    QTest::qWait(300);
    QCOMPARE(server.connections().second, 0);
    QVERIFY(run.log.isEmpty());
}


void TestSmtp::silentServerTakesTheConnectionsTimeOutOnce_data()
{
    // silentAt must be spelled exactly like a step passed to SilentServer::say(), or the server
    // would never fall silent. sent tells whether the message counts as delivered despite the
    // silence, which depends on whether the 250 after the data arrived.
    QTest::addColumn<QByteArray>("silentAt");
    QTest::addColumn<bool>("sent");
    // Accepts the connection and says nothing: curl alone would wait 120 s
    // for the greeting, and the window's second attempt as long again.
    QTest::newRow("greeting") << QByteArray("greeting") << false;
    QTest::newRow("end of data") << QByteArray("end of data") << false;
    // The message is taken; only the goodbye never comes.
    QTest::newRow("QUIT") << QByteArray("QUIT") << true;
}

void TestSmtp::silentServerTakesTheConnectionsTimeOutOnce()
{
    QFETCH(QByteArray, silentAt);
    QFETCH(bool, sent);
    const int timeout = 3;
    SilentServer server(silentAt);
    MailSettings s = settingsFor(server.port());
    s.user.clear();   // no AUTH: this server offers none
    s.timeoutSeconds = timeout;
    Run run(s, {QStringLiteral("a@example.com")});
    QElapsedTimer clock;
    clock.start();
    QString error;
    QVERIFY2(run.begin(&error), qPrintable(error));
    QVERIFY(run.finish());
    const qint64 ms = clock.elapsed();

    // One accepted connection although two attempts are reported: the second gives up without
    // connecting again.
    QCOMPARE(server.accepted, 1);
    if (sent) {
        QCOMPARE(run.sent, QStringList{QStringLiteral("a@example.com")});
        QVERIFY(run.failed.isEmpty());
    } else {
        QVERIFY(run.sent.isEmpty());
        QCOMPARE(run.failed.size(), 1);
        QCOMPARE(run.failed[0].error, 10028);
        QCOMPARE(run.failed[0].text, QStringLiteral("서버가 3초 안에 응답하지 않았습니다."));
        // The window's second attempt finds the time already spent.
        QCOMPARE(run.attempts.value(QStringLiteral("a@example.com")), (QList<int>{1, 2}));
    }
    // The time-out once, not once per attempt nor curl's own per reply.
    QVERIFY2(ms >= timeout * 1000 - 100 && ms < timeout * 1000 + 2500, qPrintable(QString::number(ms)));
}

// Both kinds of line break, a blank and a bracket, each placed where trimming the ends of the
// address would not remove it, except for the closing bracket, which trimming leaves alone anyway.
void TestSmtp::senderAddressThatWouldBreakAHeaderIsRefused_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("line break and a header") << QStringLiteral("shop@vetly.test\r\nBcc: all@example.com");
    QTest::newRow("line feed inside") << QStringLiteral("shop@vetly.test\nx");
    QTest::newRow("blank inside") << QStringLiteral("shop @vetly.test");
    QTest::newRow("bracket") << QStringLiteral("shop@vetly.test>");
}

void TestSmtp::senderAddressThatWouldBreakAHeaderIsRefused()
{
    QFETCH(QString, address);
    SmtpServer server;
    MailSettings s = settingsFor(server.port());
    s.senderAddress = address;
    Run run(s, addresses(QStringLiteral("x"), 2));
    QString error;
    // A bad sender address concerns all recipients, so the start is refused as a whole, unlike a
    // bad recipient, which fails alone with 501.
    QVERIFY(!run.begin(&error));
    QCOMPARE(error, QStringLiteral("보낸 메일 주소가 올바르지 않습니다. 빈칸이나 줄바꿈, < > 없이 입력하세요."));
    QTest::qWait(300);
    QCOMPARE(server.connections().second, 0);
}

// The guiless main supplies a QCoreApplication, whose event loop the sockets and timers need,
// without requiring a display. The moc file is included because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(TestSmtp)
#include "tst_smtp.moc"
