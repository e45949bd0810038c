/*
 * Checks a pet into the hotel, or changes a stay, by editing one pending Hotel row behind a
 * dialog. execute() appends and fills the row, executeEdit() puts the current one in edit state,
 * and only then is the dialog built, because its constructor reads the row. Bound boxes reach the
 * row through the binder's flush; the two dates are carried over by hand in applyClicked(). A
 * saved settlement closes the dialog as accepted, and on the other ways out the row is cancelled.
 */
#include "sales/ui/uCheckIn.h"
#include "sales/ui/uSaleForm.h"
#include "sales/Settlement.h"
#include "base/Clock.h"
#include "base/uCommon.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using store::Table;

namespace {

void cancelPendingStay()
{
    // Called from done(), the destructor and both static methods, so it may run several times for
    // one row; the editing test makes the later calls do nothing.
    if (Dm && Dm->DbHotel->editing())
        guarded(nullptr, [] { Dm->DbHotel->cancel(); });
}

QString text(Table* t, const char* field) { return t->fieldByName(QString::fromLatin1(field)).asString(); }

int runDialog(QWidget* parent)
{
    TFrmCheckIn dlg(parent);
    return Prompter::get().run(dlg);
}

} // namespace

TFrmCheckIn::TFrmCheckIn(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("동물호텔 체크인"));
    Table* stay = Dm->DbHotel;
    m_binder = new DbBinder(stay, this);

    QList<QLineEdit*> shown;
    for (const char* field : {"Gono", "Name", "Tel", "Handphone"}) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(field));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        // Display only: these four come from the row and can be neither typed in nor tabbed to.
        m_binder->bind(e, QLatin1String(field));
        shown << e;
    }
    QComboBox* kinds = saleform::choice(this, "PetKinds", saleform::names(Dm->DbPet, QStringLiteral("PetKinds")));
    QComboBox* pet = saleform::choice(this, "PetName", saleform::names(Dm->DbPet, QStringLiteral("PetName")));
    m_in = new DateEdit(this);
    m_in->setObjectName(QStringLiteral("InTime"));
    m_out = new DateEdit(this);
    m_out->setObjectName(QStringLiteral("OutTime"));
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("Memo"));
    // Tab moves on to the next box instead of being typed into the memo.
    memo->setTabChangesFocus(true);
    memo->setFixedHeight(60);
    inputhint::hangul(memo);

    auto* g = new QGridLayout;
    const QStringList captions{QStringLiteral("고객번호"), QStringLiteral("고객성명"), QStringLiteral("자택전화"),
                               QStringLiteral("이동전화")};
    const QList<QWidget*> boxes{shown[0], shown[1], shown[2], shown[3], kinds, pet, m_in, m_out, memo};
    const QStringList all = captions
                            + QStringList{QStringLiteral("종  류"), QStringLiteral("동 물 명"),
                                          QStringLiteral("입 실 일"), QStringLiteral("퇴실예정"),
                                          QStringLiteral("특   징")};
    // Captions and boxes are paired by position, nine of each: a box added to one list needs its
    // caption at the same place in the other.
    for (int i = 0; i < boxes.size(); ++i) {
        g->addWidget(new QLabel(all[i], this), i, 0);
        g->addWidget(boxes[i], i, 1);
    }
    g->setColumnMinimumWidth(1, 200);

    auto* apply = new QPushButton(QStringLiteral("적용"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    for (QPushButton* b : {apply, cancel})
        b->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, &TFrmCheckIn::applyClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(g);
    main->addLayout(buttons);

    m_binder->bind(kinds, QStringLiteral("PetKinds"));
    m_binder->bind(pet, QStringLiteral("PetName"));
    m_binder->bind(memo, QStringLiteral("Memo"));
    // The dates are not bound, so their texts are loaded here by hand and written back to the row
    // in applyClicked().
    m_in->setDateText(text(stay, "InTime"));
    m_out->setDateText(text(stay, "OutTime"));

    const QList<QWidget*> order{kinds, pet, m_in, m_out, memo, apply, cancel};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    EnterNavigator::install(this);
    inputhint::applyDefaults(this);
    kinds->setFocus();
}

// Freed without being closed (never shown): the row must not stay pending.
TFrmCheckIn::~TFrmCheckIn() { cancelPendingStay(); }

void TFrmCheckIn::done(int result)
{
    // An accepted dialog has already had its row posted by the settlement.
    if (result != QDialog::Accepted)
        cancelPendingStay();
    QDialog::done(result);
}

void TFrmCheckIn::applyClicked()
{
    // Both the text form and the calendar are tested below: 2023-02-30 gives no valid QDate and is
    // refused.
    const QString in = m_in->dateText();
    // The check-in date becomes the customer's last visit and the start of
    // the days charged at check-out, so it must be a real date.
    if (!common::IsDateText(in) || !QDate::fromString(in, Qt::ISODate).isValid()) {
        Prompter::get().info(QStringLiteral("입실일을 바르게 입력하세요.\r%1").arg(in.trimmed()), this);
        return;
    }
    // Moves the bound boxes' contents into the row before it is posted; if that fails the dialog
    // stays open with nothing saved.
    if (!m_binder->flush())
        return;
    Table* stay = Dm->DbHotel;
    Table* customer = Dm->DbGomast;
    // A stay being changed may be another customer's: only its own customer
    // counts the visit.
    const bool own = !customer->isEmpty() && text(customer, "Gono") == text(stay, "Gono");
    const bool saved = saleform::settle(this, [&] {
        stay->fieldByName(QStringLiteral("InTime")).setAsString(in);
        stay->fieldByName(QStringLiteral("OutTime")).setAsString(m_out->dateText());
        sales::settleCheckIn(stay, own ? customer : nullptr, in);
    });
    // Without a save the dialog stays open and its bound boxes are filled again from the row.
    if (saved)
        accept();
    else
        m_binder->load();
}

int TFrmCheckIn::execute(QWidget* parent)
{
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        Table* g = Dm->DbGomast;
        Table* stay = Dm->DbHotel;
        // The row first: the dialog's date boxes start from it.
        stay->append();
        stay->fieldByName(QStringLiteral("Gono")).setAsString(text(g, "Gono"));
        stay->fieldByName(QStringLiteral("Name")).setAsString(text(g, "Name"));
        stay->fieldByName(QStringLiteral("Tel")).setAsString(text(g, "Tel1"));
        stay->fieldByName(QStringLiteral("Handphone")).setAsString(text(g, "Handphone"));
        stay->fieldByName(QStringLiteral("InTime")).setAsString(Clock::todayText());
        result = runDialog(parent);
    });
    // Also covers a failure after append() but before the dialog exists, when no dialog code would
    // cancel the row.
    cancelPendingStay();
    return result;
}

int TFrmCheckIn::executeEdit(QWidget* parent)
{
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        Table* stay = Dm->DbHotel;
        // With no stay to change, no dialog opens and the result stays Rejected.
        if (stay->isEmpty())
            return;
        stay->edit();
        result = runDialog(parent);
    });
    cancelPendingStay();
    return result;
}
