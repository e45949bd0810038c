// The messaging service's HTTP client against tools/xroshot-sim.py.
#include "messaging/XroshotAnswers.h"
#include "messaging/XroshotHttpClient.h"

#include "XroshotSim.h"

#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using namespace messaging;

// Runs the messaging HTTP client against a simulator process that records requests and can be told
// to fail, delay or garble answers. The helpers turn the client's callbacks into plain return
// values by spinning the event loop, so a test can log in, submit and compare in straight lines.
// One simulator serves nearly the whole run: recorded requests are cleared before each test or
// data row, while accounts, balances and batch keys live on. Tests therefore compare balance
// differences and use fresh keys. Delivery results come by polling after login and are counted
// with a signal spy.
Q_DECLARE_METATYPE(messaging::DeliveryResult)
Q_DECLARE_METATYPE(messaging::BatchStatus)

namespace {

const QString kUser = QStringLiteral("mong");
// passwordOnlyInTheBindBody searches everything the simulator recorded for this text, so it has to
// be a string that cannot turn up there for another reason. It has no quote or backslash, so JSON
// writes it unchanged.
const QString kPassword = QStringLiteral("s3cret-Pw!9");
const QString kDomain = QStringLiteral("xroshot.com");
const QString kCaller = QStringLiteral("100000000001");
// The account used for batch status questions and charge checks. keyedBatch and statusOf both name
// it, so a key submitted by one is looked up under the same user by the other.
const QString kKeyed = QStringLiteral("keyed");

// The short interval of 100 ms keeps the tests quick, and the waits elsewhere are sized by it: 300
// ms covers about three polls, 500 ms about five. Changing it means revisiting those waits.
std::unique_ptr<XroshotHttpClient> clientAt(const QString& url)
{
    XroshotSettings settings;
    settings.serviceUrl = url;
    auto client = std::make_unique<XroshotHttpClient>(settings);
    client->setPollInterval(100);
    return client;
}

struct BindAnswer {
    // No test expects -99, so an answer that is missing or came too early fails the caller's
    // comparison instead of passing for a real code such as 0.
    int callResult = -99;
    int resultCode = -99;
};

// Logs in and waits for the answer; one that came from inside the call
// reads as {-99, -99}.
BindAnswer bindAs(XroshotHttpClient& client, const QString& user, const QString& password)
{
    std::optional<BindAnswer> answer;
    QObject context;
    client.bind(user, password, kDomain, &context, [&](int callResult, int resultCode) {
        answer = BindAnswer{callResult, resultCode};
    });
    // Nothing has run the event loop yet, so an answer present here was given inside bind().
    // Returning the defaults makes the caller's comparison fail, which holds the client to
    // answering asynchronously.
    if (answer)
        return BindAnswer{};
    // QTRY_VERIFY leaves its function with a bare return on failure, which would not compile in
    // one that returns a value; the void lambda takes that return. A timeout is still recorded as
    // a test failure, but the code after the lambda goes on, so the fallback value below is
    // needed.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000); }();
    return answer.value_or(BindAnswer{});
}

// Submits one batch and waits for its result; -99 when it came from inside
// the call.
int submitNow(XroshotHttpClient& client, const SubmitRequest& request)
{
    std::optional<int> result;
    QObject context;
    client.submit(request, &context, [&](int r) { result = r; });
    if (result)
        return -99;     // answered from inside the call
    // As in bindAs, the lambda absorbs the macro's bare return. On a timeout the caller gets -98,
    // which tells a missing answer from the -99 of one given too early.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000); }();
    return result.value_or(-98);
}

// The base for the other batches. Recipients are written as name:number; and recipientCount has to
// match the number of entries, here two. batchKey is left unset, and
// batchesReachTheServiceWithTheirFields relies on that: its expected body has no such field.
SubmitRequest textBatch()
{
    SubmitRequest r;
    r.kind = MessageKind::Text;
    r.userId = kUser;
    r.domain = kDomain;
    r.callerCode = kCaller;
    r.clientAddress = QStringLiteral("127.0.0.1");
    r.batchNumber = 1;
    r.subject = QStringLiteral("예약 안내");
    r.sendTime = QStringLiteral("20240315093000");
    r.callback = QStringLiteral("0212345678");
    r.recipientCount = 2;
    r.recipients = QStringLiteral("김철수:01012345678;성명없음:01098765432;");
    r.textBody = QStringLiteral("내일 미용 예약이 있습니다 *^^*");
    return r;
}

// Starts from the text batch and replaces what differs. The text body is cleared because the
// expected request carries an empty textBody next to the filled voiceText.
SubmitRequest voiceBatch()
{
    SubmitRequest r = textBatch();
    r.kind = MessageKind::Voice;
    r.batchNumber = 2;
    r.subject = QStringLiteral("접종 안내");
    r.answerKeys = 3;
    r.recipientCount = 1;
    r.recipients = QStringLiteral("이영희:021234567;");
    r.textBody.clear();
    r.voiceText = QStringLiteral("광견병 접종일입니다. 예는 1번을 누르세요.");
    return r;
}

// The simulator records a request body as text, so it is parsed again here. A body that is not a
// JSON object gives an empty object, which fails a comparison with the expected fields.
QJsonObject bodyOf(const QJsonObject& recorded)
{
    return QJsonDocument::fromJson(recorded.value("body").toString().toUtf8()).object();
}

// A text batch of n recipients under a key of its own.
SubmitRequest keyedBatch(int n, const QString& key, int number = 1)
{
    SubmitRequest r = textBatch();
    r.batchNumber = number;
    r.userId = kKeyed;
    r.batchKey = key;
    r.recipientCount = n;
    r.recipients.clear();
    // Each number is padded to eight digits after 010, so i = 7 gives 고객7:01000000007; and every
    // recipient in the batch has a different name and number.
    for (int i = 1; i <= n; ++i)
        r.recipients += QStringLiteral("고객%1:010%2;").arg(i).arg(i, 8, 10, QLatin1Char('0'));
    return r;
}

// Waits for the answer as submitNow does. Unknown is also what a timeout returns, but then the
// failed wait has already marked the test as failed, so a test expecting Unknown does not pass on
// silence.
BatchStatus statusOf(XroshotHttpClient& client, const QString& key)
{
    std::optional<BatchStatus> status;
    QObject context;
    client.batchStatus(kKeyed, key, &context, [&](BatchStatus s) { status = s; });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(status.has_value(), 10000); }();
    return status.value_or(BatchStatus::Unknown);
}

// Reads the simulator's own account state, not what the client reports. A user it does not list
// reads as 0.
int balanceOf(XroshotSim& sim, const QString& user)
{
    return sim.accounts().value(user).toObject().value("balance").toInt();
}

// The poll answer for entries {seq, send number}; a seq given as text goes
// out as that JSON literal.
QByteArray resultsBody(const QList<QPair<QString, int>>& entries)
{
    QStringList out;
    // The seq text goes in unquoted, so "1.5" and "null" become a JSON number and a null, while a
    // string needs its quotes in the entry. The fifth value is the one read back through
    // sendNumber(), which is how resultsTakenOnceEach tells the entries apart.
    for (const auto& e : entries)
        out << QStringLiteral("{\"seq\": %1, \"values\": [1, 1, 1, 0, %2, 0, 20, 0]}").arg(e.first).arg(e.second);
    return "{\"results\": [" + out.join(", ").toUtf8() + "]}";
}

// A port nothing listens on.
quint16 closedPort()
{
    QTcpServer server;
    // With no port named, the system picks a free one. Closing the server releases it, so a
    // connection to the number returned is refused at once instead of waiting for a timeout.
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

class TstXroshotClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase() { m_sim.reset(); }

    void login_data();
    void login();
    void accountData_data();
    void accountData();
    void batchesReachTheServiceWithTheirFields();
    void deliveryResultsArriveAsSignals();
    void submitAnswers_data();
    void submitAnswers();
    void failuresOnDemandCountDown();
    void repeatedKeyIsOneBatch();
    void unansweredSubmit_data();
    void unansweredSubmit();
    void resultsTakenOnceEach_data();
    void resultsTakenOnceEach();
    void resultsNewestFirstAndRepeated();
    void unreachableService();
    void answerForADestroyedContextIsDropped();
    void loginForADestroyedContextEndsItsSession();
    void passwordOnlyInTheBindBody();
    void unbindStopsPolling();
    void httpsChecksTheCertificate();

private:
    std::unique_ptr<XroshotSim> m_sim;
};

// A skip here skips the whole test class, so a machine without the interpreter reports no
// failures. The metatype is registered before any spy is made, because QSignalSpy stores signal
// arguments as QVariant. An account reads user:password:kind:payment method:balance, and
// accountData_data repeats the same numbers.
void TstXroshotClient::initTestCase()
{
    if (!XroshotSim::available())
        QSKIP("needs /usr/bin/python3 for the messaging simulator");
    qRegisterMetaType<DeliveryResult>();
    m_sim = std::make_unique<XroshotSim>(QStringList{
        "--account", kUser + ":" + kPassword + ":2:23:5000",
        "--account", "card:cardpw:2:11:3000",
        "--account", "prepaid:prepaidpw:1:24:800",
        // Its balance is charged by these tests' keyed batches alone.
        "--account", kKeyed + ":keyedpw:2:23:5000",
    });
}

// Runs before each data row as well as each test, so request counts start from zero every time.
// The scramble switch is put back because it would otherwise stay on for the tests after
// resultsNewestFirstAndRepeated.
void TstXroshotClient::init()
{
    m_sim->forgetReceived();
    m_sim->control({{"scrambleResults", 0}});
}

void TstXroshotClient::login_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("callResult");
    QTest::addColumn<int>("resultCode");
    // A callResult of 1 means logged in and 2 means the service refused, with the reason in
    // resultCode: 17 for a wrong password, 16 for an unknown id. The third case, 0 for a service
    // that cannot be reached, is in unreachableService.
    QTest::newRow("good") << kUser << kPassword << 1 << 0;
    QTest::newRow("wrong password") << kUser << "s3cret-Pw!8" << 2 << 17;
    QTest::newRow("unknown id") << "nobody" << kPassword << 2 << 16;
}

void TstXroshotClient::login()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, callResult);
    QFETCH(int, resultCode);
    auto client = clientAt(m_sim->url());
    const BindAnswer answer = bindAs(*client, user, password);
    QCOMPARE(answer.callResult, callResult);
    QCOMPARE(answer.resultCode, resultCode);
    QCOMPARE(client->isBound(), callResult == 1);
}

void TstXroshotClient::accountData_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("payment");
    QTest::addColumn<int>("balance");
    QTest::addColumn<bool>("billedByPhone");
    // Only kind 2 with payment 23 counts as billed by phone here. The card row keeps the kind and
    // changes the payment; the prepaid row changes both. The balances are the starting ones from
    // initTestCase, so a charge to these accounts before this test would break the rows.
    QTest::newRow("phone bill") << kUser << kPassword << 2 << 23 << 5000 << true;
    QTest::newRow("card") << "card" << "cardpw" << 2 << 11 << 3000 << false;
    QTest::newRow("other account kind") << "prepaid" << "prepaidpw" << 1 << 24 << 800 << false;
}

void TstXroshotClient::accountData()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, kind);
    QFETCH(int, payment);
    QFETCH(int, balance);
    QFETCH(bool, billedByPhone);
    auto client = clientAt(m_sim->url());
    QCOMPARE(bindAs(*client, user, password).callResult, 1);

    std::optional<UserInfo> info;
    QObject context;
    client->userInfo(user, kDomain, kCaller, "127.0.0.1", &context, [&](UserInfo i) { info = i; });
    QTRY_VERIFY(info.has_value());
    QCOMPARE(info->callResult, 1);
    QCOMPARE(info->error, 0);
    QCOMPARE(info->xroshotNumber, QStringLiteral("0701234567"));
    QCOMPARE(info->senderName, QStringLiteral("베틀리펫"));
    QCOMPARE(info->mobile, QStringLiteral("01012345678"));

    std::optional<MoneyStatus> money;
    // The number from the first answer is passed on to the second request, the order a real caller
    // would need. The body check at the end confirms that this number reached the service.
    client->moneyStatus(user, kDomain, info->xroshotNumber, "127.0.0.1", &context,
                        [&](MoneyStatus m) { money = m; });
    QTRY_VERIFY(money.has_value());
    QCOMPARE(money->callResult, 1);
    QCOMPARE(money->error, 0);
    QCOMPARE(money->accountKind, kind);
    QCOMPARE(money->paymentMethod, payment);
    QCOMPARE(money->balance, balance);
    QCOMPARE(money->billedByPhone(), billedByPhone);

    // The fields of both requests as the service saw them.
    const auto infoAsked = m_sim->receivedAt("user-info");
    QCOMPARE(infoAsked.size(), 1);
    QCOMPARE(bodyOf(infoAsked[0]),
             (QJsonObject{{"userId", user}, {"domain", kDomain}, {"callerCode", kCaller}, {"clientAddress", "127.0.0.1"}}));
    const auto moneyAsked = m_sim->receivedAt("money-status");
    QCOMPARE(moneyAsked.size(), 1);
    QCOMPARE(bodyOf(moneyAsked[0]), (QJsonObject{{"userId", user},
                                                 {"domain", kDomain},
                                                 {"xroshotNumber", "0701234567"},
                                                 {"clientAddress", "127.0.0.1"}}));
}

void TstXroshotClient::batchesReachTheServiceWithTheirFields()
{
    auto client = clientAt(m_sim->url());
    QCOMPARE(bindAs(*client, kUser, kPassword).callResult, 1);
    QCOMPARE(submitNow(*client, textBatch()), 1);
    QCOMPARE(submitNow(*client, voiceBatch()), 1);

    const auto submits = m_sim->receivedAt("submit");
    QCOMPARE(submits.size(), 2);
    // The whole body is compared, so an extra field fails as surely as a missing one. Unused
    // fields are still sent: a text batch carries answerKeys 0 and an empty voiceText.
    const QJsonObject text{{"kind", 1},
                           {"userId", kUser},
                           {"domain", kDomain},
                           {"callerCode", kCaller},
                           {"clientAddress", "127.0.0.1"},
                           {"batchNumber", 1},
                           {"subject", "예약 안내"},
                           {"sendTime", "20240315093000"},
                           {"callback", "0212345678"},
                           {"answerKeys", 0},
                           {"recipientCount", 2},
                           {"recipients", "김철수:01012345678;성명없음:01098765432;"},
                           {"textBody", "내일 미용 예약이 있습니다 *^^*"},
                           {"voiceText", ""}};
    QCOMPARE(bodyOf(submits[0]), text);
    QJsonObject voice = text;
    voice["kind"] = 2;
    voice["batchNumber"] = 2;
    voice["subject"] = "접종 안내";
    voice["answerKeys"] = 3;
    voice["recipientCount"] = 1;
    voice["recipients"] = "이영희:021234567;";
    voice["textBody"] = "";
    voice["voiceText"] = "광견병 접종일입니다. 예는 1번을 누르세요.";
    QCOMPARE(bodyOf(submits[1]), voice);
    for (const QJsonObject& s : submits) {
        QCOMPARE(s.value("method").toString(), QStringLiteral("POST"));
        QVERIFY(s.value("headers").toObject().value("Authorization").toString().startsWith("Bearer "));
    }
}

void TstXroshotClient::deliveryResultsArriveAsSignals()
{
    auto client = clientAt(m_sim->url());
    QSignalSpy spy(client.get(), &XroshotService::deliveryResult);
    QCOMPARE(bindAs(*client, kUser, kPassword).callResult, 1);
    QCOMPARE(submitNow(*client, textBatch()), 1);
    // Set between the two submits so that the failure falls on the voice batch. The text batch's
    // two recipients are expected to succeed, and the voice batch's single one to fail.
    m_sim->control({{"failResults", 1}});
    QCOMPARE(submitNow(*client, voiceBatch()), 1);

    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 3, 10000);
    struct Expected {
        int code, sendNumber, charge;
    };
    // Two results for batch 1, each with code 0 and a charge of 20, then one for batch 2 with code
    // 7 and no charge. The loop compares by position, so the order of the signals is checked too.
    const Expected expected[] = {{0, 1, 20}, {0, 1, 20}, {7, 2, 0}};
    for (int i = 0; i < 3; ++i) {
        const auto r = spy.at(i).at(0).value<DeliveryResult>();
        QCOMPARE(r.resultCode(), expected[i].code);
        QCOMPARE(r.sendNumber(), expected[i].sendNumber);
        QCOMPARE(r.charge(), expected[i].charge);
    }
    // Each result is handed on once however often the service is asked.
    const int polls = m_sim->receivedAt("results").size();
    // Three further polls give the client the chance to report a result twice. Counting polls at
    // the service is firmer than a fixed wait, which could pass on a slow machine with no poll
    // made.
    QTRY_VERIFY(m_sim->receivedAt("results").size() >= polls + 3);
    QCOMPARE(spy.size(), 3);
    client->unbind(kUser, kPassword);
}

void TstXroshotClient::submitAnswers_data()
{
    QTest::addColumn<bool>("bound");
    QTest::addColumn<QJsonObject>("control");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("result");
    // The service's own refusal code comes through unchanged, here 8. The other results stand for
    // answers the client could not use: 3 for one that is unreadable or larger than
    // kMaxAnswerBytes, 6 for none within the timeout (300 ms against a delay of 3 seconds), and 2
    // when nobody is logged in.
    QTest::newRow("refused on demand") << true << QJsonObject{{"failNext", 1}, {"code", 8}} << 15000 << 8;
    QTest::newRow("answer not JSON") << true << QJsonObject{{"garbageNext", 1}} << 15000 << 3;
    QTest::newRow("no answer in time") << true << QJsonObject{{"delayNext", 3}} << 300 << 6;
    QTest::newRow("not logged in") << false << QJsonObject{} << 15000 << 2;
    QTest::newRow("answer past the ceiling") << true << QJsonObject{{"hugeNext", int(kMaxAnswerBytes) + 1000}} << 15000 << 3;
}

void TstXroshotClient::submitAnswers()
{
    QFETCH(bool, bound);
    QFETCH(QJsonObject, control);
    QFETCH(int, timeoutMs);
    QFETCH(int, result);
    auto client = clientAt(m_sim->url());
    if (bound)
        QCOMPARE(bindAs(*client, kUser, kPassword).callResult, 1);
    // The fault and the short timeout are set after the login, so the login itself is answered
    // normally. In the row without a login, submitNow still demands that the 2 arrives through the
    // event loop and not inside the call.
    m_sim->control(control);
    client->setTimeout(timeoutMs);
    QCOMPARE(submitNow(*client, textBatch()), result);
}

void TstXroshotClient::failuresOnDemandCountDown()
{
    auto client = clientAt(m_sim->url());
    QCOMPARE(bindAs(*client, kUser, kPassword).callResult, 1);
    m_sim->control({{"failNext", 4}, {"code", 3}});
    // Each submit must use up exactly one of the four failures. A client that quietly tried again
    // would reach the success early, and one of these comparisons would see 1 instead of 3.
    for (int attempt = 1; attempt <= 4; ++attempt)
        QCOMPARE(submitNow(*client, textBatch()), 3);
    QCOMPARE(submitNow(*client, textBatch()), 1);
}

void TstXroshotClient::repeatedKeyIsOneBatch()
{
    auto client = clientAt(m_sim->url());
    QSignalSpy spy(client.get(), &XroshotService::deliveryResult);
    QCOMPARE(bindAs(*client, kKeyed, "keyedpw").callResult, 1);
    // Other tests charge this account as well, so only the difference from this reading is
    // meaningful.
    const int before = balanceOf(*m_sim, kKeyed);
    QCOMPARE(statusOf(*client, "send-a/1"), BatchStatus::NotReceived);

    QCOMPARE(submitNow(*client, keyedBatch(3, "send-a/1")), 1);
    // The same key again is answered with 1, like the first time, but is neither charged nor
    // delivered again. The balance and the spy count below prove that.
    QCOMPARE(submitNow(*client, keyedBatch(3, "send-a/1")), 1);
    QCOMPARE(statusOf(*client, "send-a/1"), BatchStatus::Accepted);
    QCOMPARE(statusOf(*client, "send-a/2"), BatchStatus::NotReceived);
    // A refused attempt leaves the key free for the next one.
    m_sim->control({{"failNext", 1}, {"code", 5}});
    QCOMPARE(submitNow(*client, keyedBatch(2, "send-a/2", 2)), 5);
    QCOMPARE(statusOf(*client, "send-a/2"), BatchStatus::NotReceived);
    QCOMPARE(submitNow(*client, keyedBatch(2, "send-a/2", 2)), 1);

    QCOMPARE(m_sim->receivedAt("submit").size(), 4);
    QCOMPARE(bodyOf(m_sim->receivedAt("submit")[0]).value("batchKey").toString(), QStringLiteral("send-a/1"));
    // Four submits reached the service, but only two batches count: 3 recipients for the first key
    // and 2 for the second, so 5 x 20 = 100 is charged. The repeat and the refused attempt cost
    // nothing.
    QCOMPARE(balanceOf(*m_sim, kKeyed), before - 5 * 20);
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 5, 10000);
    // Reaching 5 does not rule out a sixth result, so about three more polls are allowed before
    // counting again.
    QTest::qWait(300);
    QCOMPARE(spy.size(), 5);

    // An answer that does not say is not taken for either.
    m_sim->control({{"garbageNext", 1}});
    QCOMPARE(statusOf(*client, "send-a/1"), BatchStatus::Unknown);
    client->unbind(kKeyed, "keyedpw");
}

// The submit's answer does not come in time: lost after the service took the
// batch, or the service took it up only after the client asked about it.
// Either way the batch is taken, charged and told once.
void TstXroshotClient::unansweredSubmit_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<BatchStatus>("status");
    QTest::addColumn<int>("submits");
    // In both rows the client gives up after 300 ms while the service needs a second. With
    // lateNext the batch is already taken when the client asks, so one submit is enough. With
    // delayNext it is not yet known, so the client sends it again and the delayed first one then
    // meets a key already used: two submits, one batch.
    QTest::newRow("answer lost") << "lateNext" << BatchStatus::Accepted << 1;
    QTest::newRow("taken up late") << "delayNext" << BatchStatus::NotReceived << 2;
}

void TstXroshotClient::unansweredSubmit()
{
    QFETCH(QString, control);
    QFETCH(BatchStatus, status);
    QFETCH(int, submits);
    auto client = clientAt(m_sim->url());
    QSignalSpy spy(client.get(), &XroshotService::deliveryResult);
    QCOMPARE(bindAs(*client, kKeyed, "keyedpw").callResult, 1);
    const int before = balanceOf(*m_sim, kKeyed);
    // The row's name makes the key unique. The simulator remembers keys between rows, so a shared
    // key would make the second row's batch look like a repeat of the first.
    const QString key = QStringLiteral("unanswered-%1").arg(QTest::currentDataTag());

    client->setTimeout(300);
    m_sim->control({{control, 1.0}});
    QCOMPARE(submitNow(*client, keyedBatch(4, key)), 6);
    // The normal timeout is restored before the status question, so that this request is not cut
    // short as the submit was.
    client->setTimeout(15000);
    QCOMPARE(statusOf(*client, key), status);
    if (status == BatchStatus::NotReceived)
        QCOMPARE(submitNow(*client, keyedBatch(4, key)), 1);

    // Past the late one's own second, whatever it did has been done.
    QTest::qWait(1200);
    QCOMPARE(m_sim->receivedAt("submit").size(), submits);
    QCOMPARE(balanceOf(*m_sim, kKeyed), before - 4 * 20);
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 4, 10000);
    QTest::qWait(300);
    QCOMPARE(spy.size(), 4);
    client->unbind(kKeyed, "keyedpw");
}

void TstXroshotClient::resultsTakenOnceEach_data()
{
    using Poll = QList<QPair<QString, int>>;
    QTest::addColumn<QList<Poll>>("polls");
    QTest::addColumn<QList<int>>("taken");      // the send numbers handed on, in order
    QTest::addColumn<qint64>("through");
    QTest::addColumn<int>("ahead");
    // through is the highest number up to which everything has been seen, and ahead counts those
    // taken beyond a gap. The values need the ll suffix because a row's types must match its
    // columns exactly, and through is a qint64.
    QTest::newRow("newest first") << QList<Poll>{{{"3", 3}, {"2", 2}, {"1", 1}}} << QList<int>{3, 2, 1} << 3ll << 0;
    QTest::newRow("repeated in and across answers")
        << QList<Poll>{{{"1", 1}, {"1", 1}, {"2", 2}}, {{"2", 2}, {"1", 1}, {"3", 3}}} << QList<int>{1, 2, 3} << 3ll
        << 0;
    // 150 is taken at once although 1 to 149 are absent. After 1 and 149, through is 1; after 2 it
    // is 2, and 149 and 150 remain ahead, hence 2 and 2.
    QTest::newRow("the highest first, the rest later")
        << QList<Poll>{{{"150", 150}}, {{"1", 1}, {"149", 149}}, {{"2", 2}}} << QList<int>{150, 1, 149, 2} << 2ll
        << 2;
    QTest::newRow("two batches interleaved")
        << QList<Poll>{{{"101", 101}, {"1", 1}, {"102", 102}}, {{"2", 2}, {"101", 101}}}
        << QList<int>{101, 1, 102, 2} << 2ll << 2;
    QTest::newRow("not whole positive numbers")
        << QList<Poll>{{{"0", 0}, {"-4", -4}, {"1.5", 15}, {"\"1\"", 1}, {"null", 9}, {"1e300", 7}}} << QList<int>{}
        << 0ll << 0;
    // After 1 is taken, the next number lies kMaxAhead + 1 above it, one step past the limit, so
    // it is dropped and leaves both counters as they were.
    QTest::newRow("too far ahead to believe")
        << QList<Poll>{{{"1", 1}, {QString::number(DeliveryResults::kMaxAhead + 2), 2}}} << QList<int>{1} << 1ll << 0;
}

void TstXroshotClient::resultsTakenOnceEach()
{
    using Poll = QList<QPair<QString, int>>;
    // The Poll alias is needed because QFETCH is a macro: the comma inside QPair<QString, int>
    // would split its argument in two.
    QFETCH(QList<Poll>, polls);
    QFETCH(QList<int>, taken);
    QFETCH(qint64, through);
    QFETCH(int, ahead);
    // One object takes all the polls of a row, since what it remembers from earlier answers is
    // what lets it drop repeats in later ones.
    DeliveryResults results;
    QList<int> got;
    for (const Poll& poll : polls)
        for (const DeliveryResult& r : results.take(resultsBody(poll)))
            got << r.sendNumber();
    QCOMPARE(got, taken);
    QCOMPARE(results.seenThrough(), through);
    QCOMPARE(results.seenAhead(), ahead);
}

// Against the service: 200 results told newest first, a few at each poll,
// the first ones over and over; each is handed on once.
void TstXroshotClient::resultsNewestFirstAndRepeated()
{
    auto client = clientAt(m_sim->url());
    QSignalSpy spy(client.get(), &XroshotService::deliveryResult);
    QCOMPARE(bindAs(*client, kUser, kPassword).callResult, 1);
    m_sim->control({{"scrambleResults", 30}});
    QCOMPARE(submitNow(*client, keyedBatch(100, "scramble/1", 1)), 1);
    QCOMPARE(submitNow(*client, keyedBatch(100, "scramble/2", 2)), 1);

    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 200, 15000);
    const int polls = m_sim->receivedAt("results").size();
    QTRY_VERIFY(m_sim->receivedAt("results").size() >= polls + 3);
    QCOMPARE(spy.size(), 200);
    // The count of 200 alone could hide one result told twice and another lost. Two batches of 100
    // different places must give 200 different pairs.
    QSet<QPair<int, int>> seen;     // batch, place in the batch
    for (const QList<QVariant>& args : spy) {
        const auto r = args.at(0).value<DeliveryResult>();
        seen.insert({r.sendNumber(), r.values[2]});
    }
    QCOMPARE(seen.size(), 200);
    // The newest came first, and the polls asked from below it until the
    // older ones were in.
    QCOMPARE(spy.at(0).at(0).value<DeliveryResult>().values[2], 100);
    QVERIFY(m_sim->receivedAt("results").last().value("target").toString().endsWith("after=200"));
    client->unbind(kUser, kPassword);
}

void TstXroshotClient::unreachableService()
{
    auto client = clientAt(QStringLiteral("http://127.0.0.1:%1/vetly/v1").arg(closedPort()));
    QCOMPARE(bindAs(*client, kUser, kPassword).callResult, 0);
    QVERIFY(!client->isBound());

    QObject context;
    std::optional<UserInfo> info;
    client->userInfo(kUser, kDomain, kCaller, "127.0.0.1", &context, [&](UserInfo i) { info = i; });
    std::optional<MoneyStatus> money;
    client->moneyStatus(kUser, kDomain, "", "127.0.0.1", &context, [&](MoneyStatus m) { money = m; });
    QTRY_VERIFY(info.has_value() && money.has_value());
    QCOMPARE(info->callResult, 0);
    QCOMPARE(money->callResult, 0);
    QVERIFY(!money->billedByPhone());

    // Nobody is logged in here either, yet the result is 5 and not the 2 that submitAnswers
    // expects with a running service, so a caller can tell a dead connection from a missing login.
    QCOMPARE(submitNow(*client, textBatch()), 5);
}

void TstXroshotClient::answerForADestroyedContextIsDropped()
{
    auto client = clientAt(m_sim->url());
    QCOMPARE(bindAs(*client, kUser, kPassword).callResult, 1);
    // With polls a minute apart, pendingRequests() can settle at 0 once the three requests below
    // are done. At 100 ms a poll could keep it above that.
    client->setPollInterval(60000);     // nothing else in flight

    bool called = false;
    auto* window = new QObject;
    client->submit(textBatch(), window, [&](int) { called = true; });
    client->userInfo(kUser, kDomain, kCaller, "127.0.0.1", window, [&](UserInfo) { called = true; });
    client->moneyStatus(kUser, kDomain, "0701234567", "127.0.0.1", window, [&](MoneyStatus) { called = true; });
    // The event loop has not run since the requests were made, so no answer can have been
    // delivered yet. Every callback is still outstanding when its context goes.
    delete window;

    QTRY_COMPARE(m_sim->receivedAt("submit").size(), 1);
    // Losing the context drops the answers, not the requests: all three still reach the service.
    // Once nothing is pending the other two have arrived as well, so they are compared below
    // without waiting.
    QTRY_COMPARE(client->pendingRequests(), 0);
    QVERIFY(!called);
    QCOMPARE(m_sim->receivedAt("user-info").size(), 1);
    QCOMPARE(m_sim->receivedAt("money-status").size(), 1);
}

void TstXroshotClient::loginForADestroyedContextEndsItsSession()
{
    auto client = clientAt(m_sim->url());
    bool called = false;
    auto* window = new QObject;
    client->bind(kUser, kPassword, kDomain, window, [&](int, int) { called = true; });
    delete window;

    // The login went through at the service, and its session is ended again.
    QTRY_COMPARE(m_sim->receivedAt("unbind").size(), 1);
    QTRY_COMPARE(client->pendingRequests(), 0);
    QVERIFY(!called);
    QVERIFY(!client->isBound());
    // The client must not start polling on a login whose caller has gone, even though the service
    // accepted it.
    QCOMPARE(m_sim->receivedAt("results").size(), 0);
}

void TstXroshotClient::passwordOnlyInTheBindBody()
{
    auto client = clientAt(m_sim->url());
    QCOMPARE(bindAs(*client, kUser, kPassword).callResult, 1);
    QObject context;
    bool answered = false;
    client->userInfo(kUser, kDomain, kCaller, "127.0.0.1", &context, [&](UserInfo) {
        // The second request is made from inside the first one's answer, so this also covers
        // calling back into the client during a callback.
        client->moneyStatus(kUser, kDomain, "0701234567", "127.0.0.1", &context,
                            [&](MoneyStatus) { answered = true; });
    });
    QTRY_VERIFY(answered);
    QCOMPARE(submitNow(*client, textBatch()), 1);
    // A poll has to be recorded before the logout, because unbind stops polling and the search
    // below would then not cover that kind of request.
    QTRY_VERIFY(!m_sim->receivedAt("results").isEmpty());
    client->unbind(kUser, kPassword);
    QTRY_COMPARE(m_sim->receivedAt("unbind").size(), 1);

    // The simulator masks the bind body's password and nothing else, so the
    // password must not be anywhere in what it recorded.
    const QJsonArray all = m_sim->received();
    const QByteArray dump = QJsonDocument(all).toJson();
    QVERIFY2(!dump.contains(kPassword.toUtf8()), dump.constData());
    for (const QJsonValue& v : all)
        QVERIFY(!v.toObject().value("target").toString().contains("password", Qt::CaseInsensitive));

    const auto binds = m_sim->receivedAt("bind");
    QCOMPARE(binds.size(), 1);
    QCOMPARE(bodyOf(binds[0]), (QJsonObject{{"userId", kUser}, {"password", "***"}, {"domain", kDomain}}));
    // The bind carries no Authorization header, while the unbind carries a bearer token. The
    // unbind body holds just the user id, although unbind() is given the password too.
    QVERIFY(!binds[0].value("headers").toObject().contains("Authorization"));
    const auto unbinds = m_sim->receivedAt("unbind");
    QCOMPARE(bodyOf(unbinds[0]), (QJsonObject{{"userId", kUser}}));
    QVERIFY(unbinds[0].value("headers").toObject().value("Authorization").toString().startsWith("Bearer "));
}

void TstXroshotClient::unbindStopsPolling()
{
    auto client = clientAt(m_sim->url());
    QCOMPARE(bindAs(*client, kUser, kPassword).callResult, 1);
    QTRY_VERIFY(m_sim->receivedAt("results").size() >= 2);
    client->unbind(kUser, kPassword);
    QVERIFY(!client->isBound());
    // A poll already under way at the logout may still be recorded. Waiting until nothing is
    // pending keeps it out of the count that follows.
    QTRY_COMPARE(client->pendingRequests(), 0);

    const int polls = m_sim->receivedAt("results").size();
    QTest::qWait(500);      // five poll intervals
    QCOMPARE(m_sim->receivedAt("results").size(), polls);
    QCOMPARE(client->pendingRequests(), 0);
}

void TstXroshotClient::httpsChecksTheCertificate()
{
    QTemporaryDir dir;
    const QString cert = dir.filePath("cert.pem");
    const QString key = dir.filePath("key.pem");
    QProcess openssl;
    openssl.setStandardOutputFile(QProcess::nullDevice());
    openssl.setStandardErrorFile(QProcess::nullDevice());
    // The certificate names the address as a subjectAltName, because the client connects to an IP
    // and the host check must match it. That leaves the missing trust as the reason for the first
    // refusal. -nodes leaves the key without a passphrase, so no prompt can block the run.
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
        QSKIP("needs openssl to make a certificate");
    XroshotSim tls({"--account", kUser + ":" + kPassword, "--tls", cert, key}, "https");

    // A certificate nobody vouches for: no login.
    QCOMPARE(bindAs(*clientAt(tls.url()), kUser, kPassword).callResult, 0);

    // Once the certificate is trusted the same login goes through.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificates(cert);
    QSslConfiguration::setDefaultConfiguration(trusting);
    // The default configuration applies to connections opened after it is set, so a new client is
    // made here instead of reusing the refused one.
    auto client = clientAt(tls.url());
    const BindAnswer answer = bindAs(*client, kUser, kPassword);
    // Two logins were tried but one request was recorded. The refused one failed in the TLS
    // handshake, before the password was sent.
    QCOMPARE(tls.receivedAt("bind").size(), 1);
    client.reset();
    QSslConfiguration::setDefaultConfiguration(before);
    QCOMPARE(answer.callResult, 1);
}

// Runs with a QCoreApplication, which gives the network code and timers an event loop without
// needing a display. The moc file is included because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TstXroshotClient)
#include "tst_xroshot_client.moc"
