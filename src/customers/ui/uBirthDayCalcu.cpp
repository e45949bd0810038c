/*
 * Fills in this year's solar birthdays and anniversaries for the customers and shows the progress
 * in a modal dialog. execute builds the dialog and runs it through Prompter; the run button calls
 * refresh, which hands the work to birthdays::refreshYear and moves the bar from its callback. The
 * work runs on the interface thread, so the window repaints only when the callback lets events
 * through.
 */
#include "customers/ui/uBirthDayCalcu.h"
#include "customers/YearlyRefresh.h"
#include "base/Clock.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// How many customers between two repaints: often enough for the bar to move
// smoothly, rarely enough not to slow 20,000 rows down.
constexpr int kRepaintEvery = 100;
} // namespace

TFrmBirthDayCalcu::TFrmBirthDayCalcu(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("금년 생일 정리"));
    auto* text = new QLabel(QStringLiteral("금년 생일 / 기념일를 양력으로 정리합니다."), this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_bar->setMinimumWidth(320);
    m_run = new QPushButton(QStringLiteral("정리"), this);
    m_close = new QPushButton(QStringLiteral("닫기"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_run);
    buttons->addWidget(m_close);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(text);
    lay->addWidget(m_bar);
    lay->addLayout(buttons);

    connect(m_run, &QPushButton::clicked, this, guard(this, [this] { refresh(); }));
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmBirthDayCalcu::refresh()
{
    // Nothing else may start, or close the window, while the rows run.
    m_run->setEnabled(false);
    m_close->setEnabled(false);
    // The destructor turns both buttons back on however refresh ends, including by an exception
    // out of refreshYear.
    struct Enable {
        TFrmBirthDayCalcu* dlg;
        ~Enable()
        {
            dlg->m_run->setEnabled(true);
            dlg->m_close->setEnabled(true);
        }
    } enable{this};

    m_bar->setValue(0);
    const int rows = birthdays::refreshYear(Clock::today(), [this](int done, int total) {
        if (m_bar->maximum() != total)
            m_bar->setRange(0, total);
        m_bar->setValue(done);
        // With 250 rows, events run at 100, 200 and 250. User input stays excluded, so a click
        // cannot arrive halfway through the rows.
        if (done % kRepaintEvery == 0 || done == total)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // With no rows the bar is still at zero, so it is filled here to look finished.
    if (rows == 0)
        m_bar->setValue(m_bar->maximum());
    Prompter::get().info(QStringLiteral("완료 되었습니다."), this);
}

int TFrmBirthDayCalcu::execute(QWidget* parent)
{
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        TFrmBirthDayCalcu dlg(parent);
        result = Prompter::get().run(dlg);
    });
    return result;
}
