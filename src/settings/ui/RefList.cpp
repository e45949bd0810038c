/*
 * Shows a reference table in a grid and edits one row at a time in a dialog built from a
 * description of its boxes. Both windows work on the same store table and its current row: the
 * list puts the table into insert or edit mode, then runs the dialog, whose bound boxes write into
 * that row. Only okClicked() posts it. Every other way out must cancel, so the dialog does so in
 * done() and in its destructor, and the list checks once more after the dialog is gone.
 */
#include "settings/ui/RefList.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "settings/RefCodes.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

using store::Table;

namespace {

// A width of 0 in the description means the default of the kind. Text and Hangul boxes have none,
// so they stay stretchable with a minimum of 200.
QWidget* makeBox(const RefBox& b, QWidget* parent)
{
    QWidget* w = nullptr;
    int width = b.width;
    switch (b.kind) {
    case RefBox::Code: {
        auto* e = new QLineEdit(parent);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus); // the program gives the code; Tab and Enter pass it by
        w = e;
        width = width ? width : 80;
        break;
    }
    case RefBox::Text:
        w = new QLineEdit(parent);
        break;
    case RefBox::Hangul:
        w = new QLineEdit(parent);
        inputhint::hangul(w);
        break;
    case RefBox::Money:
        w = new MoneyEdit(parent);
        width = width ? width : 120;
        break;
    case RefBox::Date:
        w = new DateEdit(parent);
        width = width ? width : 100;
        break;
    case RefBox::Choice: {
        auto* c = new QComboBox(parent);
        c->addItems(b.choices);
        w = c;
        width = width ? width : 100;
        break;
    }
    }
    // The field name doubles as object name; binding, edit(), choice() and the focus after a
    // failed save all find the box by it.
    w->setObjectName(b.field);
    if (width > 0)
        w->setFixedWidth(width);
    else
        w->setMinimumWidth(200);
    return w;
}

} // namespace

// ---- entry dialog ---------------------------------------------------------------

TFrmRefInput::TFrmRefInput(const RefForm& form, Table* table, QWidget* parent)
    : QDialog(parent), m_form(form), m_table(table)
{
    setWindowTitle(form.caption);
    setMinimumWidth(340);
    m_binder = new DbBinder(table, this);

    auto* g = new QGridLayout;
    int row = 0;
    for (const RefBox& b : form.boxes) {
        QWidget* w = makeBox(b, this);
        if (!b.label.isEmpty())
            g->addWidget(new QLabel(b.label, this), row, 0);
        // Equal minimum and maximum mean makeBox() fixed the width; such a box sits at the left of
        // the column, while the others fill it.
        g->addWidget(w, row, 1, w->minimumWidth() == w->maximumWidth() ? Qt::AlignLeft : Qt::Alignment());
        ++row;
        m_boxes << w;
    }
    g->setColumnStretch(1, 1);
    g->setHorizontalSpacing(12);

    auto* ok = new QPushButton(form.okText, this);
    auto* cancel = new QPushButton(form.cancelText, this);
    // Push buttons in a dialog are auto-default, so Enter in a box would otherwise press one of
    // them instead of being left to the Enter navigation installed below.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TFrmRefInput::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* main = new QVBoxLayout(this);
    main->addLayout(g);
    main->addSpacing(6);
    main->addLayout(buttons);

    // Boxes that take no focus are left out of the chain. The two buttons are always in it, so
    // order.first() exists even for a form without editable boxes.
    QList<QWidget*> order;
    for (QWidget* w : m_boxes)
        if (w->focusPolicy() != Qt::NoFocus)
            order << w;
    order << ok << cancel;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    for (QWidget* w : m_boxes) {
        if (auto* c = qobject_cast<QComboBox*>(w))
            m_binder->bind(c, c->objectName());
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            m_binder->bind(e, e->objectName());
    }

    EnterNavigator::install(this);
    inputhint::applyDefaults(this);
    order.first()->setFocus();
}

// Freed without being closed (never shown): the caller's row must not stay
// in edit mode behind it.
TFrmRefInput::~TFrmRefInput()
{
    if (m_table->active() && m_table->editing())
        guarded(nullptr, [this] { m_table->cancel(); });
}

// Null when the form has no box for the field, or when its box is of another widget type, as with
// edit() on a Choice field.
QLineEdit* TFrmRefInput::edit(const QString& field) const { return findChild<QLineEdit*>(field); }

QComboBox* TFrmRefInput::choice(const QString& field) const { return findChild<QComboBox*>(field); }

void TFrmRefInput::okClicked()
{
    // Moves what is still in the boxes into the row first, so the checks below see it; when that
    // fails, the dialog stays open.
    if (!m_binder->flush())
        return;
    // Set only after post() has returned, so an error of any sort leaves the dialog open with the
    // typed values.
    bool saved = false;
    guarded(this, [&] {
        try {
            if (!m_form.uniqueField.isEmpty()) {
                const QString value = m_table->fieldByName(m_form.uniqueField).asString();
                // A new row has no row id yet; the current one belongs to another row.
                const qint64 own = m_table->state() == Table::State::Insert ? 0 : m_table->rowId();
                // An empty code is not looked up here; it goes on to post() as it is.
                if (!value.isEmpty()
                    && refcodes::codeTaken(m_table->database(), m_table->name(), m_form.uniqueField, value, own))
                    throw store::Error(QStringLiteral("'%1'은(는) 이미 있습니다.").arg(value));
            }
            m_table->post();
            saved = true;
        } catch (const store::Error& e) {
            // A saveFailed text in the form replaces every store message, the duplicate notice
            // above included.
            Prompter::get().error(m_form.saveFailed.isEmpty() ? e.text() : m_form.saveFailed, this);
            // Back to the unique box, whatever the store error was, as the code is the likeliest
            // thing to change.
            if (QWidget* w = m_form.uniqueField.isEmpty() ? nullptr : findChild<QWidget*>(m_form.uniqueField))
                w->setFocus();
        }
    });
    // Leads to done() with Accepted, which skips the cancel.
    if (saved)
        accept();
}

// Cancel button, Esc and the window's close box all come through here, since QDialog turns each
// into a reject.
void TFrmRefInput::done(int result)
{
    if (result != QDialog::Accepted && m_table->editing())
        guarded(this, [this] { m_table->cancel(); });
    QDialog::done(result);
}

// ---- list screen -------------------------------------------------------------------

TFrmRefList::TFrmRefList(const RefListMember& member, QWidget* parent) : QDialog(parent), m_member(member)
{
    setWindowTitle(member.caption);
    m_grid = new DbGrid(this);
    m_grid->setDataSet(table(), Dm->*member.model);
    // A negative column means the stretch field is not shown in this grid; the last column then
    // takes the spare width.
    const int stretch = (Dm->*member.model)->columnOf(table()->fieldIndex(member.stretchField));
    if (stretch >= 0)
        m_grid->horizontalHeader()->setSectionResizeMode(stretch, QHeaderView::Stretch);
    else
        m_grid->horizontalHeader()->setStretchLastSection(true);

    auto* add = new QPushButton(QStringLiteral("등록"), this);
    auto* edit = new QPushButton(QStringLiteral("수정"), this);
    auto* del = new QPushButton(QStringLiteral("삭제"), this);
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    for (QPushButton* b : {add, edit, del, close})
        b->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &TFrmRefList::addClicked);
    connect(edit, &QPushButton::clicked, this, &TFrmRefList::editClicked);
    connect(del, &QPushButton::clicked, this, &TFrmRefList::deleteClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    ListKeys::install(m_grid, {add, edit, del, close, nullptr});

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {add, edit, del, close})
        buttons->addWidget(b);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_grid);
    main->addLayout(buttons);
    // Wide enough for every column where the screen allows.
    int columns = 0;
    for (int c = 0; c < m_grid->model()->columnCount(); ++c)
        columns += m_grid->columnWidth(c);
    // The frame, scroll bar and margins are added to the column widths, or the last column would
    // be partly hidden. The member's width is a lower bound, and the screen limit wins over both.
    int width = std::max(member.width, columns + 2 * m_grid->frameWidth()
                                           + m_grid->verticalScrollBar()->sizeHint().width()
                                           + main->contentsMargins().left() + main->contentsMargins().right());
    if (const QScreen* s = screen())
        width = std::min(width, s->availableGeometry().width());
    resize(width, 420);
    m_grid->setFocus();
}

Table* TFrmRefList::table() const { return Dm->*m_member.table; }

// Expects the table to be in insert or edit mode already. The inner block destroys the dialog, and
// with it the bound boxes, before the grid gets the focus back.
void TFrmRefList::runInput()
{
    {
        std::unique_ptr<TFrmRefInput> dlg = m_member.makeInput(this);
        Prompter::get().run(*dlg);
    }
    m_grid->setFocus();
}

void TFrmRefList::addClicked()
{
    guarded(this, [this] {
        Table* t = table();
        const bool numbered = m_member.numbered;
        // Fetched before append(), so a failing query leaves no half-started row behind.
        const int code = numbered ? refcodes::nextCode(t->database(), t->name(), m_member.codeField) : 0;
        t->append();
        // Numbering by the program comes first; the member's own nextCode is asked only for lists
        // that are not numbered.
        if (numbered)
            t->fieldByName(m_member.codeField).setAsInteger(code);
        else if (m_member.nextCode)
            t->fieldByName(m_member.codeField).setAsString(m_member.nextCode());
        // Applied after the code, so a start value for the code field would replace it.
        for (const auto& v : m_member.newRowValues)
            t->fieldByName(v.first).setValue(v.second);
        runInput();
    });
    // Catches a row left open when something failed between append() and the end of the dialog,
    // for example while filling in start values.
    if (table()->editing())
        guarded(this, [this] { table()->cancel(); });
}

void TFrmRefList::editClicked()
{
    guarded(this, [this] {
        Table* t = table();
        // Without a row there is nothing to edit, unless this list allows the button to begin its
        // first entry.
        if (t->isEmpty() && !m_member.editOnEmptyStartsNew)
            return;
        t->edit(); // on an empty table this starts a new row
        runInput();
    });
    if (table()->editing())
        guarded(this, [this] { table()->cancel(); });
}

void TFrmRefList::deleteClicked()
{
    guarded(this, [this] {
        Table* t = table();
        if (t->isEmpty())
            return;
        // Asked only when there is a current row; the deletion acts on the row the grid stands on.
        if (Prompter::get().ask(m_member.deleteQuestion, Prompter::Kind::Question, this))
            t->deleteRecord();
    });
    m_grid->setFocus();
}
