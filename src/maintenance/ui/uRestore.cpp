/*
 * Replaces the current data with the contents of an archive the user picks. restore() asks for
 * consent and a file, then has restore::Job inspect and extract it, makes a safety backup of the
 * present state, and only then lets the job install. The first step that fails stops the chain,
 * and its text in failure decides which message follows. When the job says the session cannot go
 * on, the login flag is cleared too.
 */
#include "maintenance/ui/uRestore.h"
#include "base/Login.h"
#include "maintenance/ui/ArchivePanel.h"
#include "maintenance/BackupJob.h"
#include "maintenance/RestoreJob.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

TFrmRestore::TFrmRestore(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("자료 복구"));
    // There is no close box, but Esc still reaches reject(), which m_busy holds off during the
    // work.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_panel = new ArchivePanel(QStringLiteral("복구파일"), false, this);
    m_restore = new QPushButton(QStringLiteral("복구"), this);
    m_close = new QPushButton(QStringLiteral("닫기"), this);
    for (QPushButton* b : {m_restore, m_close})
        b->setAutoDefault(false);
    connect(m_restore, &QPushButton::clicked, this, &TFrmRestore::restore);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_close);
    auto* v = new QVBoxLayout(this);
    v->addWidget(m_panel, 1);
    v->addLayout(buttons);
    resize(460, 360);
}

void TFrmRestore::reject()
{
    if (!m_busy)
        QDialog::reject();
}

void TFrmRestore::restore()
{
    Prompter& p = Prompter::get();
    // A path left from an earlier try must not appear in this one's messages.
    m_safety.clear();
    if (!p.ask(QStringLiteral("기존의 사용중인 모든 자료가 삭제됩니다.\r\r복구 하시겠습니까?."), Prompter::Kind::Question, this))
        return;
    QString start;
    // The folder only tells the file dialog where to open; if it cannot be found, start stays
    // empty and the user can still choose.
    guarded(this, [&] { start = backup::folder(*Dm); });
    const QString file = p.openFile(QStringLiteral("자료 복구"), start, QStringLiteral("ZIP 파일 (*.ZIP *.zip)"), this);
    if (file.isEmpty())
        return;

    QString failure;
    bool endsSession = false;
    QString leftIn;
    int restored = 0;
    {
        QScopedValueRollback<bool> busyFlag(m_busy, true);
        BusyRun busy({m_restore, m_close});
        m_panel->clear();
        restore::Job job(*Dm, file);
        // extract() runs only when inspect() accepted the archive. install() is left for later,
        // when the safety backup has been tried.
        bool ok = job.inspect() && job.extract(m_panel->unpacking());
        if (ok) {
            // The state before the restore, in case the archive was the wrong one.
            m_panel->clear();
            const backup::Result safety = backup::make(*Dm, backup::kAutoPrefix, m_panel->packing());
            // Damaged current data is kept in its damaged archive: replacing
            // it is what the user is here for.
            if (safety.ok || safety.damaged) {
                // Kept for the last message below, which tells the user where the earlier state
                // can be found.
                m_safety = safety.archivePath;
                m_panel->clear();
                ok = job.install(m_panel->unpacking());
            } else {
                ok = false;
                failure = QStringLiteral("복구 전 자료를 백업하지 못해 복구하지 않았습니다.\r%1").arg(safety.message);
            }
        }
        // A failed safety backup has already set its own text, and the job's message must not
        // replace it.
        if (!ok && failure.isEmpty()) {
            // The job lives only inside this block, so whatever the messages need is copied out
            // before it ends.
            failure = job.message();
            endsSession = job.endsSession();
            if (job.left())
                leftIn = job.previousFolder();
        }
        restored = job.names().size();
        m_panel->setStatus(QString());
    }

    // From here the cursor and buttons are back to normal, and an empty failure means that every
    // step succeeded.
    if (failure.isEmpty()) {
        p.info(QStringLiteral("압축 풀기 완료 : ") + QString::number(restored), this);
        return;
    }
    if (endsSession) {
        // The tables are not open on good data: the program ends when the
        // user is back at the main window.
        login::current().loggedIn = false;
        p.error(restore::kDataProblem, this);
        if (!leftIn.isEmpty())
            p.error(QStringLiteral("이전 자료를 되돌리지 못했습니다.\r%1\r\r복구 전 백업: %2")
                        .arg(QDir::toNativeSeparators(leftIn), QDir::toNativeSeparators(m_safety)),
                    this);
        // The session message takes the place of the job's own text, so the general error below is
        // not shown as well.
        return;
    }
    p.error(failure, this);
}

void TFrmRestore::execute(QWidget* parent)
{
    guarded(parent, [parent] {
        TFrmRestore dlg(parent);
        Prompter::get().run(dlg);
    });
}
