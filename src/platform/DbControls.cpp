/*
 * Ties form widgets and a grid to a data set's current record. The binder fills its linked boxes
 * when the record or the table's state changes, remembers what each one then showed, and writes a
 * box back only while the table is being edited. The grid paints its cells from a cache of shaped
 * texts, sizes its columns from the model, and keeps its current row in step with the record
 * number in both directions. The binder and the grid each hold a flag, m_loading and m_syncing,
 * that stops a change they made themselves from coming back as a user's change.
 */
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/Error.h"
#include "store/Table.h"
#include "store/TableModel.h"
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QStaticText>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

using namespace store;

DbBinder::DbBinder(Table* table, QWidget* owner) : QObject(owner), m_table(table), m_owner(owner)
{
    // Both signals reload every linked box. The state change matters as well as the move, because
    // the boxes must show the row's own values again when editing starts or ends on the same
    // record.
    connect(table, &DataSet::currentChanged, this, &DbBinder::load);
    connect(table, &DataSet::stateChanged, this, &DbBinder::load);
}

// Turns a field name into its index, or throws when the table has none. Each bind() calls it
// before touching the widget's signals or links, so a wrong name leaves nothing half bound.
int DbBinder::fieldOf(const QString& name)
{
    const int i = m_table->fieldIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("'%1' 필드를 찾을 수 없습니다. (%2)").arg(name, m_table->name()));
    return i;
}

// The result points into m_links and holds only until the list grows. That is why the signal
// handlers capture the widget and look the link up each time instead of keeping the pointer.
DbBinder::Link* DbBinder::linkOf(QWidget* w)
{
    for (Link& l : m_links)
        if (l.w == w)
            return &l;
    return nullptr;
}

void DbBinder::bindLink(QWidget* w, int field)
{
    m_links << Link{w, field, QString()};
    loadOne(m_links.last());
}

void DbBinder::bind(QLineEdit* w, const QString& field)
{
    const int i = fieldOf(field);
    const FieldInfo& f = m_table->fieldInfo(i);
    // The limit applies to text fields that declare a size. The validator is a child of the box
    // and goes with it.
    if (f.type == FieldType::Text && f.size > 0 && !qobject_cast<DateEdit*>(w))
        w->setValidator(new ByteLimitValidator(f.size, w));
    if (f.readOnly)
        w->setReadOnly(true);
    if (auto* money = qobject_cast<MoneyEdit*>(w); money && !f.displayFormat.isEmpty())
        money->setDisplayFormat(f.displayFormat);
    // editingFinished comes on Return or loss of focus, so a line edit is written once per visit
    // and not per key. Text still being typed reaches the row through flush().
    connect(w, &QLineEdit::editingFinished, this, [this, w] {
        if (!m_loading && m_table->editing())
            if (Link* l = linkOf(w))
                write(*l);
    });
    bindLink(w, i);
}

void DbBinder::bind(QComboBox* w, const QString& field)
{
    const int i = fieldOf(field);
    // This signal also fires when loadOne() selects an item; the m_loading test keeps that from
    // being written back as if the user had chosen it.
    connect(w, &QComboBox::currentTextChanged, this, [this, w] {
        if (!m_loading && m_table->editing())
            if (Link* l = linkOf(w))
                write(*l);
    });
    bindLink(w, i);
}

// No signal is connected here, so a plain text box is written by flush() and not while the user
// types.
void DbBinder::bind(QPlainTextEdit* w, const QString& field) { bindLink(w, fieldOf(field)); }

void DbBinder::bind(QCheckBox* w, const QString& field)
{
    const int i = fieldOf(field);
    connect(w, &QCheckBox::toggled, this, [this, w] {
        if (!m_loading && m_table->editing())
            if (Link* l = linkOf(w))
                write(*l);
    });
    bindLink(w, i);
}

// Gives a comparable form of what a box shows, for write() to hold against Link::shown. MoneyEdit
// and DateEdit are tested before QLineEdit because the general cast would match them too. The
// prefixes keep a number and unparsed text apart: 1000 gives "n:1000".
QString DbBinder::content(const QWidget* w)
{
    if (auto* money = qobject_cast<const MoneyEdit*>(w)) {
        if (money->isBlank())
            return QString();
        bool ok = false;
        const double v = money->value(&ok);
        // Seventeen digits tell any two doubles apart; text that is no number
        // is kept as typed, so it is written and refused.
        return ok ? QStringLiteral("n:") + QString::number(v, 'g', 17) : QStringLiteral("t:") + money->plainText();
    }
    if (auto* date = qobject_cast<const DateEdit*>(w))
        return date->dateText();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    // The index is included so that equal texts at different positions differ: nothing selected
    // gives "-1:", while a chosen empty first item gives "0:".
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return QString::number(c->currentIndex()) + QLatin1Char(':') + c->currentText();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->toPlainText();
    if (auto* b = qobject_cast<const QCheckBox*>(w))
        return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

void DbBinder::loadOne(Link& l)
{
    if (!l.w || !m_table->active())
        return;
    m_loading = true;
    Field f = m_table->field(l.field);
    // With no record and no edit under way there is no row to read, so the text is empty and the
    // text boxes are blanked.
    const QString text = m_table->editing() || m_table->recordCount() > 0 ? f.asString() : QString();
    if (auto* money = qobject_cast<MoneyEdit*>(l.w)) {
        if (text.isEmpty())
            money->setBlank();
        else
            money->setValue(f.asFloat());
    } else if (auto* date = qobject_cast<DateEdit*>(l.w)) {
        date->setDateText(text);
    } else if (auto* e = qobject_cast<QLineEdit*>(l.w)) {
        e->setText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(l.w)) {
        // A value missing from the list is typed into an editable combo, while a fixed one shows
        // no selection. write() relies on that -1 to leave the stored value alone.
        const int i = c->findText(text);
        if (i >= 0)
            c->setCurrentIndex(i);
        else if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(-1);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(l.w)) {
        p->setPlainText(text);
    } else if (auto* b = qobject_cast<QCheckBox*>(l.w)) {
        b->setChecked(f.asBoolean());
    }
    // Taken from the widget after loading and not from the field, since a box may reformat what it
    // is given. Comparing with the field's text could make an untouched box look edited.
    l.shown = content(l.w);
    m_loading = false;
}

void DbBinder::load()
{
    for (Link& l : m_links)
        loadOne(l);
}

// Returns true when there is nothing to write as well as after a successful write; false means the
// value was refused, the box reset and the focus moved to it.
bool DbBinder::write(Link& l)
{
    if (!l.w || !m_table->editing())
        return true;
    const QString now = content(l.w);
    // Untouched boxes stay out of the row; an empty field still takes the
    // box's empty form.
    if (now == l.shown && !m_table->field(l.field).isNull())
        return true;
    const bool ok = guarded(m_owner, [&] {
        Field f = m_table->field(l.field);
        if (auto* money = qobject_cast<MoneyEdit*>(l.w)) {
            bool number = false;
            const double v = money->value(&number);
            if (money->isBlank())
                f.clear();
            else if (number)
                f.setAsFloat(v);
            else
                f.setAsString(money->plainText()); // refused with the field's own message
        } else if (auto* date = qobject_cast<DateEdit*>(l.w)) {
            f.setAsString(date->dateText());
        } else if (auto* e = qobject_cast<QLineEdit*>(l.w)) {
            f.setAsString(e->text());
        } else if (auto* c = qobject_cast<QComboBox*>(l.w)) {
            // A fixed list showing nothing holds a stored value it does not
            // offer; writing the blank would wipe that value.
            if (c->isEditable() || c->currentIndex() >= 0)
                f.setAsString(c->currentText());
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(l.w)) {
            f.setAsString(p->toPlainText());
        } else if (auto* b = qobject_cast<QCheckBox*>(l.w)) {
            f.setAsBoolean(b->isChecked());
        }
    });
    if (ok) {
        l.shown = now;
    } else {
        // Reloading also renews l.shown, so the refused entry does not stay behind as a pending
        // change.
        loadOne(l); // the refused value is not taken
        l.w->setFocus();
    }
    return ok;
}

// Writes the boxes in the order they were bound and stops at the first refusal. Boxes before it
// have already changed the row, so a false result does not mean the row is untouched.
bool DbBinder::flush()
{
    for (Link& l : m_links)
        if (!write(l))
            return false;
    return true;
}

// ---- DbGrid ------------------------------------------------------------------

namespace {

// Draws each cell's text from a cache of shaped texts: a grid repaints the
// same values over and over as the current row moves, and shaping Hangul
// each time costs more than the rest of the paint.
class CachedTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The field rule is applied before the cache lookup, so the cache is keyed by the text
        // really drawn and a changed rule needs no clearing.
        if (auto* grid = qobject_cast<const DbGrid*>(parent()))
            opt.text = grid->shownText(index, opt.text);
        const QString text = opt.text;
        // With the text emptied, the style paints everything but the text, which is drawn below
        // from the cache.
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w); // background, selection, focus
        if (text.isEmpty())
            return;
        // The same text rectangle and margins the style gives its own text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w).adjusted(margin, 0, -margin, 0);
        if (r.width() <= 0)
            return;
        if (opt.font != m_font) {
            m_font = opt.font;
            m_cache.clear();
        }
        // Bounds the memory by dropping the whole cache once it passes 5000 entries. This must
        // come before the lookup, because clearing would invalidate the iterator.
        if (m_cache.size() > 5000)
            m_cache.clear();
        // The width is part of the key because the cached text is already elided to it; the same
        // value in a wider column needs its own entry.
        const QPair<QString, int> key(text, r.width());
        auto it = m_cache.find(key);
        if (it == m_cache.end()) {
            const QFontMetrics fm(opt.font);
            QStaticText st(fm.elidedText(text, opt.textElideMode, r.width()));
            st.setTextFormat(Qt::PlainText);
            st.prepare(QTransform(), opt.font);
            it = m_cache.insert(key, {st, fm.height()});
        }
        const QSizeF size = it->text.size();
        qreal x = r.left();
        if (opt.displayAlignment & Qt::AlignRight)
            x = r.right() + 1 - size.width();
        else if (opt.displayAlignment & Qt::AlignHCenter)
            x = r.left() + (r.width() - size.width()) / 2;
        const qreal y = r.top() + (r.height() - it->height) / 2;
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active)  ? QPalette::Normal
                                                                                 : QPalette::Inactive;
        p->save();
        p->setFont(opt.font);
        p->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        p->setClipRect(r);
        p->drawStaticText(QPointF(x, y), it->text);
        p->restore();
    }

private:
    struct Shaped {
        QStaticText text;
        int height;
    };
    // Mutable because paint() is const. The cached texts are shaped for this one font, so a cell
    // with another font empties the cache.
    mutable QFont m_font;
    mutable QHash<QPair<QString, int>, Shaped> m_cache;
};

// The grid's header keeps its size hint: the grid asks for it on every
// relayout (each time a detail's rows come or go), and working it out
// measures every caption again.
class GridHeader : public QHeaderView {
public:
    explicit GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) { setSectionsClickable(true); }
    QSize sizeHint() const override
    {
        if (!m_hint.isValid())
            m_hint = QHeaderView::sizeHint();
        return m_hint;
    }
    // An invalid size marks the hint as unknown, and the next sizeHint() measures again.
    // fitColumns() calls this because new captions raise no font or style event.
    void forgetHint() { m_hint = QSize(); }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            forgetHint();
        return QHeaderView::event(e);
    }

private:
    mutable QSize m_hint;
};

} // namespace

DbGrid::DbGrid(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setHorizontalHeader(new GridHeader(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    setTabKeyNavigation(false);
    setItemDelegate(new CachedTextDelegate(this));
}

void DbGrid::setDataSet(DataSet* ds, TableModel* model)
{
    // Cuts the links to the previous data set and model, so neither can go on moving or resizing
    // this grid.
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    if (auto* old = qobject_cast<TableModel*>(this->model()))
        disconnect(old, nullptr, this, nullptr);
    m_ds = ds;
    setModel(model);
    connect(ds, &DataSet::currentChanged, this, &DbGrid::followDataSet);
    connect(model, &QAbstractItemModel::modelReset, this, &DbGrid::followDataSet);
    connect(model, &TableModel::columnsChanged, this, &DbGrid::fitColumns);
    fitColumns();
    // setModel() installs a new selection model, so this connection has to be made after it, on
    // every call.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DbGrid::followUser);
    connect(model, &TableModel::readFailed, this, [this](const QString& text) { Prompter::get().error(text, this); });
    followDataSet();
}

void DbGrid::setFieldText(const QString& field, std::function<QString(const QString&)> rule)
{
    m_fieldText.insert(field, std::move(rule));
    // A rule changes only what is painted, so a repaint is enough and the model stays as it is. A
    // second rule for the same field replaces the first.
    viewport()->update();
}

QString DbGrid::shownText(const QModelIndex& index, const QString& text) const
{
    if (m_fieldText.isEmpty() || !m_ds)
        return text;
    auto* m = qobject_cast<const TableModel*>(index.model());
    // Rules are stored by field name, so the column is mapped to its field first. A column without
    // a valid field keeps the model's text.
    const int field = m ? m->fieldAt(index.column()) : -1;
    if (field < 0 || field >= m_ds->fieldCount())
        return text;
    const auto rule = m_fieldText.constFind(m_ds->fieldInfo(field).name);
    return rule == m_fieldText.constEnd() ? text : (*rule)(text);
}

int DbGrid::cellMargin() const
{
    // The item delegate keeps a focus-frame margin and one pixel on each
    // side of the text; the grid line takes one more.
    const int side = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // With a focus margin of 2, side is 3 and the result is 2 * 3 + 1 + 4 = 11.
    return 2 * side + 1 + 4;
}

void DbGrid::fitColumns()
{
    auto* m = qobject_cast<TableModel*>(model());
    if (!m)
        return;
    const QFontMetrics cell(font());
    const QFontMetrics head(horizontalHeader()->font());
    const int headMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 6;
    // A long text (an address, a remark) is cut at a limit so the columns
    // after it stay in sight.
    const int longest = cell.horizontalAdvance(QString(kLongTextChars, QChar(0xAC00)));
    const int margin = cellMargin();
    // GridHeader has no Q_OBJECT macro, so qobject_cast cannot be used to find it.
    if (auto* h = dynamic_cast<GridHeader*>(horizontalHeader()))
        h->forgetHint(); // new captions
    for (int c = 0; c < m->columnCount(); ++c) {
        int text = 0;
        for (const QString& t : m->widestTexts(c))
            text = std::max(text, cell.horizontalAdvance(t));
        const int caption = head.horizontalAdvance(m->headerData(c, Qt::Horizontal).toString()) + headMargin;
        // The limit cuts the cell text but not the caption. With a limit of 200, a margin of 11
        // and a caption of 80, a text of 300 gives 211 and a text of 20 gives 80.
        setColumnWidth(c, std::max(std::min(text, longest) + margin, caption));
    }
}

void DbGrid::changeEvent(QEvent* e)
{
    QTableView::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        fitColumns();
}

QModelIndex DbGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int rows = model() ? model()->rowCount() : 0;
    // Home and End go to the first and last row in the same column, where QTableView would move
    // within the row. An empty grid is left to the base class.
    if ((action == MoveHome || action == MoveEnd) && rows > 0) {
        const int col = currentIndex().isValid() ? currentIndex().column() : 0;
        return model()->index(action == MoveHome ? 0 : rows - 1, col);
    }
    return QTableView::moveCursor(action, modifiers);
}

// Moves the grid to the data set's record. Record numbers start at 1 and rows at 0, so record 3 is
// row 2, and record 0 gives -1 and leaves the current row alone. It also runs after a model reset,
// which drops the view's current index.
void DbGrid::followDataSet()
{
    if (!m_ds || m_syncing || !model())
        return;
    m_syncing = true;
    const int row = m_ds->recNo() - 1;
    if (row >= 0 && row < model()->rowCount()) {
        // The column is kept, so moving through the records does not throw the user back to the
        // first column.
        const int col = currentIndex().isValid() ? currentIndex().column() : 0;
        setCurrentIndex(model()->index(row, col));
        scrollTo(currentIndex());
    }
    m_syncing = false;
}

// The opposite direction: a row picked in the grid becomes the current record. While m_syncing is
// set, the currentChanged signal this may raise is ignored by followDataSet().
void DbGrid::followUser(const QModelIndex& current)
{
    if (!m_ds || m_syncing || !current.isValid())
        return;
    m_syncing = true;
    guarded(this, [&] { m_ds->setRecNo(current.row() + 1); });
    m_syncing = false;
}
