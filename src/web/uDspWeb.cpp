/*
 * Shows one web page in a modal dialog built around a QWebEngineView. The opener installed at the
 * end of the code creates the dialog, hands it the request and runs it until it closes. The view's
 * load signals drive m_loading and m_loadState, which the status bar shows whenever no link is
 * hovered. Printing runs on after printPage() returns, so m_printer both keeps the printer alive
 * and marks a print as under way. prepareWebEngine() has to run before the application object
 * exists.
 */
#include "web/uDspWeb.h"
#include "messaging/ui/uWebPage.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineView>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

TFrmDspWeb::TFrmDspWeb(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("크로샷 결과 조회"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        // In a QDialog, push buttons are auto-default, so without this the Enter key could press
        // one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_back = button("뒤로");
    m_stop = button("중지");
    m_reload = button("새로고침");
    m_print = button("출력");
    buttons->addStretch();
    m_close = button("닫기");

    m_view = new QWebEngineView(this);
    m_status = new QStatusBar(this);
    m_statusText = new QLabel(m_status);
    m_status->addWidget(m_statusText, 1);
    m_progress = new QProgressBar(m_status);
    m_progress->setRange(0, 100);
    m_progress->setMaximumWidth(160);
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_status->addPermanentWidget(m_progress);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);
    layout->addLayout(buttons);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);

    connect(m_back, &QPushButton::clicked, this, guard(this, [this] { goBack(); }));
    connect(m_stop, &QPushButton::clicked, this, guard(this, [this] { stopLoading(); }));
    connect(m_reload, &QPushButton::clicked, this, guard(this, [this] { reloadPage(); }));
    connect(m_print, &QPushButton::clicked, this, guard(this, [this] { printPage(); }));
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    connect(m_view, &QWebEngineView::loadStarted, this, [this] {
        m_loading = true;
        m_loadState = QStringLiteral("페이지를 여는 중입니다...");
        m_progress->setValue(0);
        m_progress->show();
        showLoadState();
    });
    connect(m_view, &QWebEngineView::loadProgress, this, [this](int percent) { m_progress->setValue(percent); });
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        // A stop by the user already said so.
        if (m_loading)
            m_loadState = ok ? QStringLiteral("완료") : QStringLiteral("페이지를 열 수 없습니다.");
        m_loading = false;
        m_progress->hide();
        showLoadState();
    });
    // The link under the mouse while it is there, else how loading went.
    connect(m_view->page(), &QWebEnginePage::linkHovered, this, [this](const QString& url) {
        if (url.isEmpty())
            showLoadState();
        else
            setStatus(url);
    });
    connect(m_view, &QWebEngineView::printFinished, this, [this](bool ok) {
        // The printer goes before the signal is sent, so a slot on printed() can start the next
        // print at once; printPage() returns early while m_printer is set.
        m_printer.reset();
        emit printed(ok);
    });

    resize(800, 600);
}

TFrmDspWeb::~TFrmDspWeb()
{
    // The view is a child widget, deleted by the base class after this body, so it is still valid
    // here.
    m_view->stop();
}

void TFrmDspWeb::load(const messaging::WebPageRequest& request)
{
    if (!request.post) {
        m_view->load(request.url);
        return;
    }
    QWebEngineHttpRequest r = QWebEngineHttpRequest::postRequest(request.url, {});
    r.setHeader("Content-Type", request.contentType);
    r.setPostData(request.body);
    m_view->load(r);
}

QString TFrmDspWeb::statusText() const
{
    return m_statusText->text();
}

void TFrmDspWeb::goBack()
{
    // Nothing to go back to is no error.
    m_view->back();
}

void TFrmDspWeb::stopLoading()
{
    // m_loading is cleared before the view is stopped. The loadFinished handler then finds it
    // false and leaves the "stopped" text in place instead of reporting a failed page.
    if (m_loading) {
        m_loading = false;
        m_loadState = QStringLiteral("중지되었습니다.");
        showLoadState();
    }
    m_view->stop();
}

void TFrmDspWeb::reloadPage()
{
    m_view->reload();
}

void TFrmDspWeb::printPage()
{
    if (m_printer)
        return;   // the last print is still being made
    // The printer stays local until the dialog is accepted. Cancelling frees it and leaves
    // m_printer empty, so the next click can print.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(m_view->title());
    QPrintDialog dialog(printer.get(), this);
    if (Prompter::get().run(dialog) != QDialog::Accepted)
        return;
    m_printer = std::move(printer);
    // print() returns before the pages are made and goes on using this pointer; the printFinished
    // handler frees it.
    m_view->print(m_printer.get());
}

// accept() and reject() both end here, so the 닫기 button and the Escape key stop the load as well.
void TFrmDspWeb::done(int r)
{
    m_view->stop();
    QDialog::done(r);
}

void TFrmDspWeb::setStatus(const QString& text)
{
    m_statusText->setText(text);
}

void TFrmDspWeb::showLoadState()
{
    setStatus(m_loadState);
}

void prepareWebEngine()
{
    // Qt reads this attribute while the application object is being constructed; set later, it has
    // no effect.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#ifdef Q_OS_UNIX
    // Chromium refuses to start its sandbox as root (containers, some
    // counters set up as root); there, and only there, the page runs
    // without it. Every other user keeps the sandbox.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

void installDspWebOpener()
{
    setWebPageOpener([](const messaging::WebPageRequest& request, QWidget* parent) {
        // The window can live on the stack because run() returns when the dialog has closed.
        TFrmDspWeb window(parent);
        window.load(request);
        Prompter::get().run(window);
    });
}
