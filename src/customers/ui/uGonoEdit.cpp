/*
 * Asks for a new customer number and hands the old and the new one to customer::renumber, which
 * does the actual change. The old number is read from the current customer row when the dialog is
 * built, so that row must be in place beforehand. A refusal arrives as store::Error and keeps the
 * dialog open for another try; success closes it as Accepted.
 */
#include "customers/ui/uGonoEdit.h"
#include "customers/CustomerRules.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmGonoEdit::TFrmGonoEdit(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("고객번호변경"));
    m_old = new QLineEdit(this);
    m_old->setObjectName(QStringLiteral("OldGono"));
    m_old->setReadOnly(true);
    m_old->setFocusPolicy(Qt::ClickFocus);
    m_old->setText(Dm->DbGomast->fieldByName(QStringLiteral("Gono")).asString());
    m_new = new QLineEdit(this);
    m_new->setObjectName(QStringLiteral("NewGono"));
    // Limits the entry to 16 characters; other checks are left to renumber.
    m_new->setMaxLength(16);

    auto* change = new QPushButton(QStringLiteral("변경"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    cancel->setAutoDefault(false);
    // Enter in the new number moves here; Enter again changes.
    change->setDefault(true);
    connect(change, &QPushButton::clicked, this, &TFrmGonoEdit::changeClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("기존번호"), this), 0, 0);
    grid->addWidget(m_old, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("새 번호"), this), 1, 0);
    grid->addWidget(m_new, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(change);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);
    setMinimumWidth(280);
    setTabOrder(m_new, change);
    setTabOrder(change, cancel);

    EnterNavigator::install(this);
    inputhint::applyDefaults(this);
    m_new->setFocus();
}

void TFrmGonoEdit::changeClicked()
{
    guarded(this, [this] {
        try {
            // Only store::Error is handled here as a refusal; other exceptions pass on to guarded,
            // and accept is skipped in both cases.
            customer::renumber(m_old->text(), m_new->text());
        } catch (const store::Error& e) {
            // Refused: nothing was changed; the clerk types another number.
            Prompter::get().message(e.text(), Prompter::Kind::Warning, this);
            m_new->setFocus();
            // The refused number is selected, so the next key typed replaces it.
            m_new->selectAll();
            return;
        }
        accept();
    });
}

int TFrmGonoEdit::execute(QWidget* parent)
{
    // Remains Rejected if the dialog cannot be built or run.
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        TFrmGonoEdit dlg(parent);
        result = Prompter::get().run(dlg);
    });
    return result;
}
