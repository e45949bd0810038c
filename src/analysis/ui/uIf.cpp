/*
 * Collects the two ends of a range and hands them to the caller's callback as plain text. The
 * constructor prefills only the first box, from its argument; applyClicked passes both texts on as
 * typed and leaves judging them to the callback.
 */
#include "analysis/ui/uIf.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmIf::TFrmIf(const QString& columnTitle, const QString& from, Apply apply, QWidget* parent)
    : QDialog(parent), m_apply(std::move(apply))
{
    setWindowTitle(columnTitle);
    m_from = new QLineEdit(from, this);
    m_to = new QLineEdit(this);
    inputhint::hangul(m_from);
    inputhint::hangul(m_to);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("시작"), m_from);
    form->addRow(QStringLiteral("종료"), m_to);

    auto* ok = new QPushButton(QStringLiteral("적용"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    // QDialog clicks an auto-default button when Enter is pressed in a line edit, which would
    // apply a half-filled range.
    for (QPushButton* b : {ok, cancel})
        b->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TFrmIf::applyClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);
    EnterNavigator::install(this);
    setMinimumWidth(320);
    m_from->setFocus();
    m_from->selectAll();
}

void TFrmIf::applyClicked()
{
    // With either end empty the click does nothing, so the callback never receives an empty
    // string.
    if (m_from->text().isEmpty() || m_to->text().isEmpty())
        return;
    if (guarded(this, [this] { m_apply(m_from->text(), m_to->text()); }))
        accept();
}
