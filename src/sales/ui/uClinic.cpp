/*
 * Sells a clinic visit. Items picked from the price list become lines in the scratch table
 * Clinictmp, where the clerk can change a line's amount or note or delete it, and a payment button
 * turns the lines into history rows through the settlement. recomputeTotal() runs after each
 * change, so the total shown follows the lines. Two pieces of shared state are put back when the
 * dialog ends: the scratch table is emptied by dropLines(), and the price list's index, switched
 * by the first search, is restored by restorePriceOrder().
 */
#include "sales/ui/uClinic.h"
#include "sales/ClinicLines.h"
#include "sales/Settlement.h"
#include "base/Clock.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/Query.h"
#include "store/uDm.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using store::Table;

namespace {

const QString kPickFirstForAmount = QStringLiteral("진료품목을 선택한 후 수정하세요..");
const QString kPickFirstForNote = QStringLiteral("진료품목을 선택한 후 입력하세요..");

// Lines left behind (a closed dialog, a failed start) must not turn up in
// the next visit.
void dropLines()
{
    // Runs from the destructor too, so it copes with a missing data module and a closed table.
    if (!Dm)
        return;
    Table* t = Dm->DbClinictmp;
    if (!t->active())
        return;
    // A pending line is cancelled before the table is emptied, and each step has its own guard, so
    // a failing cancel does not stop the emptying.
    if (t->editing())
        guarded(nullptr, [t] { t->cancel(); });
    if (!t->isEmpty())
        guarded(nullptr, [t] { t->emptyTable(); });
}

// The texts of one field of every row a data set shows, in its order,
// read without moving its current row (the customer screen shows it).
QStringList columnTexts(Table* t, const QString& field)
{
    QStringList out;
    const int col = t->fieldIndex(field);
    // An unknown field or a closed table gives an empty list, so the box simply offers nothing.
    if (col < 0 || !t->active())
        return out;
    for (int row = 0; row < t->recordCount(); ++row)
        out << store::variantToText(t->valueAt(row, col), t->fieldInfo(col).type);
    return out;
}

QComboBox* choiceList(const QString& name, const QStringList& items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    // Nobody chosen yet: the row keeps an empty text unless one is picked.
    c->setCurrentIndex(-1);
    c->setMinimumWidth(140);
    return c;
}

QPushButton* button(const QString& caption, QWidget* parent, bool takesFocus = true)
{
    auto* b = new QPushButton(caption, parent);
    // A QDialog lets Enter press an auto-default button; here that could settle a sale from inside
    // a text box.
    b->setAutoDefault(false);
    if (!takesFocus)
        b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Widths by field, so the lines list is readable while it is still empty;
// the stretched field takes the rest.
void sizeColumns(DbGrid* grid, store::TableModel* model, Table* t, const QString& stretch)
{
    // Grid columns follow the model, whose fieldAt() gives the table's field for each. The
    // stretched field is tested first, so it stretches even when it is a Float or the Code column.
    for (int c = 0; c < model->columnCount(); ++c) {
        const store::FieldInfo& f = t->fieldInfo(model->fieldAt(c));
        if (f.name == stretch)
            grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
        else if (f.name == QLatin1String("Code"))
            grid->setColumnWidth(c, 44);
        else if (f.type == store::FieldType::Float)
            grid->setColumnWidth(c, 90);
        else
            grid->setColumnWidth(c, 150);
    }
}

} // namespace

TFrmClinic::TFrmClinic(QWidget* parent) : QDialog(parent)
{
    sales::clearSaleResult();
    setWindowTitle(QStringLiteral("진  료"));
    build();

    Table* prices = Dm->DbClinicStyle;
    // The order is noted before any search can change it. Both forms are kept because a table can
    // be ordered by a named index or by a list of fields.
    m_priceIndexName = prices->indexName();
    m_priceIndexFields = prices->indexFieldNames();
    // Shared with the price-list screen: the list opens at its top.
    if (!prices->isEmpty())
        prices->first();
    recomputeTotal();
    m_find->setFocus();
}

void TFrmClinic::build()
{
    // All the boxes must exist before the tab order and event filter are set up below;
    // buildPayment() also hands back its buttons for that order.
    QLayout* header = buildHeader();
    QLayout* search = buildSearch();
    QLayout* lists = buildLists();
    QList<QWidget*> payButtons;
    QLayout* payment = buildPayment(&payButtons);

    auto* main = new QVBoxLayout(this);
    main->addLayout(header);
    main->addLayout(search);
    main->addLayout(lists, 1);
    main->addLayout(payment);
    resize(860, 560);

    const QList<QWidget*> order =
        QList<QWidget*>{m_date, m_damdang, m_pet, m_find, m_prices, m_lines, m_amount, m_note} + payButtons;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // eventFilter() handles Enter in the search box and the price list, and Delete in the lines
    // list.
    for (QWidget* w : {static_cast<QWidget*>(m_find), static_cast<QWidget*>(m_prices),
                       static_cast<QWidget*>(m_lines)})
        w->installEventFilter(this);

    EnterNavigator::install(this);
    inputhint::applyDefaults(this);
}

// The customer, the date, who treats which pet, and the total.
QLayout* TFrmClinic::buildHeader()
{
    Table* customer = Dm->DbGomast;
    auto readOnly = [this](const QString& name, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    const bool haveCustomer = customer->active() && !customer->isEmpty();
    auto* gono = readOnly(QStringLiteral("Gono"),
                          haveCustomer ? customer->fieldByName(QStringLiteral("Gono")).asString() : QString());
    auto* name = readOnly(QStringLiteral("Name"),
                          haveCustomer ? customer->fieldByName(QStringLiteral("Name")).asString() : QString());
    m_date = new DateEdit(this);
    m_date->setObjectName(QStringLiteral("GDate"));
    m_date->setDateText(Clock::todayText());
    m_date->setFixedWidth(100);
    m_damdang = choiceList(QStringLiteral("Damdang"), columnTexts(Dm->DbDamdang, QStringLiteral("Name")), this);
    // Filled in the pet table's order, which the selection below relies on: recNo() counts from 1
    // and the box from 0, so record 3 selects item 2.
    m_pet = choiceList(QStringLiteral("PetName"), columnTexts(Dm->DbPet, QStringLiteral("PetName")), this);
    // The pet chosen on the customer screen is the one being treated; the
    // list holds the pets in the same order.
    if (Dm->DbPet->active() && Dm->DbPet->recNo() > 0 && Dm->DbPet->recNo() <= m_pet->count())
        m_pet->setCurrentIndex(Dm->DbPet->recNo() - 1);
    m_total = new MoneyEdit(this);
    m_total->setObjectName(QStringLiteral("TotalPay"));
    // The sum of the lines, never typed: what the rows say is what the
    // customer is charged.
    m_total->setReadOnly(true);
    m_total->setFocusPolicy(Qt::NoFocus);
    m_total->setFixedWidth(120);

    auto* header = new QGridLayout;
    auto put = [&](int row, int col, const QString& caption, QWidget* w) {
        header->addWidget(new QLabel(caption, this), row, col * 2);
        header->addWidget(w, row, col * 2 + 1);
    };
    put(0, 0, QStringLiteral("고객번호"), gono);
    put(0, 1, QStringLiteral("고객성명"), name);
    put(0, 2, QStringLiteral("진료일"), m_date);
    put(1, 0, QStringLiteral("담당자"), m_damdang);
    put(1, 1, QStringLiteral("동물명"), m_pet);
    put(1, 2, QStringLiteral("합계금액"), m_total);
    gono->setFixedWidth(140);
    header->setColumnStretch(3, 1);
    return header;
}

QLayout* TFrmClinic::buildSearch()
{
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("Find"));
    inputhint::hangul(m_find);
    // Enter goes to the price list, not to the next box in order.
    m_find->setProperty("enterActs", true);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("진료 품목 찾기"), this));
    search->addWidget(m_find, 1);
    // Searches again at each change of the text; the guard keeps an exception from escaping the
    // slot.
    connect(m_find, &QLineEdit::textChanged, this,
            [this](const QString& text) { guarded(this, [&] { findItem(text); }); });
    return search;
}

// The price list beside the visit's lines and the tools for a line.
QLayout* TFrmClinic::buildLists()
{
    m_prices = new DbGrid(this);
    m_prices->setObjectName(QStringLiteral("ClinicStyle"));
    m_prices->setDataSet(Dm->DbClinicStyle, Dm->DsClinicStyle);
    sizeColumns(m_prices, Dm->DsClinicStyle, Dm->DbClinicStyle, QStringLiteral("ClinicName"));

    m_lines = new DbGrid(this);
    m_lines->setObjectName(QStringLiteral("Clinictmp"));
    m_lines->setDataSet(Dm->DbClinictmp, Dm->DsClinictmp);
    sizeColumns(m_lines, Dm->DsClinictmp, Dm->DbClinictmp, QStringLiteral("Bigo"));

    m_amount = new MoneyEdit(this);
    m_amount->setObjectName(QStringLiteral("OutPay"));
    m_amount->setDisplayFormat(QStringLiteral(",0.;-,0."));
    m_amount->setValue(0);
    m_amount->setFixedWidth(110);
    m_note = new QLineEdit(this);
    m_note->setObjectName(QStringLiteral("Bigo"));
    // The limit comes from the Bigo field's own size, so a note typed here fits the column.
    m_note->setValidator(new ByteLimitValidator(Dm->DbClinictmp->fieldByName(QStringLiteral("Bigo")).info().size, m_note));
    inputhint::hangul(m_note);
    // These act on the line chosen in the lines list, so pressing them must
    // leave the focus there.
    auto* amountButton = button(QStringLiteral("금액 수정"), this, false);
    auto* noteButton = button(QStringLiteral("비고  내용  입력"), this, false);
    auto* tools = new QHBoxLayout;
    tools->addWidget(m_amount);
    tools->addWidget(amountButton);
    tools->addWidget(m_note, 1);
    tools->addWidget(noteButton);

    auto* linesSide = new QVBoxLayout;
    linesSide->addWidget(m_lines, 1);
    linesSide->addLayout(tools);
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_prices, 2);
    lists->addLayout(linesSide, 3);

    connect(m_prices, &QAbstractItemView::doubleClicked, this, &TFrmClinic::addItem);
    connect(amountButton, &QPushButton::clicked, this, &TFrmClinic::amountClicked);
    connect(noteButton, &QPushButton::clicked, this, &TFrmClinic::noteClicked);
    return lists;
}

// The payment buttons, in their tab order.
QLayout* TFrmClinic::buildPayment(QList<QWidget*>* buttons)
{
    auto* cash = button(QStringLiteral("현 금"), this);
    auto* card = button(QStringLiteral("카 드"), this);
    auto* credit = button(QStringLiteral("외 상"), this);
    auto* cancel = button(QStringLiteral("취 소"), this);
    auto* payment = new QHBoxLayout;
    payment->addStretch(1);
    for (QPushButton* b : {cash, card, credit, cancel}) {
        payment->addWidget(b);
        *buttons << b;
    }
    connect(cash, &QPushButton::clicked, this, &TFrmClinic::cashClicked);
    connect(card, &QPushButton::clicked, this, &TFrmClinic::cardClicked);
    connect(credit, &QPushButton::clicked, this, &TFrmClinic::creditClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return payment;
}

// Freed without being closed (never shown): no line may stay behind.
TFrmClinic::~TFrmClinic()
{
    // After a normal close done() has already run both of these; this time the first finds no
    // lines and the second finds its flag cleared.
    dropLines();
    restorePriceOrder();
}

double TFrmClinic::total() const { return m_total->value(); }

void TFrmClinic::findItem(const QString& text)
{
    Table* prices = Dm->DbClinicStyle;
    // The index is switched at the first search only, because findNearest() matches against the
    // active index and needs the one set here. The flag is set beforehand, so a switch that fails
    // halfway is still undone later.
    if (!m_priceOrderChanged) {
        m_priceOrderChanged = true;
        prices->setIndexName(QStringLiteral("IClinicName"));
    }
    if (!prices->isEmpty())
        prices->findNearest({text});
}

void TFrmClinic::restorePriceOrder()
{
    if (!m_priceOrderChanged || !Dm)
        return;
    // Cleared first, so the restore is tried once even if it fails.
    m_priceOrderChanged = false;
    Table* prices = Dm->DbClinicStyle;
    guarded(nullptr, [&] {
        // A remembered field list wins; with none, the order is restored by index name.
        if (!m_priceIndexFields.isEmpty())
            prices->setIndexFieldNames(m_priceIndexFields);
        else
            prices->setIndexName(m_priceIndexName);
    });
}

void TFrmClinic::recomputeTotal()
{
    m_total->setValue(sales::clinicLinesTotal());
}

void TFrmClinic::addItem()
{
    guarded(this, [this] {
        Table* prices = Dm->DbClinicStyle;
        if (prices->isEmpty())
            return;
        Table* lines = Dm->DbClinictmp;
        // append() leaves a line pending. If copying or posting fails it is cancelled, and the
        // exception goes on to the guard, so no half-filled line remains to be settled.
        try {
            lines->append();
            // The price is copied into the line, so amountClicked() later changes this visit and
            // not the price list.
            for (const char* f : {"Code", "ClinicName", "OutPay"}) {
                const QString field = QString::fromLatin1(f);
                lines->fieldByName(field).setValue(prices->fieldByName(field).value());
            }
            lines->post();
        } catch (...) {
            if (lines->editing())
                lines->cancel();
            throw;
        }
        recomputeTotal();
    });
}

void TFrmClinic::deleteLine()
{
    guarded(this, [this] {
        Table* lines = Dm->DbClinictmp;
        if (lines->isEmpty())
            return;
        lines->deleteRecord();
        recomputeTotal();
    });
}

bool TFrmClinic::linesFocused() const
{
    // The dialog's own focus child, so the answer holds while another
    // window (a message box) is active too.
    return focusWidget() == m_lines;
}

// The one path by which amount and note reach the current line: edit, apply fn, post, then total.
// A failure cancels the edit and is thrown on, so the caller does not clear its box and the typed
// text stays.
template <typename Fn>
void TFrmClinic::changeLine(Fn&& fn)
{
    Table* lines = Dm->DbClinictmp;
    try {
        lines->edit();
        fn(lines);
        lines->post();
    } catch (...) {
        if (lines->editing())
            lines->cancel();
        throw;
    }
    recomputeTotal();
}

void TFrmClinic::amountClicked()
{
    guarded(this, [this] {
        // The lines list must have the focus, which its buttons do not take. So the value is typed
        // first, then the line is chosen, then the button pressed.
        if (Dm->DbClinictmp->isEmpty() || !linesFocused()) {
            Prompter::get().info(kPickFirstForAmount, this);
            return;
        }
        double value = 0;
        try {
            // 12,000 becomes 12000 and a blank box becomes 0; other text that is no number is
            // refused and the line stays unchanged.
            value = sales::amount(m_amount->plainText(), QStringLiteral("금액"));
        } catch (const sales::Refused& r) {
            Prompter::get().info(r.text(), this);
            return;
        }
        changeLine([value](Table* line) { line->fieldByName(QStringLiteral("OutPay")).setAsFloat(value); });
        m_amount->setValue(0);
    });
}

void TFrmClinic::noteClicked()
{
    guarded(this, [this] {
        if (Dm->DbClinictmp->isEmpty() || !linesFocused()) {
            Prompter::get().info(kPickFirstForNote, this);
            return;
        }
        const QString note = m_note->text();
        changeLine([&note](Table* line) { line->fieldByName(QStringLiteral("Bigo")).setAsString(note); });
        m_note->clear();
    });
}

void TFrmClinic::cashClicked() { pay(sales::kCash); }

void TFrmClinic::cardClicked() { pay(sales::kCard); }

void TFrmClinic::creditClicked() { pay(sales::kCredit); }

void TFrmClinic::pay(const QString& payGubun)
{
    // closes means the rule came back without throwing, paid that it wrote something. Neither set
    // keeps the dialog open, closes alone rejects it, both accept it.
    bool paid = false;
    bool closes = false;
    guarded(this, [&] {
        sales::Lines sale;
        sale.service = sales::Service::Clinic;
        sale.payGubun = payGubun;
        sale.saleDate = m_date->dateText();
        // Read once from the boxes, so the rows of one visit agree on pet and Damdang.
        const QString petName = m_pet->currentText();
        const QString damdang = m_damdang->currentText();
        // Captures by reference, which holds because the rule runs it before these locals go out
        // of scope.
        sale.fill = [&](Table* line, Table* row) {
            for (const char* f : {"Code", "ClinicName", "Bigo"}) {
                const QString field = QString::fromLatin1(f);
                row->fieldByName(field).setValue(line->fieldByName(field).value());
            }
            row->fieldByName(QStringLiteral("PetName")).setAsString(petName);
            row->fieldByName(QStringLiteral("Damdang")).setAsString(damdang);
        };
        try {
            paid = sales::settleLines(sale, Dm->DbClinictmp, Dm->DbClinic, Dm->DbGomast);
            closes = true;
        } catch (const sales::Refused& r) {
            Prompter::get().info(r.text(), this);
        }
    });
    // Anything else failed: the rule wrote nothing, the lines are still
    // there and the dialog stays for another try.
    if (!closes) {
        // The total is worked out again under its own guard, as the lines are still there to be
        // paid or changed.
        guarded(this, [this] { recomputeTotal(); });
        return;
    }
    if (paid) {
        accept();
    } else {
        // No line: nothing sold, nothing written.
        reject();
    }
}

void TFrmClinic::done(int result)
{
    // Accept, reject and closing the window all end here, so the scratch lines and the price order
    // are put right before the dialog hides. After a sale the lines are already gone.
    dropLines();
    restorePriceOrder();
    QDialog::done(result);
}

bool TFrmClinic::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter in the search box moves to the price found, and a second Enter there adds it as a
        // line.
        if (o == m_find && enter) {
            m_prices->setFocus();
            return true;
        }
        if (o == m_prices && enter) {
            addItem();
            return true;
        }
        // Delete acts on the lines list alone; in the text boxes it keeps its normal use.
        if (o == m_lines && k->key() == Qt::Key_Delete) {
            deleteLine();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

int TFrmClinic::execute(QWidget* parent)
{
    int result = QDialog::Rejected;
    // A visit starts with no line, whatever an earlier run left.
    dropLines();
    guarded(parent, [&] {
        TFrmClinic dlg(parent);
        result = Prompter::get().run(dlg);
    });
    // Needed again when the dialog failed while being built, since its destructor does not run
    // then.
    dropLines();
    return result;
}
