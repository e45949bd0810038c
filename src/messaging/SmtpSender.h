#pragma once
#include "messaging/MailSender.h"

#include <QVector>

// The sender on libcurl's SMTP, all connections on one multi handle.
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

private:
    MailSettings m_settings;
    QVector<QString> m_slots;
};

} // namespace messaging
