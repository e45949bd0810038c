/*
 * Takes a payment from the current customer and settles it as a sale of the Payment service, on a
 * row appended to Dm->DbSangpumOut. Unlike the breeding dialogs, execute() builds the dialog
 * first, then appends and fills the row, and only then loads the bound boxes from it. The date and
 * the choice of rates are not bound; they travel to the settlement in the Sale. A row still
 * pending is cancelled on closing unapplied, on destruction and when execute() ends.
 */
#include "sales/ui/uInPay.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "sales/ui/uSaleForm.h"
#include "store/uDm.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using store::Table;

namespace {

// Looked up at each call rather than kept, so the binder, the settlement and the cancelling all
// name the same table in one place.
Table* row() { return Dm->DbSangpumOut; }

} // namespace

TFrmInPay::TFrmInPay(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("입금"));
    sales::clearSaleResult();
    // No row has been appended yet at this point; the boxes get this payment's values only from
    // the load() in execute().
    m_binder = new DbBinder(row(), this);

    auto* gono = saleform::shownBox(this, QStringLiteral("Gono"));
    auto* name = saleform::shownBox(this, QStringLiteral("Name"));
    m_date = saleform::dateBox(this);
    auto* bigo = saleform::textBox(this, QStringLiteral("Bigo"), true);
    m_inPay = saleform::moneyBox(this, QStringLiteral("InPay"));
    m_kind = saleform::listBox(this, row(), QStringLiteral("PayGubun"), sales::kindsOffered(sales::Service::Payment),
                               true);
    auto* staff = saleform::listBox(this, row(), QStringLiteral("Damdang"),
                                    saleform::names(Dm->DbDamdang, QStringLiteral("Name")), true);

    auto* rateBox = new QGroupBox(QStringLiteral("적립율 적용 구분"), this);
    rateBox->setObjectName(QStringLiteral("Rates"));
    m_rates = new QButtonGroup(this);
    auto* rateLayout = new QHBoxLayout(rateBox);
    const std::pair<const char*, sales::Rates> pairs[] = {{"판매", sales::Rates::Sale},
                                                          {"미용", sales::Rates::Sisul},
                                                          {"진료", sales::Rates::Clinic},
                                                          {"호텔", sales::Rates::Hotel},
                                                          {"교배", sales::Rates::Cross}};
    // Each button's id is the number of its sales::Rates value, which lets rates() turn the
    // checked id straight back into the enum. A new kind of rate needs only a new pair above.
    for (const auto& [caption, rates] : pairs) {
        auto* b = new QRadioButton(QString::fromUtf8(caption), rateBox);
        m_rates->addButton(b, int(rates));
        rateLayout->addWidget(b);
    }
    // One button is checked from the start, and an exclusive group does not let the user clear it,
    // so checkedId() does not return -1 for "none".
    m_rates->button(int(sales::Rates::Sale))->setChecked(true);

    auto* g = new QGridLayout;
    saleform::put(g, 0, 0, QStringLiteral("고객번호"), gono);
    saleform::put(g, 0, 1, QStringLiteral("고객성명"), name);
    saleform::put(g, 1, 0, QStringLiteral("입 금 일"), m_date);
    saleform::put(g, 1, 1, QStringLiteral("입금액"), m_inPay);
    saleform::put(g, 2, 0, QStringLiteral("입금구분"), m_kind);
    saleform::put(g, 2, 1, QStringLiteral("담당자"), staff);
    saleform::put(g, 3, 0, QStringLiteral("내    용"), bigo);
    // The note box was first put in a single cell along with its caption; it is taken out and
    // added again to span columns 1 to 3, the full width beside the caption.
    g->removeWidget(bigo);
    g->addWidget(bigo, 3, 1, 1, 3);
    g->setColumnMinimumWidth(1, 150);
    g->setColumnMinimumWidth(3, 150);

    auto* apply = new QPushButton(QStringLiteral("적용"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    // Keeps Enter in a box from pressing one of these buttons, which a QDialog would otherwise
    // make auto-default.
    for (QPushButton* b : {apply, cancel})
        b->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, &TFrmInPay::applyClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(g);
    main->addWidget(rateBox);
    main->addLayout(buttons);

    m_binder->bind(gono, QStringLiteral("Gono"));
    m_binder->bind(name, QStringLiteral("Name"));
    m_binder->bind(bigo, QStringLiteral("Bigo"));
    m_binder->bind(m_inPay, QStringLiteral("InPay"));
    m_binder->bind(m_kind, QStringLiteral("PayGubun"));
    m_binder->bind(staff, QStringLiteral("Damdang"));

    // The rate buttons enter the order through the checked one alone, which is the sale rate at
    // this point.
    const QList<QWidget*> order{m_date, bigo, m_inPay, m_kind, staff, m_rates->checkedButton(), apply, cancel};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    EnterNavigator::install(this);
    inputhint::applyDefaults(this);
    m_date->setFocus();
}

// Freed without being closed (never shown): the row must not stay pending.
TFrmInPay::~TFrmInPay() { saleform::cancelPending(row()); }

sales::Rates TFrmInPay::rates() const { return sales::Rates(m_rates->checkedId()); }

void TFrmInPay::applyClicked()
{
    sales::Sale sale;
    sale.service = sales::Service::Payment;
    const bool read = saleform::settle(this, [&] { sale.inPay = saleform::amount(m_inPay, QStringLiteral("입금액")); });
    // A bad amount or a failed flush stops here, before the settlement is called; the dialog stays
    // open on the same pending row.
    if (!read || !m_binder->flush())
        return;
    sale.payGubun = m_kind->currentText();
    sale.saleDate = m_date->dateText();
    sale.rates = rates();
    // The dialog is accepted only once the settlement went through. Otherwise the bound boxes are
    // loaded from the row again, while the date and the chosen rate stay as the user left them.
    if (saleform::settle(this, [&] { sales::settle(sale, row(), Dm->DbGomast); }))
        accept();
    else
        m_binder->load();
}

// Cancels before the dialog closes, and only when the payment was not settled; an accepted row
// must be left alone.
void TFrmInPay::done(int result)
{
    if (result != QDialog::Accepted)
        saleform::cancelPending(row());
    QDialog::done(result);
}

int TFrmInPay::execute(QWidget* parent)
{
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        Table* customer = Dm->DbGomast;
        // Without a customer there is nobody to book the payment to: no dialog is shown and the
        // result stays Rejected.
        if (customer->isEmpty())
            return;
        TFrmInPay dlg(parent);
        Table* r = row();
        saleform::appendForCustomer(r, customer);
        // This value is set here and has no box in the dialog, so the user can neither see nor
        // change it.
        r->fieldByName(QStringLiteral("Ggubun")).setAsString(QStringLiteral("입금"));
        r->fieldByName(QStringLiteral("PayGubun")).setAsString(sales::kCash);
        r->fieldByName(QStringLiteral("InPay")).setAsFloat(0);
        // Must come after the fields are set, or the boxes would not show the customer, the cash
        // default and the zero amount.
        dlg.m_binder->load();
        result = Prompter::get().run(dlg);
    });
    saleform::cancelPending(row());
    return result;
}
