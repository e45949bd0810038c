/*
 * Builds the widgets for finding a product and collecting lines, and turns typing, scans, key
 * presses and clicks into calls on the goods functions. In name mode the search runs while the
 * text changes; in barcode mode it waits for Enter and then adds the line in the same step. The
 * amount lives both in the keypad and in its box: the box is read back before a key or an apply
 * button acts, and redrawn afterwards. Line actions run inside guarded() and emit linesChanged()
 * only when they went through.
 */
#include "stock/ui/uGoodsPicker.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/TableModel.h"
#include "store/uDm.h"
#include <QButtonGroup>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace {

const QString kNoProduct = QStringLiteral("등록된 상품이 없습니다.");
const QString kPickLine = QStringLiteral("상품을 선택하지 않았습니다.\r\r수량을 입력할 상품을 선택하세요.");

void hideColumn(DbGrid* grid, store::TableModel* model, store::Table* t, const char* field)
{
    // A negative column is skipped, so a field that has no column in the model leaves the grid
    // unchanged.
    const int col = model->columnOf(t->fieldIndex(QString::fromLatin1(field)));
    if (col >= 0)
        grid->setColumnHidden(col, true);
}

} // namespace

GoodsPicker::GoodsPicker(QDialog* dialog, goods::LineKind kind, const QString& iniKey)
    : QObject(dialog), m_dialog(dialog), m_kind(kind), m_iniKey(iniKey)
{
    modeBox = new QGroupBox(QStringLiteral("검색 조건"), dialog);
    modeBox->setObjectName(QStringLiteral("FindMode"));
    byBarcode = new QRadioButton(QStringLiteral("바코드 사용"), modeBox);
    byName = new QRadioButton(QStringLiteral("상품명 사용"), modeBox);
    auto* group = new QButtonGroup(modeBox);
    group->addButton(byBarcode, int(goods::FindMode::Barcode));
    group->addButton(byName, int(goods::FindMode::Name));
    auto* modes = new QHBoxLayout(modeBox);
    modes->addWidget(byBarcode);
    modes->addWidget(byName);

    find = new QLineEdit(dialog);
    find->setObjectName(QStringLiteral("Find"));
    find->setProperty("enterActs", true);

    products = new DbGrid(dialog);
    products->setObjectName(QStringLiteral("Sangpum"));
    // The data set is attached before any column is hidden, because a header ignores a hide
    // request for a section it does not have yet.
    products->setDataSet(Dm->DbSangpum, Dm->DsSangpum);
    hideColumn(products, Dm->DsSangpum, Dm->DbSangpum, "SangpumCode");
    // A sale also hides the stock-in price and the label flag; for the other kind of line both
    // stay in view.
    if (kind == goods::LineKind::Sale) {
        hideColumn(products, Dm->DsSangpum, Dm->DbSangpum, "LastInPay");
        hideColumn(products, Dm->DsSangpum, Dm->DbSangpum, "prnstatus");
    }
    products->horizontalHeader()->setStretchLastSection(true);

    lines = new DbGrid(dialog);
    lines->setObjectName(QStringLiteral("SangpumInTmp"));
    lines->setDataSet(Dm->DbSangpumIntmp, Dm->DsSangpumIntmp);
    lines->horizontalHeader()->setStretchLastSection(true);

    // The validator's limit of 13 characters counts the commas too, so 1,234,567,890 just fits. A
    // leading minus can be typed only for a sale, the same rule press() keeps for the "-" key.
    amountBox = new MoneyEdit(dialog);
    amountBox->setObjectName(QStringLiteral("Amount"));
    amountBox->setDisplayFormat(QStringLiteral(",0.;-,0."));
    amountBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Only a whole amount: a letter typed here does nothing.
    amountBox->setValidator(new QRegularExpressionValidator(
        QRegularExpression(kind == goods::LineKind::Sale ? QStringLiteral("-?[0-9,]{0,13}") : QStringLiteral("[0-9,]{0,13}")),
        amountBox));
    amountBox->setValue(0);

    // setMode() touches both radio buttons and the search box, so it has to come after all three
    // exist.
    setMode(goods::findMode(iniKey));
    // idClicked is not emitted by setChecked(), so setting the mode from code leaves the focus
    // where it is.
    connect(group, &QButtonGroup::idClicked, this, [this] { find->setFocus(); });
    connect(find, &QLineEdit::textChanged, this,
            [this](const QString& text) { guarded(m_dialog, [&] { searchChanged(text); }); });
    connect(products, &QAbstractItemView::doubleClicked, this, &GoodsPicker::addCurrent);
    // These three share one filter; eventFilter() tells them apart by comparing the object
    // pointer.
    for (QWidget* w : {static_cast<QWidget*>(find), static_cast<QWidget*>(products), static_cast<QWidget*>(lines)})
        w->installEventFilter(this);
}

goods::FindMode GoodsPicker::mode() const
{
    return byBarcode->isChecked() ? goods::FindMode::Barcode : goods::FindMode::Name;
}

void GoodsPicker::setMode(goods::FindMode mode)
{
    (mode == goods::FindMode::Barcode ? byBarcode : byName)->setChecked(true);
    if (mode == goods::FindMode::Name)
        inputhint::hangul(find);
    else
        inputhint::latin(find);
}

// Stores the mode under the same key the constructor reads, so the next picker with that key
// starts in it.
void GoodsPicker::saveMode() const { goods::saveFindMode(m_iniKey, mode()); }

QPushButton* GoodsPicker::toolButton(const QString& caption)
{
    auto* b = new QPushButton(caption, m_dialog);
    // An auto-default button could be pressed by an Enter meant for another widget of the dialog.
    b->setAutoDefault(false);
    // applyToLine() tests the focus after the click, so a button that took the focus would make it
    // refuse the line.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QGridLayout* GoodsPicker::keypadLayout(bool withMinus)
{
    auto* g = new QGridLayout;
    const char* keys[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3"};
    for (int i = 0; i < 9; ++i) {
        QPushButton* b = toolButton(QString::fromLatin1(keys[i]));
        b->setObjectName(QStringLiteral("Key") + b->text());
        connect(b, &QPushButton::clicked, this, [this, b] { press(b->text()); });
        // Three keys to a row: i = 4 is "5" and lands in row 1, column 1.
        g->addWidget(b, i / 3, i % 3);
    }
    QStringList last{QStringLiteral("0")};
    if (withMinus)
        last << QStringLiteral("-");
    last << QStringLiteral("Clear");
    int col = 0;
    for (const QString& k : last) {
        QPushButton* b = toolButton(k);
        connect(b, &QPushButton::clicked, this, [this, k] { press(k); });
        // The bottom row fills three columns either way: "0", "-" and "Clear" take one each, while
        // without the minus "Clear" stretches over columns 1 and 2.
        const int span = !withMinus && k == QLatin1String("Clear") ? 2 : 1;
        g->addWidget(b, 3, col, 1, span);
        col += span;
    }
    g->addWidget(amountBox, 4, 0, 1, 3);
    return g;
}

// Asks the dialog rather than the application, so the answer does not depend on whether the dialog
// is the active window.
bool GoodsPicker::linesFocused() const { return m_dialog->focusWidget() == lines; }

bool GoodsPicker::keepLinesOnClose(const QString& what) const
{
    store::Table* t = Dm->DbSangpumIntmp;
    // A table that is not open counts as having no lines, and the dialog then closes without a
    // question.
    const int count = t->active() ? t->recordCount() : 0;
    if (count == 0)
        return false;
    // Both %1 take the same word: "판매" with 3 lines starts the text with "판매할 상품이 3건 있습니다.".
    const QString text = QStringLiteral("%1할 상품이 %2건 있습니다.\r\r%1를 취소하고 닫으시겠습니까?").arg(what).arg(count);
    // The question is whether to drop the lines, so the answer is inverted: yes gives false and
    // lets the dialog close.
    return !Prompter::get().ask(text, Prompter::Kind::Question, m_dialog);
}

void GoodsPicker::takeTypedAmount()
{
    // The box shows the keypad's amount unless something was typed in it.
    bool ok = false;
    // When the box holds no valid number, ok is false and the keypad keeps the amount it had.
    const double v = amountBox->value(&ok);
    if (ok)
        keypad.setAmount(v);
}

void GoodsPicker::press(const QString& key)
{
    // Read the box first, so that the key works on a figure typed by hand and not on what the
    // keypad last held.
    takeTypedAmount();
    if (key == QLatin1String("-")) {
        if (m_kind == goods::LineKind::Sale)
            keypad.minus();
    } else if (key == QLatin1String("Clear")) {
        keypad.clear();
    } else if (key.size() == 1 && key[0].isDigit()) {
        keypad.digit(key[0].digitValue());
    }
    // Redrawn for every key, even one that was ignored, so the box ends up showing the keypad's
    // own amount.
    showAmount();
}

void GoodsPicker::showAmount() { amountBox->setValue(keypad.amount()); }

void GoodsPicker::addCurrent()
{
    guarded(m_dialog, [this] {
        if (goods::addLine(m_kind)) {
            // Clearing the box fires textChanged, so in name mode this also runs findName() with
            // an empty text. When no line was added the text stays for another try.
            find->clear();
            Q_EMIT linesChanged();
        }
    });
}

void GoodsPicker::deleteLine()
{
    guarded(m_dialog, [this] {
        if (goods::deleteLine())
            Q_EMIT linesChanged();
    });
}

template <typename Fn>
void GoodsPicker::applyToLine(Fn&& fn)
{
    guarded(m_dialog, [&] {
        // The focus decides whether a line counts as chosen: with lines present but the focus in
        // the search box, the user still gets the message.
        if (Dm->DbSangpumIntmp->isEmpty() || !linesFocused()) {
            Prompter::get().info(kPickLine, m_dialog);
            return;
        }
        takeTypedAmount();
        // The keypad is cleared only after fn returns. If fn throws, the steps below are skipped
        // and the amount stays for a second attempt.
        fn(keypad.amount());
        keypad.clear();
        showAmount();
        Q_EMIT linesChanged();
    });
}

void GoodsPicker::applyQuantity()
{
    applyToLine([](double amount) { goods::setQuantity(amount); });
}

void GoodsPicker::applyPrice()
{
    applyToLine([](double amount) { goods::setUnitPrice(amount); });
}

void GoodsPicker::lookUp(const QString& barcode)
{
    if (goods::findBarcode(barcode)) {
        // Relies on findBarcode() having made the match the current product, since addCurrent()
        // takes no argument.
        addCurrent();
        return;
    }
    Prompter::get().info(kNoProduct, m_dialog);
}

void GoodsPicker::searchChanged(const QString& text)
{
    // In barcode mode typing alone does nothing; the code is looked up when Enter arrives in
    // searchEntered().
    if (mode() == goods::FindMode::Name)
        goods::findName(text);
}

void GoodsPicker::searchEntered()
{
    if (mode() == goods::FindMode::Name) {
        // In name mode the first Enter only moves to the list; a second one there adds the
        // highlighted product.
        products->setFocus();
        return;
    }
    // Spaces around the code are cut off, and an Enter on a blank box is ignored without a
    // message.
    const QString text = find->text().trimmed();
    if (!text.isEmpty())
        guarded(m_dialog, [&] { lookUp(text); });
}

bool GoodsPicker::eventFilter(QObject* o, QEvent* e)
{
    // Characters left from an earlier visit to the list would otherwise become the front part of
    // the next scan.
    if (e->type() == QEvent::FocusIn && o == products)
        m_scanned.clear();
    if (e->type() != QEvent::KeyPress)
        return QObject::eventFilter(o, e);
    const auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (o == find && enter) {
        searchEntered();
        // Reporting the key as handled keeps Enter from reaching QDialog, which could press a
        // default button.
        return true;
    }
    if (o == lines && k->key() == Qt::Key_Delete) {
        deleteLine();
        return true;
    }
    if (o == products) {
        if (enter) {
            // Copied and emptied before the lookup, so the next scan starts fresh whatever the
            // lookup does. With "8801" gathered in barcode mode, Enter looks up 8801; with nothing
            // gathered it adds the highlighted product; in name mode gathered characters are
            // dropped and no line is added.
            const QString scanned = m_scanned;
            m_scanned.clear();
            if (scanned.isEmpty())
                addCurrent();
            else if (mode() == goods::FindMode::Barcode)
                guarded(m_dialog, [&] { lookUp(scanned); });
            return true;
        }
        // A scanner types its digits here; they are gathered, not used to
        // jump through the list.
        const QString text = k->text();
        // Shift is not in the mask, so capital letters in a code are gathered, while Ctrl, Alt and
        // Meta shortcuts still pass through.
        const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && text.size() == 1 && text[0].isPrint() && !text[0].isSpace()) {
            m_scanned += text;
            return true;
        }
    }
    return QObject::eventFilter(o, e);
}
