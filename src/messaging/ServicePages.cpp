/*
 * Turns the service settings into requests for the web window: a form POST for an account page, a
 * bare address for the join page.
 */
#include "messaging/ServicePages.h"

namespace messaging {

WebPageRequest servicePageRequest(ServicePage page, const QString& userId, const XroshotSettings& settings)
{
    const char* path = page == ServicePage::Member   ? "/rivizuz/htm/member/"
                       : page == ServicePage::Result ? "/rivizuz/htm/result/"
                                                     : "/rivizuz/htm/charge/";
    QString server = settings.pageServer;
    // The path brings its own leading slash, so "host//" must shrink to "host" first.
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    WebPageRequest r;
    r.url = QUrl(server + QLatin1String(path));
    r.post = true;
    r.contentType = "application/x-www-form-urlencoded";
    r.body = "code= " + QUrl::toPercentEncoding(settings.partnerCode) + "&userid=" + QUrl::toPercentEncoding(userId)
             + "&domain=" + QUrl::toPercentEncoding(settings.domain);
    // QByteArray counts its length, so the zero byte is sent as part of the body.
    r.body.append('\0');
    return r;
}

WebPageRequest joinPageRequest(const XroshotSettings& settings)
{
    WebPageRequest r;
    r.url = QUrl(settings.joinPage);
    return r;
}

} // namespace messaging
