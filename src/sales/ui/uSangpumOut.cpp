/*
 * Runs a goods sale from an empty set of lines to its payment, with a second dialog for goods
 * typed by hand. The picker gathers the lines in a shared temporary table and signals each change,
 * upon which the total is summed again from that table. A payment button hands the payment kind,
 * the day and the staff name to the sale rule, which works on the same lines. As the table
 * outlives the dialog, the lines are dropped before a run, on closing and after it. The second
 * dialog fills one line that its caller has already appended, and either posts or cancels it.
 */
#include "sales/ui/uSangpumOut.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "platform/uSkin.h"
#include "sales/ProductSale.h"
#include "sales/Settlement.h"
#include "sales/ui/uSaleForm.h"
#include "stock/GoodsLines.h"
#include "stock/ui/uGoodsPicker.h"
#include "store/uDm.h"
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using store::Table;

namespace {

QPushButton* button(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    // Push buttons in a QDialog are auto-default, so Enter in a box could press one; here that
    // would mean a payment or a cancelled sale.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFrmSangpumOut::TFrmSangpumOut(QWidget* parent) : QDialog(parent)
{
    sales::clearSaleResult();
    setWindowTitle(QStringLiteral("상품판매"));
    // The picker comes before build(), which places its widgets, and build() before
    // recomputeTotal(), which writes to the total box made there.
    m_picker = new GoodsPicker(this, goods::LineKind::Sale, goods::kSaleKey);
    build();
    inputhint::applyDefaults(this);
    recomputeTotal();
    m_picker->products->setFocus();
}

void TFrmSangpumOut::build()
{
    // The four parts are made as loose layouts; their widgets already have a parent, and the
    // layouts get theirs when added to the main one below.
    QLayout* header = buildHeader();
    QLayout* search = buildSearch();
    QLayout* middle = buildListsAndKeypad();
    QLayout* payment = buildPayment();

    auto* main = new QVBoxLayout(this);
    main->addLayout(header);
    main->addLayout(search);
    main->addLayout(middle, 1);
    main->addLayout(payment);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    skin::sizeToScreen(this, QSize(980, 640), 0.9);
    // Connected once the header exists, since the slot writes to the total box. The inner guard
    // keeps an exception from passing through Qt's signal delivery.
    connect(m_picker, &GoodsPicker::linesChanged, this, [this] { guarded(this, [this] { recomputeTotal(); }); });
}

// The total, the day, the staff member and the customer with the points to spend.
QLayout* TFrmSangpumOut::buildHeader()
{
    Table* customer = Dm->DbGomast;
    // With no customer row to read, the name and the points box stay as they were created and the
    // dialog still opens.
    const bool haveCustomer = customer->active() && !customer->isEmpty();
    m_total = saleform::moneyBox(this, QStringLiteral("Total"));
    m_total->setReadOnly(true);
    m_total->setFocusPolicy(Qt::NoFocus);
    m_date = saleform::dateBox(this);
    m_damdang = new QComboBox(this);
    m_damdang->setObjectName(QStringLiteral("Damdang"));
    m_damdang->addItems(saleform::names(Dm->DbDamdang, QStringLiteral("Name")));
    // Filling an empty combo box selects its first item, so the selection is taken back. Until
    // someone is chosen, currentText() is empty, and that is what pay() passes on.
    m_damdang->setCurrentIndex(-1);
    m_damdang->setMinimumWidth(120);
    QLineEdit* name = saleform::shownBox(this, QStringLiteral("Name"));
    auto* points = saleform::moneyBox(this, QStringLiteral("BonusJanPay"));
    points->setReadOnly(true);
    points->setFocusPolicy(Qt::NoFocus);
    if (haveCustomer) {
        name->setText(customer->fieldByName(QStringLiteral("Name")).asString());
        points->setValue(customer->fieldByName(QStringLiteral("BonusJanPay")).asFloat());
    }
    for (QLineEdit* e : {static_cast<QLineEdit*>(m_total), static_cast<QLineEdit*>(points)})
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* header = new QGridLayout;
    saleform::put(header, 0, 0, QStringLiteral("매출합계"), m_total);
    saleform::put(header, 0, 1, QStringLiteral("거래일"), m_date);
    saleform::put(header, 0, 2, QStringLiteral("담당자"), m_damdang);
    saleform::put(header, 1, 0, QStringLiteral("고객성명"), name);
    saleform::put(header, 1, 1, QStringLiteral("적립금액"), points);
    // Three caption/box pairs fill columns 0 to 5; the empty column 6 takes the spare width, so
    // the boxes stay together on the left.
    header->setColumnStretch(6, 1);
    QFont big = m_total->font();
    // A 10 point font becomes 14 point here.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    m_total->setFont(big);
    m_total->setMinimumWidth(160);
    return header;
}

// The search mode and box with the buttons that add and remove lines.
QLayout* TFrmSangpumOut::buildSearch()
{
    auto* add = button(QStringLiteral("추  가"), this);
    auto* del = button(QStringLiteral("삭  제"), this);
    auto* unregistered = button(QStringLiteral("미등록 상품"), this);
    auto* search = new QHBoxLayout;
    search->addWidget(m_picker->modeBox);
    search->addWidget(m_picker->find, 1);
    search->addWidget(add);
    search->addWidget(del);
    search->addWidget(unregistered);
    connect(add, &QPushButton::clicked, m_picker, &GoodsPicker::addCurrent);
    connect(del, &QPushButton::clicked, m_picker, &GoodsPicker::deleteLine);
    connect(unregistered, &QPushButton::clicked, this, &TFrmSangpumOut::unregisteredClicked);
    return search;
}

// The products above the lines, the keypad beside them.
QLayout* TFrmSangpumOut::buildListsAndKeypad()
{
    auto* quantity = m_picker->toolButton(QStringLiteral("수량 입력"));
    auto* price = m_picker->toolButton(QStringLiteral("단가"));
    QGridLayout* keypad = m_picker->keypadLayout(true);
    // The two keys share row 5 of the picker's own grid, quantity over columns 0 and 1 and price
    // in column 2, so that row has to stay free in keypadLayout().
    keypad->addWidget(quantity, 5, 0, 1, 2);
    keypad->addWidget(price, 5, 2);
    auto* keypadBox = new QGroupBox(this);
    keypadBox->setLayout(keypad);
    keypadBox->setMaximumWidth(260);
    connect(quantity, &QPushButton::clicked, m_picker, &GoodsPicker::applyQuantity);
    connect(price, &QPushButton::clicked, m_picker, &GoodsPicker::applyPrice);

    auto* lists = new QVBoxLayout;
    // Spare height is split 3 to 2 between products and lines: of 500 pixels, 300 and 200.
    lists->addWidget(m_picker->products, 3);
    lists->addWidget(m_picker->lines, 2);
    auto* middle = new QHBoxLayout;
    middle->addLayout(lists, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(keypadBox);
    side->addStretch(1);
    middle->addLayout(side);
    return middle;
}

// One button per way to pay, and the cancel.
QLayout* TFrmSangpumOut::buildPayment()
{
    auto* cash = button(QStringLiteral("현금 결제"), this);
    auto* card = button(QStringLiteral("카드 결제"), this);
    auto* withPoints = button(QStringLiteral("적립금 결제"), this);
    auto* credit = button(QStringLiteral("외상 판매"), this);
    auto* cancel = button(QStringLiteral("   판매 취소   "), this);
    auto* payment = new QHBoxLayout;
    payment->addStretch(1);
    for (QPushButton* b : {cash, card, withPoints, credit, cancel})
        payment->addWidget(b);
    connect(cash, &QPushButton::clicked, this, &TFrmSangpumOut::cashClicked);
    connect(card, &QPushButton::clicked, this, &TFrmSangpumOut::cardClicked);
    connect(withPoints, &QPushButton::clicked, this, &TFrmSangpumOut::pointsClicked);
    connect(credit, &QPushButton::clicked, this, &TFrmSangpumOut::creditClicked);
    connect(cancel, &QPushButton::clicked, this, &TFrmSangpumOut::cancelClicked);
    return payment;
}

// Freed however it was closed: no line stays behind, the search mode is kept.
TFrmSangpumOut::~TFrmSangpumOut()
{
    goods::dropLines();
    m_picker->saveMode();
}

double TFrmSangpumOut::total() const { return m_total->value(); }

// The box is only a display of the sum: it is overwritten from the lines whenever they may have
// changed, and is not an input to pay().
void TFrmSangpumOut::recomputeTotal() { m_total->setValue(goods::total()); }

void TFrmSangpumOut::unregisteredClicked()
{
    guarded(this, [this] {
        Table* lines = Dm->DbSangpumIntmp;
        // The line has to be in edit before the dialog is made, because the dialog's boxes are
        // bound to it. The starting values describe one piece at price 0, so a quantity left alone
        // counts as 1.
        lines->append();
        lines->fieldByName(QStringLiteral("SangpumCode")).setAsInteger(0);
        lines->fieldByName(QStringLiteral("Danga")).setAsFloat(0);
        lines->fieldByName(QStringLiteral("Su")).setAsInteger(1);
        lines->fieldByName(QStringLiteral("SumPay")).setAsFloat(0);
        TFrmSangpumOutInput2 dlg(this);
        Prompter::get().run(dlg);
        // The dialog posts the line on apply and cancels it otherwise. This catches a line that is
        // still pending after the run, so that no half-filled one stays in edit when the total is
        // summed.
        if (lines->editing())
            lines->cancel();
        recomputeTotal();
    });
}

void TFrmSangpumOut::cashClicked() { pay(sales::kCash); }
void TFrmSangpumOut::cardClicked() { pay(sales::kCard); }
void TFrmSangpumOut::pointsClicked() { pay(sales::kPoints); }
void TFrmSangpumOut::creditClicked() { pay(sales::kCredit); }

// There are three outcomes. A refusal or failure keeps the dialog open with its lines; a sale that
// went through closes it as Accepted; a run that ended normally but sold nothing closes it as
// Rejected. The last two both go through done(), which drops the lines.
void TFrmSangpumOut::pay(const QString& payGubun)
{
    bool sold = false;
    const bool settled = saleform::settle(this, [&] {
        // No amount is passed: the sale carries only how, when and by whom, and what is sold comes
        // from the lines.
        sales::GoodsSale sale;
        sale.payGubun = payGubun;
        sale.saleDate = m_date->dateText();
        sale.damdang = m_damdang->currentText();
        sold = sales::sellGoods(sale);
    });
    if (!settled) {
        // Nothing was written: the lines are still there for another try.
        guarded(this, [this] { recomputeTotal(); });
        return;
    }
    if (sold)
        accept();
    else
        done(QDialog::Rejected);
}

// Goes straight to done(), because reject() would ask about the lines first.
void TFrmSangpumOut::cancelClicked() { done(QDialog::Rejected); }

void TFrmSangpumOut::reject()
{
    // Qt sends both Esc and the close button here. When the picker answers that the lines are to
    // be kept, the dialog stays open; otherwise QDialog::reject() goes on to done().
    if (!m_picker->keepLinesOnClose(QStringLiteral("판매")))
        QDialog::reject();
}

void TFrmSangpumOut::done(int result)
{
    // accept() and reject() both end here, so the lines go after a sale as well as after a cancel.
    goods::dropLines();
    QDialog::done(result);
}

int TFrmSangpumOut::execute(QWidget* parent)
{
    // Stays Rejected when the guarded body fails, so the caller reads a failure as nothing sold.
    int result = QDialog::Rejected;
    // A sale starts with no line, whatever an earlier run left.
    goods::dropLines();
    guarded(parent, [&] {
        TFrmSangpumOut dlg(parent);
        result = Prompter::get().run(dlg);
    });
    // Needed besides the destructor: if the constructor throws, the destructor does not run.
    goods::dropLines();
    return result;
}

// ---- goods not in the list ------------------------------------------------------

TFrmSangpumOutInput2::TFrmSangpumOutInput2(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("상품판매"));
    // The current line of this table must already be appended and in edit; the dialog neither
    // appends one nor moves to another.
    Table* line = Dm->DbSangpumIntmp;
    m_binder = new DbBinder(line, this);
    QLineEdit* name = saleform::textBox(this, QStringLiteral("SangpumName"), true);
    m_price = saleform::moneyBox(this, QStringLiteral("Danga"));
    m_quantity = saleform::moneyBox(this, QStringLiteral("Su"));
    m_amount = saleform::moneyBox(this, QStringLiteral("SumPay"));
    QLineEdit* note = saleform::textBox(this, QStringLiteral("Bigo"), true);
    m_binder->bind(name, QStringLiteral("SangpumName"));
    m_binder->bind(m_price, QStringLiteral("Danga"));
    m_binder->bind(m_quantity, QStringLiteral("Su"));
    m_binder->bind(m_amount, QStringLiteral("SumPay"));
    m_binder->bind(note, QStringLiteral("Bigo"));

    auto* form = new QGridLayout;
    const QList<QPair<QString, QWidget*>> rows{{QStringLiteral("상  품  명"), name},
                                               {QStringLiteral("판매단가"), m_price},
                                               {QStringLiteral("판매수량"), m_quantity},
                                               {QStringLiteral("합계금액"), m_amount},
                                               {QStringLiteral("비     고"), note}};
    for (int i = 0; i < rows.size(); ++i)
        saleform::put(form, i, 0, rows[i].first, rows[i].second);
    name->setMinimumWidth(240);

    auto* apply = button(QStringLiteral("적  용"), this);
    auto* cancel = button(QStringLiteral("취  소"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);

    connect(apply, &QPushButton::clicked, this, &TFrmSangpumOutInput2::applyClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only price and quantity are watched. The amount box can be typed over, and that figure
    // stands until one of the two is left again.
    m_price->installEventFilter(this);
    m_quantity->installEventFilter(this);
    EnterNavigator::install(this);
    inputhint::applyDefaults(this);
    name->setFocus();
}

void TFrmSangpumOutInput2::priceLeft()
{
    bool ok = false;
    const double price = m_price->value(&ok);
    if (!ok || m_price->isBlank())
        return;
    // First half of the sum, with the quantity not yet counted: price 5000 puts 5000 in the
    // amount, and leaving the quantity at 3 then makes it 15000.
    saleform::putAmount(Dm->DbSangpumIntmp, m_amount, QStringLiteral("SumPay"), price);
}

void TFrmSangpumOutInput2::quantityLeft()
{
    bool priceOk = false, quantityOk = false;
    const double price = m_price->value(&priceOk);
    const double quantity = m_quantity->value(&quantityOk);
    // A text that is no number is left for the binder to refuse.
    if (!priceOk || !quantityOk || m_price->isBlank() || m_quantity->isBlank())
        return;
    saleform::putAmount(Dm->DbSangpumIntmp, m_amount, QStringLiteral("SumPay"), price * quantity);
}

bool TFrmSangpumOutInput2::eventFilter(QObject* o, QEvent* e)
{
    // The type is tested first because the cast to a focus event is unchecked. The event is passed
    // on afterwards, so the box still does its own work on losing the focus.
    if (e->type() == QEvent::FocusOut && saleform::leaving(static_cast<QFocusEvent*>(e))) {
        if (o == m_price)
            guarded(this, [this] { priceLeft(); });
        else if (o == m_quantity)
            guarded(this, [this] { quantityLeft(); });
    }
    return QDialog::eventFilter(o, e);
}

void TFrmSangpumOutInput2::applyClicked()
{
    guarded(this, [this] {
        Table* line = Dm->DbSangpumIntmp;
        // The boxes go into the line before it is posted. If the flush is refused or the post
        // throws, accept() is not reached and the dialog stays open for a correction.
        if (!m_binder->flush())
            return;
        if (line->editing())
            line->post();
        accept();
    });
}

void TFrmSangpumOutInput2::done(int result)
{
    // Cancelled before the dialog closes. An accepted line was posted by applyClicked() and stays
    // among the lines to be sold.
    if (result != QDialog::Accepted)
        saleform::cancelPending(Dm->DbSangpumIntmp);
    QDialog::done(result);
}
