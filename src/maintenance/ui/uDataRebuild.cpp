/*
 * Runs the table clean-up on the GUI thread and shows its steps on a bar. rebuild() calls
 * datarebuild::run, whose callback moves the bar and lets the screen repaint. An exception becomes
 * a text that is shown once the buttons are enabled again.
 */
#include "maintenance/ui/uDataRebuild.h"
#include "maintenance/ui/ArchivePanel.h"
#include "maintenance/DataRebuild.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

TFrmDataRebuild::TFrmDataRebuild(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("데이터 정리"));
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
    auto* text = new QLabel(QStringLiteral("데이터를 검사하고 초적화합니다."), this);
    m_bar = new QProgressBar(this);
    // The maximum is the number of steps, so the position handed to the callback is the bar's
    // value without scaling, and kSteps fills it.
    m_bar->setRange(0, datarebuild::kSteps);
    m_bar->setValue(0);
    m_rebuild = new QPushButton(QStringLiteral("자료 정리"), this);
    m_close = new QPushButton(QStringLiteral("닫기"), this);
    for (QPushButton* b : {m_rebuild, m_close})
        b->setAutoDefault(false);
    connect(m_rebuild, &QPushButton::clicked, this, &TFrmDataRebuild::rebuild);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_rebuild);
    buttons->addWidget(m_close);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(m_bar);
    v->addLayout(buttons);
    resize(380, 160);
}

void TFrmDataRebuild::rebuild()
{
    // Stands for the outcome as well as the text: it stays empty when nothing was thrown. It
    // outlives the block so that no message box opens under the busy cursor.
    QString failure;
    {
        BusyRun busy({m_rebuild, m_close});
        try {
            datarebuild::run(*Dm, [this](int position) {
                m_bar->setValue(position);
                // The event loop is not running during the work, so the bar repaints only because
                // events are handled here. Keys and clicks are held back until later, which keeps
                // the user from closing the dialog in the middle of a step.
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        } catch (const store::Error& e) {
            failure = e.text();
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            // Nothing may leave a button's handler into Qt's event loop.
            failure = QStringLiteral("알 수 없는 오류가 났습니다.");
        }
    }
    // The tables are open again by now, unless the message says they are not.
    if (failure.isEmpty())
        Prompter::get().info(QStringLiteral("완료되었습니다."), this);
    else
        Prompter::get().error(failure, this);
}

void TFrmDataRebuild::execute(QWidget* parent)
{
    guarded(parent, [parent] {
        TFrmDataRebuild dlg(parent);
        Prompter::get().run(dlg);
    });
}
