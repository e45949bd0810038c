/*
 * Writes a backup archive each time the save button is pressed, so several can be made while the
 * dialog stays open. save() locks both buttons, passes the panel's events to backup::make and then
 * reports the returned Result in a message box.
 */
#include "maintenance/ui/uBackup.h"
#include "maintenance/ui/ArchivePanel.h"
#include "maintenance/BackupJob.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "store/uDm.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrmBackup::TFrmBackup(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("자료 백업"));
    m_panel = new ArchivePanel(QStringLiteral("압축파일"), true, this);
    m_save = new QPushButton(QStringLiteral("저장"), this);
    m_close = new QPushButton(QStringLiteral("닫기"), this);
    // Push buttons in a QDialog are auto-default, so without this Enter in another field could
    // start a backup.
    for (QPushButton* b : {m_save, m_close})
        b->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &TFrmBackup::save);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    auto* v = new QVBoxLayout(this);
    v->addWidget(m_panel, 1);
    v->addLayout(buttons);
    resize(460, 380);
}

void TFrmBackup::save()
{
    // Kept outside the block because it is read after BusyRun has gone: the message box then opens
    // with the normal cursor and with both buttons enabled.
    backup::Result r;
    {
        BusyRun busy({m_close, m_save});
        m_panel->clear();
        r = backup::make(*Dm, QString(), m_panel->packing());
        m_panel->setStatus(QString());
    }
    if (r.ok)
        Prompter::get().info(QString::number(r.files) + QStringLiteral(" 개의 파일을 압축하였습니다."), this);
    else
        Prompter::get().error(r.message, this);
}

void TFrmBackup::execute(QWidget* parent)
{
    guarded(parent, [parent] {
        TFrmBackup dlg(parent);
        Prompter::get().run(dlg);
    });
}
