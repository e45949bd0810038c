#include "messaging/XroshotHttpClient.h"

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

// Function results of a submit (see functionText()).
constexpr int kSubmitAuthFailed = 2;
constexpr int kSubmitBadData = 3;
constexpr int kSubmitUnreachable = 5;
constexpr int kSubmitNoAnswer = 6;
constexpr int kSubmitHttpError = 7;

// Whether the caller of an operation is still there to take its answer. An
// operation started without a context always answers.
struct Caller {
    explicit Caller(QObject* context) : object(context), had(context != nullptr) {}
    bool alive() const { return !had || !object.isNull(); }
    QPointer<QObject> object;
    bool had;
};

QJsonObject objectOf(const XroshotHttpClient::Answer& a)
{
    return QJsonDocument::fromJson(a.body).object();
}

int intOf(const QJsonObject& o, const char* key, int fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toInt() : fallback;
}

QString textOf(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

} // namespace

XroshotHttpClient::XroshotHttpClient(const XroshotSettings& settings, QObject* parent)
    : XroshotService(parent), m_settings(settings), m_net(new QNetworkAccessManager(this))
{
    m_poll.setInterval(1500);
    connect(&m_poll, &QTimer::timeout, this, &XroshotHttpClient::pollResults);
}

XroshotHttpClient::~XroshotHttpClient()
{
    m_poll.stop();
    // Requests still out end here without answering anyone.
    const auto replies = m_net->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies) {
        reply->disconnect(this);
        reply->abort();
    }
}

QNetworkReply* XroshotHttpClient::send(const QString& path, const QByteArray& token, const QByteArray* json)
{
    // The gateway address may carry a path of its own ("https://host/vetly/v1").
    QUrl url(m_settings.serviceUrl);
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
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
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, reply, [reply] {
        reply->setProperty("vetlyTimedOut", true);
        reply->abort();
    });
    limit->start(m_timeoutMs);

    ++m_pending;
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        reply->deleteLater();
        --m_pending;
        Answer a;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->property("vetlyTimedOut").toBool()) {
            a.kind = Answer::TimedOut;
        } else if (status == 0) {
            // Refused, no such host, a certificate that does not check out.
            a.kind = Answer::Unreachable;
        } else {
            a.status = status;
            a.body = reply->readAll();
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(a.body, &error);
            if (status != 200)
                a.kind = Answer::BadStatus;
            else if (error.error != QJsonParseError::NoError || !doc.isObject())
                a.kind = Answer::NotJson;
            else
                a.kind = Answer::Json;
        }
        done(a);
    });
}

void XroshotHttpClient::call(const QString& path, const QJsonObject& args, std::function<void(const Answer&)> done)
{
    const QByteArray json = QJsonDocument(args).toJson(QJsonDocument::Compact);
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
                 int callResult = 0;
                 int resultCode = -1;
                 QByteArray token;
                 if (a.kind == Answer::Json) {
                     const QJsonObject o = objectOf(a);
                     callResult = intOf(o, "callResult", 0);
                     resultCode = intOf(o, "resultCode", -1);
                     token = textOf(o, "token").toUtf8();
                     // A login without a session cannot go on to anything.
                     if (callResult == 1 && token.isEmpty()) {
                         callResult = 0;
                         resultCode = -1;
                     }
                 }
                 if (callResult == 1) {
                     if (!caller.alive()) {
                         // Nobody is left to log out of this session later.
                         endSession(token, userId);
                         return;
                     }
                     if (!m_token.isEmpty() && m_token != token)
                         endSession(m_token, userId);
                     m_token = token;
                     m_lastSeq = 0;
                     m_polling = false;
                     m_poll.start();
                 }
                 if (caller.alive())
                     done(callResult, resultCode);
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
        UserInfo info;
        if (a.kind == Answer::Json) {
            const QJsonObject o = objectOf(a);
            info.callResult = intOf(o, "callResult", 0);
            info.error = intOf(o, "error", -1);
            info.xroshotNumber = textOf(o, "xroshotNumber");
            info.unused = textOf(o, "unused");
            info.senderName = textOf(o, "senderName");
            info.mobile = textOf(o, "mobile");
        }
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
        if (a.kind == Answer::Json) {
            const QJsonObject o = objectOf(a);
            money.callResult = intOf(o, "callResult", 0);
            money.accountKind = intOf(o, "accountKind", 0);
            money.paymentMethod = intOf(o, "paymentMethod", 0);
            money.unused = intOf(o, "unused", 0);
            money.balance = intOf(o, "balance", 0);
            const QJsonArray others = o.value(QLatin1String("others")).toArray();
            for (int i = 0; i < 7 && i < others.size(); ++i)
                money.others[i] = others.at(i).toInt();
            money.error = intOf(o, "error", -1);
        }
        done(money);
    });
}

void XroshotHttpClient::submit(const SubmitRequest& r, QObject* context, std::function<void(int)> done)
{
    const QJsonObject args{{"kind", static_cast<int>(r.kind)},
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
    call(QStringLiteral("submit"), args, [caller = Caller(context), done = std::move(done)](const Answer& a) {
        if (!caller.alive())
            return;
        int result = kSubmitBadData;
        switch (a.kind) {
        case Answer::Json: result = intOf(objectOf(a), "result", kSubmitBadData); break;
        case Answer::Unreachable: result = kSubmitUnreachable; break;
        case Answer::TimedOut: result = kSubmitNoAnswer; break;
        case Answer::BadStatus: result = a.status == 401 ? kSubmitAuthFailed : kSubmitHttpError; break;
        case Answer::NotJson: result = kSubmitBadData; break;
        }
        done(result);
    });
}

void XroshotHttpClient::unbind(const QString& userId, const QString& password)
{
    // The session token stands for the login; the password stays here.
    Q_UNUSED(password);
    if (m_token.isEmpty())
        return;
    endSession(m_token, userId);
    m_token.clear();
    m_poll.stop();
    m_polling = false;
}

void XroshotHttpClient::endSession(const QByteArray& token, const QString& userId)
{
    const QByteArray json = QJsonDocument(QJsonObject{{"userId", userId}}).toJson(QJsonDocument::Compact);
    whenDone(send(QStringLiteral("unbind"), token, &json), [](const Answer&) {});
}

void XroshotHttpClient::pollResults()
{
    if (m_polling || m_token.isEmpty())
        return;
    m_polling = true;
    const QByteArray token = m_token;
    whenDone(send(QStringLiteral("results?after=%1").arg(m_lastSeq), token, nullptr), [this, token](const Answer& a) {
        // Answers for a session that has ended since are of no use.
        if (token != m_token)
            return;
        m_polling = false;
        if (a.kind == Answer::BadStatus && a.status == 401) {
            // The service has ended the session on its side.
            m_poll.stop();
            return;
        }
        if (a.kind != Answer::Json)
            return;     // asked again at the next tick
        const QJsonArray results = objectOf(a).value(QLatin1String("results")).toArray();
        for (const QJsonValue& entry : results) {
            const QJsonObject o = entry.toObject();
            const qint64 seq = o.value(QLatin1String("seq")).toInteger();
            if (seq <= m_lastSeq)
                continue;
            m_lastSeq = seq;
            DeliveryResult result;
            const QJsonArray values = o.value(QLatin1String("values")).toArray();
            for (int i = 0; i < 8 && i < values.size(); ++i)
                result.values[i] = values.at(i).toInt();
            emit deliveryResult(result);
            // A receiver may have logged out meanwhile.
            if (token != m_token)
                return;
        }
    });
}

} // namespace messaging
