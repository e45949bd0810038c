/*
 * Carries the messaging operations to the gateway over HTTP and hands each outcome to the caller's
 * callback. send() builds and starts a request, whenDone() sorts its end into one Answer kind, and
 * call() joins the two for operations that use the current session. A successful bind() stores the
 * token in m_token and starts the poll timer; unbind() clears the one and stops the other. Polls
 * pass through m_results, which drops repeats, and come out as deliveryResult signals. Answers
 * arrive later from the event loop, so handlers check that their caller or session still exists.
 */
#include "messaging/XroshotHttpClient.h"
#include "messaging/XroshotAnswers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace messaging {

namespace {

// Whether the caller of an operation is still there to take its answer. An
// operation started without a context always answers.
struct Caller {
    // A null QPointer alone cannot tell "no context given" from "context destroyed since"; had
    // keeps the two apart.
    explicit Caller(QObject* context) : object(context), had(context != nullptr) {}
    bool alive() const { return !had || !object.isNull(); }
    QPointer<QObject> object;
    bool had;
};

} // namespace

XroshotHttpClient::XroshotHttpClient(const XroshotSettings& settings, QObject* parent)
    : XroshotService(parent), m_settings(settings), m_net(new QNetworkAccessManager(this))
{
    // Only the interval is set here. The timer starts when a bind succeeds, as a poll without a
    // token would return at once.
    m_poll.setInterval(1500);
    connect(&m_poll, &QTimer::timeout, this, &XroshotHttpClient::pollResults);
}

XroshotHttpClient::~XroshotHttpClient()
{
    m_poll.stop();
    // Requests still out end here without answering anyone.
    const auto replies = m_net->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies) {
        // abort() emits finished() before it returns, so the reply is disconnected first;
        // otherwise the handler from whenDone() would run callbacks on a client that is being
        // destroyed.
        reply->disconnect(this);
        reply->abort();
    }
}

// An empty token leaves out the Authorization header, and a null json makes the request a GET
// instead of a POST. The reply must go to whenDone(), which sets its time limit and arranges its
// deletion.
QNetworkReply* XroshotHttpClient::send(const QString& path, const QByteArray& token, const QByteArray* json)
{
    // The gateway address may carry a path of its own ("https://host/vetly/v1").
    QUrl url(m_settings.serviceUrl);
    // For a service address ending in "/vetly/v1/" and the path "results?after=7", base becomes
    // "/vetly/v1", the URL path "/vetly/v1/results" and the query "after=7".
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The query has to be split off, since setPath() would encode the question mark as part of the
    // path.
    const int query = path.indexOf(QLatin1Char('?'));
    url.setPath(base + QLatin1Char('/') + (query < 0 ? path : path.left(query)));
    if (query >= 0)
        url.setQuery(path.mid(query + 1));

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    if (!json)
        return m_net->get(request);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    return m_net->post(request, *json);
}

void XroshotHttpClient::whenDone(QNetworkReply* reply, std::function<void(const Answer&)> done)
{
    // The timer is a child of the reply and goes away with it, so it cannot fire for a reply
    // already deleted.
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, reply, [reply] {
        // The mark is set before abort(), because abort() runs the finished handler at once and
        // that handler reads it.
        reply->setProperty("vetlyTimedOut", true);
        reply->abort();
    });
    // Started once and not renewed by progress, so it limits the whole exchange and not just a
    // silence within it.
    limit->start(m_timeoutMs);
    // An answer past the ceiling is cut off unread rather than held in memory.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // total is -1 when the length is not announced, so received is tested as well; an
        // announced length over the ceiling ends the transfer early.
        if (received > kMaxAnswerBytes || total > kMaxAnswerBytes) {
            reply->setProperty("vetlyTooLarge", true);
            reply->abort();
        }
    });

    ++m_pending;
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        // The reply is still emitting its signal here, so it is deleted only later; its attributes
        // and body stay readable below.
        reply->deleteLater();
        // Lowered before done() runs, so a callback that looks at the count no longer finds its
        // own request in it.
        --m_pending;
        Answer a;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The two marks are tested before the status: a reply that was cut off may already carry
        // status 200, and its partial body must not pass for an answer.
        if (reply->property("vetlyTimedOut").toBool()) {
            a.kind = Answer::TimedOut;
        } else if (reply->property("vetlyTooLarge").toBool()) {
            a.status = status;
            a.kind = Answer::NotJson;
        } else if (status == 0) {
            // Refused, no such host, a certificate that does not check out.
            a.kind = Answer::Unreachable;
        } else {
            a.status = status;
            // Reading one byte past the ceiling is what lets the size test below tell a body of
            // exactly the limit from a longer one.
            a.body = reply->read(kMaxAnswerBytes + 1);
            QJsonParseError error{};
            // Parsing settles the kind only for status 200. Any other status, 201 and 204
            // included, ends as BadStatus whatever the body holds.
            const QJsonDocument doc = QJsonDocument::fromJson(a.body, &error);
            if (status != 200)
                a.kind = Answer::BadStatus;
            else if (a.body.size() > kMaxAnswerBytes)
                a.kind = Answer::NotJson;
            else if (error.error != QJsonParseError::NoError || !doc.isObject())
                a.kind = Answer::NotJson;
            else
                a.kind = Answer::Json;
        }
        // The Answer lives only for this call; a callback that needs the body later has to copy
        // it.
        done(a);
    });
}

void XroshotHttpClient::call(const QString& path, const QJsonObject& args, std::function<void(const Answer&)> done)
{
    const QByteArray json = QJsonDocument(args).toJson(QJsonDocument::Compact);
    // The token is the one held now. Without a session it is empty, and the request goes out with
    // no Authorization header.
    whenDone(send(path, m_token, &json), std::move(done));
}

void XroshotHttpClient::bind(const QString& userId, const QString& password, const QString& domain,
                             QObject* context, std::function<void(int, int)> done)
{
    const QJsonObject args{{"userId", userId}, {"password", password}, {"domain", domain}};
    const QByteArray json = QJsonDocument(args).toJson(QJsonDocument::Compact);
    // A bind goes out without any earlier session's token.
    whenDone(send(QStringLiteral("bind"), QByteArray(), &json),
             [this, caller = Caller(context), userId, done = std::move(done)](const Answer& a) {
                 // If the answer is not JSON these defaults stand, and done() receives callResult
                 // 0 and resultCode -1.
                 LoginAnswer answer;
                 if (a.kind == Answer::Json)
                     answer = readLoginAnswer(a.body);
                 const int callResult = answer.callResult;
                 const QByteArray& token = answer.token;
                 if (callResult == 1) {
                     if (!caller.alive()) {
                         // Nobody is left to log out of this session later.
                         endSession(token, userId);
                         return;
                     }
                     // The session being replaced is ended before its token is overwritten. If the
                     // service returned the same token again, ending it would close the session
                     // just opened.
                     if (!m_token.isEmpty() && m_token != token)
                         endSession(m_token, userId);
                     m_token = token;
                     m_results.clear();
                     // A poll of the old session may still be out. Its answer is dropped at the
                     // token check without resetting this flag, so polling would stall if it
                     // stayed true.
                     m_polling = false;
                     m_poll.start();
                 }
                 if (caller.alive())
                     done(callResult, answer.resultCode);
             });
}

void XroshotHttpClient::userInfo(const QString& userId, const QString& domain, const QString& callerCode,
                                 const QString& clientAddress, QObject* context, std::function<void(UserInfo)> done)
{
    const QJsonObject args{{"userId", userId},
                           {"domain", domain},
                           {"callerCode", callerCode},
                           {"clientAddress", clientAddress}};
    call(QStringLiteral("user-info"), args, [caller = Caller(context), done = std::move(done)](const Answer& a) {
        if (!caller.alive())
            return;
        // Any failure, from a time-out to a bad status, reaches the caller as an untouched
        // UserInfo, so done() runs as long as the caller is there.
        UserInfo info;
        if (a.kind == Answer::Json)
            info = readUserInfo(a.body);
        done(info);
    });
}

void XroshotHttpClient::moneyStatus(const QString& userId, const QString& domain, const QString& xroshotNumber,
                                    const QString& clientAddress, QObject* context,
                                    std::function<void(MoneyStatus)> done)
{
    const QJsonObject args{{"userId", userId},
                           {"domain", domain},
                           {"xroshotNumber", xroshotNumber},
                           {"clientAddress", clientAddress}};
    call(QStringLiteral("money-status"), args, [caller = Caller(context), done = std::move(done)](const Answer& a) {
        if (!caller.alive())
            return;
        MoneyStatus money;
        if (a.kind == Answer::Json)
            money = readMoneyStatus(a.body);
        done(money);
    });
}

void XroshotHttpClient::submit(const SubmitRequest& r, QObject* context, std::function<void(int)> done)
{
    // Everything is copied into the JSON before submit() returns, so the caller need not keep the
    // request alive.
    QJsonObject args{{"kind", static_cast<int>(r.kind)},
                     {"userId", r.userId},
                     {"domain", r.domain},
                     {"callerCode", r.callerCode},
                     {"clientAddress", r.clientAddress},
                     {"batchNumber", r.batchNumber},
                     {"subject", r.subject},
                     {"sendTime", r.sendTime},
                     {"callback", r.callback},
                     {"answerKeys", r.answerKeys},
                     {"recipientCount", r.recipientCount},
                     {"recipients", r.recipients},
                     {"textBody", r.textBody},
                     {"voiceText", r.voiceText}};
    // A caller that never tries a batch again may leave the key out.
    if (!r.batchKey.isEmpty())
        args.insert(QStringLiteral("batchKey"), r.batchKey);
    call(QStringLiteral("submit"), args, [caller = Caller(context), done = std::move(done)](const Answer& a) {
        if (!caller.alive())
            return;
        int result = kSubmitBadData;
        switch (a.kind) {
        case Answer::Json: result = readSubmitResult(a.body); break;
        case Answer::Unreachable: result = kSubmitUnreachable; break;
        // After a time-out the service may or may not have taken the batch; batchStatus() with the
        // same batchKey can ask.
        case Answer::TimedOut: result = kSubmitNoAnswer; break;
        // A 401 gives kSubmitAuthFailed, while a 500, for example, gives kSubmitHttpError.
        case Answer::BadStatus: result = a.status == 401 ? kSubmitAuthFailed : kSubmitHttpError; break;
        case Answer::NotJson: result = kSubmitBadData; break;
        }
        done(result);
    });
}

void XroshotHttpClient::batchStatus(const QString& userId, const QString& batchKey, QObject* context,
                                    std::function<void(BatchStatus)> done)
{
    const QJsonObject args{{"userId", userId}, {"batchKey", batchKey}};
    call(QStringLiteral("batch-status"), args, [caller = Caller(context), done = std::move(done)](const Answer& a) {
        if (!caller.alive())
            return;
        // A failed request reads as Unknown, not NotReceived, so that a network fault is not taken
        // for the service's word that the batch never came.
        done(a.kind == Answer::Json ? readBatchStatus(a.body) : BatchStatus::Unknown);
    });
}

void XroshotHttpClient::unbind(const QString& userId, const QString& password)
{
    // The session token stands for the login; the password stays here.
    Q_UNUSED(password);
    // A second unbind, or one without a login, sends nothing.
    if (m_token.isEmpty())
        return;
    endSession(m_token, userId);
    // Cleared after endSession() has used it. From here the answer to a poll still out fails its
    // token comparison and is dropped.
    m_token.clear();
    m_poll.stop();
    m_polling = false;
}

// The token is a parameter because bind() also ends sessions that are not, or are no longer to be,
// the current one. The outcome is ignored, but whenDone() is still needed for the time limit and
// the deletion of the reply.
void XroshotHttpClient::endSession(const QByteArray& token, const QString& userId)
{
    const QByteArray json = QJsonDocument(QJsonObject{{"userId", userId}}).toJson(QJsonDocument::Compact);
    whenDone(send(QStringLiteral("unbind"), token, &json), [](const Answer&) {});
}

void XroshotHttpClient::pollResults()
{
    // One poll at a time: when an answer takes longer than the interval, the ticks in between do
    // nothing.
    if (m_polling || m_token.isEmpty())
        return;
    m_polling = true;
    // This copy tells the handler which session asked, since m_token may have changed by the time
    // the answer comes.
    const QByteArray token = m_token;
    // Asked from the last number below which nothing is missing: results
    // may come newest first, and the older ones are still to be taken.
    whenDone(send(QStringLiteral("results?after=%1").arg(m_results.seenThrough()), token, nullptr),
             [this, token](const Answer& a) {
                 // Answers for a session that has ended since are of no use.
                 if (token != m_token)
                     return;
                 // Reset only after the token check. By then the flag may belong to a newer
                 // session, and a late answer from the old one would let a second poll start
                 // beside the first.
                 m_polling = false;
                 if (a.kind == Answer::BadStatus && a.status == 401) {
                     // The service has ended the session on its side.
                     m_poll.stop();
                     return;
                 }
                 if (a.kind != Answer::Json)
                     return;     // asked again at the next tick
                 // take() marks the whole batch as seen before the first signal goes out, so
                 // results left when the loop stops early are not delivered again.
                 const QList<DeliveryResult> fresh = m_results.take(a.body);
                 for (const DeliveryResult& result : fresh) {
                     emit deliveryResult(result);
                     // A receiver may have logged out meanwhile.
                     if (token != m_token)
                         return;
                 }
             });
}

} // namespace messaging
