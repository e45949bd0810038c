// Downloads from the maker's server, end to end against a local server: what
// each dialog keeps, what it says, and that a failed download never leaves a
// file behind or spoils an older one.
#include "DiskReader.h"
#include "DownloadServer.h"
#include "ScreenFixture.h"
#include "base/Login.h"
#include "base/ProgramDir.h"
#include "frame/uMain.h"
#include "maintenance/Download.h"
#include "maintenance/ui/uDownload.h"
#include "platform/Prompter.h"
#include "store/Database.h"
#include "store/Table.h"
#include <QAction>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>
#include <algorithm>
#include <limits>
#include <memory>
#include <openssl/evp.h>

namespace {

const QString kStatus = "Status Message";
const QString kFailure = "서버에 파일이 없거나, 서버에 연결할 수 없습니다.";
// The boxes are compared with this text exactly, so its two spaces after the first word count; the
// postal dialog's closing message has a single one.
const QString kDone = "받기가  완료 되었습니다.";

// Fills a buffer that starts uninitialized, so the loop has to write each byte. bounded(256)
// excludes its upper end and gives 0 to 255, which lets bodies hold zero bytes and line ends that
// a text-minded transfer would spoil.
QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// A file that cannot be opened yields "<missing>", which keeps it apart from an empty one;
// helpMenu() compares against that very word.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// QVERIFY and QCOMPARE return only from this helper when they fail. The calling test is marked as
// failed but runs on with whatever is on the disk.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Compared with startsWith, so the dialog may add details after this sentence.
const QString kNotTheMakers = "받은 유틸리티가 제작사의 것인지 확인할 수 없어 저장하지 않았습니다.";

// An Ed25519 key pair made for the test; the program only ever sees the public half.
class SigningKey {
public:
    SigningKey()
    {
        // OpenSSL makes the key in three steps: a context for the algorithm, its initialization,
        // then the generation. These calls report success as 1 and may report failure as 0 or a
        // negative number, hence the comparison with 1.
        EVP_PKEY_CTX* c = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        if (!c || EVP_PKEY_keygen_init(c) != 1 || EVP_PKEY_keygen(c, &m_key) != 1)
            qFatal("no Ed25519 key");
        EVP_PKEY_CTX_free(c);
    }
    ~SigningKey() { EVP_PKEY_free(m_key); }
    QByteArray publicKey() const
    {
        QByteArray b(32, 0);
        // n goes in as the size of the buffer and comes back as the number of bytes written. A raw
        // Ed25519 public key has exactly 32, so another count stops the run.
        size_t n = size_t(b.size());
        if (EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(b.data()), &n) != 1 || n != 32)
            qFatal("no public key");
        return b;
    }
    QByteArray sign(const QByteArray& data) const
    {
        // An Ed25519 signature is 64 bytes, whatever the length of the data.
        QByteArray sig(64, 0);
        size_t n = size_t(sig.size());
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // The digest argument stays null because Ed25519 does its own hashing and OpenSSL refuses
        // a separate digest for it. For the same reason the message is signed in one call and not
        // fed in pieces.
        if (EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key) != 1
            || EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &n,
                              reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size())) != 1)
            qFatal("cannot sign");
        EVP_MD_CTX_free(ctx);
        return sig;
    }

private:
    // Null at first so that the key generation allocates the key. The object owns it and frees it
    // in the destructor, so a SigningKey must not be copied: both copies would free the same key.
    EVP_PKEY* m_key = nullptr;
};

// The line sha256sum would print: 64 hex digits, two spaces, the file name and a line end. Taking
// left(64) of it leaves the bare digest, which one of the signature cases serves.
QByteArray sha256Line(const QByteArray& data, const QString& name)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() + "  " + name.toUtf8() + "\n";
}

// The postal directory on disk, one "code/town/island" a row.
QString postalRows(const QString& dbFile)
{
    // The inner SELECT fixes the row order by Num before the rows are joined. ifnull is needed
    // because joining a NULL with || gives NULL, and group_concat would then drop the whole row:
    // an old town without an island would vanish instead of reading "100011/옛동/".
    return diskValue(dbFile, "SELECT group_concat(Zipcode || '/' || Dong || '/' || ifnull(iland, ''), ';')"
                             " FROM (SELECT * FROM Zipcode ORDER BY Num)");
}

// A boxed message as "title | text".
QString boxed(const QString& title, const QString& text) { return title + " | " + Prompter::displayText(text); }

} // namespace

// Each test serves a file from the local server, points a dialog at it, clicks through press(),
// and then compares the message boxes, the files in the program directory and the rows on disk.
// init() gives each test, and each data row, a new fixture and an empty list of boxes, while the
// server lives for the whole run. The words passed to the server's address() choose how it behaves
// for that dialog, such as dropping the body or leaving out the length.
class TstDownload : public QObject {
    Q_OBJECT
private:
    // Shared by all tests, so a file put by one is still served in the next. A test that needs a
    // file to be absent has to remove it itself.
    std::unique_ptr<DownloadServer> server;
    std::unique_ptr<ScreenFixture> fixture;
    QStringList boxes;   // every message box the dialogs showed

    // The one row the directory holds before a download: "100011/옛동/".
    void addOldTown()
    {
        store::Table zip(Dm->db(), "Zipcode");
        zip.open();
        zip.append();
        zip.fieldByName("Zipcode").setAsString("100011");
        zip.fieldByName("Dong").setAsString("옛동");
        zip.post();
    }
    // Presses the dialog's button and waits for the end of that click.
    bool press(TFrmDownloadBase& d)
    {
        // The spy is connected before the click so that the signal cannot be missed. wait() counts
        // only signals that arrive while it runs, so this relies on done being emitted from the
        // event loop and not inside click(). The signal's first argument tells whether the
        // download succeeded.
        QSignalSpy spy(&d, &TFrmDownloadBase::done);
        d.downloadButton()->click();
        // A timeout ends the run instead of returning false, because false is what the failure
        // tests expect and a hanging download would pass for a refused one.
        if (!spy.wait(30000))
            qFatal("the download did not end");
        return spy.first().first().toBool();
    }
    // The program directory's file names, but the ini files the fixture writes.
    QStringList programFiles() const
    {
        // The trailing stars and the dot-file pattern, together with QDir::Hidden, also catch
        // names with a suffix or a leading dot. A left-over work file, checksum or signature of
        // such a name therefore breaks the comparison with the single expected file.
        return QDir(ProgramDir::path()).entryList({"*.chm*", "vtutil*", ".*.chm*"}, QDir::Files | QDir::Hidden);
    }

public Q_SLOTS:
    // The desktop's handler for local files, while a test stands in for it.
    void openUrl(const QUrl& url) { opened << url; }

private:
    // Filled by openUrl(), which is a public slot because QTest runs private slots as tests.
    // init() does not empty this list, so helpMenu() clears it before use.
    QList<QUrl> opened;

private Q_SLOTS:
    void initTestCase() { server = std::make_unique<DownloadServer>(); }
    void cleanupTestCase() { server.reset(); }
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        boxes.clear();
        // Plays the user: each message box is noted as "title | text" and answered with OK, in the
        // order shown. The fixture must exist first, since the handler is registered with its
        // prompts.
        fixture->prompts.onDialog<QMessageBox>([this](QMessageBox& b) {
            boxes << b.windowTitle() + " | " + b.text();
            return int(QMessageBox::Ok);
        });
    }
    void cleanup()
    {
        // The login is global and outlives the fixture, so it is reset here; otherwise a test that
        // logs in would leave the next one logged in.
        login::current() = {};
        fixture.reset();
    }

    void progressText_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // A maximum of 0 stands for an unknown length: 2048 bytes in one second still give 2.00
        // KB/s, but no time left can be worked out and that part is omitted.
        QTest::newRow("no length") << qint64(2048) << qint64(0) << qint64(1000) << "Download Speed 2.00 KB/s";
        // With nothing received there is no speed to divide by, so the time left is omitted
        // although the length is known.
        QTest::newRow("nothing yet") << qint64(0) << qint64(4096) << qint64(300) << "Download Speed 0.00 KB/s";
        // 92160 bytes are left at 10240 a second, which makes 9 seconds. Figures below ten are
        // padded with a space, not a zero.
        QTest::newRow("seconds") << qint64(10240) << qint64(102400) << qint64(1000)
                                 << "Download Speed 10.00 KB/s; 남은 시간 :  0: 0: 9";
        // 10736369664 bytes are left at 1048576 a second: 10239 seconds, or 2 hours, 50 minutes
        // and 39 seconds. The length is beyond 32 bits, so the sum has to be done in 64.
        QTest::newRow("hours") << qint64(1048576) << qint64(10737418240) << qint64(1000)
                               << "Download Speed 1024.00 KB/s; 남은 시간 :  2:50:39";
        // No elapsed time must not divide by zero. The result is the one for 1 ms: 1 KB in a
        // thousandth of a second, 1000.00 KB/s.
        QTest::newRow("same millisecond") << qint64(1024) << qint64(1024) << qint64(0)
                                          << "Download Speed 1000.00 KB/s; 남은 시간 :  0: 0: 0";
        // A server may announce a length no counter holds; the time left is bounded.
        QTest::newRow("largest length") << qint64(1) << std::numeric_limits<qint64>::max() << qint64(1000000)
                                        << "Download Speed 0.00 KB/s; 남은 시간 : 99:59:59";
        // 4000 bytes more than announced would make the time left negative; it is held at zero.
        QTest::newRow("more than announced") << qint64(5000) << qint64(1000) << qint64(1000)
                                             << "Download Speed 4.88 KB/s; 남은 시간 :  0: 0: 0";
    }
    void progressText()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, maximum);
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(download::progressText(received, maximum, ms), text);
    }

    void announcedLength_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("length");
        const qint64 most = std::numeric_limits<qint64>::max();
        QTest::newRow("none") << QByteArray() << qint64(-1);
        QTest::newRow("plain") << QByteArray(" 70000 ") << qint64(70000);
        QTest::newRow("largest") << QByteArray("9223372036854775807") << most;
        // A length too big for qint64 becomes the largest value and not -1. The difference
        // matters: -1 means "no length" and lets the body start, while the largest value is over
        // any smaller ceiling and is refused at the head.
        QTest::newRow("past the largest") << QByteArray("9223372036854775808") << most;
        QTest::newRow("twenty digits") << QByteArray("99999999999999999999") << most;
        QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
        QTest::newRow("not a number") << QByteArray("12a") << qint64(-1);
        // A list of values is not taken as a length, even when both values agree.
        QTest::newRow("two values") << QByteArray("10, 10") << qint64(-1);
    }
    void announcedLength()
    {
        QFETCH(QByteArray, header);
        QFETCH(qint64, length);
        QCOMPARE(download::announcedLength(header), length);
    }

    // What reaches the work file from a head and pieces, against a ceiling of 100.
    void replyKeepsToItsCeilingAndLength_data()
    {
        QTest::addColumn<qint64>("length");        // announced; -1 none
        QTest::addColumn<QList<int>>("pieces");    // sizes
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("proved");
        QTest::addColumn<bool>("tooLarge");
        QTest::addColumn<int>("written");
        // 40 + 50 meets the announced 90, so the body is both whole and proved whole. The next row
        // has the same pieces without a length: it counts as whole, but nothing proves it.
        QTest::newRow("announced, whole") << qint64(90) << QList<int>{40, 50} << true << true << false << 90;
        QTest::newRow("no length, whole") << qint64(-1) << QList<int>{40, 50} << true << false << false << 90;
        // The ceiling itself is allowed; only a body beyond 100 is too large.
        QTest::newRow("exactly the ceiling") << qint64(-1) << QList<int>{100} << true << false << false << 100;
        // Both calls accept what they get here. The shortfall of 40 against 90 shows only when
        // end() is called.
        QTest::newRow("cut before the length") << qint64(90) << QList<int>{40} << false << false << false << 40;
        // The second piece would bring 40 to 60, past the announced 50. It is refused as a whole,
        // not written up to the limit, so 40 bytes remain.
        QTest::newRow("more than announced") << qint64(50) << QList<int>{40, 20} << false << false << false << 40;
        // The second piece would make 120, past the ceiling of 100, so 60 bytes stay written and
        // the third piece is never offered.
        QTest::newRow("past the ceiling") << qint64(-1) << QList<int>{60, 60, 60} << false << false << true << 60;
        // The announced length alone is over the ceiling, so head() already refuses and not one
        // byte is written.
        QTest::newRow("announced past it") << qint64(101) << QList<int>{10} << false << false << true << 0;
        QTest::newRow("announced the largest")
            << std::numeric_limits<qint64>::max() << QList<int>{10} << false << false << true << 0;
        // Zero is a real announced length, unlike -1, so an empty body meets it and is proved
        // whole without any piece.
        QTest::newRow("empty body") << qint64(0) << QList<int>{} << true << true << false << 0;
    }
    void replyKeepsToItsCeilingAndLength()
    {
        QFETCH(qint64, length);
        QFETCH(QList<int>, pieces);
        QFETCH(bool, whole);
        QFETCH(bool, proved);
        QFETCH(bool, tooLarge);
        QFETCH(int, written);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        download::Reply r(&sink, 100);
        // Follows the order a caller has to keep: head() first, then pieces as long as the answer
        // is true, and end() only if nothing was refused.
        bool going = r.head(length);
        for (int n : pieces)
            if (going)
                going = r.piece(QByteArray(n, 'x').constData(), n);
        if (going)
            r.end();
        QCOMPARE(r.whole(), whole);
        QCOMPARE(r.provedWhole(), proved);
        QCOMPARE(r.tooLarge(), tooLarge);
        QCOMPARE(int(sink.size()), written);
        // An error text is present exactly when the body is not whole, including the case where
        // only end() noticed it.
        QCOMPARE(r.error().isEmpty(), whole);
        // Nothing more is taken once it has stopped.
        if (!whole)
            QVERIFY(!r.piece("x", 1));
    }

    void workFileThatRefusesStopsTheBody()
    {
        QTemporaryFile full;
        QVERIFY(full.open());
        full.close();   // writes now fail, as on a full disk
        download::Reply r(&full, 1000);
        // The missing length is accepted, so the refusal that follows comes from the write and not
        // from the head.
        QVERIFY(r.head(-1));
        QVERIFY(!r.piece("abc", 3));
        QVERIFY(r.error().startsWith("받은 내용을 기록할 수 없습니다."));
        QVERIFY(!r.whole());
    }

    void serverAddress_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("url");
        QTest::newRow("default") << "" << "https://www.vetly.co.kr/help/vetly.chm";
        // A value of blanks counts as no value and falls back to the default address.
        QTest::newRow("blank") << "[Download]\nServer=  \n" << "https://www.vetly.co.kr/help/vetly.chm";
        // A bare host gets https in front.
        QTest::newRow("host only") << "[Download]\nServer=down.example.kr\n" << "https://down.example.kr/help/vetly.chm";
        // Section and key are found in lower case too. The given scheme, port and folder are kept,
        // and the slash at the end of the folder does not double the one that starts the path.
        QTest::newRow("folder, slash") << "[download]\nserver=http://10.0.0.5:8080/vetly/\n"
                                       << "http://10.0.0.5:8080/vetly/help/vetly.chm";
    }
    void serverAddress()
    {
        QFETCH(QString, ini);
        QFETCH(QString, url);
        // Written before the dialog is made, because the dialog is expected to hold this address
        // without any call to setServer().
        writeFile(ProgramDir::file("Vetly.ini"), ini.toUtf8());
        QCOMPARE(download::urlFor(download::serverAddress(), "/help/vetly.chm").toString(), url);
        TFrmHelpDown d;
        QCOMPARE(d.server(), download::serverAddress());
    }

    void helpIsSavedAndTheDialogCloses()
    {
        const QByteArray help = randomBytes(70000);
        server->put("/help/vetly.chm", help);
        writeFile(TFrmHelpDown::target(), "an older help file");
        TFrmHelpDown d;
        QCOMPARE(d.windowTitle(), QString("도움말 다운로드"));
        QCOMPARE(d.downloadButton()->text(), QString("다운로드"));
        d.setServer(server->address());
        QVERIFY(press(d));
        QCOMPARE(fileBytes(TFrmHelpDown::target()), help);
        QCOMPARE(boxes, QStringList{boxed(kStatus, kDone)});
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.statusText(), QString("Transfer Complete."));
        QCOMPARE(d.bar()->value(), 0);
        // The target is the only matching file left, so the work file was renamed or removed.
        QCOMPARE(programFiles(), QStringList{"vetly.chm"});

        // The exchange: what was sent in red, what came back in blue.
        QStringList lines;
        for (int i = 0; i < d.log()->count(); ++i)
            lines << d.log()->item(i)->text();
        // indexOf() gives -1 for a line that is absent. The check below wants the request to be
        // there and the reply to come after it, and prints the whole log if not.
        const int get = int(lines.indexOf("->> GET /help/vetly.chm HTTP/1.1"));
        const int ok = int(lines.indexOf("<<- HTTP/1.1 200 OK"));
        QVERIFY2(get >= 0 && ok > get, qPrintable(lines.join('\n')));
        QVERIFY(lines.contains("<<- Content-Length: 70000"));
        QCOMPARE(d.log()->item(get)->foreground().color(), QColor(Qt::red));
        QCOMPARE(d.log()->item(ok)->foreground().color(), QColor(Qt::blue));
        QCOMPARE(d.log()->item(0)->foreground().color(), QColor(Qt::blue));  // a status report
    }

    void failedDownloadsWriteNothing_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");   // what the box begins with
        // A redirect is not followed, even though its Location names the same file. The box gets
        // another title and shows the head of the reply.
        QTest::newRow("redirect") << "redirect" << true << "Exception!" << "HTTP/1.1 302 Found\nLocation: /help/vetly.chm";
        QTest::newRow("not found") << "" << false << kStatus << kFailure;
        QTest::newRow("dropped mid-body") << "drop" << true << kStatus << kFailure;
        QTest::newRow("no server") << "closed" << true << kStatus << kFailure;
    }
    void failedDownloadsWriteNothing()
    {
        QFETCH(QString, words);
        QFETCH(bool, onServer);
        QFETCH(QString, title);
        QFETCH(QString, text);
        if (onServer)
            server->put("/help/vetly.chm", randomBytes(50000));
        else
            server->remove("/help/vetly.chm");
        // The older file must survive each of these failures byte for byte; it is compared after
        // the click.
        writeFile(TFrmHelpDown::target(), "an older help file");

        TFrmHelpDown d;
        if (words == "closed") {
            // A port nobody listens on: taken, then let go.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            // The port has to be read before close(), since serverPort() returns 0 for a server
            // that is not listening.
            d.setServer(QString("http://127.0.0.1:%1").arg(probe.serverPort()));
            probe.close();
        } else {
            d.setServer(server->address(words));
        }
        QVERIFY(!press(d));
        QCOMPARE(boxes.size(), 1);
        // Only the beginning is compared, as the redirect's box goes on with further header lines.
        QVERIFY2(boxes[0].startsWith(title + " | " + text), qPrintable(boxes[0]));
        QCOMPARE(fileBytes(TFrmHelpDown::target()), QByteArray("an older help file"));
        QCOMPARE(programFiles(), QStringList{"vetly.chm"});
        QVERIFY(d.result() != QDialog::Accepted);
        QVERIFY(d.downloadButton()->isEnabled());

        // Each click downloads again.
        server->put("/help/vetly.chm", "now it is there");
        // The same dialog object is used again, which shows that a failure leaves it ready for
        // another attempt.
        d.setServer(server->address());
        QVERIFY(press(d));
        QCOMPARE(fileBytes(TFrmHelpDown::target()), QByteArray("now it is there"));
    }

    void bodyWithoutLengthCompletes()
    {
        const QByteArray help = randomBytes(30000);
        server->put("/help/vetly.chm", help);
        TFrmHelpDown d;
        d.setServer(server->address("slow/nolength"));
        QList<int> maxima;
        // The bar's maximum is sampled at each speed report, while the body is still arriving;
        // after the end it would say nothing about the transfer.
        connect(&d, &TFrmDownloadBase::statusChanged, this, [&](const QString& s) {
            if (s.startsWith("Download Speed"))
                maxima << d.bar()->maximum();
        });
        QVERIFY(press(d));
        QCOMPARE(fileBytes(TFrmHelpDown::target()), help);
        // Without this check the next comparison would also hold for an empty list. A maximum of 0
        // is what makes a QProgressBar show a busy sign instead of a share.
        QVERIFY(!maxima.isEmpty());
        QCOMPARE(maxima, QList<int>(maxima.size(), 0));
        QCOMPARE(boxes, QStringList{boxed(kStatus, kDone)});
    }

    void bodyStreamsToAWorkFile()
    {
        // While the body arrives it is on the disk in the work file, as long
        // as what was received, and the older file is untouched; at the end
        // that file is the target.
        const QByteArray help = randomBytes(200000);
        server->put("/help/vetly.chm", help);
        writeFile(TFrmHelpDown::target(), "an older help file");
        TFrmHelpDown d;
        d.setServer(server->address("slow"));
        QList<qint64> sizes, received;
        // Runs at the moment the bar moves, so the size on disk is compared with the bytes counted
        // at that very step. The dialog has to push each piece through to the file before it moves
        // the bar, or the size would lag behind.
        connect(d.bar(), &QProgressBar::valueChanged, this, [&](int v) {
            // The bar's return to 0 belongs to no piece.
            if (v == 0)
                return;
            QVERIFY(d.workFile());
            sizes << QFileInfo(d.workFile()->fileName()).size();
            received << v;
            QCOMPARE(fileBytes(TFrmHelpDown::target()), QByteArray("an older help file"));
        });
        QVERIFY(press(d));
        // Makes sure the body really came in several pieces; with a single one the comparison
        // would prove little.
        QVERIFY2(sizes.size() >= 5, qPrintable(QString::number(sizes.size())));
        QCOMPARE(sizes, received);
        QVERIFY(!d.workFile());
        QCOMPARE(fileBytes(TFrmHelpDown::target()), help);
        QCOMPARE(programFiles(), QStringList{"vetly.chm"});
        // Temporary files are commonly readable by their owner alone. The finished file must be
        // readable by other users as well, so the permissions have to be widened along the way.
        QCOMPARE(QFileInfo(TFrmHelpDown::target()).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
    }

    void bodyPastItsCeilingReplacesNothing_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("size");   // of the file on the server
        // The file itself is well below the ceiling; it is the endless sending that must be
        // stopped.
        QTest::newRow("no length, never ending") << "endless" << 50000;
        QTest::newRow("no length, over") << "nolength" << 300000;
        QTest::newRow("announced over") << "" << 300000;
        // Only 1000 bytes exist, so the announced length alone has to cause the refusal.
        QTest::newRow("announced 2^63 - 1") << "huge" << 1000;
    }
    void bodyPastItsCeilingReplacesNothing()
    {
        QFETCH(QString, words);
        QFETCH(int, size);
        server->put("/help/vetly.chm", randomBytes(size));
        writeFile(TFrmHelpDown::target(), "an older help file");
        TFrmHelpDown d;
        // 262144 bytes, low enough for a body of 300000 to go past it. The message states it as
        // 256 KB.
        d.setCeiling(256 * 1024);
        d.setServer(server->address(words));
        qint64 most = 0;
        connect(d.bar(), &QProgressBar::valueChanged, this, [&](int v) { most = std::max<qint64>(most, v); });
        QStringList shown;
        connect(&d, &TFrmDownloadBase::statusChanged, this, [&](const QString& s) { shown << s; });
        QVERIFY(!press(d));
        QCOMPARE(boxes, QStringList{boxed(kStatus, "서버의 파일[vetly.chm]이 받을 수 있는 크기(256 KB)보다 커서 "
                                                   "받기를 멈추었습니다.\r아무것도 바꾸지 않았습니다.")});
        QCOMPARE(fileBytes(TFrmHelpDown::target()), QByteArray("an older help file"));
        QCOMPARE(programFiles(), QStringList{"vetly.chm"});
        // Bytes over the ceiling may not even be counted on the bar, let alone kept.
        QVERIFY(most <= 256 * 1024);
        QVERIFY(d.downloadButton()->isEnabled());
        // A huge or exceeded length must not turn the time left into a negative number.
        for (const QString& s : shown.filter("남은 시간"))
            QVERIFY2(!s.contains('-'), qPrintable(s));
    }

    void slowDownloadShowsItsProgress()
    {
        const QByteArray help = randomBytes(200000);
        server->put("/help/vetly.chm", help);
        TFrmHelpDown d;
        d.setServer(server->address("slow"));
        QStringList shown;
        QList<int> values;
        connect(&d, &TFrmDownloadBase::statusChanged, this, [&](const QString& s) { shown << s; });
        connect(d.bar(), &QProgressBar::valueChanged, this, [&](int v) {
            values << v;
            // Checked at each change, so the maximum has to be set before the first value and must
            // still stand when the bar returns to 0.
            QCOMPARE(d.bar()->maximum(), 200000);
        });
        QVERIFY(press(d));

        // The hour, minute and second fields are two wide and may begin with a space, as in " 0:
        // 0: 9".
        static const QRegularExpression figures(
            "^Download Speed [0-9]+\\.[0-9]{2} KB/s; 남은 시간 : [ 0-9]{2}:[ 0-9]{2}:[ 0-9]{2}$");
        const QStringList speeds = shown.filter("Download Speed");
        QVERIFY2(speeds.size() >= 5, qPrintable(shown.join('\n')));
        for (const QString& s : speeds)
            QVERIFY2(figures.match(s).hasMatch(), qPrintable(s));
        // The bar went up through the pieces to the whole body, then back to 0.
        QVERIFY2(values.size() >= 6, qPrintable(QString::number(values.size())));
        QCOMPARE(values.last(), 0);
        // The final 0 is taken off so that the remaining values can be checked for order: they
        // must never fall, and must end at the full 200000 bytes.
        values.removeLast();
        QCOMPARE(values.last(), 200000);
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QVERIFY(values.first() < 200000);
        QCOMPARE(shown.last(), QString("Transfer Complete."));
    }
    void utilityIsKeptOnlyWhenTheMakerSignedIt_data()
    {
        // The stranger's signature is valid in itself, but only for the stranger's key.
        static const SigningKey maker, stranger;
        const QByteArray utility = randomBytes(40000);
        QByteArray tampered = utility;
        // One flipped bit leaves the length as it was, so only the checksum or the signature can
        // reveal the change.
        tampered[20000] = char(tampered[20000] ^ 0x01);
        const QString name = download::utilityFileName();

        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<QByteArray>("sha256");    // empty: not on the server
        QTest::addColumn<QByteArray>("signature"); // empty: not on the server
        QTest::addColumn<QByteArray>("key");       // the program's
        QTest::addColumn<QString>("message");      // empty: kept
        // base64 wraps its lines at 76 characters.
        const QByteArray wrapped = maker.sign(utility).toBase64().insert(76, '\n') + '\n';
        // 64 signature bytes make 88 base64 characters, so the break after 76 leaves 12 on a
        // second line. The line ends must not spoil the decoding.
        QTest::newRow("signed, base64") << utility << sha256Line(utility, name) << wrapped << maker.publicKey()
                                        << QString();
        // Both short forms are accepted too: the digest without a file name, and the signature as
        // its 64 plain bytes.
        QTest::newRow("signed, raw") << utility << sha256Line(utility, name).left(64) << maker.sign(utility)
                                     << maker.publicKey() << QString();
        QTest::newRow("tampered") << tampered << sha256Line(utility, name) << maker.sign(utility).toBase64()
                                  << maker.publicKey() << kNotTheMakers;
        // The checksum now fits the changed file, so the signature alone has to catch it.
        QTest::newRow("tampered, checksum made again")
            << tampered << sha256Line(tampered, name) << maker.sign(utility).toBase64() << maker.publicKey()
            << kNotTheMakers;
        QTest::newRow("signed by another key") << utility << sha256Line(utility, name)
                                               << stranger.sign(utility).toBase64() << maker.publicKey()
                                               << kNotTheMakers;
        QTest::newRow("signature damaged") << utility << sha256Line(utility, name) << QByteArray("not a signature")
                                           << maker.publicKey() << kNotTheMakers;
        // A signature that cannot be fetched counts as a failed download, so the box carries the
        // general failure text and not the one about the maker.
        QTest::newRow("unsigned") << utility << sha256Line(utility, name) << QByteArray() << maker.publicKey()
                                  << kFailure;
        QTest::newRow("no checksum") << utility << QByteArray() << maker.sign(utility).toBase64()
                                     << maker.publicKey() << kFailure;
        // An empty key accepts nothing; it does not switch the check off.
        QTest::newRow("the program has no key") << utility << sha256Line(utility, name)
                                                << maker.sign(utility).toBase64() << QByteArray() << kNotTheMakers;
    }
    void utilityIsKeptOnlyWhenTheMakerSignedIt()
    {
        QFETCH(QByteArray, served);
        QFETCH(QByteArray, sha256);
        QFETCH(QByteArray, signature);
        QFETCH(QByteArray, key);
        QFETCH(QString, message);
        const QString path = "/upfile/" + download::utilityFileName();
        server->put(path, served);
        // The removals matter because the server keeps what earlier rows put there, and an old
        // signature would otherwise be found.
        sha256.isEmpty() ? server->remove(path + ".sha256") : server->put(path + ".sha256", sha256);
        signature.isEmpty() ? server->remove(path + ".sig") : server->put(path + ".sig", signature);
        writeFile(TFrmDownload::target(), "an older utility");

        TFrmDownload d;
        QCOMPARE(d.windowTitle(), QString("유틸리티 다운로드"));
        QCOMPARE(d.downloadButton()->text(), QString("전송 받기"));
        d.setServer(server->address());
        // Puts the test's own public key in place, since the test holds no private half for any
        // other.
        d.setPublicKey(key);
        QCOMPARE(press(d), message.isEmpty());
        QCOMPARE(boxes.size(), 1);
        QVERIFY(d.result() != QDialog::Accepted);   // it stays open either way
        // The checksum and the signature are fetched as well but must not stay in the program
        // directory.
        QCOMPARE(programFiles(), QStringList{download::utilityFileName()});
        if (message.isEmpty()) {
            QCOMPARE(boxes[0], boxed(kStatus, kDone));
            QCOMPARE(fileBytes(TFrmDownload::target()), served);
            // The main window starts this file as a program, so saving its bytes is not enough.
            QVERIFY(QFileInfo(TFrmDownload::target()).isExecutable());
        } else {
            QVERIFY2(boxes[0].startsWith(boxed(kStatus, message)), qPrintable(boxes[0]));
            QCOMPARE(fileBytes(TFrmDownload::target()), QByteArray("an older utility"));
        }
    }
    void postalDirectoryReplacesTheTable_data()
    {
        QTest::addColumn<QByteArray>("file");   // empty: not on the server
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("rows");      // the table afterwards
        const QString before = "100011/옛동/";
        // Columns may be parted by bars or tabs, the hyphen in a code is dropped, and the number
        // of trailing empty columns may differ. The seventh column of the second line becomes the
        // island.
        QTest::newRow("whole file") << QByteArray("135080|서울|강남구|역삼동|||||\n"
                                                  "799-810\t경북\t울릉군\t울릉읍\t\t\t독도\t\n")
                                    << "받기가 완료 되었습니다.프로그램을 다시 실행하세요"
                                    << "135080/역삼동/;799810/울릉읍/독도";
        // One bad line refuses the whole file, although the first line is good. The message gives
        // the number of bad lines and where the first one stands.
        QTest::newRow("a bad line")
            << QByteArray("135080|서울|강남구|역삼동||||\nABC|서울|강남구|삼성동||||\n")
            << "받은 우편번호 파일에 잘못된 줄이 1개 있어 우편번호를 바꾸지 않았습니다.\n2번째 줄: 우편번호 'ABC'" << before;
        // Blank lines are not bad lines, but a file holding nothing else must not empty the table.
        QTest::newRow("empty file") << QByteArray("\n\n") << "받은 우편번호 파일에 우편번호가 없습니다." << before;
        QTest::newRow("not on the server")
            << QByteArray() << "서버에 파일[Zipcode.txt]이 없거나, 서버에 연결할 수 없습니다." << before;
    }
    void postalDirectoryReplacesTheTable()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(QString, rows);
        addOldTown();
        file.isEmpty() ? server->remove("/zipcode/Zipcode.txt") : server->put("/zipcode/Zipcode.txt", file);

        TFrmZipcodeDownload d;
        QCOMPARE(d.windowTitle(), QString("우편번호 다운로드"));
        d.setServer(server->address());
        // Rows that still equal the old one mark the cases where the download has to report
        // failure.
        QCOMPARE(press(d), rows != "100011/옛동/");
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith(kStatus + " | " + message), qPrintable(boxes[0]));
        QCOMPARE(d.result() == QDialog::Accepted, rows != "100011/옛동/");
        QCOMPARE(postalRows(fixture->dbFile), rows);
    }

    // A postal file whose end nothing proves (no length) may be a cut one:
    // far fewer rows than the table has are put in only on the user's yes.
    void postalFileThatMayBeCutAsksFirst_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("lines");   // in the file on the server
        QTest::addColumn<int>("answer");  // -1: no question expected
        QTest::addColumn<int>("rows");    // in the table afterwards
        // The server drops the body halfway, so 500 of the 1000 lines arrive. Without a length
        // nothing shows the cut, and 500 against the 1200 rows in the table raises the question.
        QTest::newRow("cut, no") << "nolength/drop" << 1000 << 0 << 1200;
        QTest::newRow("cut, yes") << "nolength/drop" << 1000 << 1 << 500;
        // 1000 rows against 1200 are close enough to go in without a question, even though no
        // length proves the file whole.
        QTest::newRow("no length, near as many") << "nolength" << 1000 << -1 << 1000;
        // 100 rows are far fewer than 1200, but the announced length was met, so the file is whole
        // and nobody is asked.
        QTest::newRow("length proves it, few") << "" << 100 << -1 << 100;
        // The announced length gives the cut away, so the download fails outright and the question
        // never comes up.
        QTest::newRow("cut before the length") << "drop" << 1000 << -1 << 1200;
    }
    void postalFileThatMayBeCutAsksFirst()
    {
        QFETCH(QString, words);
        QFETCH(int, lines);
        QFETCH(int, answer);
        QFETCH(int, rows);
        {
            // One transaction for all the inserts, committed before the download so that the
            // dialog finds 1200 rows.
            store::Transaction t(*Dm->db());
            for (int i = 0; i < 1200; ++i)
                Dm->db()->exec("INSERT INTO Zipcode (Zipcode, Dong) VALUES (?, ?)",
                               {QString::number(200000 + i), QString("옛동")});
            t.commit();
        }
        // Lines of one length, so half the bytes is half the lines.
        QByteArray file;
        for (int i = 0; i < lines; ++i)
            file += QString("%1|서울|강남구|역삼동||||\n").arg(100000 + i).toUtf8();
        server->put("/zipcode/Zipcode.txt", file);
        if (answer >= 0)
            fixture->prompts.answer(answer == 1);

        TFrmZipcodeDownload d;
        d.setServer(server->address(words));
        QCOMPARE(press(d), rows != 1200);
        const QStringList asked = fixture->prompts.texts("ask");
        if (answer < 0) {
            QVERIFY(asked.isEmpty());
        } else {
            QCOMPARE(asked.size(), 1);
            QVERIFY2(asked[0].contains("500개로, 지금 있는 1200개보다"), qPrintable(asked[0]));
        }
        QCOMPARE(diskValue(fixture->dbFile, "SELECT COUNT(*) FROM Zipcode"), QString::number(rows));
        // A no is the user's choice: no box after it.
        if (answer == 0)
            QVERIFY(boxes.isEmpty());
    }

    void postalDirectoryThatCannotBeStoredChangesNothing()
    {
        // A store failure halfway (a row the table refuses) rolls the whole change back.
        QByteArray file;
        for (int i = 0; i < 1200; ++i)
            file += QString("%1|서울|강남구|역삼%2동||||\n").arg(100000 + i).arg(i).toUtf8();
        server->put("/zipcode/Zipcode.txt", file);
        addOldTown();
        // Code 101000 belongs to i = 1000, so a thousand new rows are accepted before the trigger
        // refuses one. The old row survives only if its removal and the inserts share one
        // transaction.
        Dm->db()->exec("CREATE TRIGGER refuse BEFORE INSERT ON Zipcode WHEN NEW.Zipcode = '101000'"
                       " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        TFrmZipcodeDownload d;
        d.setServer(server->address());
        QVERIFY(!press(d));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith(kStatus + " | ") && boxes[0].contains("우편번호는 그대로입니다."),
                 qPrintable(boxes[0]));
        QCOMPARE(postalRows(fixture->dbFile), QString("100011/옛동/"));
    }
    void menuItemsAreThere()
    {
        login::current() = {true, login::kMaster, login::kMaster};
        TFrmMain main;
        for (const char* item : {"도움말", "프로그램 업데이트", "유틸리티 다운로드", "우편번호 다운로드"})
            QVERIFY2(main.action(item)->isEnabled(), item);
    }

    void helpMenu_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("yes");
        QTest::newRow("there") << true << false;
        QTest::newRow("missing, no") << false << false;
        QTest::newRow("missing, download") << false << true;
    }
    void helpMenu()
    {
        QFETCH(bool, present);
        QFETCH(bool, yes);
        const QByteArray help = randomBytes(5000);
        server->put("/help/vetly.chm", help);
        // The menu action makes the dialog itself, so the test cannot call setServer() on it
        // beforehand; the address has to come from the ini file.
        writeFile(ProgramDir::file("Vetly.ini"), "[Download]\nServer=" + server->address().toUtf8() + "\n");
        if (present)
            writeFile(TFrmHelpDown::target(), "help");
        login::current() = {true, login::kMaster, login::kMaster};
        opened.clear();
        QDesktopServices::setUrlHandler("file", this, "openUrl");
        // Set in the "there" case as well, where the empty list of prompts later shows that no
        // question was asked.
        fixture->prompts.answer(yes);
        // Plays the user inside the dialog, which the menu action opens while trigger() is still
        // running.
        fixture->prompts.onDialog<TFrmHelpDown>([this](TFrmHelpDown& d) { press(d); });

        TFrmMain main;
        main.action("도움말")->trigger();
        // The handler is global, so it is taken down before the first check; a failing check
        // returns at once and would leave it pointing at this object.
        QDesktopServices::unsetUrlHandler("file");

        if (present) {
            QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(TFrmHelpDown::target())});
            QVERIFY(fixture->prompts.entries.isEmpty());
            return;
        }
        QVERIFY(opened.isEmpty());
        QCOMPARE(fixture->prompts.texts("ask"), QStringList{"도움말 파일이 없습니다. \r다운로드 할까요?"});
        QCOMPARE(fixture->prompts.texts("dialog").contains("TFrmHelpDown"), yes);
        // The server named in Vetly.ini gave the file.
        QCOMPARE(fileBytes(TFrmHelpDown::target()), yes ? help : QByteArray("<missing>"));
    }

    void updateMenuOffersTheDownload()
    {
        login::current() = {true, login::kMaster, login::kMaster};
        fixture->prompts.answer(true);
        TFrmMain main;
        main.action("프로그램 업데이트")->trigger();
        QCOMPARE(fixture->prompts.texts("ask"), QStringList{"업데이트 유틸리티가 없습니다.\r\r유틸리티를 다운로드 할까요?"});
        QVERIFY(fixture->prompts.texts("dialog").contains("TFrmDownload"));
        // Offering the download must not log the user out; that happens only when a utility is
        // there to be started, as in the next test.
        QVERIFY(login::current().loggedIn);
    }

    void updateMenuStartsTheUtilityAndEnds()
    {
        // A stand-in utility that notes the folder it was started in.
        writeFile(TFrmDownload::target(), "#!/bin/sh\npwd > started\n");
        // writeFile() makes an ordinary file, so the right to execute is added to the permissions
        // it already has.
        QVERIFY(QFile::setPermissions(TFrmDownload::target(), QFile::permissions(TFrmDownload::target())
                                                                 | QFileDevice::ExeOwner));
        // Due at every exit, so a logged-in close would show the reminder.
        Dm->DbSetup->first();
        Dm->DbSetup->edit();
        Dm->DbSetup->fieldByName("BackupChk").setAsFloat(0);
        Dm->DbSetup->post();
        login::current() = {true, login::kMaster, login::kMaster};

        TFrmMain main;
        main.show();
        main.action("프로그램 업데이트")->trigger();
        // The utility runs as a process of its own, so its file is waited for. The script writes
        // to a relative name, and finding it in the program directory shows where the script was
        // started.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ProgramDir::file("started")), 10000);
        // Polled again because the shell creates the file before pwd has written to it, so for a
        // moment it may exist and be empty.
        QTRY_COMPARE(fileBytes(ProgramDir::file("started")).trimmed(), QFile::encodeName(ProgramDir::path()));
        QVERIFY(!login::current().loggedIn);
        QVERIFY(!main.isVisible());
        QVERIFY(fixture->prompts.entries.isEmpty());   // no question, no backup reminder
    }
};

// Supplies main() with the application object the widgets need. The class with Q_OBJECT is
// declared in this source file, so the generated moc code has to be included after it.
QTEST_MAIN(TstDownload)
#include "tst_download.moc"
