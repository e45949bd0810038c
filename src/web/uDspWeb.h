#pragma once
#include "messaging/ServicePages.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QWebEngineView;

// "크로샷 결과 조회": a web page (the service's account pages, the maker's
// page about joining) in a web view filling the window, with the view's
// status below and the buttons 뒤로, 중지, 새로고침, 출력 and 닫기.
// Loading stops when the window closes and before it is freed, so no answer
// arrives for a window that is gone.
class TFrmDspWeb : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDspWeb(QWidget* parent = nullptr);
    ~TFrmDspWeb() override;

    // A POST sends the request's content type and body bytes as they are.
    void load(const messaging::WebPageRequest& request);

    QWebEngineView* view() const { return m_view; }
    QString statusText() const;
    QProgressBar* progress() const { return m_progress; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* stopButton() const { return m_stop; }
    QPushButton* reloadButton() const { return m_reload; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* closeButton() const { return m_close; }

public Q_SLOTS:
    void goBack();
    void stopLoading();
    void reloadPage();
    // Asks for the printer with the print dialog; a failed print says nothing.
    void printPage();
    void done(int r) override;

Q_SIGNALS:
    // A print the dialog started is over (ok false when it failed).
    void printed(bool ok);

private:
    void setStatus(const QString& text);
    void showLoadState();

    QWebEngineView* m_view;
    QStatusBar* m_status;
    QLabel* m_statusText;
    QProgressBar* m_progress;
    QPushButton* m_back;
    QPushButton* m_stop;
    QPushButton* m_reload;
    QPushButton* m_print;
    QPushButton* m_close;
    std::unique_ptr<QPrinter> m_printer;   // lives until the view has printed
    QString m_loadState;
    bool m_loading = false;
};

// What Qt WebEngine needs of the process; call it before the QApplication
// is made.
void prepareWebEngine();

// Makes openWebPage() show pages in TFrmDspWeb, modally.
void installDspWebOpener();
