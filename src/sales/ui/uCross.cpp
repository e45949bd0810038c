/*
 * Records a new mating or completes an earlier one, through two dialogs that work on the one
 * pending row of Dm->DbCross. Each execute() puts that row in insert or edit state first, because
 * the shared constructor reads it while binding the boxes. Leaving the mating date or an amount
 * box recomputes the box that depends on it. Applying flushes the bound boxes into the row, adds
 * the two birth dates and hands the row to the settlement; a failure keeps the dialog open.
 * Closing unapplied, destroying the dialog and leaving execute() each cancel a row still pending.
 */
#include "sales/ui/uCross.h"
#include "sales/ui/uSaleForm.h"
#include "sales/Settlement.h"
#include "base/Clock.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/Table.h"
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

// One dialog can get here three times, from done(), the destructor and execute(); the editing()
// test makes a later call do nothing once the row is no longer pending.
void cancelPendingCross()
{
    if (Dm && Dm->DbCross->editing())
        guarded(nullptr, [] { Dm->DbCross->cancel(); });
}

} // namespace

// ---- the shared boxes ------------------------------------------------------------

TCrossForm::TCrossForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("교 배"));
    m_binder = new DbBinder(Dm->DbCross, this);
    QLayout* fields = buildFields();
    QLayout* buttons = buildButtons();
    auto* main = new QVBoxLayout(this);
    main->addLayout(fields);
    main->addLayout(buttons);
    bindFields();

    // The customer number and name are left out because buildFields() takes their focus away.
    const QList<QWidget*> order{m_pet,    m_mating, m_expected, m_staff,     m_bigo, m_birth, m_female, m_male,
                                m_outPay, m_inPay,  m_miPay,    m_payGubun, m_apply, m_cancel};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Leaving one of these three changes another box: the mating date sets the expected birth, the
    // amount sets the sum paid, and the sum paid sets the unpaid rest.
    for (QWidget* w : {static_cast<QWidget*>(m_mating), static_cast<QWidget*>(m_outPay),
                       static_cast<QWidget*>(m_inPay)})
        w->installEventFilter(this);
    EnterNavigator::install(this);
    inputhint::applyDefaults(this);
    m_pet->setFocus();
}

// The boxes, named after their fields, in two columns.
QLayout* TCrossForm::buildFields()
{
    auto line = [this](const char* field) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(field));
        return e;
    };
    auto date = [this](const char* name) {
        auto* e = new DateEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto money = [this](const char* field) {
        auto* e = new MoneyEdit(this);
        e->setObjectName(QLatin1String(field));
        return e;
    };
    m_gono = line("Gono");
    m_name = line("Name");
    for (QLineEdit* e : {m_gono, m_name}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    m_pet = saleform::choice(this, "PetName", saleform::names(Dm->DbPet, QStringLiteral("PetName")));
    m_mating = date("GDate");
    m_expected = date("BDate");
    m_staff = saleform::choice(this, "Damdang", saleform::names(Dm->DbDamdang, QStringLiteral("Name")));
    m_bigo = line("Bigo");
    inputhint::hangul(m_bigo);
    m_birth = date("BirthDay");
    m_female = line("Female");
    m_male = line("Male");
    m_outPay = money("OutPay");
    m_inPay = money("InPay");
    m_miPay = money("MiPay");
    m_payGubun = saleform::choice(this, "PayGubun", sales::kindsOffered(sales::Service::Breeding));

    auto* g = new QGridLayout;
    // Here c counts pairs of caption and box, not grid columns: put(3, 1, ...) sets the caption in
    // column 2 and the box in column 3. That is why the minimum widths below go to columns 1 and
    // 3.
    auto put = [&](int r, int c, const QString& caption, QWidget* w) {
        g->addWidget(new QLabel(caption, this), r, c * 2);
        g->addWidget(w, r, c * 2 + 1);
    };
    put(0, 0, QStringLiteral("고객번호"), m_gono);
    put(1, 0, QStringLiteral("고객명"), m_name);
    put(2, 0, QStringLiteral("동물명"), m_pet);
    put(3, 0, QStringLiteral("교배일"), m_mating);
    put(4, 0, QStringLiteral("출산예정"), m_expected);
    put(5, 0, QStringLiteral("담당자"), m_staff);
    put(6, 0, QStringLiteral("비  고"), m_bigo);
    put(0, 1, QStringLiteral("출산일"), m_birth);
    put(1, 1, QStringLiteral("암"), m_female);
    put(2, 1, QStringLiteral("수"), m_male);
    put(3, 1, QStringLiteral("금   액"), m_outPay);
    put(4, 1, QStringLiteral("입금액"), m_inPay);
    put(5, 1, QStringLiteral("미수금액"), m_miPay);
    put(6, 1, QStringLiteral("입금구분"), m_payGubun);
    g->setColumnMinimumWidth(1, 150);
    g->setColumnMinimumWidth(3, 150);
    return g;
}

QLayout* TCrossForm::buildButtons()
{
    m_apply = new QPushButton(QStringLiteral("적용"), this);
    m_cancel = new QPushButton(QStringLiteral("취소"), this);
    // Push buttons in a QDialog are auto-default, so without this Enter in a box could press one
    // of them.
    for (QPushButton* b : {m_apply, m_cancel})
        b->setAutoDefault(false);
    // The click calls the virtual applyClicked(), so this one connection in the base class reaches
    // the apply step of whichever dialog is open.
    connect(m_apply, &QPushButton::clicked, this, [this] { applyClicked(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    return buttons;
}

// The boxes show the row; the three dates are written only when applying.
void TCrossForm::bindFields()
{
    Table* row = Dm->DbCross;
    m_binder->bind(m_gono, QStringLiteral("Gono"));
    m_binder->bind(m_name, QStringLiteral("Name"));
    m_binder->bind(m_pet, QStringLiteral("PetName"));
    m_binder->bind(m_staff, QStringLiteral("Damdang"));
    m_binder->bind(m_bigo, QStringLiteral("Bigo"));
    m_binder->bind(m_female, QStringLiteral("Female"));
    m_binder->bind(m_male, QStringLiteral("Male"));
    m_binder->bind(m_outPay, QStringLiteral("OutPay"));
    m_binder->bind(m_inPay, QStringLiteral("InPay"));
    m_binder->bind(m_miPay, QStringLiteral("MiPay"));
    m_binder->bind(m_payGubun, QStringLiteral("PayGubun"));
    // The dates are copied once and stay unbound, so a later m_binder->load() leaves what the user
    // typed in them alone.
    m_mating->setDateText(row->fieldByName(QStringLiteral("GDate")).asString());
    m_expected->setDateText(row->fieldByName(QStringLiteral("BDate")).asString());
    m_birth->setDateText(row->fieldByName(QStringLiteral("BirthDay")).asString());
}

// Freed without being closed (never shown): the row must not stay pending.
TCrossForm::~TCrossForm() { cancelPendingCross(); }

// An accepted dialog has already settled its row, so only the other results cancel it. Reject, Esc
// and the close button end here, which makes this the one place for the clean-up on closing.
void TCrossForm::done(int result)
{
    if (result != QDialog::Accepted)
        cancelPendingCross();
    QDialog::done(result);
}

// The type test must come first, since only a FocusOut event may be cast to QFocusEvent. The event
// is then passed on, so the box still handles its own loss of focus.
bool TCrossForm::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusOut && saleform::leaving(static_cast<QFocusEvent*>(e))) {
        if (o == m_mating)
            guarded(this, [this] { matingLeft(); });
        else if (o == m_outPay)
            guarded(this, [this] { outPayLeft(); });
        else if (o == m_inPay)
            guarded(this, [this] { inPayLeft(); });
    }
    return QDialog::eventFilter(o, e);
}

// An empty result leaves the expected date as it was; any other result replaces it, even one typed
// by hand.
void TCrossForm::matingLeft()
{
    const QString expected = sales::expectedBirth(m_mating->dateText());
    if (!expected.isEmpty())
        m_expected->setDateText(expected);
}

// Takes the mating as paid in full until told otherwise: leaving the amount at 30000 puts 30000 in
// the paid box. The unpaid rest is not touched here but follows when the paid box is left. A
// read-only box means the amounts are already settled, so merely passing through must not change
// them.
void TCrossForm::outPayLeft()
{
    if (m_outPay->isReadOnly())
        return;
    bool ok = false;
    const double out = m_outPay->value(&ok);
    // Not a number: the binder says so as the box is left.
    if (ok)
        saleform::putAmount(Dm->DbCross, m_inPay, QStringLiteral("InPay"), out);
}

// The unpaid rest is the amount less the sum paid: 30000 and 20000 give 10000. If either box does
// not hold a number, the rest keeps its old value.
void TCrossForm::inPayLeft()
{
    if (m_inPay->isReadOnly())
        return;
    bool outOk = false, inOk = false;
    const double out = m_outPay->value(&outOk);
    const double in = m_inPay->value(&inOk);
    if (outOk && inOk)
        saleform::putAmount(Dm->DbCross, m_miPay, QStringLiteral("MiPay"), out - in);
}

// The mating date is not written here; both apply steps pass its text to the settlement instead.
// The row must still be in insert or edit state.
void TCrossForm::writeBirthDates()
{
    Table* row = Dm->DbCross;
    row->fieldByName(QStringLiteral("BDate")).setAsString(m_expected->dateText());
    row->fieldByName(QStringLiteral("BirthDay")).setAsString(m_birth->dateText());
}

bool TCrossForm::attempt(const std::function<void()>& step) { return saleform::settle(this, step); }

// ---- a new mating --------------------------------------------------------------

TFrmCross::TFrmCross(QWidget* parent) : TCrossForm(parent) { sales::clearSaleResult(); }

void TFrmCross::applyClicked()
{
    sales::Sale sale;
    sale.service = sales::Service::Breeding;
    // Every amount is read before anything moves, so a box that is not a
    // number stops the apply with its own message.
    const bool read = attempt([&] {
        sale.outPay = saleform::amount(m_outPay, QStringLiteral("금액"));
        sale.inPay = saleform::amount(m_inPay, QStringLiteral("입금액"));
        sale.miPay = saleform::amount(m_miPay, QStringLiteral("미수금액"));
    });
    // The flush is tried only after the amounts were read. Either failure returns with the dialog
    // open and the row still pending, so the user can correct the box and apply again.
    if (!read || !m_binder->flush())
        return;
    sale.payGubun = m_payGubun->currentText();
    sale.saleDate = m_mating->dateText();
    // The birth dates go in before settle() because it receives this same row; both run in one
    // attempt, so a failure in either keeps the dialog open.
    const bool settled = attempt([&] {
        writeBirthDates();
        sales::settle(sale, Dm->DbCross, Dm->DbGomast);
    });
    // After a failure the bound boxes are filled from the row again, so that they show what it
    // holds now.
    if (settled)
        accept();
    else
        m_binder->load();
}

int TFrmCross::execute(QWidget* parent)
{
    // Stays Rejected if a step below fails before the dialog has run, so the caller never takes
    // that for a settled sale.
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        Table* g = Dm->DbGomast;
        Table* row = Dm->DbCross;
        // The row first: the dialog's date boxes start from it.
        row->append();
        row->fieldByName(QStringLiteral("Gono")).setAsString(g->fieldByName(QStringLiteral("Gono")).asString());
        row->fieldByName(QStringLiteral("Name")).setAsString(g->fieldByName(QStringLiteral("Name")).asString());
        for (const char* f : {"OutPay", "InPay", "MiPay"})
            row->fieldByName(QString::fromLatin1(f)).setAsFloat(0);
        row->fieldByName(QStringLiteral("PayGubun")).setAsString(sales::kCash);
        TFrmCross dlg(parent);
        // Has to follow the constructor, which fills this box from the new row's own GDate.
        dlg.m_mating->setDateText(Clock::todayText());
        result = Prompter::get().run(dlg);
    });
    // Also covers a failure between the append and the constructor, when there is no dialog yet
    // whose destructor could cancel the row.
    cancelPendingCross();
    return result;
}

// ---- completing an earlier mating ----------------------------------------------------

TFrmCrossEdit::TFrmCrossEdit(QWidget* parent) : TCrossForm(parent)
{
    // The amounts were settled when the mating was recorded.
    for (QWidget* w : {static_cast<QWidget*>(m_outPay), static_cast<QWidget*>(m_inPay),
                       static_cast<QWidget*>(m_miPay)}) {
        // The read-only flag does more than block typing: outPayLeft() and inPayLeft() test it
        // before they recompute anything.
        static_cast<QLineEdit*>(w)->setReadOnly(true);
        w->setFocusPolicy(Qt::NoFocus);
    }
    m_payGubun->setEnabled(false);
    m_payGubun->setFocusPolicy(Qt::NoFocus);
    m_mating->setDateText(Dm->DbCross->fieldByName(QStringLiteral("GDate")).asString());
    // Read before any apply can change the row, and kept as it was on opening: a second try after
    // a failure still passes the same starting points to settleCrossEdit().
    m_pointsBefore = Dm->DbCross->fieldByName(QStringLiteral("BonusPoint")).asFloat();
}

void TFrmCrossEdit::applyClicked()
{
    // The amounts are not read as in a new mating, since their boxes are locked.
    if (!m_binder->flush())
        return;
    const bool settled = attempt([&] {
        writeBirthDates();
        sales::settleCrossEdit(Dm->DbCross, Dm->DbGomast, m_mating->dateText(), m_pointsBefore);
    });
    if (settled)
        accept();
    else
        m_binder->load();
}

int TFrmCrossEdit::execute(QWidget* parent)
{
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        Table* row = Dm->DbCross;
        // This leaves only the lambda: no dialog appears and the result stays Rejected.
        if (row->isEmpty())
            return;
        row->edit();
        TFrmCrossEdit dlg(parent);
        result = Prompter::get().run(dlg);
    });
    cancelPendingCross();
    return result;
}
