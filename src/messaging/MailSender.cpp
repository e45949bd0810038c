/*
 * Hands out mail senders through a replaceable factory kept for the whole process.
 */
#include "messaging/MailSender.h"
#include "messaging/SmtpSender.h"

namespace messaging {

namespace {
std::function<std::unique_ptr<MailSender>()> g_factory;
}

std::unique_ptr<MailSender> makeMailSender()
{
    if (g_factory)
        return g_factory();
    return std::make_unique<SmtpSender>();
}

void setMailSenderFactory(std::function<std::unique_ptr<MailSender>()> factory)
{
    // An empty function brings SmtpSender back as the default.
    g_factory = std::move(factory);
}

} // namespace messaging
