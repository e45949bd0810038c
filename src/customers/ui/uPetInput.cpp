/*
 * Builds the pet boxes on the current Pet row and runs the sale dialog. The base constructor makes
 * and binds the boxes, then a derived dialog adds its buttons and calls finish, which needs the
 * complete tab list. Leaving the price, paid or birth box fills in the amounts or the age that
 * follow from it. Saving first flushes the bound boxes into the row and then hands the two unbound
 * dates to petrules as text. A dialog that ends any other way cancels the pending row.
 */
#include "customers/ui/uPetInput.h"
#include "customers/PetRules.h"
#include "base/Clock.h"
#include "base/uCommon.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/uDm.h"
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using store::Table;

namespace {

// Called from done, the destructor and execute, so it may run several times for one dialog; the
// editing test makes the later calls do nothing. Dm is tested too, as a destructor can run when
// there is no data module.
void cancelPendingPet()
{
    if (Dm && Dm->DbPet->editing())
        guarded(nullptr, [] { Dm->DbPet->cancel(); });
}

} // namespace

// ---- the shared boxes ----------------------------------------------------------

TPetForm::TPetForm(QWidget* parent) : QDialog(parent)
{
    Table* pet = Dm->DbPet;
    m_binder = new DbBinder(pet, this);

    auto line = [this](const char* field, bool hangul) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(field));
        if (hangul)
            inputhint::hangul(e);
        return e;
    };
    auto money = [this](const char* field) {
        auto* e = new MoneyEdit(this);
        e->setObjectName(QLatin1String(field));
        return e;
    };
    auto* gono = line("Gono", false);
    auto* name = line("Name", false);
    // The customer's number and name come with the row: shown, but neither typed in nor reached by
    // Tab, which is why m_order leaves them out.
    for (QLineEdit* e : {gono, name}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    m_salesDay = new DateEdit(this);
    m_salesDay->setObjectName(QStringLiteral("SalesDay"));
    auto* kinds = line("PetKinds", true);
    auto* petName = line("PetName", true);
    auto* memo = line("Memo", true);
    m_birthDay = new DateEdit(this);
    m_birthDay->setObjectName(QStringLiteral("BirthDay"));
    auto* sex = new QComboBox(this);
    sex->setObjectName(QStringLiteral("Sex"));
    sex->addItems({QStringLiteral("암"), QStringLiteral("수")});
    m_age = line("Nai", false);
    m_price = money("SalesPay");
    m_paid = money("InPay");
    m_owing = money("MiPay");
    auto* feed = line("Feed", true);
    auto* colour = line("Mcolor", true);

    auto* g = new QGridLayout;
    // Each col is a pair of grid columns, caption then box: put(2, 1, ...) sets the caption in
    // grid column 2 and the box in 3. The minimum widths below therefore go to columns 1 and 3,
    // the boxes.
    auto put = [&](int row, int col, const QString& caption, QWidget* w) {
        g->addWidget(new QLabel(caption, this), row, col * 2);
        g->addWidget(w, row, col * 2 + 1);
    };
    put(0, 0, QStringLiteral("고객번호"), gono);
    put(1, 0, QStringLiteral("고객성명"), name);
    put(2, 0, QStringLiteral("판매일"), m_salesDay);
    put(3, 0, QStringLiteral("애완종류"), kinds);
    put(4, 0, QStringLiteral("애완이름"), petName);
    put(5, 0, QStringLiteral("특   징"), memo);
    put(6, 0, QStringLiteral("출생일"), m_birthDay);
    put(0, 1, QStringLiteral("성  별"), sex);
    put(1, 1, QStringLiteral("나  이"), m_age);
    put(2, 1, QStringLiteral("판매가"), m_price);
    put(3, 1, QStringLiteral("입금액"), m_paid);
    put(4, 1, QStringLiteral("미수금액"), m_owing);
    put(5, 1, QStringLiteral("주사료"), feed);
    put(6, 1, QStringLiteral("모색상"), colour);
    g->setColumnMinimumWidth(1, 150);
    g->setColumnMinimumWidth(3, 150);

    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(g);
    main->addLayout(m_buttons);

    // The rules read what was typed before the binder takes it in, so a
    // box the binder refuses has not moved another amount first.
    for (QWidget* w : {static_cast<QWidget*>(m_price), static_cast<QWidget*>(m_paid),
                       static_cast<QWidget*>(m_birthDay)})
        w->installEventFilter(this);

    m_binder->bind(gono, QStringLiteral("Gono"));
    m_binder->bind(name, QStringLiteral("Name"));
    m_binder->bind(kinds, QStringLiteral("PetKinds"));
    m_binder->bind(petName, QStringLiteral("PetName"));
    m_binder->bind(memo, QStringLiteral("Memo"));
    m_binder->bind(sex, QStringLiteral("Sex"));
    m_binder->bind(m_age, QStringLiteral("Nai"));
    m_binder->bind(m_price, QStringLiteral("SalesPay"));
    m_binder->bind(m_paid, QStringLiteral("InPay"));
    m_binder->bind(m_owing, QStringLiteral("MiPay"));
    m_binder->bind(feed, QStringLiteral("Feed"));
    m_binder->bind(colour, QStringLiteral("Mcolor"));
    // The dates are not bound, so they are filled here by hand, once.
    m_salesDay->setDateText(pet->fieldByName(QStringLiteral("SalesDay")).asString());
    m_birthDay->setDateText(pet->fieldByName(QStringLiteral("BirthDay")).asString());

    // Tab order, top to bottom and left column first. finish puts the focus on entry 1, so
    // anything inserted before kinds moves the starting box.
    m_order = {m_salesDay, kinds, petName, memo, m_birthDay, sex, m_age, m_price, m_paid, m_owing, feed, colour};
}

// Freed without being closed (never shown): the caller's row must not stay
// pending.
TPetForm::~TPetForm() { cancelPendingPet(); }

QPushButton* TPetForm::addButton(const QString& caption)
{
    auto* b = new QPushButton(caption, this);
    // Inside a QDialog an auto-default button is pressed by Enter; here Enter must stay free for
    // moving between the boxes.
    b->setAutoDefault(false);
    m_buttons->addWidget(b);
    // Added behind the boxes, so the buttons come last in the tab order, in the order of the
    // calls.
    m_order << b;
    return b;
}

void TPetForm::finish()
{
    for (int i = 1; i < m_order.size(); ++i)
        setTabOrder(m_order[i - 1], m_order[i]);
    EnterNavigator::install(this);
    inputhint::applyDefaults(this);
    m_order[1]->setFocus();
}

bool TPetForm::flush() { return m_binder->flush(); }

// Only bound boxes are loaded again; dates typed before the failed save stay as they are.
void TPetForm::reload()
{
    m_binder->load();
}

void TPetForm::done(int result)
{
    // Cancelled before the base class ends the dialog, so whoever waits for the result no longer
    // finds a pending row. An accepted dialog has been through its save already.
    if (result != QDialog::Accepted)
        cancelPendingPet();
    QDialog::done(result);
}

bool TPetForm::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusOut) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
        // A message box or an open list taking the focus is not leaving the box.
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) {
            if (o == m_price)
                guarded(this, [this] { priceLeft(); });
            else if (o == m_paid)
                guarded(this, [this] { paidLeft(); });
            else if (o == m_birthDay)
                guarded(this, [this] { birthLeft(); });
        }
    }
    // The event is only watched: it goes on to the box, which handles the loss of focus as usual.
    return QDialog::eventFilter(o, e);
}

// Writes the field and the box together, so both hold the same amount without the target box
// having to be left first.
void TPetForm::copyAmount(MoneyEdit* to, const QString& field, double value)
{
    Dm->DbPet->fieldByName(field).setAsFloat(value);
    to->setValue(value);
}

// Works from the two boxes, not the fields. A price of 300000 with 200000 paid gives MiPay 100000;
// a price of 0 with 50000 paid gives -50000, a credit. An amount typed straight into the owing box
// stands until the paid box is left again.
void TPetForm::paidLeft()
{
    bool priceOk = false;
    bool paidOk = false;
    const double price = m_price->value(&priceOk);
    const double paid = m_paid->value(&paidOk);
    // Not a number: the binder says so as the box is left.
    if (priceOk && paidOk)
        copyAmount(m_owing, QStringLiteral("MiPay"), price - paid);
}

void TPetForm::birthLeft()
{
    const int age = petrules::ageFromBirth(m_birthDay->dateText(), Clock::today().year());
    // A negative result means no age could be worked out from the text; the age already shown is
    // kept. Only today's year goes into the calculation, not its month or day.
    if (age < 0)
        return;
    Dm->DbPet->fieldByName(QStringLiteral("Nai")).setAsInteger(age);
    m_age->setText(QString::number(age));
}

// ---- sale ---------------------------------------------------------------------------

TFrmPetInput::TFrmPetInput(QWidget* parent) : TPetForm(parent)
{
    setWindowTitle(QStringLiteral("애완동물 분양"));
    connect(addButton(QStringLiteral("현금 결제")), &QPushButton::clicked, this, &TFrmPetInput::cashClicked);
    connect(addButton(QStringLiteral("카드 결제")), &QPushButton::clicked, this, &TFrmPetInput::cardClicked);
    connect(addButton(QStringLiteral("취  소")), &QPushButton::clicked, this, &QDialog::reject);
    finish();
}

void TFrmPetInput::priceLeft()
{
    bool ok = false;
    const double price = m_price->value(&ok);
    // Paid in full unless the paid box says otherwise.
    if (ok)
        copyAmount(m_paid, QStringLiteral("InPay"), price);
}

void TFrmPetInput::cashClicked() { save(QStringLiteral("현금")); }

void TFrmPetInput::cardClicked() { save(QStringLiteral("신용카드")); }

void TFrmPetInput::save(const QString& payGubun)
{
    // The amounts tested below are read from the row, so the boxes must be in it first.
    if (!flush())
        return;
    // Money taken for an animal with no price is kept as a credit against
    // what the customer owes: mostly a price that was never typed.
    Table* pet = Dm->DbPet;
    const double price = pet->fieldByName(QStringLiteral("SalesPay")).asFloat();
    const double paid = pet->fieldByName(QStringLiteral("InPay")).asFloat();
    // A price of 0 with 50000 paid asks; 0 with 0, an animal only brought in, saves without a
    // question. On a no the dialog stays open with the row still pending.
    if (price == 0 && paid != 0
        && !Prompter::get().ask(QStringLiteral("판매가가 0원입니다.\r입금액 %1원이 고객의 미수금에서 빠집니다.\r\r이대로 저장하시겠습니까?")
                                    .arg(common::FormatFloat(QStringLiteral(",0"), paid)),
                                Prompter::Kind::Question, this)) {
        m_price->setFocus();
        return;
    }
    const bool saved = guarded(this, [&] {
        petrules::saveSale(m_birthDay->dateText(), m_salesDay->dateText(), payGubun);
    });
    if (saved)
        accept();
    else
        reload();
}

int TFrmPetInput::execute(QWidget* parent)
{
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        TFrmPetInput dlg(parent);
        result = Prompter::get().run(dlg);
    });
    // Outside the guarded block, so it also runs when the dialog could not be built. The caller
    // appended the row before this call, and it must not stay behind half entered.
    cancelPendingPet();
    return result;
}
