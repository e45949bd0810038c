/*
 * Shows the course of an archive run: two progress bars, the list of files handled so far, a
 * status line and, if wanted, the archive's path. packing() and unpacking() hand out callbacks
 * that feed these widgets while the work runs on the GUI thread, so each change repaints at once
 * instead of waiting for the event loop. BusyRun goes with it, blocking the given widgets for as
 * long as it lives.
 */
#include "maintenance/ui/ArchivePanel.h"
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
// An empty file or run counts as complete, which also avoids dividing by zero. Otherwise it rounds
// down, so 1 of 3 bytes is 33 and 100 appears only at the end.
int percent(qint64 done, qint64 size) { return size <= 0 ? 100 : int(done * 100 / size); }
} // namespace

ArchivePanel::ArchivePanel(const QString& listCaption, bool showPath, QWidget* parent) : QWidget(parent)
{
    auto* g = new QGridLayout;
    int row = 0;
    // Without the path row the bars move up to row 0, as row advances only for what is added.
    if (showPath) {
        m_path = new QLineEdit(this);
        m_path->setObjectName(QStringLiteral("path"));
        m_path->setReadOnly(true);
        g->addWidget(new QLabel(QStringLiteral("저장경로"), this), row, 0);
        g->addWidget(m_path, row++, 1);
    }
    m_total = new QProgressBar(this);
    m_total->setObjectName(QStringLiteral("total"));
    m_file = new QProgressBar(this);
    m_file->setObjectName(QStringLiteral("file"));
    for (QProgressBar* b : {m_total, m_file}) {
        b->setRange(0, 100);
        b->setValue(0);
    }
    g->addWidget(new QLabel(QStringLiteral("전체"), this), row, 0);
    g->addWidget(m_total, row++, 1);
    g->addWidget(new QLabel(QStringLiteral("파일"), this), row, 0);
    g->addWidget(m_file, row++, 1);
    g->setColumnStretch(1, 1);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("files"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setMinimumHeight(m_status->fontMetrics().height() + 6);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(g);
    v->addWidget(new QLabel(listCaption, this));
    v->addWidget(m_list, 1);
    v->addWidget(m_status);
}

QStringList ArchivePanel::listed() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

// Readies the panel for another run; the path and the status text stay as they are.
void ArchivePanel::clear()
{
    m_list->clear();
    m_total->setValue(0);
    m_file->setValue(0);
    repaintNow();
}

void ArchivePanel::setStatus(const QString& text)
{
    m_status->setText(text);
    repaintNow();
}

void ArchivePanel::addFile(const QString& name, const QString& doing)
{
    m_list->addItem(name);
    m_list->scrollToBottom();
    // Back to zero for the new file, while the total bar carries on. setStatus() does the repaint
    // for all three changes.
    m_file->setValue(0);
    setStatus(QStringLiteral(" ") + name + doing);
}

void ArchivePanel::move(qint64 fileDone, qint64 fileSize, qint64 allDone, qint64 allSize)
{
    // Chunks arrive many times a second; the screen redraws only when a bar moves.
    const int f = percent(fileDone, fileSize);
    const int a = percent(allDone, allSize);
    // In a 1000-byte file, going from 334 to 339 bytes stays at 33 percent and costs no repaint.
    if (f == m_file->value() && a == m_total->value())
        return;
    m_file->setValue(f);
    m_total->setValue(a);
    repaintNow();
}

void ArchivePanel::repaintNow()
{
    // Paint only: a click now would land in the middle of the run.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The callbacks capture this, so the panel must outlive the run that uses them; the same holds for
// unpacking().
backup::Events ArchivePanel::packing()
{
    backup::Events e;
    e.named = [this](const QString& path) {
        // The path field exists only when the constructor was asked for it.
        if (m_path)
            m_path->setText(QDir::toNativeSeparators(path));
    };
    e.fileStarted = [this](const QString& name) { addFile(name, QStringLiteral(" 파일 압축중...")); };
    e.moved = [this](qint64 fd, qint64 fs, qint64 ad, qint64 as) { move(fd, fs, ad, as); };
    e.saving = [this] { setStatus(QStringLiteral("압축 파일 저장 중입니다.  잠시만 기다려 주세요.")); };
    return e;
}

ziparchive::Progress ArchivePanel::unpacking()
{
    ziparchive::Progress p;
    p.fileStarted = [this](const QString& name) { addFile(name, QStringLiteral(" 파일 압축해제 중...")); };
    p.moved = [this](qint64 fd, qint64 fs, qint64 ad, qint64 as) { move(fd, fs, ad, as); };
    return p;
}

// Hold it as a local variable: the destructor undoes everything even when the run ends by an
// exception. The widgets must outlive it.
BusyRun::BusyRun(QList<QWidget*> disabled) : m_disabled(std::move(disabled))
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QWidget* w : m_disabled)
        w->setEnabled(false);
}

BusyRun::~BusyRun()
{
    // Enables every widget given, whatever its state was before, so pass only those that should be
    // usable afterwards.
    for (QWidget* w : m_disabled)
        w->setEnabled(true);
    // Qt stacks override cursors, so each set needs exactly one restore.
    QApplication::restoreOverrideCursor();
}
