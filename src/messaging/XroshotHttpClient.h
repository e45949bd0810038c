#pragma once
#include "messaging/XroshotAnswers.h"
#include "messaging/XroshotService.h"

#include <QByteArray>
#include <QTimer>
#include <functional>

class QJsonObject;
class QNetworkAccessManager;
class QNetworkReply;

// The service over HTTP(S) and JSON at the installation's gateway address
// (XroshotSettings::serviceUrl): one POST per operation under that address
// (bind, user-info, money-status, submit, batch-status, unbind), and after a
// login a poll of GET results?after=N that turns each entry not seen before
// into deliveryResult.
// docs/messaging.md, "The messaging service binding", lists the fields and codes.
//
// The password goes out only in the bind's body; later calls carry the
// session token the bind returned ("Authorization: Bearer ...").
namespace messaging {

class XroshotHttpClient : public XroshotService {
    Q_OBJECT
public:
    explicit XroshotHttpClient(const XroshotSettings& settings, QObject* parent = nullptr);
    ~XroshotHttpClient() override;

    void bind(const QString& userId, const QString& password, const QString& domain, QObject* context,
              std::function<void(int callResult, int resultCode)> done) override;
    void userInfo(const QString& userId, const QString& domain, const QString& callerCode,
                  const QString& clientAddress, QObject* context, std::function<void(UserInfo)> done) override;
    void moneyStatus(const QString& userId, const QString& domain, const QString& xroshotNumber,
                     const QString& clientAddress, QObject* context, std::function<void(MoneyStatus)> done) override;
    void submit(const SubmitRequest& request, QObject* context, std::function<void(int result)> done) override;
    void batchStatus(const QString& userId, const QString& batchKey, QObject* context,
                     std::function<void(BatchStatus)> done) override;
    void unbind(const QString& userId, const QString& password) override;

    // How long a request may take before it counts as unanswered (15 s).
    void setTimeout(int ms) { m_timeoutMs = ms; }
    // How often delivery results are asked for while logged in (1.5 s).
    void setPollInterval(int ms) { m_poll.setInterval(ms); }
    bool isBound() const { return !m_token.isEmpty(); }
    // Requests sent and not yet answered, polls and logouts included.
    int pendingRequests() const { return m_pending; }

    // What came back for one request, before an operation reads it.
    struct Answer {
        enum Kind { Json, Unreachable, TimedOut, BadStatus, NotJson } kind = Unreachable;
        int status = 0;             // the HTTP status, when there was one
        QByteArray body;
    };

private:
    QNetworkReply* send(const QString& path, const QByteArray& token, const QByteArray* json);
    void whenDone(QNetworkReply* reply, std::function<void(const Answer&)> done);
    void call(const QString& path, const QJsonObject& args, std::function<void(const Answer&)> done);
    void pollResults();
    void endSession(const QByteArray& token, const QString& userId);

    XroshotSettings m_settings;
    QNetworkAccessManager* m_net;
    QByteArray m_token;             // the current session's, empty when logged out
    DeliveryResults m_results;      // the current session's, as handed on
    bool m_polling = false;         // a poll is on its way
    QTimer m_poll;
    int m_timeoutMs = 15000;
    int m_pending = 0;
};

} // namespace messaging
