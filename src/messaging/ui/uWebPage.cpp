/*
 * Shows a requested page through the installed opener, or else in the desktop's browser, which can
 * take an address but not a posted form.
 */
#include "messaging/ui/uWebPage.h"
#include "platform/Prompter.h"

#include <QDesktopServices>

namespace {
WebPageOpener g_opener;
}

void setWebPageOpener(WebPageOpener opener)
{
    g_opener = std::move(opener);
}

void openWebPage(const messaging::WebPageRequest& request, QWidget* parent)
{
    if (g_opener) {
        g_opener(request, parent);
        return;
    }
    if (request.post || !QDesktopServices::openUrl(request.url))
        Prompter::get().error(QStringLiteral("웹 페이지를 열 수 없습니다."), parent);
}
