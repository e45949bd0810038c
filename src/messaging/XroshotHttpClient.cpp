#include "messaging/XroshotHttpClient.h"

#include <QTimer>

// Not yet connected to the gateway: every call answers as "not reachable".
namespace messaging {

XroshotHttpClient::XroshotHttpClient(const XroshotSettings& settings, QObject* parent)
    : XroshotService(parent), m_settings(settings)
{
}

XroshotHttpClient::~XroshotHttpClient() = default;

void XroshotHttpClient::bind(const QString&, const QString&, const QString&, QObject* context,
                             std::function<void(int, int)> done)
{
    QTimer::singleShot(0, context, [done] { done(0, 6); });
}

void XroshotHttpClient::userInfo(const QString&, const QString&, const QString&, const QString&, QObject* context,
                                 std::function<void(UserInfo)> done)
{
    QTimer::singleShot(0, context, [done] { done(UserInfo{}); });
}

void XroshotHttpClient::moneyStatus(const QString&, const QString&, const QString&, const QString&,
                                    QObject* context, std::function<void(MoneyStatus)> done)
{
    QTimer::singleShot(0, context, [done] { done(MoneyStatus{}); });
}

void XroshotHttpClient::submit(const SubmitRequest&, QObject* context, std::function<void(int)> done)
{
    QTimer::singleShot(0, context, [done] { done(5); });
}

void XroshotHttpClient::unbind(const QString&, const QString&) {}

} // namespace messaging
