#include "messaging/SmtpSender.h"

// Not yet sending: start() refuses with a clear text.
namespace messaging {

SmtpSender::SmtpSender(QObject* parent) : MailSender(parent), m_slots(5) {}
SmtpSender::~SmtpSender() = default;

void SmtpSender::setSettings(const MailSettings& settings) { m_settings = settings; }

void SmtpSender::setRecipient(int connection, const QString& address)
{
    if (connection >= 0 && connection < m_slots.size())
        m_slots[connection] = address;
}

QString SmtpSender::recipient(int connection) const
{
    return connection >= 0 && connection < m_slots.size() ? m_slots[connection] : QString();
}

bool SmtpSender::start(QString* errorText)
{
    if (errorText)
        *errorText = QStringLiteral("메일 발송 기능이 아직 준비되지 않았습니다.");
    return false;
}

void SmtpSender::send(int) {}
void SmtpSender::retryNextExchanger(int) {}
void SmtpSender::stop(int) {}
void SmtpSender::reset(int) {}
qint64 SmtpSender::counter(int) const { return 0; }
void SmtpSender::stopAll() { emit finished(); }
QString SmtpSender::errorText(int error) const { return QString::number(error); }

} // namespace messaging
