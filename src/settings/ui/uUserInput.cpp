/*
 * Edits the single UserList row that the caller has already put into edit or insert mode. The name
 * and level boxes are bound to their fields through the binder, while the two password boxes are
 * not bound and reach the row only in okClicked. A successful post closes the dialog as accepted.
 * Every other close passes through done, which cancels the pending edit, and the destructor does
 * the same for a dialog that was never closed. The shared table in Dm must therefore be open and
 * positioned before construction, since the constructor reads the stored level from it.
 */
#include "settings/ui/uUserInput.h"
#include "base/Login.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/uDm.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

using store::Table;

namespace {
constexpr int kPasswordLength = 10;

QLineEdit* passwordBox(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(kPasswordLength);
    e->setFixedWidth(130);
    return e;
}
} // namespace

TFrmUserInput::TFrmUserInput(bool lockName, bool lockLevel, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("사용자 [등록/수정]"));
    Table* t = Dm->DbUserList;
    m_binder = new DbBinder(t, this);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("dName"));
    inputhint::hangul(m_name);
    m_level = new QComboBox(this);
    m_level->setObjectName(QStringLiteral("Level"));
    m_level->addItems({login::kUnrestricted, login::kRestricted});
    // A level that is not offered ("마스터") is still shown as it is, so
    // saving keeps it, but it cannot be picked for another account.
    const QString stored = t->fieldByName(QStringLiteral("Level")).asString();
    if (!stored.isEmpty() && m_level->findText(stored) < 0) {
        m_level->addItem(stored);
        // Only the entry just added, the last one, is disabled, so the offered levels above it
        // stay selectable.
        if (auto* model = qobject_cast<QStandardItemModel*>(m_level->model()))
            model->item(m_level->count() - 1)->setEnabled(false);
    }
    m_password = passwordBox(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_confirm = passwordBox(this);
    m_confirm->setObjectName(QStringLiteral("confirm"));

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("성명"), this), 0, 0);
    g->addWidget(m_name, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("사용권한"), this), 1, 0);
    g->addWidget(m_level, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("비밀번호"), this), 2, 0);
    g->addWidget(m_password, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("영문,숫자 10자 이내"), this), 2, 2);
    g->addWidget(new QLabel(QStringLiteral("확인"), this), 3, 0);
    g->addWidget(m_confirm, 3, 1);
    g->setColumnStretch(2, 1);

    auto* ok = new QPushButton(QStringLiteral("확인"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TFrmUserInput::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* main = new QVBoxLayout(this);
    main->addLayout(g);
    main->addLayout(buttons);

    const QList<QWidget*> order{m_name, m_level, m_password, m_confirm, ok, cancel};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The level list is complete by now, so the stored level has an entry to be shown by when the
    // box is bound.
    m_binder->bind(m_name, QStringLiteral("dName"));
    m_binder->bind(m_level, QStringLiteral("Level"));
    m_name->setReadOnly(lockName);
    m_name->setEnabled(!lockName); // looks locked, as the level box does
    m_level->setEnabled(!lockLevel);

    EnterNavigator::install(this);
    inputhint::applyDefaults(this);
    (lockName ? static_cast<QWidget*>(m_password) : m_name)->setFocus();
}

// Freed without being closed (never shown): the caller's edit must not
// outlive the dialog.
TFrmUserInput::~TFrmUserInput()
{
    if (Dm && Dm->DbUserList->editing())
        guarded(nullptr, [] { Dm->DbUserList->cancel(); });
}

// The checks run from cheapest to final: the passwords are compared before anything is written,
// then the bound boxes are flushed, then the hash is set and the row posted. A stop at any step
// returns with the dialog still open and the row still pending, so the user can correct it and
// press again.
void TFrmUserInput::okClicked()
{
    const QString password = m_password->text();
    if (password != m_confirm->text()) {
        Prompter::get().message(QStringLiteral("비밀번호가  일치 하지 않습니다."), Prompter::Kind::Warning, this);
        m_password->setFocus();
        return;
    }
    if (!m_binder->flush())
        return;
    const bool posted = guarded(this, [&] {
        Table* t = Dm->DbUserList;
        // An empty password skips the field, so an edited account keeps its stored hash. A new row
        // gets no password value here.
        if (!password.isEmpty())
            t->fieldByName(QStringLiteral("Passwd")).setAsString(login::storedForm(password));
        t->post();
    });
    if (posted)
        accept();
}

void TFrmUserInput::done(int result)
{
    // After a successful post the row is no longer pending, and accept arrives here with Accepted,
    // so only abandoned edits are cancelled.
    if (result != QDialog::Accepted && Dm->DbUserList->editing())
        guarded(this, [] { Dm->DbUserList->cancel(); });
    // The typed passwords are wiped on every close, since the dialog object can outlive it.
    m_password->clear();
    m_confirm->clear();
    QDialog::done(result);
}
