/*
 * Runs the vendor form and the payment form, both editing a pending record of a shared table. The
 * static entry points put the table into insert or edit state first, then open the dialog, and
 * afterwards cancel whatever is still pending. The vendor form leaves its fields to TFrmRefInput,
 * driven by the description from vendorForm(). The payment form leaves the saving to
 * stock::payVendor(), which also moves the vendor's account.
 */
#include "stock/ui/uCompany.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "settings/RefCodes.h"
#include "stock/StockIn.h"
#include "base/Clock.h"
#include "store/uDm.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using store::Table;

namespace {

RefForm vendorForm()
{
    RefForm f;
    // The caption follows the table's state, so append() or edit() must have been called before
    // the dialog is constructed.
    f.caption = Dm->DbCompany->state() == Table::State::Insert ? QStringLiteral("거래처 등록")
                                                               : QStringLiteral("거래처 수정");
    f.okText = QStringLiteral("적용");
    f.cancelText = QStringLiteral("취소");
    f.boxes = {{QStringLiteral("코   드"), QStringLiteral("Code"), RefBox::Code},
               {QStringLiteral("상호"), QStringLiteral("Sangho"), RefBox::Hangul, 260},
               {QStringLiteral("사업자번호"), QStringLiteral("SaNo"), RefBox::Text, 130},
               {QStringLiteral("대 표"), QStringLiteral("Name"), RefBox::Hangul, 130},
               {QStringLiteral("전화 번호"), QStringLiteral("Tel"), RefBox::Text, 150},
               {QStringLiteral("팩 스"), QStringLiteral("Fax"), RefBox::Text, 150},
               {QStringLiteral("담 당 자"), QStringLiteral("Damdang"), RefBox::Hangul, 150},
               {QStringLiteral("휴대폰"), QStringLiteral("HandPhone"), RefBox::Text, 150},
               {QStringLiteral("매입금액"), QStringLiteral("InPay"), RefBox::Money},
               {QStringLiteral("반품액"), QStringLiteral("BanPay"), RefBox::Money},
               {QStringLiteral("결제잔액"), QStringLiteral("JanPay"), RefBox::Money},
               {QStringLiteral("결제금액"), QStringLiteral("OutPay"), RefBox::Money}};
    return f;
}

bool haveVendor()
{
    Table* vendors = Dm->DbCompany;
    return vendors->active() && !vendors->isEmpty();
}

// Expects the Company record to be in insert or edit state already. The result starts as Rejected
// and stays so if the dialog cannot be built or run.
int runVendor(QWidget* parent)
{
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        TFrmCompany dlg(parent);
        result = Prompter::get().run(dlg);
    });
    Table* vendors = Dm->DbCompany;
    // However the dialog ended, no half-entered vendor may stay pending, because other code uses
    // the same table and its current row.
    if (vendors->editing())
        guarded(parent, [vendors] { vendors->cancel(); });
    return result;
}

} // namespace

TFrmCompany::TFrmCompany(QWidget* parent) : TFrmRefInput(vendorForm(), Dm->DbCompany, parent) {}

int TFrmCompany::addVendor(QWidget* parent)
{
    // Set as the last step of the preparation, so the form opens only when the new record has its
    // code and its zero amounts.
    bool ready = false;
    guarded(parent, [&] {
        Table* vendors = Dm->DbCompany;
        const int code = refcodes::nextCode(vendors->database(), QStringLiteral("Company"), QStringLiteral("code"));
        vendors->append();
        vendors->fieldByName(QStringLiteral("Code")).setAsInteger(code);
        // A new vendor's account starts at zero, and later movements add their deltas to these
        // values.
        for (const char* f : {"OutPay", "InPay", "JanPay", "BanPay"})
            vendors->fieldByName(QString::fromLatin1(f)).setAsFloat(0);
        ready = true;
    });
    return ready ? runVendor(parent) : int(QDialog::Rejected);
}

int TFrmCompany::editVendor(QWidget* parent)
{
    if (!haveVendor()) {
        Prompter::get().info(QStringLiteral("등록된 거처가 없습니다."), parent);
        return QDialog::Rejected;
    }
    // The form is opened only when the record could be put into edit state.
    if (!guarded(parent, [] { Dm->DbCompany->edit(); }))
        return QDialog::Rejected;
    return runVendor(parent);
}

// ---- payment ---------------------------------------------------------------------

TFrmCompanyOutpay::TFrmCompanyOutpay(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("거래처 결제"));
    // The form binds to the current SangpumIn record, so execute() has to append the payment row
    // before constructing it.
    Table* row = Dm->DbSangpumIn;
    m_binder = new DbBinder(row, this);
    auto* vendor = new QLineEdit(this);
    vendor->setObjectName(QStringLiteral("CompanyName"));
    vendor->setReadOnly(true);
    // The vendor is shown only for reference: it cannot be changed and is left out of the tab
    // order.
    vendor->setFocusPolicy(Qt::NoFocus);
    m_binder->bind(vendor, QStringLiteral("CompanyName"));
    m_date = new DateEdit(this);
    m_date->setObjectName(QStringLiteral("GDate"));
    // The date is not bound to the row. It starts as today, and applyClicked() hands it to
    // payVendor(), which checks it and writes GDate and GMonth.
    m_date->setDateText(Clock::todayText());
    m_amount = new MoneyEdit(this);
    m_amount->setObjectName(QStringLiteral("SumPay"));
    // Digits only: a letter, a sign or a point typed here does nothing.
    m_amount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), m_amount));
    m_binder->bind(m_amount, QStringLiteral("SumPay"));

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("거래처"), this), 0, 0);
    form->addWidget(vendor, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("결제일"), this), 1, 0);
    form->addWidget(m_date, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("결제금액"), this), 2, 0);
    form->addWidget(m_amount, 2, 1);
    vendor->setMinimumWidth(220);
    m_date->setFixedWidth(100);

    auto* apply = new QPushButton(QStringLiteral("적  용"), this);
    auto* cancel = new QPushButton(QStringLiteral("취  소"), this);
    // As auto-default buttons they could be pressed by Enter in an input box and book the payment
    // too early.
    for (QPushButton* b : {apply, cancel})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);

    connect(apply, &QPushButton::clicked, this, &TFrmCompanyOutpay::applyClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    EnterNavigator::install(this);
    inputhint::applyDefaults(this);
    m_date->setFocus();
}

void TFrmCompanyOutpay::applyClicked()
{
    guarded(this, [this] {
        // Brings the typed amount into the row, from which payVendor() reads SumPay. If that
        // fails, nothing is booked and the form stays open.
        if (!m_binder->flush())
            return;
        // A refusal, such as a wrong date or a missing vendor, is shown as plain information and
        // leaves the form open. payVendor() restores the pending row after a failed save, so the
        // user can correct the entry and apply again. Other errors pass on to guarded().
        try {
            stock::payVendor(m_date->dateText());
        } catch (const stock::Refused& r) {
            Prompter::get().info(r.text(), this);
            return;
        }
        accept();
    });
}

// Both accept() and reject() end here, so the cancel button and Esc drop the pending row in one
// place. After a successful payment the row is already posted and there is nothing to cancel.
void TFrmCompanyOutpay::done(int result)
{
    Table* row = Dm->DbSangpumIn;
    if (result != QDialog::Accepted && row->editing())
        guarded(nullptr, [row] { row->cancel(); });
    QDialog::done(result);
}

// Adds the payment row for the current vendor and lets the user complete it. Its state is the
// contract with payVendor(), which throws when the row is not being edited.
int TFrmCompanyOutpay::execute(QWidget* parent)
{
    if (!haveVendor()) {
        Prompter::get().info(QStringLiteral("등록된 거래처가 없습니다."), parent);
        return QDialog::Rejected;
    }
    int result = QDialog::Rejected;
    Table* row = Dm->DbSangpumIn;
    guarded(parent, [&] {
        Table* vendor = Dm->DbCompany;
        row->append();
        // payVendor() finds the vendor again by this code, so the payment goes to the vendor
        // chosen here even if the Company cursor moves meanwhile.
        row->fieldByName(QStringLiteral("Companycode")).setValue(vendor->fieldByName(QStringLiteral("Code")).value());
        row->fieldByName(QStringLiteral("CompanyName")).setAsString(vendor->fieldByName(QStringLiteral("Sangho")).asString());
        row->fieldByName(QStringLiteral("Ggubun")).setAsString(stock::kPaid);
        // A payment has no unit price or quantity, so those stay 0, while SumPay is only a start
        // value for the amount box.
        for (const char* f : {"Danga", "Su", "SumPay"})
            row->fieldByName(QString::fromLatin1(f)).setAsFloat(0);
        TFrmCompanyOutpay dlg(parent);
        result = Prompter::get().run(dlg);
    });
    // Covers a failure after append() but before the dialog ran, when done() had no chance to
    // cancel the row.
    if (row->editing())
        guarded(parent, [row] { row->cancel(); });
    return result;
}
