/*
 * Asks for a user and password and records the outcome in login::current(), which the start-up
 * code reads after the dialog ends. The first showing runs prepare, which fills the name list from
 * Dm->DbUserList, so Dm must be set before the dialog is shown. The login button and Enter in the
 * password both lead to logIn, which checks the entry against the same table. Failures appear as
 * the login button's text and leave the dialog open.
 */
#include "frame/uLogin.h"
#include "base/Login.h"
#include "platform/Pictures.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "store/uDm.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

TFrmLogIn::TFrmLogIn(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("로그인"));
    setObjectName(QStringLiteral("FrmLogIn"));
    m_background = pictures::load(QStringLiteral("login.jpg"));

    m_user = new QComboBox(this);
    m_user->setEditable(true);
    m_user->setObjectName(QStringLiteral("EdUser"));
    // Enter in an editable combo box would otherwise add the typed text to the list as if it were
    // a user.
    m_user->setInsertPolicy(QComboBox::NoInsert);
    inputhint::hangul(m_user);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("EdPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(10);
    inputhint::latin(m_password);
    m_login = new QPushButton(QStringLiteral("로그인"), this);
    m_login->setObjectName(QStringLiteral("BtnLogin"));
    m_login->setMinimumWidth(200);
    m_cancel = new QPushButton(QStringLiteral("취소"), this);
    m_cancel->setObjectName(QStringLiteral("BtnCancel"));
    // Push buttons in a dialog are auto-default, so Enter in a field would also press one of them.
    // Enter is handled by the returnPressed connections below instead.
    m_login->setAutoDefault(false);
    m_cancel->setAutoDefault(false);

    auto* title = new QLabel(QStringLiteral("애완동물 관리 프로그램"), this);
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() + 4);
    tf.setBold(true);
    title->setFont(tf);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("사용자"), m_user);
    form->addRow(QStringLiteral("비밀번호"), m_password);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_login);
    buttons->addWidget(m_cancel);
    auto* right = new QVBoxLayout;
    right->setContentsMargins(20, 20, 24, 20);
    right->addWidget(title);
    right->addSpacing(12);
    right->addLayout(form);
    right->addStretch();
    right->addLayout(buttons);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    if (m_background.isNull()) {
        // No login picture: the built-in one stands at the left.
        auto* pic = new QLabel(this);
        pic->setPixmap(pictures::builtIn(QSize(150, 180), QString()));
        lay->addWidget(pic);
    }
    lay->addLayout(right);
    setMinimumWidth(520);

    connect(m_login, &QPushButton::clicked, this, guard(this, [this] { logIn(); }));
    connect(m_cancel, &QPushButton::clicked, this, &TFrmLogIn::cancelClicked);
    // Enter in the name goes to the password; Enter in the password logs in.
    connect(m_password, &QLineEdit::returnPressed, this, guard(this, [this] {
        // Focus leaves the password before the check. A wrong password brings it back there, while
        // an unknown user leaves it on the button.
        m_login->setFocus();
        inputhint::hangul(m_user);
        logIn();
    }));
    if (QLineEdit* e = m_user->lineEdit())
        connect(e, &QLineEdit::returnPressed, m_password, qOverload<>(&QWidget::setFocus));
}

void TFrmLogIn::prepare()
{
    // Cleared before the user can act, so closing the dialog by Esc, which does not pass through
    // cancelClicked, also counts as not logged in.
    login::current().loggedIn = false;
    store::Table* users = Dm->DbUserList;
    // With an empty user table nobody could log in, so a first user is created and the button
    // shows its initial password. Passwd takes the storedForm result, the form logIn hands to
    // login::matches.
    if (users->recordCount() == 0) {
        users->append();
        users->fieldByName(QStringLiteral("dName")).setAsString(login::kMaster);
        users->fieldByName(QStringLiteral("Level")).setAsString(login::kMaster);
        users->fieldByName(QStringLiteral("Passwd")).setAsString(login::storedForm(login::initialPassword()));
        users->post();
        m_login->setText(QStringLiteral("로 그 인(초기암호:%1)").arg(login::initialPassword()));
    }
    m_user->clear();
    for (int row = 0; row < users->recordCount(); ++row)
        m_user->addItem(users->valueAt(row, users->fieldIndex(QStringLiteral("dName"))).toString());
    if (m_user->count() > 0)
        m_user->setCurrentIndex(0);
    m_password->clear();
    // Set last, so that an exception on the way leaves it false and the next showing prepares
    // again.
    m_prepared = true;
}

void TFrmLogIn::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_prepared)
        guarded(this, [this] { prepare(); });
    m_password->setFocus();
}

void TFrmLogIn::logIn()
{
    store::Table* users = Dm->DbUserList;
    const QString typed = m_user->currentText().trimmed();
    const int nameCol = users->fieldIndex(QStringLiteral("dName"));
    int found = -1;
    // The loop stops at the first match. Case is ignored and the typed name is trimmed, so " Kim "
    // finds "kim".
    for (int row = 0; row < users->recordCount() && found < 0; ++row)
        if (users->valueAt(row, nameCol).toString().compare(typed, Qt::CaseInsensitive) == 0)
            found = row;
    // The password field is left as typed here, so correcting the name is enough for another try.
    if (found < 0) {
        m_login->setText(QStringLiteral("등록되지 않은 사용자"));
        return;
    }
    const QString stored = users->valueAt(found, users->fieldIndex(QStringLiteral("Passwd"))).toString();
    if (!login::matches(m_password->text(), stored)) {
        m_login->setText(QStringLiteral("비밀번호가 틀립니다."));
        m_password->clear();
        m_password->setFocus();
        return;
    }
    login::State& s = login::current();
    // The name is kept as typed, so its letter case can differ from the table's; the level comes
    // from the row found.
    s.userName = typed;
    s.level = users->valueAt(found, users->fieldIndex(QStringLiteral("Level"))).toString();
    s.loggedIn = true;
    m_password->clear();
    accept();
}

void TFrmLogIn::cancelClicked()
{
    login::current().loggedIn = false;
    reject();
}

void TFrmLogIn::paintEvent(QPaintEvent* e)
{
    // The picture is stretched over the whole dialog, and the child widgets are painted on top of
    // it afterwards. The inner block ends the painter before the base class gets the event.
    if (!m_background.isNull()) {
        QPainter p(this);
        p.drawPixmap(rect(), m_background);
    }
    QDialog::paintEvent(e);
}
