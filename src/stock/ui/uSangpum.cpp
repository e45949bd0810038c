/*
 * Lists the products of the shared Sangpum table and edits one of them in a separate entry dialog.
 * The list screen first puts the table into insert or edit state, then runs the dialog, which
 * works on that open record. Afterwards a record still in edit state is cancelled, which covers
 * both a dismissed dialog and an error. Sort order and current row belong to the shared table, so
 * what is set here is also seen by other users of it.
 */
#include "stock/ui/uSangpum.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "settings/RefCodes.h"
#include "stock/Barcode.h"
#include "store/uDm.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using store::Table;

namespace {

RefForm productForm()
{
    RefForm f;
    // The caption follows the table's state at construction, so append() or edit() must come
    // before the dialog is created.
    f.caption = Dm->DbSangpum->state() == Table::State::Insert ? QStringLiteral("상품등록") : QStringLiteral("상품수정");
    f.okText = QStringLiteral("적용");
    f.cancelText = QStringLiteral("취소");
    f.boxes = {{QStringLiteral("상품코드"), QStringLiteral("SangpumCode"), RefBox::Code},
               {QStringLiteral("상품명"), QStringLiteral("SangPumName"), RefBox::Hangul, 300},
               {QStringLiteral("바코드"), QStringLiteral("BarCode"), RefBox::Text, 150},
               {QStringLiteral("입고가"), QStringLiteral("LastInPay"), RefBox::Money},
               {QStringLiteral("판매기준가"), QStringLiteral("OutPay"), RefBox::Money},
               {QStringLiteral("현재재고"), QStringLiteral("Jaego"), RefBox::Money},
               {QStringLiteral("적정재고"), QStringLiteral("Jukjung"), RefBox::Money},
               {QStringLiteral("바코드인쇄"), QStringLiteral("prnstatus"), RefBox::Choice, 0,
                {QStringLiteral("True"), QStringLiteral("False")}}};
    return f;
}

// The captions hold Korean text and are decoded as UTF-8 below; the field names are plain ASCII.
const struct {
    const char* caption;
    const char* fields;
} kOrders[] = {{"상품명으로 정렬", "SangPumName"}, {"상품 코드로 정렬", "SangpumCode"}, {"바코드로 정렬", "BarCode"}};

// Columns are looked up by field name, so the order of this list does not matter.
const QList<QPair<const char*, int>> kWidths{{"SangpumCode", 60}, {"BarCode", 120}, {"SangPumName", 240},
                                             {"OutPay", 90},      {"LastInPay", 90}, {"Jaego", 70},
                                             {"Jukjung", 70},     {"prnstatus", 50}};

} // namespace

// ---- entry dialog -------------------------------------------------------------------

TFrmSangpumInput::TFrmSangpumInput(QWidget* parent) : TFrmRefInput(productForm(), Dm->DbSangpum, parent)
{
    // Watching the box's focus is how leaving it leads to barcodeLeft().
    edit(QStringLiteral("BarCode"))->installEventFilter(this);
}

bool TFrmSangpumInput::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusOut) {
        // Left for another box (Enter, arrows, Tab, a click on a box), not for
        // a button or another window: "취소" must not ask first.
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Qt updates the focus widget before it delivers FocusOut, so this is already the widget
        // being entered, or null when there is none in the application.
        QWidget* to = QApplication::focusWidget();
        const bool toABox = to && to != this && isAncestorOf(to) && !qobject_cast<QPushButton*>(to);
        // Tab and Backtab count whatever comes next, a mouse click only when it lands on a box.
        // The call is queued so that the question opens after the focus change has finished and
        // not in the middle of it.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || (reason == Qt::MouseFocusReason && toABox))
            QMetaObject::invokeMethod(this, &TFrmSangpumInput::barcodeLeft, Qt::QueuedConnection);
    }
    return TFrmRefInput::eventFilter(o, e);
}

void TFrmSangpumInput::barcodeLeft()
{
    guarded(this, [this] {
        Table* t = table();
        QLineEdit* box = edit(QStringLiteral("BarCode"));
        // Because the call was queued, the table may have left edit state in the meantime; without
        // this check a field would be set on a closed record.
        if (!t->editing() || !box->text().trimmed().isEmpty())
            return;
        if (!Prompter::get().ask(QStringLiteral("바코드를 자동으로 생성할까요?"), Prompter::Kind::Question, this))
            return;
        // The barcode is derived from the product's code, so SangpumCode must already be filled,
        // as addClicked() does right after append().
        const QString code = barcode::forProduct(t->fieldByName(QStringLiteral("SangpumCode")).asInteger());
        // Field and box are set together, so the two agree whichever is read next.
        t->fieldByName(QStringLiteral("BarCode")).setAsString(code);
        box->setText(code);
        choice(QStringLiteral("prnstatus"))->setCurrentText(QStringLiteral("True"));
    });
}

// ---- list screen ----------------------------------------------------------------------

TFrmSangpum::TFrmSangpum(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("상품등록"));
    Table* t = Dm->DbSangpum;
    m_grid = new DbGrid(this);
    m_grid->setDataSet(t, Dm->DsSangpum);
    for (const auto& w : kWidths) {
        // A field without a column gives a negative index and keeps the default widths untouched.
        const int c = Dm->DsSangpum->columnOf(t->fieldIndex(QString::fromLatin1(w.first)));
        if (c >= 0)
            m_grid->setColumnWidth(c, w.second);
    }
    m_grid->horizontalHeader()->setStretchLastSection(true);

    // The order is set on the shared table and stays there for the screens after this one.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const auto& o : kOrders) {
        auto* a = new QAction(QString::fromUtf8(o.caption), m_grid);
        const QString fields = QString::fromLatin1(o.fields);
        // The field name is captured by value, because the loop's string is gone by the time the
        // action is triggered.
        connect(a, &QAction::triggered, this, guard(this, [fields] { Dm->DbSangpum->setIndexFieldNames(fields); }));
        m_grid->addAction(a);
    }

    auto* add = new QPushButton(QStringLiteral("등록"), this);
    auto* edit = new QPushButton(QStringLiteral("수정"), this);
    auto* del = new QPushButton(QStringLiteral("삭제"), this);
    auto* find = new QPushButton(QStringLiteral("찾기"), this);
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    const QList<QPushButton*> all{add, edit, del, find, close};
    // Without this, Enter in the dialog could press one of the buttons instead of acting on the
    // list.
    for (QPushButton* b : all)
        b->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &TFrmSangpum::addClicked);
    connect(edit, &QPushButton::clicked, this, &TFrmSangpum::editClicked);
    connect(del, &QPushButton::clicked, this, &TFrmSangpum::deleteClicked);
    connect(find, &QPushButton::clicked, this, &TFrmSangpum::findClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The buttons are given by role here (new, edit, delete, close, find), which differs from
    // their order in the row.
    ListKeys::install(m_grid, {add, edit, del, close, find});

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : all)
        buttons->addWidget(b);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_grid);
    main->addLayout(buttons);
    resize(820, 520);
    m_grid->setFocus();
}

void TFrmSangpum::execute(QWidget* parent)
{
    guarded(parent, [parent] {
        // The dialog is also built inside guarded(), so an error thrown while it is set up is
        // treated like one thrown while it runs.
        TFrmSangpum dlg(parent);
        Prompter::get().run(dlg);
    });
}

void TFrmSangpum::runInput()
{
    {
        // Expects the record to be open for insert or edit already. The inner block destroys the
        // dialog before the grid takes the focus back.
        TFrmSangpumInput dlg(this);
        Prompter::get().run(dlg);
    }
    m_grid->setFocus();
}

void TFrmSangpum::addClicked()
{
    guarded(this, [this] {
        Table* t = Dm->DbSangpum;
        // The code is fetched before append(), so a failure here leaves no half-made record
        // behind.
        const int code =
            refcodes::nextCode(t->database(), QStringLiteral("Sangpum"), QStringLiteral("Sangpumcode"));
        t->append();
        t->fieldByName(QStringLiteral("SangpumCode")).setAsInteger(code);
        t->fieldByName(QStringLiteral("prnstatus")).setAsBoolean(false);
        t->fieldByName(QStringLiteral("Jaego")).setAsFloat(0);
        t->fieldByName(QStringLiteral("Jukjung")).setAsFloat(0);
        runInput();
    });
    // Stands outside the block above so that it runs after an error too. It has a guard of its own
    // because cancel() may also fail.
    if (Dm->DbSangpum->editing())
        guarded(this, [] { Dm->DbSangpum->cancel(); });
}

void TFrmSangpum::editClicked()
{
    guarded(this, [this] {
        Table* t = Dm->DbSangpum;
        // With no products there is nothing to edit, and the click is ignored without a message.
        if (t->isEmpty())
            return;
        t->edit();
        runInput();
    });
    // As in addClicked(): changes that were not saved must not stay open on the shared table once
    // the dialog is gone.
    if (Dm->DbSangpum->editing())
        guarded(this, [] { Dm->DbSangpum->cancel(); });
}

void TFrmSangpum::deleteClicked()
{
    guarded(this, [this] {
        Table* t = Dm->DbSangpum;
        if (t->isEmpty())
            return;
        if (Prompter::get().ask(QStringLiteral("상품을 삭제 하시겠습니까?"), Prompter::Kind::Question, this))
            t->deleteRecord();
    });
    // The returns above leave only the lambda, so the grid regains the focus after a refusal or an
    // empty list as well.
    m_grid->setFocus();
}

void TFrmSangpum::findClicked()
{
    guarded(this, [this] {
        const auto name =
            Prompter::get().input(QStringLiteral("상품 검색"), QStringLiteral("상품명을 입력하세요"), QString(), this);
        // No value means the prompt was cancelled, and both the order and the current row stay as
        // they were. An empty name is an answer and goes to the first product.
        if (!name)
            return;
        Table* t = Dm->DbSangpum;
        // findNearest() matches its value against the index fields, so the table must be ordered
        // by name first. The list stays in that order afterwards.
        t->setIndexFieldNames(QStringLiteral("SangPumName"));
        if (name->isEmpty())
            t->first();
        else
            t->findNearest({*name});
    });
    m_grid->setFocus();
}
