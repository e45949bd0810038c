#pragma once
#include "platform/report/Report.h"
#include <QDialog>
#include <QList>
#include <QPair>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

// The print preview ("미리 보기"): one page at a time, paged and zoomed;
// prints through the printer dialog or saves a PDF. Only the page shown is
// rendered, and the last few renders are kept, so a report of hundreds of
// pages opens on its first page at once.
class TFrmPreview : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPreview(const report::Document& doc, QWidget* parent = nullptr);

    // Shows the document modally (through the Prompter).
    static void show(const report::Document& doc, QWidget* parent = nullptr);
    using QDialog::show;

    int page() const { return m_page; }   // 0-based
    QString pageText() const;             // "n / m"
    // Zoom choices by index: 0 fit width, 1 fit page, then 50 … 200 %.
    QComboBox* zoomBox() const { return m_zoom; }
    // How many page images were painted so far (the cache's misses).
    int renderCount() const { return m_renders; }

    QPushButton* firstButton;
    QPushButton* priorButton;
    QPushButton* nextButton;
    QPushButton* lastButton;
    QPushButton* printButton;
    QPushButton* pdfButton;
    QPushButton* closeButton;

public Q_SLOTS:
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void goTo(int page);
    void printDocument();
    void savePdf();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void refresh();
    int currentDpi() const;
    QImage pageImage(int page, int dpi);

    report::Document m_doc;
    int m_page = 0;
    int m_renders = 0;
    QPair<int, int> m_shown{-1, -1};   // (page, dpi) on screen
    QList<QPair<QPair<int, int>, QImage>> m_cache;   // (page, dpi) → image, newest last
    QComboBox* m_zoom;
    QLabel* m_pageLabel;
    QLabel* m_view;
    QScrollArea* m_scroll;
};
