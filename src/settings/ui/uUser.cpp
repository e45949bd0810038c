/*
 * Edits the shop's own details, one row of Dm->DbUser, in a modal dialog. The constructor puts the
 * row into edit or insert mode and binds ten text boxes to it by object name; apply() flushes the
 * boxes, posts and closes. Closing another way goes through done(), which cancels the edit, and
 * the destructor does so for a dialog that was never closed.
 */
#include "settings/ui/uUser.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/uDm.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using store::Table;

TFrmUser::TFrmUser(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("사용자"));
    Table* t = Dm->DbUser;
    // With no row yet one is added, otherwise the existing one is edited; both leave the shared
    // table in a state that apply(), done() or the destructor has to end.
    if (t->isEmpty())
        t->append();
    else
        t->edit();
    m_binder = new DbBinder(t, this);

    auto edit = [this](const char* field, bool hangul) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(field));
        if (hangul)
            inputhint::hangul(e);
        return e;
    };
    QLineEdit* sangho = edit("Sangho", true);
    QLineEdit* saNo = edit("SaNo", false);
    QLineEdit* uptae = edit("Uptae", true);
    QLineEdit* jongmok = edit("Jongmok", true);
    QLineEdit* name = edit("Name", true);
    QLineEdit* tel = edit("Tel", false);
    QLineEdit* fax = edit("Fax", false);
    QLineEdit* post = edit("Post", false);
    QLineEdit* juso1 = edit("Juso1", true);
    QLineEdit* juso2 = edit("Juso2", true);
    post->setFixedWidth(80);

    // Columns: caption, postal code, the rest. Short numbers take the
    // first two boxes' width only.
    auto* g = new QGridLayout;
    g->setColumnStretch(2, 1);
    auto row = [&](int r, const char* caption, QLineEdit* e, bool wide) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), this), r, 0);
        if (wide) {
            g->addWidget(e, r, 1, 1, 2);
        } else {
            e->setFixedWidth(170);
            g->addWidget(e, r, 1, 1, 2, Qt::AlignLeft);
        }
    };
    row(0, "상  호", sangho, true);
    row(1, "등록번호", saNo, false);
    row(2, "업  태", uptae, true);
    row(3, "종  목", jongmok, true);
    row(4, "대  표", name, false);
    row(5, "전  화", tel, false);
    row(6, "팩  스", fax, false);
    g->addWidget(new QLabel(QStringLiteral("주  소"), this), 7, 0);
    g->addWidget(post, 7, 1);
    g->addWidget(juso1, 7, 2);
    g->addWidget(juso2, 8, 1, 1, 2);

    auto* ok = new QPushButton(QStringLiteral("적       용"), this);
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TFrmUser::apply);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto* main = new QVBoxLayout(this);
    main->addLayout(g);
    main->addLayout(buttons);
    setMinimumWidth(460);

    const QList<QWidget*> order{sangho, saNo, uptae, jongmok, name, tel, fax, post, juso1, juso2, ok};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // ok ends the list for the tab order but fails the cast, so it is not bound.
    for (QWidget* w : order)
        if (auto* e = qobject_cast<QLineEdit*>(w))
            m_binder->bind(e, e->objectName());

    EnterNavigator::install(this);
    inputhint::applyDefaults(this);
    sangho->setFocus();
}

// A dialog freed without being closed (never shown) must not leave the
// shared row in edit mode either.
TFrmUser::~TFrmUser()
{
    // Dm can be null by now, so it is tested first. The cancel runs inside guarded() because an
    // exception leaving a destructor would end the program.
    if (Dm && Dm->DbUser->editing())
        guarded(nullptr, [] { Dm->DbUser->cancel(); });
}

void TFrmUser::apply()
{
    if (!m_binder->flush())
        return;
    // A post that fails leaves the dialog open with the typed values, so the user can correct them
    // and press the button again.
    if (guarded(this, [] { Dm->DbUser->post(); }))
        accept();
}

void TFrmUser::done(int result)
{
    // QDialog sends both accept() and reject() through here. Accepted arrives from apply(), after
    // the post, so there is nothing left to cancel.
    if (result != QDialog::Accepted)
        guarded(this, [] { Dm->DbUser->cancel(); });
    QDialog::done(result);
}

bool TFrmUser::execute(QWidget* parent)
{
    bool saved = false;
    guarded(parent, [&] {
        TFrmUser dlg(parent);
        saved = Prompter::get().run(dlg) == QDialog::Accepted;
    });
    return saved;
}
