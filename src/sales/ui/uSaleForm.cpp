/*
 * Helpers the sale dialogs use to build their boxes and pass the contents on. A dialog makes its
 * widgets here, lays them out with put(), and wraps its work on the rows in settle(), which turns
 * a refusal into a message and a false result. The row helpers append a row for a customer and
 * cancel one left in edit. Nothing here keeps state between calls: what outlives a call is in the
 * widgets and tables passed in.
 */
#include "sales/ui/uSaleForm.h"
#include "base/Clock.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "sales/Settlement.h"
#include "store/Table.h"
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace saleform {

QStringList names(store::Table* t, const QString& field)
{
    QStringList out;
    const int col = t->fieldIndex(field);
    // An unknown field or a closed table gives an empty list, so a dialog can still open with
    // nothing to choose from.
    if (col < 0 || !t->active())
        return out;
    for (int r = 0; r < t->recordCount(); ++r)
        out << t->valueAt(r, col).toString();
    return out;
}

QComboBox* listBox(QWidget* parent, store::Table* row, const QString& field, const QStringList& items, bool hangul)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(field);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    // A field the row does not have, or one without a size, leaves the box without a length limit.
    const int i = row->fieldIndex(field);
    if (i >= 0 && row->fieldInfo(i).size > 0)
        c->setValidator(new ByteLimitValidator(row->fieldInfo(i).size, c));
    if (hangul) {
        inputhint::hangul(c);
        inputhint::hangul(c->lineEdit());
    }
    c->setMinimumWidth(150);
    return c;
}

QLineEdit* textBox(QWidget* parent, const QString& field, bool hangul)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(field);
    if (hangul)
        inputhint::hangul(e);
    return e;
}

QLineEdit* shownBox(QWidget* parent, const QString& field)
{
    QLineEdit* e = textBox(parent, field, false);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

MoneyEdit* moneyBox(QWidget* parent, const QString& field)
{
    auto* e = new MoneyEdit(parent);
    e->setObjectName(field);
    return e;
}

DateEdit* dateBox(QWidget* parent)
{
    auto* e = new DateEdit(parent);
    e->setObjectName(QStringLiteral("GDate"));
    e->setDateText(Clock::todayText());
    return e;
}

double amount(const MoneyEdit* box, const QString& caption)
{
    bool ok = false;
    const double v = box->value(&ok);
    // The rule's own reading gives the message for text that is no number.
    return ok ? v : sales::amount(box->plainText(), caption);
}

bool settle(QWidget* dialog, const std::function<void()>& fn)
{
    bool refused = false;
    // The refusal is caught inside the guarded body, so guarded() sees a normal end; the flag is
    // what makes the result false.
    const bool done = guarded(dialog, [&] {
        try {
            fn();
        } catch (const sales::Refused& r) {
            refused = true;
            Prompter::get().info(r.text(), dialog);
        }
    });
    return done && !refused;
}

void appendForCustomer(store::Table* row, store::Table* customer)
{
    row->append();
    for (const char* f : {"Gono", "Name"})
        row->fieldByName(QString::fromLatin1(f)).setAsString(customer->fieldByName(QString::fromLatin1(f)).asString());
}

void cancelPending(store::Table* row)
{
    if (row && row->active() && row->editing())
        guarded(nullptr, [row] { row->cancel(); });
}

void put(QGridLayout* g, int row, int col, const QString& caption, QWidget* box)
{
    // Each pair takes two grid columns: col 1 puts the caption in column 2 and the box in column
    // 3.
    g->addWidget(new QLabel(caption, box->parentWidget()), row, col * 2);
    g->addWidget(box, row, col * 2 + 1);
}

QComboBox* choice(QWidget* parent, const char* field, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(field));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    // Qt selects the first item as the list is filled; -1 leaves the box without a choice.
    c->setCurrentIndex(-1);
    inputhint::hangul(c);
    return c;
}

bool leaving(const QFocusEvent* e)
{
    const Qt::FocusReason why = e->reason();
    return why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason;
}

void putAmount(store::Table* row, MoneyEdit* box, const QString& field, double value)
{
    // Field first, then box: if the write throws, the box keeps its old figure.
    row->fieldByName(field).setAsFloat(value);
    box->setValue(value);
}

} // namespace saleform
