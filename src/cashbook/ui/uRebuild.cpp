/*
 * Asks for a period, checks it, and after a confirmation hands both dates to
 * cashbook::deletePeriod, which does the actual work. The dialog itself touches no table.
 */
#include "cashbook/ui/uRebuild.h"
#include "cashbook/CashBook.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/uDm.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFrmRebuild::TFrmRebuild(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("기간 자료 삭제"));
    auto* group = new QGroupBox(QStringLiteral("기간선택"), this);
    m_from = new DateEdit(group);
    m_to = new DateEdit(group);
    m_from->setFixedWidth(110);
    m_to->setFixedWidth(110);
    auto* dates = new QHBoxLayout(group);
    dates->addWidget(m_from);
    dates->addWidget(new QLabel(QStringLiteral("에서"), group));
    dates->addSpacing(12);
    dates->addWidget(m_to);
    dates->addWidget(new QLabel(QStringLiteral("까지"), group));
    dates->addStretch(1);

    m_gauge = new QProgressBar(this);
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    auto* del = new QPushButton(QStringLiteral("삭제"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    // QDialog would otherwise let Enter in a date box press one of these buttons, and here one of
    // them deletes.
    del->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(del, &QPushButton::clicked, this, &TFrmRebuild::deleteClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(del);
    buttons->addWidget(cancel);

    auto* main = new QVBoxLayout(this);
    main->addWidget(group);
    main->addWidget(m_gauge);
    main->addLayout(buttons);
    EnterNavigator::install(this);
    m_from->setFocus();
}

void TFrmRebuild::deleteClicked()
{
    guarded(this, [this] {
        // Both texts are taken once, so the period that was checked is the one deleted, even
        // though a prompt comes in between. Equal dates pass as a one-day period.
        const QString from = m_from->dateText();
        const QString to = m_to->dateText();
        // A blank or half-typed date would delete nothing and leave a carry
        // row that is no date at all.
        if (!cashbook::isDate(from) || !cashbook::isDate(to) || from > to) {
            // Focus goes to the first box that needs attention. With two valid dates in reverse
            // order, such as 2024-05-10 to 2024-05-01, it is the end date.
            Prompter::get().error(QStringLiteral("기간을 설정하세요..."), this);
            (cashbook::isDate(from) ? m_to : m_from)->setFocus();
            return;
        }
        if (Prompter::get().ask(QStringLiteral("선택한 기간의 자료를 삭제합니다.?\r\r삭제 할까요?."),
                                Prompter::Kind::Question, this)) {
            // The gauge shows no partial progress: it jumps from 0 to 100 once the call returns,
            // and stays at 0 if that throws.
            cashbook::deletePeriod(from, to);
            m_gauge->setValue(m_gauge->maximum());
        }
        // Also reached when the question is declined, so an Accepted result does not prove that
        // rows were deleted. An invalid period or an exception bypasses it.
        accept();
    });
}
