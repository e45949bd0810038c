/*
 * Records points paid out or granted to the current customer as one row. execute() builds the
 * dialog, appends the row, loads the boxes from it and runs the dialog. Applying reads the figure,
 * flushes the boxes into the row and lets the settlement rule save it. The row is shared through
 * the data module, so each way out ends by cancelling it if it is still in edit.
 */
#include "sales/ui/uServicePoint.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "platform/uSkin.h"
#include "sales/Settlement.h"
#include "sales/ui/uSaleForm.h"
#include "store/uDm.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using store::Table;

namespace {

Table* row() { return Dm->DbSangpumOut; }

} // namespace

TFrmServicePoint::TFrmServicePoint(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("지급( - 지급금액을 입력하세요)"));
    sales::clearSaleResult();
    // No row has been appended yet at this point, so the boxes get their contents from the load()
    // in execute().
    m_binder = new DbBinder(row(), this);

    auto* gono = saleform::shownBox(this, QStringLiteral("Gono"));
    auto* name = saleform::shownBox(this, QStringLiteral("Name"));
    m_date = saleform::dateBox(this);
    auto* bigo = saleform::textBox(this, QStringLiteral("Bigo"), true);
    m_points = saleform::moneyBox(this, QStringLiteral("BonusPoint"));
    auto* staff = saleform::listBox(this, row(), QStringLiteral("Damdang"),
                                    saleform::names(Dm->DbDamdang, QStringLiteral("Name")), true);

    auto* g = new QGridLayout;
    saleform::put(g, 0, 0, QStringLiteral("고객번호"), gono);
    saleform::put(g, 1, 0, QStringLiteral("고객성명"), name);
    saleform::put(g, 2, 0, QStringLiteral("지급일"), m_date);
    saleform::put(g, 3, 0, QStringLiteral("내    용"), bigo);
    saleform::put(g, 4, 0, QStringLiteral("지급금액"), m_points);
    saleform::put(g, 5, 0, QStringLiteral("담당자"), staff);
    g->setColumnMinimumWidth(1, 220);

    auto* apply = new QPushButton(QStringLiteral("적용"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    // Keeps Enter from pressing a button while a box has the focus; moving on is left to the
    // EnterNavigator installed below.
    for (QPushButton* b : {apply, cancel})
        b->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, &TFrmServicePoint::applyClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(g);
    main->addLayout(buttons);

    m_binder->bind(gono, QStringLiteral("Gono"));
    m_binder->bind(name, QStringLiteral("Name"));
    m_binder->bind(bigo, QStringLiteral("Bigo"));
    m_binder->bind(m_points, QStringLiteral("BonusPoint"));
    m_binder->bind(staff, QStringLiteral("Damdang"));

    const QList<QWidget*> order{m_date, bigo, m_points, staff, apply, cancel};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    EnterNavigator::install(this);
    inputhint::applyDefaults(this);
    // The title tells how to pay out: a negative amount.
    skin::fitTitle(this);
    m_date->setFocus();
}

// Freed without being closed (never shown): the row must not stay pending.
TFrmServicePoint::~TFrmServicePoint() { saleform::cancelPending(row()); }

void TFrmServicePoint::applyClicked()
{
    sales::Sale sale;
    // Service and payment kind are fixed, as this dialog offers no choice of either.
    sale.service = sales::Service::Payout;
    sale.payGubun = sales::kPayout;
    // The figure is read before the flush, so text that is no number is refused while the row is
    // still untouched. The sign goes on as typed: -5000 reaches the rule as -5000.
    const bool read =
        saleform::settle(this, [&] { sale.points = saleform::amount(m_points, QStringLiteral("지급금액")); });
    if (!read || !m_binder->flush())
        return;
    sale.saleDate = m_date->dateText();
    // Only a saved row closes the dialog. After a refusal or failure the boxes are loaded again,
    // so they show what the row holds now.
    if (saleform::settle(this, [&] { sales::settle(sale, row(), Dm->DbGomast); }))
        accept();
    else
        m_binder->load();
}

void TFrmServicePoint::done(int result)
{
    if (result != QDialog::Accepted)
        saleform::cancelPending(row());
    QDialog::done(result);
}

int TFrmServicePoint::execute(QWidget* parent)
{
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        Table* customer = Dm->DbGomast;
        // Without a customer there is nobody to pay: no row is appended, and the caller gets
        // Rejected.
        if (customer->isEmpty())
            return;
        // Built before the row is appended, so its destructor cancels the row if a later step here
        // throws.
        TFrmServicePoint dlg(parent);
        Table* r = row();
        saleform::appendForCustomer(r, customer);
        r->fieldByName(QStringLiteral("Ggubun")).setAsString(QStringLiteral("지급"));
        // Must follow the field writes above, or the boxes would miss them.
        dlg.m_binder->load();
        result = Prompter::get().run(dlg);
    });
    // Does nothing once the row is saved or cancelled.
    saleform::cancelPending(row());
    return result;
}
