// The web view window against a small HTTP server on loopback: what the
// account pages' POST puts on the wire, what the window shows, its buttons,
// printing through the print dialog, and closing while a page still loads.
#include "messaging/ServicePages.h"
#include "messaging/ui/uWebPage.h"
#include "platform/Prompter.h"
#include "web/uDspWeb.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <optional>

namespace {

constexpr int kWait = 30000;   // the engine starts slowly on a busy machine

// One request as serve() took it off the socket: header names and values trimmed and in order of
// arrival, the body cut to the announced length.
struct Request {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Names match in any letter case, as HTTP has them, and the first match wins. A missing header
    // and an empty one both give an empty array.
    QByteArray header(const QByteArray& name) const
    {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
};

// Answers every path with a page titled by the path (with a link to
// "/next/"), "/favicon.ico" with 404, and holds paths under "/slow/"
// unanswered, counting those the browser gives up.
class PageServer : public QObject {
public:
    PageServer()
    {
        // No port is given, so the system picks a free one; url() reads it back from the server.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied until
            // it gives null.
            while (QTcpSocket* s = m_server.nextPendingConnection())
                serve(s);
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    QString base() const { return url(QString()); }
    messaging::WebPageRequest page(const char* path) const
    {
        messaging::WebPageRequest r;
        r.url = QUrl(url(QLatin1String(path)));
        return r;
    }
    // Compares the whole path and gives copies, so a list already taken does not grow when more
    // requests arrive. Requests the browser makes by itself, such as the icon, stay out of a
    // test's count this way.
    QList<Request> requests(const QByteArray& path) const
    {
        QList<Request> r;
        for (const Request& q : received)
            if (q.path == path)
                r << q;
        return r;
    }

    QList<Request> received;
    int dropped = 0;   // held requests whose connection the browser closed

private:
    // Collects a connection's bytes until a whole request is there, records it, then answers and
    // closes, or leaves it hanging for "/slow/". readyRead can come with any part of a request, so
    // each call parses the buffer again from its start and returns while something is lacking.
    void serve(QTcpSocket* s)
    {
        // Held by the lambda below, so each connection has its own buffer, which lasts as long as
        // that lambda stays connected.
        auto buffer = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
            buffer->append(s->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request r;
            // Splitting at the line feed leaves a carriage return on each line; the trimmed()
            // calls take it off.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            // "POST /join/ HTTP/1.1" gives the method POST and the path /join/. value() gives an
            // empty array where a part is missing, instead of reading out of range.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            r.method = first.value(0);
            r.path = first.value(1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon < 0)
                    continue;
                r.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
                if (r.headers.last().first.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = r.headers.last().second.toLongLong();
            }
            // The 4 is the blank line's "\r\n\r\n". With 200 bytes before it and a Content-Length
            // of 59, nothing is recorded until 263 bytes are in; without that header the length is
            // 0 and the request ends at the blank line.
            if (buffer->size() < end + 4 + length)
                return;
            r.body = buffer->mid(end + 4, length);
            buffer->remove(0, end + 4 + length);
            received << r;
            if (r.path.startsWith("/slow/")) {
                // Connected only for held requests, so the closing of an answered connection never
                // adds to the count.
                connect(s, &QTcpSocket::disconnected, this, [this] { ++dropped; });
                return;
            }
            QByteArray status = "200 OK", page;
            if (r.path == "/favicon.ico") {
                status = "404 Not Found";
            } else {
                // The title repeats the path, which is how the tests tell which page is showing.
                // The link is a block of fixed size, giving the mouse a target that does not
                // depend on fonts.
                page = "<html><head><meta charset=\"utf-8\"><title>" + r.path + "</title></head><body><h1>" + r.path
                       + " 페이지</h1><p><a id=\"next\" href=\"/next/\" style=\"display:block;width:300px;"
                         "height:100px\">다음 쪽</a></p></body></html>";
            }
            // page is already UTF-8, so size() counts bytes, as Content-Length needs, and not
            // characters. no-store keeps a refresh from being met out of the browser's cache,
            // where the server would not see it.
            s->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                     + QByteArray::number(page.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page);
            // Closes only after the bytes still waiting have been written.
            s->disconnectFromHost();
        });
    }

    QTcpServer m_server;
};

// The domain and partner code here come back in the bodies expected by servicePagePost_data();
// change both together.
messaging::XroshotSettings settingsFor(const PageServer& server)
{
    messaging::XroshotSettings s;
    s.domain = QStringLiteral("vetly.co.kr");
    s.partnerCode = QStringLiteral("20061234");
    s.pageServer = server.base() + QStringLiteral("/");   // a closing slash is dropped
    s.joinPage = server.url(QStringLiteral("/join/"));
    return s;
}

// Waits for the page under way to finish; gives whether it loaded.
bool finishLoad(TFrmDspWeb& w)
{
    // The spy sees only signals sent from here on. Call this straight after the load or click,
    // with no event processing between, or a finish already past leaves it waiting until the time
    // runs out.
    QSignalSpy spy(w.view(), &QWebEngineView::loadFinished);
    if (!spy.wait(kWait))
        return false;
    return spy.last().value(0).toBool();
}

// What a script on the page gives back; an invalid QVariant when no answer came.
QVariant runScript(TFrmDspWeb& w, const QString& script)
{
    // Shared with the callback, which may come after a test gave up waiting.
    auto answer = std::make_shared<std::optional<QVariant>>();
    // The answer comes through the event loop, so the loop below must keep events running. The
    // optional tells "no answer yet" from a script that answered with an invalid value.
    w.view()->page()->runJavaScript(script, [answer](const QVariant& v) { *answer = v; });
    QDeadlineTimer deadline(kWait);
    while (!answer->has_value() && !deadline.hasExpired())
        QTest::qWait(20);
    return answer->value_or(QVariant());
}

QString pageText(TFrmDspWeb& w)
{
    return runScript(w, QStringLiteral("document.body.innerText")).toString();
}

// The middle of the page's link, in the view's coordinates.
QPoint linkCentre(TFrmDspWeb& w)
{
    // The rectangle is relative to the visible part of the page: a left edge of 8 and a width of
    // 300 give x = 158. A page without the link, or no answer, gives (-1, -1), which callers check
    // for before using the mouse.
    const QVariantList centre = runScript(w, QStringLiteral("(function(){var r=document.getElementById('next')"
                                                            ".getBoundingClientRect();"
                                                            "return [r.left + r.width / 2, r.top + r.height / 2];})()"))
                                    .toList();
    return centre.size() == 2 ? QPoint(int(centre[0].toDouble()), int(centre[1].toDouble())) : QPoint(-1, -1);
}

} // namespace

class TstDspWeb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void servicePagePost_data();
    void servicePagePost();
    void joinPageIsGet();
    void backAndRefresh();
    void refreshResendsPost();
    void stopDuringSlowLoad();
    void closeDuringSlowLoad_data();
    void closeDuringSlowLoad();
    void linkUnderMouseShowsInStatus();
    void printThroughDialog();
    void cancelledPrintDialogPrintsNothing();
    void openerShowsWindowModally();
};

void TstDspWeb::servicePagePost_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    // The body is expected to end in a zero byte. It is added as a counted array because a plain
    // literal would be cut at its first zero.
    const QByteArray tail = "&domain=vetly.co.kr" + QByteArray(1, '\0');
    QTest::newRow("member") << int(messaging::ServicePage::Member) << "shop01" << QByteArray("/rivizuz/htm/member/")
                            << QByteArray("code= 20061234&userid=shop01") + tail;
    QTest::newRow("result") << int(messaging::ServicePage::Result) << "shop01" << QByteArray("/rivizuz/htm/result/")
                            << QByteArray("code= 20061234&userid=shop01") + tail;
    QTest::newRow("charge") << int(messaging::ServicePage::Charge) << "shop01" << QByteArray("/rivizuz/htm/charge/")
                            << QByteArray("code= 20061234&userid=shop01") + tail;
    // "&" and "=" in a user id stay inside its field.
    QTest::newRow("id with & and =") << int(messaging::ServicePage::Member) << "a&domain=x" << QByteArray("/rivizuz/htm/member/")
                                     << QByteArray("code= 20061234&userid=a%26domain%3Dx") + tail;
}

void TstDspWeb::servicePagePost()
{
    QFETCH(int, page);
    QFETCH(QString, userId);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    PageServer server;
    ScriptedPrompter prompter;
    TFrmDspWeb w;
    QCOMPARE(w.windowTitle(), QStringLiteral("크로샷 결과 조회"));
    w.show();
    // The data column holds the enum as an int, turned back here.
    w.load(messaging::servicePageRequest(messaging::ServicePage(page), userId, settingsFor(server)));
    QVERIFY(finishLoad(w));

    const QList<Request> got = server.requests(path);
    // Exactly one request: a page fetched twice would fail here even if it looked right in the
    // window.
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].method, QByteArray("POST"));
    QCOMPARE(got[0].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // Byte arrays are compared over their full length, so the blank after "code=" and the closing
    // zero byte both count.
    QCOMPARE(got[0].body, body);
    // The server made this title from the path it received, so a match shows that its answer
    // reached the view.
    QCOMPARE(w.view()->title(), QString::fromLatin1(path));
    QVERIFY2(pageText(w).contains(QString::fromLatin1(path) + QStringLiteral(" 페이지")), qPrintable(pageText(w)));
    QCOMPARE(w.statusText(), QStringLiteral("완료"));
    QVERIFY(!w.progress()->isVisible());
    QCOMPARE(prompter.entries.size(), 0);
}

void TstDspWeb::joinPageIsGet()
{
    PageServer server;
    TFrmDspWeb w;
    w.show();
    // The address comes from joinPage in the settings, unlike the service pages, whose paths are
    // expected under pageServer.
    w.load(messaging::joinPageRequest(settingsFor(server)));
    QVERIFY(finishLoad(w));
    const QList<Request> got = server.requests("/join/");
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].method, QByteArray("GET"));
    QVERIFY(got[0].body.isEmpty());
    QCOMPARE(w.view()->title(), QStringLiteral("/join/"));
}

void TstDspWeb::backAndRefresh()
{
    PageServer server;
    ScriptedPrompter prompter;
    TFrmDspWeb w;
    w.show();
    w.load(server.page("/first/"));
    QVERIFY(finishLoad(w));

    // Nothing to go back to: the page stays and nothing is said.
    w.backButton()->click();
    // There is no signal for "nothing happened", so a fixed pause gives a wrong move time to show.
    QTest::qWait(200);
    QCOMPARE(w.view()->url().path(), QStringLiteral("/first/"));

    // A click by the user: the engine skips pages left without one when going back.
    const QPoint onLink = linkCentre(w);
    QVERIFY(onLink.x() >= 0);
    // Set up ahead of the click, so the finish is caught however soon it comes.
    QSignalSpy loaded(w.view(), &QWebEngineView::loadFinished);
    // The engine takes its input in the view's focus proxy, not in the view itself.
    QTest::mouseClick(w.view()->focusProxy(), Qt::LeftButton, {}, onLink);
    QVERIFY(loaded.wait(kWait));
    QCOMPARE(w.view()->title(), QStringLiteral("/next/"));

    w.backButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.view()->title(), QStringLiteral("/first/"), kWait);

    // Counted after going back, since that step may or may not have asked the server again; only
    // the one request added by the refresh matters.
    const qsizetype before = server.requests("/first/").size();
    w.reloadButton()->click();
    QVERIFY(finishLoad(w));
    QCOMPARE(server.requests("/first/").size(), before + 1);
    QCOMPARE(w.view()->title(), QStringLiteral("/first/"));
    QCOMPARE(prompter.entries.size(), 0);
}

void TstDspWeb::refreshResendsPost()
{
    PageServer server;
    TFrmDspWeb w;
    w.show();
    // Kept so that the resent body can be compared with the very bytes of the first load.
    const auto request = messaging::servicePageRequest(messaging::ServicePage::Result, QStringLiteral("shop01"), settingsFor(server));
    w.load(request);
    QVERIFY(finishLoad(w));
    w.reloadButton()->click();
    QVERIFY(finishLoad(w));
    const QList<Request> got = server.requests("/rivizuz/htm/result/");
    // The first entry is the load, the second the refresh. A refresh turned into a GET would still
    // be counted here, so the method, body and type are checked too.
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[1].method, QByteArray("POST"));
    QCOMPARE(got[1].body, request.body);
    QCOMPARE(got[1].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
}

void TstDspWeb::stopDuringSlowLoad()
{
    PageServer server;
    TFrmDspWeb w;
    w.show();
    // Watches from before the load, so the single finish expected below covers the whole life of
    // the page.
    QSignalSpy finished(w.view(), &QWebEngineView::loadFinished);
    w.load(server.page("/slow/"));
    // Once the server holds the request, the load is surely under way and cannot end by itself, so
    // the progress bar and status can be checked without a race.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests("/slow/").size(), 1, kWait);
    QVERIFY(w.progress()->isVisible());
    QCOMPARE(w.statusText(), QStringLiteral("페이지를 여는 중입니다..."));

    w.stopButton()->click();
    // Two separate effects: the connection is given up, and the view reports one finish, as not
    // loaded. Either may come first, so both are polled.
    QTRY_COMPARE_WITH_TIMEOUT(server.dropped, 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
    QCOMPARE(finished[0][0].toBool(), false);
    QCOMPARE(w.statusText(), QStringLiteral("중지되었습니다."));
    QVERIFY(!w.progress()->isVisible());
}

// Two ways to end the window while its page hangs: through its close button, or by destroying it
// while still open.
void TstDspWeb::closeDuringSlowLoad_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("닫기") << true;
    QTest::newRow("freed") << false;
}

void TstDspWeb::closeDuringSlowLoad()
{
    QFETCH(bool, byButton);
    PageServer server;
    auto w = std::make_unique<TFrmDspWeb>();
    // open() returns at once, where exec() would hold the test until the dialog closed.
    w->open();
    w->load(server.page("/slow/"));
    QTRY_COMPARE_WITH_TIMEOUT(server.requests("/slow/").size(), 1, kWait);
    if (byButton) {
        QSignalSpy finished(w.get(), &QDialog::finished);
        w->closeButton()->click();
        // Checked without waiting: the click must have closed the dialog by the time it returns.
        QCOMPARE(finished.size(), 1);
        QVERIFY(!w->isVisible());
        // Closing alone gives the page up, before the window is freed.
        QTRY_COMPARE_WITH_TIMEOUT(server.dropped, 1, kWait);
    }
    w.reset();
    // For the "freed" row this is the real wait. After the button the count is already 1, and this
    // passes at once.
    QTRY_COMPARE_WITH_TIMEOUT(server.dropped, 1, kWait);
    // The engine goes on without the window; a later page still loads.
    TFrmDspWeb next;
    next.show();
    next.load(server.page("/after/"));
    QVERIFY(finishLoad(next));
    QCOMPARE(next.view()->title(), QStringLiteral("/after/"));
}

void TstDspWeb::linkUnderMouseShowsInStatus()
{
    PageServer server;
    TFrmDspWeb w;
    // A fixed size leaves room beside the 300 by 100 link, so the corner used below lies off it.
    w.resize(800, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.load(server.page("/first/"));
    QVERIFY(finishLoad(w));

    QWidget* surface = w.view()->focusProxy();
    QVERIFY(surface);
    const QPoint onLink = linkCentre(w);
    QVERIFY(onLink.x() >= 0);
    QTest::mouseMove(surface, onLink);
    QTRY_COMPARE_WITH_TIMEOUT(w.statusText(), server.url(QStringLiteral("/next/")), kWait);
    // Five pixels in from the bottom right corner is off the link, and the status must return to
    // the text left by the finished load.
    QTest::mouseMove(surface, QPoint(w.view()->width() - 5, w.view()->height() - 5));
    QTRY_COMPARE_WITH_TIMEOUT(w.statusText(), QStringLiteral("완료"), kWait);
}

void TstDspWeb::printThroughDialog()
{
    PageServer server;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    ScriptedPrompter prompter;
    // Stands in for the user: the printer is turned to a PDF file before the dialog is accepted,
    // so no real printer is needed.
    prompter.onDialog<QPrintDialog>([&](QPrintDialog& d) {
        d.printer()->setOutputFormat(QPrinter::PdfFormat);
        d.printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });
    TFrmDspWeb w;
    w.show();
    w.load(server.page("/first/"));
    QVERIFY(finishLoad(w));
    // Printing ends some time after the click; the signal's first value tells whether it worked.
    QSignalSpy printed(&w, &TFrmDspWeb::printed);
    w.printButton()->click();
    QVERIFY(printed.wait(kWait));
    QCOMPARE(printed[0][0].toBool(), true);
    QCOMPARE(prompter.texts(QStringLiteral("dialog")), QStringList{QStringLiteral("QPrintDialog")});

    // The engine prints each page as a picture: the heading must be on it.
    QProcess render;
    // At 30 dots per inch an A4 page is about 248 by 351 pixels, enough to find the heading.
    // -singlefile leaves the page number out of the name, so the result is page.png.
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("30"),
                                              QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    QVERIFY(render.waitForFinished(kWait));
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    // An image that could not be read is null; the tool's own error text then goes into the
    // failure message.
    QVERIFY2(!page.isNull(), render.readAllStandardError().constData());
    int dark = 0;
    // Looks only at the top sixth, where the heading stands: 58 rows of 351. Each pixel with a
    // grey value below 128 adds one, so a blank page gives 0 and fails.
    for (int y = 0; y < page.height() / 6; ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
}

void TstDspWeb::cancelledPrintDialogPrintsNothing()
{
    PageServer server;
    ScriptedPrompter prompter;   // no answer for the dialog: it is cancelled
    TFrmDspWeb w;
    w.show();
    w.load(server.page("/first/"));
    QVERIFY(finishLoad(w));
    QSignalSpy printed(&w, &TFrmDspWeb::printed);
    w.printButton()->click();
    QCOMPARE(prompter.texts(QStringLiteral("dialog")), QStringList{QStringLiteral("QPrintDialog")});
    // Passes only after a full second without the signal. The empty error list then shows that
    // cancelling is not reported as a failure.
    QVERIFY(!printed.wait(1000));
    QCOMPARE(prompter.texts(QStringLiteral("error")), QStringList());
}

void TstDspWeb::openerShowsWindowModally()
{
    PageServer server;
    ScriptedPrompter prompter;
    installDspWebOpener();
    QString caption, title;
    // Runs while the window is up, so what it shows has to be copied out here for the checks
    // below. If the load fails, title stays empty and its comparison fails.
    prompter.onDialog<TFrmDspWeb>([&](TFrmDspWeb& w) {
        caption = w.windowTitle();
        if (finishLoad(w))
            title = w.view()->title();
    });
    openWebPage(messaging::servicePageRequest(messaging::ServicePage::Charge, QStringLiteral("shop01"), settingsFor(server)),
                nullptr);
    // Taken out before the checks, because a failing QCOMPARE leaves the function at once and the
    // opener would stay installed.
    setWebPageOpener({});
    QCOMPARE(caption, QStringLiteral("크로샷 결과 조회"));
    QCOMPARE(title, QStringLiteral("/rivizuz/htm/charge/"));
    QCOMPARE(server.requests("/rivizuz/htm/charge/").size(), 1);
    QCOMPARE(server.requests("/rivizuz/htm/charge/")[0].method, QByteArray("POST"));
}

int main(int argc, char** argv)
{
    // Comes ahead of the QApplication, since Qt WebEngine needs its set-up made before the
    // application object exists.
    prepareWebEngine();
    QApplication app(argc, argv);
    TstDspWeb t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_dspweb.moc"
