// The message window against a scripted service: login and its billing
// check, the recipient list from both sources, sending in batches with
// retries, the message boxes' limits, the saved texts, the account pages and
// what closing leaves behind.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "base/CodePage.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "messaging/XroshotRules.h"
#include "messaging/XroshotService.h"
#include "messaging/ui/uWebPage.h"
#include "messaging/ui/uXroshot.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "store/Query.h"
#include "store/uDm.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using namespace messaging;

// Puts the real message window through its paces with a service that records what it is asked and
// answers from a script. For each test, init builds the screen fixture, installs the fake service
// and catches requests for web pages; the helpers then make a window, log it in and fill it. Tests
// call the window's slots and afterwards read its log, the prompts and the recorded requests.
// Answers arrive through the event loop, so a test has to wait for them before it looks at the
// outcome. The declaration below lets BatchStatus serve as a test column.
Q_DECLARE_METATYPE(messaging::BatchStatus)

namespace {

// Answers as the real service does: later, on this thread, and never to a
// context that is gone.
class FakeService : public XroshotService {
public:
    // With these two values a bind succeeds; a bindCall of 0 makes the window report a refused
    // login.
    int bindCall = 1;
    int bindCode = 0;
    UserInfo info;
    MoneyStatus money;
    QList<int> submitAnswers;   // one per submit, in order; 1 once used up
    QList<SubmitRequest> submits;
    QList<BatchStatus> statusAnswers;   // one per question; NotReceived once used up
    QStringList statusAsked;            // the batch keys asked about
    QStringList calls;
    int answered = 0;           // answers that reached their window

    // Sets up an account that may send: both calls succeed without error and the payment method is
    // 24, the one that login_data expects to unlock the send buttons. A test changes single fields
    // before it logs in.
    FakeService()
    {
        info.callResult = 1;
        info.error = 0;
        info.xroshotNumber = "7001";
        info.senderName = "행복동물병원";
        info.mobile = "01055554444";
        money.callResult = 1;
        money.error = 0;
        money.accountKind = 2;
        money.paymentMethod = 24;
        money.balance = 15300;
    }

    // The request is noted at once, but bindCall and bindCode are read only when the answer goes
    // out, so a change made in between still counts. The same holds for info and money below.
    void bind(const QString& userId, const QString& password, const QString& domain, QObject* context,
              std::function<void(int, int)> done) override
    {
        calls << QStringList{"bind", userId, password, domain}.join('|');
        later(context, [=] { done(bindCall, bindCode); });
    }
    void userInfo(const QString& userId, const QString& domain, const QString& callerCode,
                  const QString& clientAddress, QObject* context, std::function<void(UserInfo)> done) override
    {
        calls << QStringList{"userInfo", userId, domain, callerCode, clientAddress}.join('|');
        later(context, [=] { done(info); });
    }
    void moneyStatus(const QString& userId, const QString& domain, const QString& number,
                     const QString& clientAddress, QObject* context, std::function<void(MoneyStatus)> done) override
    {
        calls << QStringList{"moneyStatus", userId, domain, number, clientAddress}.join('|');
        later(context, [=] { done(money); });
    }
    // The answer is taken from the script at the time of the call, so retries use the script up in
    // the order they are sent. Submits have their own list and do not show up in calls.
    void submit(const SubmitRequest& request, QObject* context, std::function<void(int)> done) override
    {
        submits << request;
        const int answer = submitAnswers.isEmpty() ? 1 : submitAnswers.takeFirst();
        later(context, [=] { done(answer); });
    }
    void batchStatus(const QString& userId, const QString& batchKey, QObject* context,
                     std::function<void(BatchStatus)> done) override
    {
        Q_UNUSED(userId);
        statusAsked << batchKey;
        const BatchStatus answer = statusAnswers.isEmpty() ? BatchStatus::NotReceived : statusAnswers.takeFirst();
        later(context, [=] { done(answer); });
    }
    // Has no answer to wait for: the entry is in calls as soon as the window has asked for the
    // logout.
    void unbind(const QString& userId, const QString& password) override
    {
        calls << QStringList{"unbind", userId, password}.join('|');
    }

    // Fills only the three values the tests look at and emits at once, without the event loop:
    // value 3 is the result code, 4 the send number and 6 the charge shown in the log.
    void deliver(int code, int sendNumber, int charge)
    {
        DeliveryResult r;
        r.values[3] = code;
        r.values[4] = sendNumber;
        r.values[6] = charge;
        emit deliveryResult(r);
    }

private:
    template <class F>
    void later(QObject* context, F f)
    {
        // The timer belongs to the context, so Qt drops the answer when that object is destroyed
        // first. The counter goes up after the callback has returned; once it reaches a number,
        // the window has already dealt with that many answers.
        QTimer::singleShot(0, context, [this, f] {
            f();
            ++answered;
        });
    }
};

QStringList lines(const QPlainTextEdit* box)
{
    // Empty parts are skipped, so a cleared log compares equal to an empty list rather than to a
    // list with one empty line.
    return box->toPlainText().split('\n', Qt::SkipEmptyParts);
}

// Keeps repeats and their order, so a retry shows as the same number again: {1, 1, 2} is batch 1
// sent twice and then batch 2.
QList<int> batchNumbers(const QList<SubmitRequest>& submits)
{
    QList<int> out;
    for (const SubmitRequest& r : submits)
        out << r.batchNumber;
    return out;
}

} // namespace

class TstXroshotScreen : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    // Points into the fixture, so it is good only between init and cleanup.
    ScriptedPrompter* prompts = nullptr;
    std::unique_ptr<FakeService> service;
    // Owns the query behind the window's list. The window gets a bare pointer to it, so it has to
    // live as long as the window reads from it, and a second call of people() replaces it.
    std::unique_ptr<store::Query> rows;
    // Pages the window wanted to open, in order; the opener set in init stores them here instead
    // of showing them.
    QList<WebPageRequest> pages;

    // n customers with mobile numbers (every third also a home number), as
    // the analysis list would give them.
    store::Query* people(int n)
    {
        rows = std::make_unique<store::Query>(Dm->db());
        // The recursion starts with row 1 before it looks at the count, so n has to be at least 1.
        // Customer 3 gets 02, 555 and 0003, which join to the home number 025550003; customer 1
        // gets only 5550001, too short to count as one.
        rows->setSql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :count)\n"
                     "SELECT '고객' || i AS Name, CASE WHEN i % 3 = 0 THEN '02' ELSE '' END AS Tel11,\n"
                     "'555' AS Tel12, printf('%04d', i % 10000) AS Tel13,\n"
                     "'010-' || printf('%08d', i) AS Handphone FROM n");
        rows->setParam("count", n);
        rows->open();
        return rows.get();
    }

    std::unique_ptr<TFrmXroshot> window(int source = FromAnalysis, store::DataSet* list = nullptr)
    {
        auto w = std::make_unique<TFrmXroshot>(source, list);
        // No pause between batches, so that a send of several batches ends within the time
        // QTRY_VERIFY waits.
        w->setBatchPause(0);
        return w;
    }

    void logIn(TFrmXroshot& w)
    {
        w.idBox()->setText("vetshop");
        w.passwordBox()->setText("s3cret!");
        w.loginClicked();
        // The buttons come on with the last of three answers, the balance, so a window that passes
        // here has finished logging in. A failure returns from this helper only, and the calling
        // test goes on.
        QTRY_VERIFY(w.textSend()->isEnabled());
    }

    // A logged-in window with n recipients read and the text message filled.
    std::unique_ptr<TFrmXroshot> readyToSend(int n)
    {
        // The order follows the user's: log in, read the list, fill in the message. Subject, body
        // and callback are all needed, and refusedSends blanks them one at a time.
        auto w = window(FromAnalysis, people(n));
        logIn(*w);
        w->readListClicked();
        w->textSubject()->setText("12월 안내");
        w->textBody()->setPlainText("연말 미용 예약 받습니다");
        w->textCallback()->setText("0212345678");
        return w;
    }

    // The theme as a user picks it from the drop-down.
    static void choose(TFrmXroshot& w, int theme)
    {
        // QComboBox does not emit activated when code sets the index, so the slot is called
        // directly as well.
        w.theme()->setCurrentIndex(theme);
        w.themeChosen(theme);
    }

    QString iniText() const
    {
        // A file that cannot be opened gives an empty text, which would pass a check for something
        // absent; closing() therefore reads the saved keys back before it looks for the password
        // here.
        QFile f(ProgramDir::file("Vetly.ini"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();   // 2026-12-15 10:30
        prompts = &fixture->prompts;
        service = std::make_unique<FakeService>();
        // Ownership stays with this class; the program only gets a pointer, which has to be in
        // place before a window is made and taken back before the service goes.
        setXroshotService(service.get());
        pages.clear();
        setWebPageOpener([this](const WebPageRequest& r, QWidget*) { pages << r; });
    }
    void cleanup()
    {
        // The opener and the service pointer are cleared first, so that nothing outside still
        // points at this object or at the service about to be freed. The query goes before the
        // fixture under which it was opened.
        setWebPageOpener({});
        setXroshotService(nullptr);
        rows.reset();
        service.reset();
        fixture.reset();
    }

    void login_data()
    {
        QTest::addColumn<int>("bindCall");
        QTest::addColumn<int>("userError");
        QTest::addColumn<int>("payment");
        QTest::addColumn<int>("moneyError");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<bool>("canSend");
        const QStringList account{"로그인   : XROSHOT RESULT : 성공", "  크로샷번호   = 7001",
                                  "  발송용이름   = 행복동물병원", "  핸드폰번호   = 01055554444"};
        const QStringList balance{"  크로샷번호   = 7001", "  결제방법      = 24", "  현재잔액      = 15300"};
        QTest::newRow("billed by phone") << 1 << 0 << 24 << 0 << account + balance << QStringList{} << true;
        // Logged in, with account and balance shown, yet sending stays locked: the payment method
        // decides, and this one brings the prompt about billing.
        QTest::newRow("billed otherwise")
            << 1 << 0 << 11 << 0
            << account + QStringList{"  크로샷번호   = 7001", "  결제방법      = 11", "  현재잔액      = 15300"}
            << QStringList{"전화요금 합산 청구 등록 후 이용하세요"} << false;
        // Without a balance the payment method is unknown, so sending stays locked, but there is
        // no prompt either.
        QTest::newRow("balance not read") << 1 << 0 << 24 << 3 << account << QStringList{} << false;
        // The reverse case: the account failed, so its lines are missing and the number is empty,
        // but the balance answer alone is enough to unlock sending.
        QTest::newRow("account not read")
            << 1 << 5 << 24 << 0
            << QStringList{"로그인   : XROSHOT RESULT : 성공", "  크로샷번호   = ", "  결제방법      = 24",
                           "  현재잔액      = 15300"}
            << QStringList{} << true;
        // After a refused bind nothing more is asked, so the other columns of this row have no
        // effect.
        QTest::newRow("refused") << 0 << 0 << 24 << 0
                                 << QStringList{"로그인 실패 : 아이디와 비밀번호를 확인하세요."}
                                 << QStringList{"로그인 실패 \r아이디와 비밀번호를 확인하세요."} << false;
    }
    void login()
    {
        QFETCH(int, bindCall);
        QFETCH(int, userError);
        QFETCH(int, payment);
        QFETCH(int, moneyError);
        QFETCH(QStringList, log);
        QFETCH(QStringList, said);
        QFETCH(bool, canSend);
        service->bindCall = bindCall;
        service->info.error = userError;
        service->money.paymentMethod = payment;
        service->money.error = moneyError;
        auto w = window();
        QVERIFY(!w->textSend()->isEnabled());
        QVERIFY(!w->voiceSend()->isEnabled());
        // An old line in the log; it is not among the expected lines, so logging in has to clear
        // it.
        w->log()->setPlainText("앞의 로그");
        w->idBox()->setText("vetshop");
        w->passwordBox()->setText("s3cret!");
        w->loginClicked();
        // Whatever the service says, it answers the bind, then (when in)
        // the account and the balance, each after the one before.
        QTRY_COMPARE(service->answered, bindCall == 1 ? 3 : 1);
        QCOMPARE(lines(w->log()), log);
        QCOMPARE(prompts->texts(), said);
        QCOMPARE(w->textSend()->isEnabled(), canSend);
        QCOMPARE(w->voiceSend()->isEnabled(), canSend);
        QCOMPARE(w->bound(), bindCall == 1);
        // A refused login leaves the button on for another try; after a good one it stays off.
        QCOMPARE(w->loginButton()->isEnabled(), bindCall != 1);
        QCOMPARE(w->loginButton()->text(), QString(bindCall == 1 ? "접속 완료" : "크로샷 접속"));
        QCOMPARE(service->calls.first(), QString("bind|vetshop|s3cret!|xroshot.com"));
        if (bindCall == 1) {
            QCOMPARE(service->calls[1], QString("userInfo|vetshop|xroshot.com|100000000001|127.0.0.1"));
            // The number from the account answer goes into the balance request, so the two cannot
            // be asked at the same time. When the account failed, the place between the bars is
            // empty.
            QCOMPARE(service->calls[2], QString("moneyStatus|vetshop|xroshot.com|%1|127.0.0.1")
                                            .arg(userError == 0 ? "7001" : ""));
        }
    }

    // Enter in the id moves on, Enter in the password logs in, Up goes back.
    void keys()
    {
        auto w = window();
        w->show();
        w->activateWindow();
        // Focus moves only in an active window, so the key checks wait for that first.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->idBox()->setText("vetshop");
        w->idBox()->setFocus();
        QTest::keyClick(w->idBox(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->passwordBox());
        QTest::keyClick(w->passwordBox(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), w->idBox());
        QTest::keyClick(w->idBox(), Qt::Key_Down);
        QTest::keyClicks(w->passwordBox(), "pw");
        QTest::keyClick(w->passwordBox(), Qt::Key_Return);
        // Only the bind is there yet: its answer needs the event loop, and nothing has run it
        // since the key press.
        QCOMPARE(service->calls, QStringList{"bind|vetshop|pw|xroshot.com"});
        QTRY_VERIFY(w->textSend()->isEnabled());
        // Logged in, Enter does not log in again.
        QTest::keyClick(w->passwordBox(), Qt::Key_Return);
        // Bind, account and balance make three. A second login would be noted during the key
        // press, so there is no need to wait before counting.
        QCOMPARE(service->calls.size(), 3);

        w->textCallback()->clear();
        // The dash and the letter are refused while typing and the digits around them go in: 02,
        // 123 and 4 give 021234.
        QTest::keyClicks(w->textCallback(), "02-123a4");
        QCOMPARE(w->textCallback()->text(), QString("021234"));
        w->hide();
    }

    void readsTheAnalysisList()
    {
        auto* db = Dm->db();
        const QString sql("INSERT INTO Gomast (Gono, Name, Tel11, Tel12, Tel13, Handphone) VALUES (?, ?, ?, ?, ?, ?)");
        db->exec(sql, {"00001", "홍 길:동;", "02", "123", "4567", "010-1234-5678"});
        // Neither number is usable: 1234567 lacks the area code and 01912 is too short. The row
        // drops out and the grid numbers the others 1 and 2 without a gap.
        db->exec(sql, {"00002", "번호없음", "", "123", "4567", "019-12"});
        db->exec(sql, {"00003", "이동만", "", "", "", "011-9876-5432"});
        store::Query* q = Dm->QrAnalyze;
        q->setSql("SELECT * FROM Gomast ORDER BY Gono");
        q->open();
        auto w = window(FromAnalysis, q);
        w->readListClicked();
        QAbstractItemModel* m = w->recipientGrid()->model();
        QStringList headers;
        for (int c = 0; c < m->columnCount(); ++c)
            headers << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"순번", "선택", "성명", "이동전화", "전화번호"}));
        QCOMPARE(m->rowCount(), 2);
        // Reads one grid row as text. Column 1 is a tick box without useful text, so its check
        // state stands in for it, and 2 is Qt::Checked.
        auto row = [m](int r) {
            QStringList out;
            for (int c = 0; c < 5; ++c)
                out << (c == 1 ? QString::number(m->data(m->index(r, c), Qt::CheckStateRole).toInt())
                               : m->data(m->index(r, c)).toString());
            return out;
        };
        QCOMPARE(row(0), (QStringList{"1", "2", "홍길동", "01012345678", "021234567"}));
        QCOMPARE(row(1), (QStringList{"2", "2", "이동만", "01198765432", ""}));
        QCOMPARE(w->countLabel()->text(), QString("2"));
        QVERIFY(!w->loadProgress()->isVisible());

        // A tick taken off in the grid keeps the row out of the send.
        QVERIFY(m->setData(m->index(1, 1), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!w->recipients()[1].selected);
        w->selectAllClicked();
        QVERIFY(w->recipients()[0].selected && w->recipients()[1].selected);
        w->unselectAllClicked();
        QCOMPARE(m->data(m->index(0, 1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!w->recipients()[0].selected && !w->recipients()[1].selected);
        QVERIFY(prompts->entries.isEmpty());
    }

    void readsTheReservations()
    {
        Dm->db()->exec("INSERT INTO Yeyak (gName, Tel, HandPhone, YDate, YTime) VALUES (?, ?, ?, ?, ?)",
                       {"김하나", "031-777-0202", "", "2026-12-15", "10:00"});
        // No name and no home number: the mobile alone makes it a recipient, listed under the
        // placeholder name.
        Dm->db()->exec("INSERT INTO Yeyak (gName, Tel, HandPhone, YDate, YTime) VALUES (?, ?, ?, ?, ?)",
                       {"", "", "010-2222-3333", "2026-12-15", "11:00"});
        store::Query* q = Dm->QrYeyak;
        q->setSql("SELECT * FROM Yeyak ORDER BY YDate, YTime");
        q->open();
        auto w = window(FromReservations, q);
        w->readListClicked();
        QCOMPARE(w->recipients().size(), 2);
        QCOMPARE(w->recipients()[0].home, QString("0317770202"));
        QCOMPARE(w->recipients()[1].name, QString("성명없음"));
        QCOMPARE(w->recipients()[1].mobile, QString("01022223333"));
        QCOMPARE(w->countLabel()->text(), QString("2"));

        // Nothing to read: said, not an empty send later.
        q->close();
        w->readListClicked();
        QCOMPARE(prompts->texts(), QStringList{"발송할 명단이 없습니다."});
    }

    void sendsInBatches()
    {
        auto w = readyToSend(250);
        QCOMPARE(w->countLabel()->text(), QString("250"));
        // Left over from before the send. The log is expected to be empty afterwards, which shows
        // both that sending clears it and that good batches write nothing.
        w->log()->setPlainText("로그인 줄");
        w->textSendClicked();
        // The first answer cannot have come before the event loop runs, so the state during a send
        // can be checked here. Both kinds of message share that state, hence the voice button is
        // off as well.
        QVERIFY(w->sending());
        QVERIFY(!w->voiceSend()->isEnabled());
        QTRY_VERIFY(!w->sending());
        QCOMPARE(batchNumbers(service->submits), (QList<int>{1, 2, 3}));
        QList<int> sizes;
        for (const SubmitRequest& r : service->submits) {
            sizes << r.recipientCount;
            QCOMPARE(r.kind, MessageKind::Text);
            QCOMPARE(r.userId, QString("vetshop"));
            QCOMPARE(r.domain, QString("xroshot.com"));
            QCOMPARE(r.callerCode, QString("100000000001"));
            QCOMPARE(r.clientAddress, QString("127.0.0.1"));
            QCOMPARE(r.subject, QString("12월 안내"));
            QCOMPARE(r.sendTime, QString("20261215103419"));   // 10:30 + 0.003 day
            QCOMPARE(r.callback, QString("0212345678"));
            QCOMPARE(r.textBody, QString("연말 미용 예약 받습니다"));
            QCOMPARE(r.voiceText, QString());
            QCOMPARE(r.answerKeys, 0);
        }
        QCOMPARE(sizes, (QList<int>{100, 100, 50}));
        // Entries keep the order of the list across batches: the first batch starts with customer
        // 1 and the last one ends with customer 250.
        QVERIFY(service->submits[0].recipients.startsWith("고객1:01000000001;고객2:01000000002;"));
        QVERIFY(service->submits[2].recipients.endsWith("고객250:01000000250;"));
        QCOMPARE(w->textProgress()->maximum(), 3);
        QCOMPARE(w->textProgress()->value(), 3);
        QCOMPARE(prompts->texts(), QStringList{"전송요청이 완료되었습니다......"});
        QCOMPARE(w->tabs()->currentIndex(), int(TFrmXroshot::LogTab));
        QCOMPARE(lines(w->log()), QStringList{});
        // Sent once: this kind needs a new window, the other one is still there.
        QVERIFY(!w->textSend()->isEnabled());
        QVERIFY(w->voiceSend()->isEnabled());
        // Calling the slot goes past the disabled button, so the window itself has to refuse the
        // second send.
        w->textSendClicked();
        QCOMPARE(service->submits.size(), 3);
    }

    void failedBatchIsTriedFourTimes()
    {
        // 150 people make two batches. Batch 1 uses up the four 5s and is given up without
        // stopping the send; batch 2 then gets 6, 0, 153 and at last 1. That makes eight submits
        // and eight log lines, as the 6 adds a line for the status question and the final 1 adds
        // none.
        auto w = readyToSend(150);
        // Batch 1 fails every time; batch 2 fails three times, then goes.
        service->submitAnswers = {5, 5, 5, 5, 6, 0, 153, 1};
        w->textSendClicked();
        QTRY_VERIFY(!w->sending());
        QCOMPARE(batchNumbers(service->submits), (QList<int>{1, 1, 1, 1, 2, 2, 2, 2}));
        QCOMPARE(lines(w->log()), (QStringList{"발송 [1] : FUNCTION CALL : Xroshot 접속 에러",
                                                "발송 [1] : FUNCTION CALL : Xroshot 접속 에러",
                                                "발송 [1] : FUNCTION CALL : Xroshot 접속 에러",
                                                "발송 [1] : FUNCTION CALL : Xroshot 접속 에러",
                                                "발송 [2] : FUNCTION CALL : Xroshot 응답 없음",
                                                "발송 [2] : 접수 확인 - 접수되지 않았습니다.",
                                                "발송 [2] : FUNCTION CALL : 알수 없는 에러",
                                                "발송 [2] : FUNCTION CALL : 기타 에러"}));
        // Progress counts batches that are done with, whether they got through or were given up,
        // so it reaches the end here too.
        QCOMPARE(w->textProgress()->value(), 2);
        QCOMPARE(prompts->texts(), QStringList{"전송요청이 완료되었습니다......"});
        // Only the unanswered attempt was asked about.
        QCOMPARE(service->statusAsked, QStringList{service->submits[4].batchKey});
    }

    // An attempt whose answer never came is asked about before it goes again:
    // a batch the service has is not sent twice, and every attempt at one
    // batch carries the same key.
    void unansweredBatch_data()
    {
        QTest::addColumn<BatchStatus>("status");
        QTest::addColumn<QList<int>>("sent");
        QTest::addColumn<QString>("logged");
        QTest::newRow("taken") << BatchStatus::Accepted << QList<int>{1, 2}
                               << "발송 [1] : 접수 확인 - 접수되었습니다. 다시 보내지 않습니다.";
        QTest::newRow("not taken") << BatchStatus::NotReceived << QList<int>{1, 1, 2}
                                   << "발송 [1] : 접수 확인 - 접수되지 않았습니다.";
        // Not knowing is handled like not taken: the batch goes out again under its old key, so
        // that nobody is left out.
        QTest::newRow("cannot tell") << BatchStatus::Unknown << QList<int>{1, 1, 2}
                                     << "발송 [1] : 접수 확인 - 확인하지 못했습니다.";
    }

    void unansweredBatch()
    {
        QFETCH(BatchStatus, status);
        QFETCH(QList<int>, sent);
        QFETCH(QString, logged);
        auto w = readyToSend(150);
        // Only the first submit goes unanswered; once the script is used up, the fake accepts
        // everything that follows.
        service->submitAnswers = {6};
        service->statusAnswers = {status};
        w->textSendClicked();
        QTRY_VERIFY(!w->sending());
        QCOMPARE(batchNumbers(service->submits), sent);
        QCOMPARE(lines(w->log()), (QStringList{"발송 [1] : FUNCTION CALL : Xroshot 응답 없음", logged}));
        QCOMPARE(w->textProgress()->value(), 2);

        const QString first = service->submits.first().batchKey;
        const QString last = service->submits.last().batchKey;
        QVERIFY(!first.isEmpty());
        QCOMPARE(service->statusAsked, QStringList{first});
        // The second submit is either batch 1 again, with the key of the first, or already batch
        // 2, which is then also the last submit.
        QCOMPARE(service->submits[1].batchKey, sent[1] == 1 ? first : last);
        QVERIFY(last != first);

        // The next send's batches are new batches.
        const int textSubmits = int(service->submits.size());
        w->voiceSubject()->setText("안내");
        w->voiceBody()->setPlainText("음성");
        w->voiceCallback()->setText("0212345678");
        w->voiceSendClicked();
        QTRY_VERIFY(!w->sending());
        // The same 150 people make two batches again, now as voice messages. Their keys must
        // differ from both earlier ones, or a service that knows a key would take a new message
        // for a repeat.
        QCOMPARE(service->submits.size(), textSubmits + 2);
        for (int i = textSubmits; i < service->submits.size(); ++i)
            QVERIFY(service->submits[i].batchKey != first && service->submits[i].batchKey != last);
    }

    // The voice message: the preferred number with its fallback, the
    // answer keys, and the preference back to the home number whenever the
    // window is active again.
    void sendsVoice()
    {
        Dm->db()->exec("INSERT INTO Yeyak (gName, Tel, HandPhone) VALUES (?, ?, ?)", {"집만", "02-111-2222", ""});
        Dm->db()->exec("INSERT INTO Yeyak (gName, Tel, HandPhone) VALUES (?, ?, ?)",
                       {"둘다", "02-333-4444", "010-5555-6666"});
        store::Query* q = Dm->QrYeyak;
        q->setSql("SELECT * FROM Yeyak ORDER BY Num");
        q->open();
        auto w = window(FromReservations, q);
        logIn(*w);
        w->readListClicked();
        w->preferMobile()->setChecked(true);
        // The number of answer keys can be chosen only while answers are asked for.
        QVERIFY(!w->answerCount()->isEnabled());
        w->answers()->setChecked(true);
        QVERIFY(w->answerCount()->isEnabled());
        w->answerCount()->setCurrentText("3");
        w->voiceSubject()->setText("예약 안내");
        w->voiceBody()->setPlainText("내일 오전 열 시 미용 예약이 있습니다.");
        w->voiceCallback()->setText("021112222");
        w->voiceSendClicked();
        QTRY_VERIFY(!w->sending());
        QCOMPARE(service->submits.size(), 1);
        const SubmitRequest& r = service->submits[0];
        QCOMPARE(r.kind, MessageKind::Voice);
        // Mobile is preferred, but the first customer has none and falls back to the home number
        // instead of dropping out.
        QCOMPARE(r.recipients, QString("집만:021112222;둘다:01055556666;"));
        QCOMPARE(r.recipientCount, 2);
        QCOMPARE(r.answerKeys, 3);
        QCOMPARE(r.voiceText, QString("내일 오전 열 시 미용 예약이 있습니다."));
        QCOMPARE(r.textBody, QString());
        // Each kind of message is locked after its own send, so the text message can still go out
        // from the same window.
        QVERIFY(!w->voiceSend()->isEnabled());
        QVERIFY(w->textSend()->isEnabled());

        // A text message goes to mobiles only.
        w->textSubject()->setText("안내");
        w->textBody()->setPlainText("문자");
        w->textCallback()->setText("021112222");
        w->textSendClicked();
        QTRY_VERIFY(!w->sending());
        QCOMPARE(service->submits.last().recipients, QString("둘다:01055556666;"));
        // The label now tells how many the last send went to, not how many were read: two are
        // listed, but only one has a mobile.
        QCOMPARE(w->countLabel()->text(), QString("1"));

        w->activate();
        QVERIFY(w->preferHome()->isChecked());
    }

    void refusedSends_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("callback");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("said");
        // One prompt covers all three fields, so the rows differ in what is missing but not in
        // what is said.
        const QString missing("문자제목 ,문자내용,발신번호를 입력하세요 ");
        QTest::newRow("no subject") << "" << "본문" << "021234567" << "" << missing;
        // Blanks alone count as no subject.
        QTest::newRow("blank subject") << "  " << "본문" << "021234567" << "" << missing;
        QTest::newRow("no text") << "제목" << "" << "021234567" << "" << missing;
        QTest::newRow("no callback") << "제목" << "본문" << "" << "" << missing;
        QTest::newRow("09:00 chosen at 10:30") << "제목" << "본문" << "021234567" << "09"
                                               << "발송시간을 다시 선택하세요";
    }
    void refusedSends()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, callback);
        QFETCH(QString, hour);
        QFETCH(QString, said);
        auto w = readyToSend(3);
        w->textSubject()->setText(subject);
        w->textBody()->setPlainText(body);
        w->textCallback()->setText(callback);
        if (!hour.isEmpty()) {
            // The tick has to come first: it fills in the suggested hour and would overwrite an
            // hour chosen before it. The date it suggests is today, so 09 means 09:00 this
            // morning, which has passed at 10:30.
            w->textSchedule()->setChecked(true);
            w->textHour()->setCurrentText(hour);
        }
        w->textSendClicked();
        QCOMPARE(prompts->texts(), QStringList{said});
        QVERIFY(!w->sending());
        // A refused send does not use up the window's one send, so the user can correct the entry
        // and try again.
        QVERIFY(w->textSend()->isEnabled());
        QVERIFY(service->submits.isEmpty());
    }

    void schedule()
    {
        auto w = readyToSend(3);
        QVERIFY(!w->textDate()->isEnabled());
        // Until the box is ticked these stand at 09:00 and are not used; an unscheduled send takes
        // its time from the clock.
        QCOMPARE(w->textHour()->currentText(), QString("09"));
        QCOMPARE(w->textMinute()->currentText(), QString("00"));
        w->textSchedule()->setChecked(true);
        // 10:30 + 1 hour 12 minutes.
        QCOMPARE(w->textDate()->dateText(), QString("2026-12-15"));
        QCOMPARE(w->textHour()->currentText(), QString("11"));
        QVERIFY(w->textDate()->isEnabled() && w->textHour()->isEnabled() && w->textMinute()->isEnabled());
        // The date and the hour come from the suggestion and only the minute is picked, so the
        // time sent is 11:40 with the seconds at 00.
        w->textMinute()->setCurrentText("40");
        w->textSendClicked();
        QTRY_VERIFY(!w->sending());
        QCOMPARE(service->submits.size(), 1);
        QCOMPARE(service->submits[0].sendTime, QString("20261215114000"));
        w->textSchedule()->setChecked(false);
        QVERIFY(!w->textDate()->isEnabled() && !w->textHour()->isEnabled() && !w->textMinute()->isEnabled());
    }

    void tooManyRecipients()
    {
        auto w = readyToSend(10001);
        // Reading sets no limit: all 10,001 are listed, and only the send refuses them, before
        // anything goes out.
        QCOMPARE(w->countLabel()->text(), QString("10,001"));
        w->textSendClicked();
        QCOMPARE(prompts->texts(), QStringList{"전송할 명단수가 허용범위를 초과하였습니다.\r\r분할하여 발송하시기 바랍니다."});
        QVERIFY(!w->sending());
        QVERIFY(service->submits.isEmpty());
    }

    void nobodyToSend()
    {
        auto w = readyToSend(2);
        // The rows stay in the list but none is ticked, so the plan is empty and the label falls
        // to 0.
        w->unselectAllClicked();
        w->textSendClicked();
        QCOMPARE(prompts->texts(), QStringList{"발송할 인원이 없습니다"});
        QCOMPARE(w->countLabel()->text(), QString("0"));
        QVERIFY(service->submits.isEmpty());
    }

    void emoticons_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("after");
        const QString b76(38, QChar(0xAC00));   // 76 bytes
        const QString b78 = b76 + "ab";
        // 76 bytes and the four of the emoticon make exactly 80, which is still allowed.
        QTest::newRow("fits to the byte") << b76 << "*^^*" << b76 + "*^^*";
        // 78 and 4 would be 82. The emoticon is left out whole; no part of it is used to fill the
        // last two bytes.
        QTest::newRow("would pass 80") << b78 << "*^^*" << b78;
        QTest::newRow("symbol, two bytes") << b78 << "☎" << b78 + "☎";
        // A symbol takes two bytes, so after 79 it would end at 81 and is refused, although one
        // byte is free.
        QTest::newRow("symbol past 80") << b78 + "c" << "☎" << b78 + "c";
    }
    void emoticons()
    {
        QFETCH(QString, before);
        QFETCH(QString, clicked);
        QFETCH(QString, after);
        auto w = window();
        w->textBody()->setPlainText(before);
        QToolButton* b = nullptr;
        // Emoticons and symbols are searched together by caption, which is also the text a click
        // puts in. No match leaves the pointer null and fails the check below.
        for (QToolButton* t : w->emoticons() + w->symbols())
            if (t->text() == clicked)
                b = t;
        QVERIFY(b);
        b->click();
        QCOMPARE(w->textBody()->toPlainText(), after);
        // A click that does not fit is dropped in silence, unlike typing past the limit, which
        // brings a prompt.
        QVERIFY(prompts->entries.isEmpty());
    }

    void buttonsHoldSendableTexts()
    {
        auto w = window();
        QCOMPARE(w->emoticons().size(), 30);
        QCOMPARE(w->symbols().size(), 28);
        QCOMPARE(w->emoticons().first()->text(), QString("*^^*"));
        QCOMPARE(w->emoticons().last()->text(), QString("@)-)-"));
        QCOMPARE(w->symbols().last()->text(), QString("☞"));
        // A click puts the caption into a message measured in CP949 bytes, so each new button
        // needs a caption that has a length in that code page.
        for (QToolButton* b : w->emoticons() + w->symbols())
            QVERIFY2(codepage::cp949Length(b->text()) > 0, qPrintable(b->text()));
    }

    void messageLimits()
    {
        auto w = window();
        QCOMPARE(w->textCounter()->text(), QString("0/80 Byte"));
        QCOMPARE(w->voiceCounter()->text(), QString("0/1,000 Byte"));
        w->textBody()->setFocus();
        // 39 syllables of two bytes and one letter make 79, leaving a single byte free.
        typeHangul(w->textBody(), QString(39, QChar(0xD55C)) + "a");
        QCOMPARE(w->textCounter()->text(), QString("79/80 Byte"));
        QVERIFY(prompts->entries.isEmpty());
        // The syllable that would straddle byte 80 is dropped whole.
        typeHangul(w->textBody(), "가");
        QCOMPARE(w->textBody()->toPlainText(), QString(39, QChar(0xD55C)) + "a");
        QCOMPARE(prompts->texts(), QStringList{"더 이상 입력 할 수 없습니다."});
        // 39 syllables and the letter are 40 characters. The cursor has to stay behind them after
        // the cut, or further typing would go in at the wrong place.
        QCOMPARE(w->textBody()->textCursor().position(), 40);
        typeHangul(w->textBody(), "b");
        QCOMPARE(w->textCounter()->text(), QString("80/80 Byte"));

        // Emptied so that the next comparison sees only the prompt of the voice box.
        prompts->clear();
        // The text comes in one piece of 1002 bytes; one syllable is cut off and the user is told
        // once.
        w->voiceBody()->setPlainText(QString(501, QChar(0xAC00)));
        QCOMPARE(w->voiceBody()->toPlainText(), QString(500, QChar(0xAC00)));
        QCOMPARE(w->voiceCounter()->text(), QString("1000/1,000 Byte"));
        QCOMPARE(prompts->texts(), QStringList{"더 이상 입력 할 수 없습니다."});

        // A character the service cannot carry is taken out and named.
        prompts->clear();
        // The four bytes are one character that a QString holds as two halves. Both have to go
        // together, and the prompt has to name it whole.
        w->textBody()->setPlainText(QString::fromUtf8("안녕 \xF0\x9F\x90\xB6!"));
        QCOMPARE(w->textBody()->toPlainText(), QString("안녕 !"));
        QCOMPARE(prompts->texts(), QStringList{QString::fromUtf8("메세지로 보낼 수 없는 문자입니다: \xF0\x9F\x90\xB6")});
    }

    void savedTexts()
    {
        auto w = window();
        QCOMPARE(w->theme()->currentText(), QString());
        QCOMPARE(w->theme()->placeholderText(), QString("테마 선택"));
        // Entry 0 shows the texts of all themes; the seven after it are themes a text can be saved
        // under.
        QCOMPARE(w->theme()->count(), 8);
        QCOMPARE(w->theme()->itemText(0), QString("전체"));
        QCOMPARE(w->theme()->itemText(7), QString("기타"));

        w->saveTextClicked();
        w->textBody()->setPlainText("생일 축하해요 *^^*");
        w->saveTextClicked();
        QCOMPARE(prompts->texts(), (QStringList{"현재 입력된 내용이 없습니다.", "저장할 테마를 선택하세요."}));
        // Entry 0 is a way of looking at the list, not a theme, so saving under it is refused just
        // like saving without a choice.
        w->theme()->setCurrentIndex(0);
        w->saveTextClicked();
        QCOMPARE(prompts->texts().size(), 3);
        QCOMPARE(prompts->last(), QString("저장할 테마를 선택하세요."));

        choose(*w, 3);
        w->saveTextClicked();
        w->textBody()->setPlainText("비가 와요");
        w->theme()->setCurrentIndex(5);
        w->saveTextClicked();
        QCOMPARE(prompts->texts().size(), 3);
        // Read from the database file instead of the window's query, which shows that the texts
        // were really stored. Gubun holds the position in the drop-down, here 3 and 5.
        QCOMPARE(diskRows(fixture->dbFile, "SELECT Gubun || '|' || aText FROM Emoticon ORDER BY Num"),
                 (QVariantList{"3|생일 축하해요 *^^*", "5|비가 와요"}));

        QAbstractItemModel* m = w->savedTexts()->model();
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QString("번호"));
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QString("내용"));
        choose(*w, 3);
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->data(m->index(0, 1)).toString(), QString("생일 축하해요 *^^*"));
        choose(*w, 0);
        QCOMPARE(m->rowCount(), 2);

        // A click on a saved row puts its text in the message box.
        w->savedTextClicked(m->index(1, 0));
        QCOMPARE(w->textBody()->toPlainText(), QString("비가 와요"));
        QCOMPARE(w->textCounter()->text(), QString("9/80 Byte"));

        // Deleting works on the current record of this query, so the cursor is first put back on
        // record 1, the birthday text.
        Dm->QrSms->setRecNo(1);
        w->deleteTextClicked();
        QCOMPARE(diskRows(fixture->dbFile, "SELECT aText FROM Emoticon"), QVariantList{"비가 와요"});
        QCOMPARE(m->rowCount(), 1);
        // The only text of theme 3 has just been deleted, so this choice leaves the list empty.
        choose(*w, 3);
        w->deleteTextClicked();   // an empty list: nothing to delete
        QCOMPARE(diskRows(fixture->dbFile, "SELECT count(*) FROM Emoticon"), QVariantList{"1"});
    }

    void accountPages_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("page");
        QTest::newRow("member") << "개인정보 변경" << int(ServicePage::Member);
        QTest::newRow("result") << "전송결과 확인" << int(ServicePage::Result);
        QTest::newRow("charge") << "이용요금 조회" << int(ServicePage::Charge);
    }
    void accountPages()
    {
        QFETCH(QString, button);
        QFETCH(int, page);
        auto w = window();
        QPushButton* b = nullptr;
        // The buttons are looked up by caption, so a changed caption fails here before any page is
        // checked.
        for (QPushButton* p : w->findChildren<QPushButton*>())
            if (p->text() == button)
                b = p;
        QVERIFY(b);
        w->idBox()->clear();
        b->click();
        QCOMPARE(prompts->texts(), QStringList{"아이디를 입력하세요"});
        QVERIFY(pages.isEmpty());
        w->idBox()->setText("vet shop");
        b->click();
        QCOMPARE(pages.size(), 1);
        // Built by the same function the window is compared against, so this checks that the right
        // page and id are passed on, not the form of the request. The id contains a blank to take
        // it through the encoding.
        const WebPageRequest want = servicePageRequest(ServicePage(page), "vet shop", XroshotSettings::load());
        QCOMPARE(pages[0].url, want.url);
        QVERIFY(pages[0].post);
        QCOMPARE(pages[0].body, want.body);
        QVERIFY(!pages[0].body.contains("s3cret"));

        w->joinClicked();
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages[1].url, joinPageRequest(XroshotSettings::load()).url);
    }

    void closing()
    {
        {
            IniFile ini(ProgramDir::file("Vetly.ini"));
            ini.writeString("id", "0", "oldshop");
            // The number under stel belongs to the text message and the one under ttel to the
            // voice message; only the first is stored here, so the voice field starts empty. The
            // file has to be saved before the window is made, as the window fills its fields from
            // it.
            ini.writeString("stel", "0", "0311112222");
            QVERIFY(ini.save());
        }
        auto w = window();
        QCOMPARE(w->idBox()->text(), QString("oldshop"));
        QCOMPARE(w->textCallback()->text(), QString("0311112222"));
        QCOMPARE(w->voiceCallback()->text(), QString());
        w->idBox()->setText("vetshop");
        w->passwordBox()->setText("s3cret!");
        w->voiceCallback()->setText("0212345678");
        w->reject();
        QVERIFY(service->calls.isEmpty());   // never logged in: no logout
        // Opened anew to read what closing wrote, not the values held by the earlier object.
        IniFile ini(ProgramDir::file("Vetly.ini"));
        QCOMPARE(ini.readString("id", "0"), QString("vetshop"));
        QCOMPARE(ini.readString("stel", "0"), QString("0311112222"));
        QCOMPARE(ini.readString("ttel", "0"), QString("0212345678"));
        QVERIFY(!iniText().contains("s3cret"));

        auto in = window();
        logIn(*in);
        in->reject();
        // Only a window that has logged in logs out again, with the password it still holds; that
        // password goes to the service but not into the file.
        QCOMPARE(service->calls.last(), QString("unbind|vetshop|s3cret!"));
        QVERIFY(!iniText().contains("s3cret"));
    }

    void closingWhileSending()
    {
        auto w = readyToSend(150);
        // Set after readyToSend, which sets the pause to 0. A minute between the two batches keeps
        // the window in the middle of a send for as long as the test needs.
        w->setBatchPause(60000);
        w->show();
        w->textSendClicked();
        // At 1 the first batch has been answered and the second is waiting out the pause, so
        // closing is tried between two requests, when none is open.
        QTRY_COMPARE(w->textProgress()->value(), 1);
        w->reject();
        // The window was shown before, so still being visible means that closing was refused.
        QVERIFY(w->isVisible());
        QCOMPARE(prompts->last(), QString("메세지를 보내는 중입니다.\r\r전송이 끝난 뒤에 닫으세요."));
        QVERIFY(!service->calls.contains("unbind|vetshop|s3cret!"));
        w->hide();
    }

    void deliveryResults()
    {
        auto w = window();
        logIn(*w);
        // Removes the login's lines, so that only the two results are compared.
        w->log()->clear();
        service->deliver(0, 12, 30);
        // A failed delivery gives one line with the reason; its send number and charge are not
        // written.
        service->deliver(7, 13, 0);
        QCOMPARE(lines(w->log()), (QStringList{"전송결과 : XROSHOT RESULT : 성공", "  발송회차    = 12",
                                                "  요금        = 30", "전송결과 : XROSHOT RESULT : 크로샷 머니 부족"}));
        // Closed and freed: a late result and a late answer go nowhere.
        w->reject();
        auto late = window();
        late->idBox()->setText("x");
        late->loginClicked();
        // Taken before the event loop runs, while the bind of the second window is still
        // unanswered.
        const int answered = service->answered;
        // Destroying the window also cancels its pending answer, because the timer was tied to it.
        late.reset();
        w.reset();
        service->deliver(0, 14, 30);
        // Gives a stray answer the time to arrive; without this the count below would be unchanged
        // in any case.
        QTest::qWait(20);
        // The bind is still the last call, so freeing the two windows asked for no logout: one had
        // already logged out and the other never got in.
        QCOMPARE(service->calls.last(), QString("bind|x||xroshot.com"));
        QCOMPARE(service->answered, answered);
    }
};

// Starts a full QApplication, which the windows and the focus checks need.
QTEST_MAIN(TstXroshotScreen)
#include "tst_xroshot_screen.moc"
