#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The SMTP sending component the e-mail window drives: up to five
// connections, one recipient per message, each connection working on the
// address in its slot of the recipient list. Events are emitted on the
// thread the sender lives in (the window's), one at a time.
namespace messaging {

struct MailSettings {
    QString host;                 // trimmed server name
    int port = 25;
    QString user;
    QString password;             // kept in memory only
    QString senderName;           // display name of From
    QString senderAddress;        // envelope sender and From address
    QString subject;
    QString body;
    bool html = true;             // else plain text
    QStringList attachments;      // file paths
    QString charset = QStringLiteral("euc-kr");
    QString mailer = QStringLiteral("Microsoft Outlook Express 6.00.2600.0000");
    int connections = 5;
    int timeoutSeconds = 200;
};

class MailSender : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MailSender() override = default;

    virtual void setSettings(const MailSettings& settings) = 0;
    // Slot n holds the address connection n works on.
    virtual void setRecipient(int connection, const QString& address) = 0;
    virtual QString recipient(int connection) const = 0;

    // Starts every connection whose slot holds an address. False, with
    // errorText, when the settings cannot be used (no sender address, an
    // attachment that cannot be read...); nothing is sent then.
    virtual bool start(QString* errorText) = 0;
    // Sends on connection n to the address now in slot n (attempt 1, or the
    // next attempt when the last one on this connection failed).
    virtual void send(int connection) = 0;
    // Tries the same message at the next mail exchanger, when one is known.
    virtual void retryNextExchanger(int connection) = 0;
    virtual void stop(int connection) = 0;
    virtual void reset(int connection) = 0;
    // The connection's running counter (what the window shows as "Tick").
    virtual qint64 counter(int connection) const = 0;
    // Stops every connection; finished() follows.
    virtual void stopAll() = 0;
    // The text for an error number of this sender.
    virtual QString errorText(int error) const = 0;

signals:
    void connected(int connection);
    void senderAccepted(int connection);
    void recipientAccepted(int connection);
    void messageSent(int connection);
    // After messageSent and processed(error 0): the connection is free for
    // the next address. A failure is answered through processed() only.
    void closedAfterMessage(int connection);
    // attempt counts from 1; exchanger is -1 when no further one is known;
    // error 0 = sent, above 10000 = a network-level error, else the server's
    // reply code.
    void processed(int connection, int attempt, int exchanger, int error, const QString& recipient);
    // kind "MX" when trying the next exchanger, else a plain resend.
    void retrying(int connection, const QString& kind);
    void protocolMessage(int connection, const QString& line);
    void finished();
};

// The program's sender (libcurl); tests put their own factory in place.
std::unique_ptr<MailSender> makeMailSender();
void setMailSenderFactory(std::function<std::unique_ptr<MailSender>()> factory);

} // namespace messaging
