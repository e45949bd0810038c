#pragma once
#include "messaging/MailSender.h"
#include "messaging/MimeMessage.h"

#include <QVector>
#include <QHash>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// The sender on libcurl's SMTP. Each message is one transfer on a connection
// of its own (greeting, EHLO, STARTTLS when the server offers it with the
// certificate checked, AUTH LOGIN, MAIL, RCPT, DATA, QUIT), run by curl on a
// thread of that connection: curl waits for the reply to the end of the data
// and to QUIT without returning, so a slow server would otherwise hold up the
// window and the other connections. Events are read from the protocol as
// curl logs it, brought to the thread the sender lives in and handed out
// there one at a time, never from inside a call of ours, so a handler may
// call send(), stop() or reset() at once.
//
// The time-out (MailSettings::timeoutSeconds) is per connection and address:
// from the first attempt at an address, every wait of every attempt on the
// connection (connecting, each reply, QUIT) ends with it, so a silent server
// costs that long once. An attempt after it has run out fails at once with
// error 10028.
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

    // The text of error 10028, a connection that ran out of its time.
    static QString timeoutText(int seconds);
    static constexpr int kDefaultTimeoutSeconds = 200;

    struct Transfer;

private:
    struct Connection {
        quint64 generation = 0;   // events of an earlier transfer are dropped
        bool running = false;
        int attempt = 0;
        bool lastFailed = false;
        qint64 finished = 0;
        QString address;          // of the last transfer
        // When the time-out of the address on this connection ends; set at
        // its first attempt, kept by the attempts after it.
        std::chrono::steady_clock::time_point deadline;
        std::shared_ptr<Transfer> transfer;
    };
    struct Event {
        int connection;           // -1: of the sender as a whole
        quint64 generation;
        std::function<void()> emitIt;
    };

    void transmit(int connection, const QString& retryKind);
    void abort(int connection);
    void arrive(int connection, quint64 generation, std::function<void()> emitIt);
    void post(int connection, quint64 generation, std::function<void()> emitIt);
    void reapThreads();
    void flush();
    void scheduleFlush();
    void transferDone(int connection, int error, const QString& text);

    friend struct TransferThread;

    MailSettings m_settings;
    MimeMessage m_message;
    QVector<QString> m_slots;
    QVector<Connection> m_connections;
    // Every transfer's thread until it has ended and been joined; a stopped
    // transfer's thread runs on alone for up to a second.
    std::vector<std::pair<std::shared_ptr<Transfer>, std::thread>> m_threads;
    std::deque<Event> m_events;
    bool m_flushing = false;
    bool m_flushScheduled = false;
    QHash<int, QString> m_errorTexts;
    QByteArray m_ehloName;
};

} // namespace messaging
