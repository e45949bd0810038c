#pragma once
#include "messaging/MailSender.h"
#include "messaging/MimeMessage.h"

#include <QHash>
#include <QVector>
#include <deque>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

// The sender on libcurl's SMTP: one easy handle per connection, all of them
// on one multi handle driven by socket notifiers and a timer on the thread
// the sender lives in, so the window keeps answering while mail goes out.
//
// Each message is one transfer on a connection of its own: greeting, EHLO,
// STARTTLS when the server offers it (certificates checked), AUTH LOGIN,
// MAIL, RCPT, DATA, QUIT. Events are read from the protocol as curl logs it
// and handed out only after curl has returned, one at a time, so a handler
// may call send(), stop() or reset() at once.
//
// counter(n) is the number of messages connection n has finished, sent or
// failed, since start(); reset() leaves it.
//
// Mail goes through the one configured server, so no further exchanger is
// ever known: processed() reports exchanger -1, and retryNextExchanger()
// tries the same server again.
namespace messaging {

class SmtpSender : public MailSender {
    Q_OBJECT
public:
    explicit SmtpSender(QObject* parent = nullptr);
    ~SmtpSender() override;

    void setSettings(const MailSettings& settings) override;
    void setRecipient(int connection, const QString& address) override;
    QString recipient(int connection) const override;
    bool start(QString* errorText) override;
    void send(int connection) override;
    void retryNextExchanger(int connection) override;
    void stop(int connection) override;
    void reset(int connection) override;
    qint64 counter(int connection) const override;
    void stopAll() override;
    QString errorText(int error) const override;

    struct Connection;

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    void transmit(int connection, const QString& retryKind);
    void abort(Connection& c);
    void drive(qintptr socket, int events);
    void collectFinished();
    void post(std::function<void()> event);
    void flush();
    void scheduleFlush();

    // Called from curl's callbacks.
    void watchSocket(qintptr socket, int what);
    void startTimer(long milliseconds);
    void serverLine(Connection& c, const QByteArray& line);
    void clientLine(Connection& c, const QByteArray& line);

    friend struct CurlCallbacks;

    MailSettings m_settings;
    MimeMessage m_message;
    QVector<QString> m_slots;
    std::vector<std::unique_ptr<Connection>> m_connections;
    void* m_multi = nullptr;
    QTimer* m_timer = nullptr;
    QHash<qintptr, Watch> m_watches;
    std::deque<std::function<void()>> m_events;
    bool m_flushing = false;
    bool m_flushScheduled = false;
    QHash<int, QString> m_errorTexts;
    QByteArray m_ehloName;
};

} // namespace messaging
