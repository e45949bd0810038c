/*
 * Runs one backup as soon as the dialog is first shown, then stays open with the outcome until the
 * user ends it. showEvent queues runBackup on the event loop, and runBackup hands the panel's
 * events to backup::make and keeps the result in m_done. Two flags steer it: m_started lets the
 * backup run once in the dialog's life, and m_busy makes reject() do nothing while the archive is
 * written.
 */
#include "maintenance/ui/uAutoBackup.h"
#include "maintenance/ui/ArchivePanel.h"
#include "maintenance/BackupJob.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "store/uDm.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

TFrmAutoBackup::TFrmAutoBackup(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("자료 백업"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_panel = new ArchivePanel(QStringLiteral("압축파일"), true, this);
    m_end = new QPushButton(QStringLiteral("종료"), this);
    m_end->setAutoDefault(false);
    // Enter ends it, wherever the focus is once the archive is written.
    m_end->setDefault(true);
    connect(m_end, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_end);
    auto* v = new QVBoxLayout(this);
    v->addWidget(m_panel, 1);
    v->addLayout(buttons);
    resize(460, 380);
}

void TFrmAutoBackup::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // After the first paint, so the user sees the dialog while it works.
    if (!m_started)
        QTimer::singleShot(0, this, &TFrmAutoBackup::runBackup);
}

void TFrmAutoBackup::runBackup()
{
    // Two shows before the event loop turns would queue two calls; the second one ends here.
    if (m_started)
        return;
    m_started = true;
    backup::Result r;
    {
        QScopedValueRollback<bool> busyFlag(m_busy, true);
        BusyRun busy({m_end});
        m_panel->clear();
        r = backup::make(*Dm, QString(), m_panel->packing());
        m_panel->setStatus(QString());
    }
    // The block above has ended, so the button is enabled again and can take the focus.
    m_done = r.ok;
    m_end->setFocus();
    if (r.ok)
        m_panel->setStatus(QStringLiteral(" ") + QString::number(r.files) + QStringLiteral(" 개의 파일을 압축하였습니다."));
    else
        Prompter::get().error(r.message, this);
}

void TFrmAutoBackup::reject()
{
    // Esc arrives here, while the end button goes through accept() and is held off by BusyRun
    // instead.
    if (!m_busy)
        QDialog::reject();
}

void TFrmAutoBackup::execute(QWidget* parent)
{
    guarded(parent, [parent] {
        TFrmAutoBackup dlg(parent);
        Prompter::get().run(dlg);
    });
}
