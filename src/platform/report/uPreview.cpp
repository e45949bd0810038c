/*
 * Builds the preview window and drives it: the paging buttons, the keys and the zoom box all end
 * in goTo or refresh, and refresh decides whether a page has to be drawn. It sets the label and
 * the buttons, gets the resolution from currentDpi and takes the picture from pageImage, which
 * renders only what its small cache lacks. Drawing waits until the window is visible, because the
 * fit zooms depend on the viewport's size. Printing and saving a PDF work from the document
 * itself, not from the images on screen.
 */
#include "platform/report/uPreview.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "platform/report/Render.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTranslator>
#include <QVBoxLayout>

namespace {

// Counts page images, not bytes: an A4 page at 200 % of 96 dpi is already about 1587 by 2245
// pixels, so a larger cache costs real memory.
constexpr int kCacheSize = 4;
// currentDpi looks these up by the combo index less 2, so the two fit entries must stay ahead of
// them in the box.
const int kZoomPercents[] = {50, 75, 100, 150, 200};

// The printer dialog is Qt's; its texts come from Qt's own Korean catalogue.
void loadQtKorean()
{
    static bool done = false;
    if (done)
        return;
    // Set before loading, so a missing catalogue is tried once and not at each print.
    done = true;
    // The application owns the translator, which has to outlive this function for as long as it is
    // installed.
    auto* tr = new QTranslator(QCoreApplication::instance());
    if (tr->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(tr);
    else
        delete tr;
}

} // namespace

TFrmPreview::TFrmPreview(const report::Document& doc, QWidget* parent) : QDialog(parent), m_doc(doc)
{
    setWindowTitle(doc.title.isEmpty() ? QStringLiteral("미리 보기") : QStringLiteral("미리 보기 - %1").arg(doc.title));
    // show() keeps the dialog on the stack, so closing it must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    firstButton = new QPushButton(QStringLiteral("처음"), this);
    priorButton = new QPushButton(QStringLiteral("이전"), this);
    nextButton = new QPushButton(QStringLiteral("다음"), this);
    lastButton = new QPushButton(QStringLiteral("마지막"), this);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setMinimumWidth(90);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_zoom = new QComboBox(this);
    m_zoom->addItem(QStringLiteral("폭 맞춤"));
    m_zoom->addItem(QStringLiteral("쪽 맞춤"));
    for (int z : kZoomPercents)
        m_zoom->addItem(QStringLiteral("%1 %").arg(z));
    printButton = new QPushButton(QStringLiteral("인쇄"), this);
    pdfButton = new QPushButton(QStringLiteral("PDF 저장"), this);
    closeButton = new QPushButton(QStringLiteral("닫기"), this);
    // Without this, Enter could press a button that merely became the dialog's automatic default,
    // and a click would move the focus onto the button.
    for (QPushButton* b : {firstButton, priorButton, nextButton, lastButton, printButton, pdfButton, closeButton}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
    }

    auto* bar = new QHBoxLayout;
    bar->addWidget(firstButton);
    bar->addWidget(priorButton);
    bar->addWidget(m_pageLabel);
    bar->addWidget(nextButton);
    bar->addWidget(lastButton);
    bar->addSpacing(16);
    bar->addWidget(new QLabel(QStringLiteral("확대"), this));
    bar->addWidget(m_zoom);
    bar->addStretch();
    bar->addWidget(printButton);
    bar->addWidget(pdfButton);
    bar->addWidget(closeButton);

    m_view = new QLabel;
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setStyleSheet(QStringLiteral("background: white;"));
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The scroll area takes ownership of the label. It does not resize it, so refresh has to size
    // the label to each image.
    m_scroll->setWidget(m_view);

    auto* root = new QVBoxLayout(this);
    root->addLayout(bar);
    root->addWidget(m_scroll, 1);

    connect(firstButton, &QPushButton::clicked, this, &TFrmPreview::firstPage);
    connect(priorButton, &QPushButton::clicked, this, &TFrmPreview::priorPage);
    connect(nextButton, &QPushButton::clicked, this, &TFrmPreview::nextPage);
    connect(lastButton, &QPushButton::clicked, this, &TFrmPreview::lastPage);
    connect(printButton, &QPushButton::clicked, this, &TFrmPreview::printDocument);
    connect(pdfButton, &QPushButton::clicked, this, &TFrmPreview::savePdf);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // Connected only after the box is filled and the view exists: the first addItem already
    // changes the index, and refresh would then use widgets not yet created.
    connect(m_zoom, &QComboBox::currentIndexChanged, this, [this] { refresh(); });

    // Most of the screen: a page is tall.
    QSize want(900, 1000);
    // With 1920 by 1040 available, 92 % is 1766 by 957, so the window opens at 900 by 957.
    if (const QScreen* s = screen())
        want = want.boundedTo(s->availableGeometry().size() * 0.92);
    resize(want);
    refresh();
}

void TFrmPreview::show(const report::Document& doc, QWidget* parent)
{
    TFrmPreview dlg(doc, parent);
    Prompter::get().run(dlg);
}

QString TFrmPreview::pageText() const
{
    // An empty document reads "0 / 0", the first of five pages "1 / 5".
    return QStringLiteral("%1 / %2").arg(m_doc.pages.isEmpty() ? 0 : m_page + 1).arg(m_doc.pageCount());
}

void TFrmPreview::firstPage() { goTo(0); }
void TFrmPreview::priorPage() { goTo(m_page - 1); }
void TFrmPreview::nextPage() { goTo(m_page + 1); }
void TFrmPreview::lastPage() { goTo(m_doc.pageCount() - 1); }

void TFrmPreview::goTo(int page)
{
    // Out-of-range requests stop at the nearest page, so the paging slots need no checks of their
    // own. With no pages the upper bound is held at 0, since lastPage then asks for -1.
    const int p = qBound(0, page, qMax(0, m_doc.pageCount() - 1));
    // Staying on the same page also leaves the scroll position alone.
    if (p == m_page)
        return;
    m_page = p;
    refresh();
    m_scroll->verticalScrollBar()->setValue(0);
}

// Turns the zoom choice into a rendering resolution, never below 10 dpi, even when the viewport is
// smaller than the border taken off it. On a 96 dpi screen index 3 picks 75 % and gives 72 dpi.
int TFrmPreview::currentDpi() const
{
    const int index = m_zoom->currentIndex();
    const qreal screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    if (index >= 2)
        return qMax(10, qRound(screenDpi * kZoomPercents[index - 2] / 100.0));
    // Fit: the viewport less room for a scroll bar and a small border.
    const QSize room = m_scroll->viewport()->size() - QSize(24, 24);
    // Pixels divided by the page's inches: 827 pixels of room for a 210 mm page (8.27 inches)
    // gives 100 dpi. Fit page takes the smaller of the two results, so neither side overflows.
    const qreal byWidth = room.width() / (m_doc.pageMm.width() / 25.4);
    const qreal byHeight = room.height() / (m_doc.pageMm.height() / 25.4);
    return qMax(10, qRound(index == 0 ? byWidth : qMin(byWidth, byHeight)));
}

// A hit moves to the end of the list, so the front is the entry unused for longest and goes first.
// With A, B, C, D cached, asking for B leaves A, C, D, B, and a new page then drops A.
QImage TFrmPreview::pageImage(int page, int dpi)
{
    const QPair<int, int> key(page, dpi);
    for (int i = 0; i < m_cache.size(); ++i) {
        if (m_cache[i].first == key) {
            auto hit = m_cache.takeAt(i);
            m_cache.append(hit);
            return hit.second;
        }
    }
    QImage img = report::renderImage(m_doc, page, dpi);
    ++m_renders;
    m_cache.append({key, img});
    while (m_cache.size() > kCacheSize)
        m_cache.removeFirst();
    return img;
}

// Can be called at any time: the label and buttons are always brought up to date, while the image
// is replaced only when page or resolution differs from m_shown.
void TFrmPreview::refresh()
{
    const int count = m_doc.pageCount();
    m_pageLabel->setText(pageText());
    firstButton->setEnabled(m_page > 0);
    priorButton->setEnabled(m_page > 0);
    nextButton->setEnabled(m_page + 1 < count);
    lastButton->setEnabled(m_page + 1 < count);
    printButton->setEnabled(count > 0);
    pdfButton->setEnabled(count > 0);
    if (count == 0) {
        // No real page and dpi pair equals this, so it marks that no page image is on screen.
        m_shown = {-1, -1};
        m_view->setPixmap(QPixmap());
        m_view->setText(QStringLiteral("인쇄할 내용이 없습니다."));
        m_view->adjustSize();
        return;
    }
    // Painted once shown, when the page or the zoom really changed.
    if (!isVisible())
        return;
    const QPair<int, int> key(m_page, currentDpi());
    if (key == m_shown)
        return;
    m_shown = key;
    const QImage img = pageImage(key.first, key.second);
    m_view->setPixmap(QPixmap::fromImage(img));
    m_view->resize(img.size());
}

void TFrmPreview::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // Only the two fit choices depend on the window's size; a fixed percentage keeps its image.
    if (m_zoom->currentIndex() < 2)
        refresh();
}

void TFrmPreview::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Draws the first page, which the constructor's own refresh left out because the window was
    // still hidden.
    refresh();
}

void TFrmPreview::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_PageDown:
        nextPage();
        return;
    case Qt::Key_PageUp:
        priorPage();
        return;
    case Qt::Key_Home:
        // Home and End turn pages only with Ctrl; plain ones go on to QDialog.
        if (e->modifiers() & Qt::ControlModifier) {
            firstPage();
            return;
        }
        break;
    case Qt::Key_End:
        if (e->modifiers() & Qt::ControlModifier) {
            lastPage();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(e);   // Esc closes
}

void TFrmPreview::printDocument()
{
    guarded(this, [this] {
        // Must come before the dialog is built, as its texts are translated while it is created.
        loadQtKorean();
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(m_doc.title);
        // Printer pages count from 1, unlike m_page.
        printer.setFromTo(1, m_doc.pageCount());
        QPrintDialog dlg(&printer, this);
        dlg.setMinMax(1, m_doc.pageCount());
        if (Prompter::get().run(dlg) != QDialog::Accepted)
            return;
        QString error;
        if (!report::print(m_doc, printer, &error))
            Prompter::get().error(error, this);
    });
}

void TFrmPreview::savePdf()
{
    guarded(this, [this] {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QString name = m_doc.title.isEmpty() ? QStringLiteral("report") : m_doc.title;
        // These characters cannot stand in a Windows file name: a title "A/B: 1" is offered as
        // "A_B_ 1.pdf".
        name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
        QString path = Prompter::get().saveFile(QStringLiteral("PDF 저장"), QDir(dir).filePath(name + QStringLiteral(".pdf")),
                                                QStringLiteral("PDF 파일 (*.pdf)"), this);
        // An empty path means the user cancelled.
        if (path.isEmpty())
            return;
        if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        QString error;
        if (!report::writePdf(m_doc, path, &error))
            Prompter::get().error(QStringLiteral("PDF 파일을 저장하지 못했습니다.\r%1").arg(error), this);
    });
}
