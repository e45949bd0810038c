// 1,000 recipients through the mail sender's five connections to aiosmtpd
// on loopback (tests/messaging/smtp_server.py, started here). Prints each
// run's wall time and the longest the event loop went without turning, seen
// as the largest gap between ticks of a 10 ms timer: that is how long the
// e-mail window would have been deaf to the user.
//
//   bench_mail [recipients=1000] [runs=3]
#include "messaging/SmtpSender.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace messaging;

namespace {

// Measures a mass mailing against a local SMTP server and how long it holds up the event loop.
// main starts the server as a child process, learns its port from the first line it prints and
// calls runOnce for each run, all on that one server. runOnce fills five slots and starts the
// sender; from then on the sender's signals drive the work, handing a freed slot the next address
// until none is left. The totals come back in a Result, from which main prints the medians.
struct Result {
    double seconds = 0;
    double maxGapMs = 0;
    int sent = 0;
    int failed = 0;
};

Result runOnce(int port, int recipients)
{
    MailSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.user = QStringLiteral("bench");
    s.password = QStringLiteral("bench-pw");
    s.senderName = QStringLiteral("멍멍 펫샵");
    s.senderAddress = QStringLiteral("shop@vetly.test");
    s.subject = QStringLiteral("봄맞이 미용 할인 안내");
    s.body = QStringLiteral("<p>안녕하세요, 고객님!</p>").repeated(40);
    s.timeoutSeconds = 60;

    QStringList pending;
    for (int i = 0; i < recipients; ++i)
        pending << QStringLiteral("customer%1@example.com").arg(i);

    SmtpSender sender;
    sender.setSettings(s);
    Result r;
    QVector<bool> busy(5, false);
    bool done = false;
    // Gives slot n its next recipient, stopping and resetting it first. With none left the slot
    // goes idle, and the last one to do so stops the sender. With three recipients only slots 0 to
    // 2 were ever busy, so the idle ones don't hold this up.
    auto handNext = [&](int n) {
        sender.stop(n);
        sender.reset(n);
        if (!pending.isEmpty()) {
            sender.setRecipient(n, pending.takeFirst());
            sender.send(n);
            return;
        }
        busy[n] = false;
        if (!busy.contains(true))
            sender.stopAll();
    };
    QObject::connect(&sender, &MailSender::closedAfterMessage, [&](int n) {
        ++r.sent;
        handNext(n);
    });
    QObject::connect(&sender, &MailSender::processed, [&](int n, int attempt, int, int error, const QString&) {
        // A code above 10000 is tried again while attempt is below 2; the slot still has its
        // recipient, so none is taken from the list. Other positive codes count as failed. Zero
        // adds nothing here, because successes are counted in closedAfterMessage.
        if (error > 10000 && attempt < 2) {
            sender.send(n);
        } else if (error > 0) {
            ++r.failed;
            handNext(n);
        }
    });
    QObject::connect(&sender, &MailSender::finished, [&] { done = true; });

    QElapsedTimer gap;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // The gap includes the timer's own interval, so an idle loop shows about 10 ms, not 0.
        r.maxGapMs = std::max(r.maxGapMs, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });

    QElapsedTimer wall;
    wall.start();
    gap.start();
    tick.start();
    // Recipients are only assigned here, without send(); start() below sets the slots going.
    for (int n = 0; n < 5 && !pending.isEmpty(); ++n) {
        sender.setRecipient(n, pending.takeFirst());
        busy[n] = true;
    }
    QString error;
    if (!sender.start(&error))
        qFatal("start refused: %s", qPrintable(error));
    // Sleeps until there is something to handle; the signals above arrive in here, and finished
    // ends the loop.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    r.seconds = wall.nsecsElapsed() / 1e9;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int recipients = argc > 1 ? atoi(argv[1]) : 1000;
    const int runs = argc > 2 ? atoi(argv[2]) : 3;

    QTemporaryDir dir;
    QProcess server;
    server.setProgram(QStringLiteral("/usr/bin/python3"));
    // User and password must match the ones runOnce puts in its settings.
    server.setArguments({QStringLiteral(VETLY_SMTP_SERVER), QStringLiteral("serve"), dir.path(),
                         QStringLiteral("--user"), QStringLiteral("bench"), QStringLiteral("--password"),
                         QStringLiteral("bench-pw"), QStringLiteral("--discard")});
    // Errors go to our own stderr, which leaves stdout to the port line read below.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start();
    if (!server.waitForStarted(10000) || !server.waitForReadyRead(10000))
        qFatal("the mail server did not start (python3-aiosmtpd installed?)");
    const QByteArray line = server.readLine().trimmed();
    if (!line.startsWith("PORT "))
        qFatal("the mail server said %s", line.constData());
    // "PORT 8025" gives 8025: the first five characters are skipped.
    const int port = line.mid(5).toInt();

    std::vector<double> seconds, gaps;
    for (int i = 0; i < runs; ++i) {
        const Result r = runOnce(port, recipients);
        std::printf("run %d: %d sent, %d failed, %.2f s, event loop blocked at most %.1f ms\n",
                    i + 1, r.sent, r.failed, r.seconds, r.maxGapMs);
        seconds.push_back(r.seconds);
        gaps.push_back(r.maxGapMs);
    }
    // Sorting puts the median at size / 2 and the worst gap at the back.
    std::sort(seconds.begin(), seconds.end());
    std::sort(gaps.begin(), gaps.end());
    std::printf("%d recipients, 5 connections: median %.2f s (target under 20 s); "
                "median of the longest event-loop gaps %.1f ms, worst %.1f ms\n",
                recipients, seconds[seconds.size() / 2], gaps[gaps.size() / 2], gaps.back());
    server.kill();
    server.waitForFinished(5000);
    return 0;
}
