#pragma once
#include "messaging/XroshotService.h"

#include <QByteArray>
#include <QUrl>

// The service's account pages (a form POST) and the maker's page about
// joining, as requests the web window loads.
namespace messaging {

struct WebPageRequest {
    QUrl url;
    bool post = false;
    QByteArray contentType;     // for a POST
    QByteArray body;            // for a POST
};

enum class ServicePage { Member, Result, Charge };

// POST to <page server>/rivizuz/htm/{member,result,charge}/ with
// "code= <partner>&userid=<id>&domain=<domain>" and a closing zero byte, as
// the service's pages read it. The user id is form-encoded, so it cannot add
// fields of its own; the password is never sent.
WebPageRequest servicePageRequest(ServicePage page, const QString& userId, const XroshotSettings& settings);
WebPageRequest joinPageRequest(const XroshotSettings& settings);

} // namespace messaging
