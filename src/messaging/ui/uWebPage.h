#pragma once
#include "messaging/ServicePages.h"

#include <functional>

class QWidget;

// How a window shows a web page modally. The program installs its web view
// window; tests install a recorder. Without one, a page that needs no form
// goes to the desktop's browser and a form page says it cannot be shown.
using WebPageOpener = std::function<void(const messaging::WebPageRequest& request, QWidget* parent)>;
void setWebPageOpener(WebPageOpener opener);
void openWebPage(const messaging::WebPageRequest& request, QWidget* parent);
