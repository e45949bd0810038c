#pragma once
#include "messaging/XroshotService.h"

// The service over HTTP(S) and JSON at the installation's gateway address.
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
    void unbind(const QString& userId, const QString& password) override;

private:
    XroshotSettings m_settings;
};

} // namespace messaging
