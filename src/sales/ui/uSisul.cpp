/*
 * Records a grooming with its price, the sum paid and the rest owed, on one row that execute()
 * appends for the current customer. The dialog has two pages, the entry boxes and a price list.
 * Entering the empty name box opens the list, and a pick there fills the row and the boxes and
 * returns to the entry page. Leaving the paid box works out what is owed. Applying reads the
 * amounts, flushes the boxes into the row and hands both to the settlement rule; a row that was
 * not saved is cancelled on the way out.
 */
#include "sales/ui/uSisul.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "sales/Settlement.h"
#include "sales/ui/uSaleForm.h"
#include "store/uDm.h"
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using store::Table;

namespace {

Table* row() { return Dm->DbInout; }

// A focus change that is not the user leaving or entering a box: a message
// box or an open list took the focus and gives it back.
bool passing(QEvent* e)
{
    // The cast is unchecked, so callers test for a focus event first. Unlike saleform::leaving(),
    // this also serves for focus coming in.
    const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
    return why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason;
}

} // namespace

TFrmSisul::TFrmSisul(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("미용시술"));
    sales::clearSaleResult();
    // The row is appended only after the constructor, so the boxes stay unfilled until execute()
    // calls load().
    m_binder = new DbBinder(row(), this);

    m_pages = new QStackedWidget(this);
    m_entry = new QWidget(m_pages);
    auto* gono = saleform::shownBox(m_entry, QStringLiteral("Gono"));
    auto* name = saleform::shownBox(m_entry, QStringLiteral("Name"));
    m_date = saleform::dateBox(m_entry);
    m_outPay = saleform::moneyBox(m_entry, QStringLiteral("OutPay"));
    auto* pet = saleform::listBox(m_entry, row(), QStringLiteral("PetName"),
                                  saleform::names(Dm->DbPet, QStringLiteral("PetName")), true);
    m_inPay = saleform::moneyBox(m_entry, QStringLiteral("InPay"));
    auto* staff = saleform::listBox(m_entry, row(), QStringLiteral("Damdang"),
                                    saleform::names(Dm->DbDamdang, QStringLiteral("Name")), true);
    m_miPay = saleform::moneyBox(m_entry, QStringLiteral("MiPay"));
    m_name = saleform::textBox(m_entry, QStringLiteral("SiSulName"), true);
    m_kind = saleform::listBox(m_entry, row(), QStringLiteral("PayGubun"),
                               sales::kindsOffered(sales::Service::Grooming), true);
    auto* bigo = saleform::textBox(m_entry, QStringLiteral("Bigo"), true);

    auto* g = new QGridLayout;
    saleform::put(g, 0, 0, QStringLiteral("고객번호"), gono);
    saleform::put(g, 0, 1, QStringLiteral("고객성명"), name);
    saleform::put(g, 1, 0, QStringLiteral("시 술 일"), m_date);
    saleform::put(g, 1, 1, QStringLiteral("금   액"), m_outPay);
    saleform::put(g, 2, 0, QStringLiteral("애완동물"), pet);
    saleform::put(g, 2, 1, QStringLiteral("입금액"), m_inPay);
    saleform::put(g, 3, 0, QStringLiteral("담 당 자"), staff);
    saleform::put(g, 3, 1, QStringLiteral("미수금액"), m_miPay);
    saleform::put(g, 4, 0, QStringLiteral("시 술 명"), m_name);
    saleform::put(g, 4, 1, QStringLiteral("입금구분"), m_kind);
    saleform::put(g, 5, 0, QStringLiteral("비  고"), bigo);
    // put() has placed the box in one cell. Taking it out of the layout does not delete it, and it
    // goes back in spanning columns 1 to 3, the full width beside its caption.
    g->removeWidget(bigo);
    g->addWidget(bigo, 5, 1, 1, 3);
    g->setColumnMinimumWidth(1, 160);
    g->setColumnMinimumWidth(3, 160);

    auto* apply = new QPushButton(QStringLiteral("적  용"), m_entry);
    auto* cancel = new QPushButton(QStringLiteral("취  소"), m_entry);
    for (QPushButton* b : {apply, cancel})
        b->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, &TFrmSisul::applyClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    auto* entryLayout = new QVBoxLayout(m_entry);
    entryLayout->addLayout(g);
    entryLayout->addStretch(1);
    entryLayout->addLayout(buttons);

    m_list = new DbGrid(m_pages);
    m_list->setObjectName(QStringLiteral("Style"));
    m_list->setDataSet(Dm->DbStyle, Dm->DsStyle);
    m_list->horizontalHeader()->setStretchLastSection(true);
    // The grid may order its columns differently from the table's fields, so the field index is
    // translated; a negative result means there is no column to stretch.
    const int nameColumn = Dm->DsStyle->columnOf(Dm->DbStyle->fieldIndex(QStringLiteral("StyleName")));
    if (nameColumn >= 0)
        m_list->horizontalHeader()->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { pickClicked(); });

    // The first page added becomes the current one, so the dialog opens on the entry boxes.
    m_pages->addWidget(m_entry);
    m_pages->addWidget(m_list);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_pages);

    m_binder->bind(gono, QStringLiteral("Gono"));
    m_binder->bind(name, QStringLiteral("Name"));
    m_binder->bind(m_outPay, QStringLiteral("OutPay"));
    m_binder->bind(pet, QStringLiteral("PetName"));
    m_binder->bind(m_inPay, QStringLiteral("InPay"));
    m_binder->bind(staff, QStringLiteral("Damdang"));
    m_binder->bind(m_miPay, QStringLiteral("MiPay"));
    m_binder->bind(m_name, QStringLiteral("SiSulName"));
    m_binder->bind(m_kind, QStringLiteral("PayGubun"));
    m_binder->bind(bigo, QStringLiteral("Bigo"));

    // Goes down the left column, then down the right one, where the price comes before the paid
    // sum that is subtracted from it.
    const QList<QWidget*> order{m_date, pet, staff, m_name, m_outPay, m_inPay, m_miPay, m_kind, bigo, apply, cancel};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Covers the entry page only; Enter on the price list is handled in eventFilter().
    EnterNavigator::install(m_entry);
    inputhint::applyDefaults(this);
    m_name->installEventFilter(this);
    m_inPay->installEventFilter(this);
    m_list->installEventFilter(this);
    // Starting on the date rather than on the name keeps the price list from opening by itself.
    m_date->setFocus();
    resize(560, 300);
}

// Freed without being closed (never shown): the row must not stay pending.
TFrmSisul::~TFrmSisul() { saleform::cancelPending(row()); }

bool TFrmSisul::showingPriceList() const { return m_pages->currentWidget() == m_list; }

void TFrmSisul::showPriceList()
{
    // With nothing on the list, the name is typed instead.
    if (Dm->DbStyle->isEmpty())
        return;
    // The list is shared with the price-list screen: it opens at its top,
    // not on whatever row was last edited there.
    Dm->DbStyle->first();
    m_pages->setCurrentWidget(m_list);
    m_list->setFocus();
}

void TFrmSisul::showEntry()
{
    m_pages->setCurrentWidget(m_entry);
    // The focus goes to the price and not to the name: entering the name box while it is empty
    // would bring the list straight back.
    m_outPay->setFocus();
}

void TFrmSisul::pickClicked()
{
    guarded(this, [this] {
        Table* style = Dm->DbStyle;
        // With nothing to pick, or a row that no longer takes changes, the user is just taken back
        // to the entry page.
        if (style->isEmpty() || !row()->editing()) {
            showEntry();
            return;
        }
        const int code = style->fieldByName(QStringLiteral("Code")).asInteger();
        const QString name = style->fieldByName(QStringLiteral("StyleName")).asString();
        const double price = style->fieldByName(QStringLiteral("OutPay")).asFloat();
        // Row and boxes are both set, so they agree without a reload. The paid sum starts equal to
        // the price, as if paid in full: a 30000 style gives 30000 in both.
        row()->fieldByName(QStringLiteral("Code")).setAsInteger(code);
        row()->fieldByName(QStringLiteral("SiSulName")).setAsString(name);
        row()->fieldByName(QStringLiteral("OutPay")).setAsFloat(price);
        row()->fieldByName(QStringLiteral("InPay")).setAsFloat(price);
        // The name is filled before the page changes. The change may pass the focus through the
        // name box, and the check queued there must not find it empty.
        m_name->setText(name);
        m_outPay->setValue(price);
        m_inPay->setValue(price);
        m_pages->setCurrentWidget(m_entry);
        // Ends on the paid box, so that leaving it runs paidLeft() with the new price.
        m_inPay->setFocus();
    });
}

void TFrmSisul::paidLeft()
{
    bool outOk = false;
    bool inOk = false;
    const double out = m_outPay->value(&outOk);
    const double in = m_inPay->value(&inOk);
    // Not a number: the binder says so as the box is left.
    if (!outOk || !inOk)
        return;
    // The result is not clamped: 30000 less 20000 paid leaves 10000 owed, and 35000 paid gives
    // -5000. The field is written only while the row is in edit, but the box shows the figure
    // either way.
    if (row()->editing())
        row()->fieldByName(QStringLiteral("MiPay")).setAsFloat(out - in);
    m_miPay->setValue(out - in);
}

bool TFrmSisul::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_name && e->type() == QEvent::FocusIn && !passing(e)) {
        // Once the focus has settled: it may only be passing through the box
        // (a page change hands it on), and then the list must not come.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Both conditions are tested when the queued call runs, not when the focus
                // arrived. As the dialog is the call's context object, Qt drops the call if the
                // dialog is destroyed first.
                if (m_name->hasFocus() && m_name->text().isEmpty())
                    showPriceList();
            },
            Qt::QueuedConnection);
    } else if (o == m_inPay && e->type() == QEvent::FocusOut && !passing(e)) {
        // Runs on each real exit from the paid box, changed or not, and so replaces a figure typed
        // into the owed box earlier.
        guarded(this, [this] { paidLeft(); });
    } else if (o == m_list && e->type() == QEvent::KeyPress) {
        // Returning true stops the key here. Passed on, Esc would reach the dialog and reject it,
        // where on this page it should only lead back to the boxes.
        switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pickClicked();
            return true;
        case Qt::Key_Escape:
            showEntry();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFrmSisul::applyClicked()
{
    sales::Sale sale;
    sale.service = sales::Service::Grooming;
    // Every amount is read before anything is taken from the boxes.
    const bool read = saleform::settle(this, [&] {
        // The first bad amount throws and ends the reading, so one message is shown and the row is
        // left as it was.
        sale.outPay = saleform::amount(m_outPay, QStringLiteral("금   액"));
        sale.inPay = saleform::amount(m_inPay, QStringLiteral("입금액"));
        sale.miPay = saleform::amount(m_miPay, QStringLiteral("미수금액"));
    });
    if (!read || !m_binder->flush())
        return;
    // Kind and date come from the boxes as typed; the rule decides whether to accept them. The
    // date box is not bound, so this is its only way into the sale.
    sale.payGubun = m_kind->currentText();
    sale.saleDate = m_date->dateText();
    // A refusal or failure keeps the dialog open and loads the boxes again from the row, which is
    // still there for another try.
    if (saleform::settle(this, [&] { sales::settle(sale, row(), Dm->DbGomast); }))
        accept();
    else
        m_binder->load();
}

void TFrmSisul::done(int result)
{
    // Runs for the cancel button, Esc and the close button alike, as QDialog sends them all
    // through reject() to here.
    if (result != QDialog::Accepted)
        saleform::cancelPending(row());
    QDialog::done(result);
}

int TFrmSisul::execute(QWidget* parent)
{
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        Table* customer = Dm->DbGomast;
        if (customer->isEmpty())
            return;
        // Made before the row is appended: should a later step throw, the destructor cancels the
        // row as the dialog goes out of scope.
        TFrmSisul dlg(parent);
        Table* r = row();
        saleform::appendForCustomer(r, customer);
        // Starting values go into the row, not into the boxes; load() below then shows them
        // together with the customer's number and name.
        r->fieldByName(QStringLiteral("PayGubun")).setAsString(sales::kCash);
        // The pet chosen on the customer screen is the one being groomed.
        Table* pets = Dm->DbPet;
        // A customer without a pet leaves the field unset, and a name can still be typed.
        if (pets->active() && !pets->isEmpty())
            r->fieldByName(QStringLiteral("PetName")).setAsString(pets->fieldByName(QStringLiteral("PetName")).asString());
        // The amounts start as 0, so subtracting works even before a style is picked.
        for (const char* f : {"OutPay", "InPay", "MiPay"})
            r->fieldByName(QString::fromLatin1(f)).setAsFloat(0);
        dlg.m_binder->load();
        result = Prompter::get().run(dlg);
    });
    // Covers a run that ended with the row still in edit; a saved or cancelled one is left alone.
    saleform::cancelPending(row());
    return result;
}
