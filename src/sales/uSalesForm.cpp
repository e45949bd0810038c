/*
 * Small helpers for the sale dialogs: reading a column out of a table, building a choice box,
 * moving amounts between boxes and rows, and running an apply step whose exceptions end in a
 * message and a false result.
 */
#include "sales/uSalesForm.h"
#include "sales/Settlement.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/Table.h"
#include <QComboBox>
#include <QFocusEvent>

namespace salesform {

QStringList column(store::Table* table, const char* field)
{
    QStringList out;
    // The walk moves the table's current row, so a table with a row pending gives an empty list
    // instead.
    if (!table->active() || table->editing())
        return out;
    const store::Table::Bookmark keep = table->bookmark();
    const QString name = QString::fromLatin1(field);
    for (table->first(); !table->eof(); table->next())
        out << table->fieldByName(name).asString();
    if (table->bookmarkValid(keep))
        table->gotoBookmark(keep);
    return out;
}

QComboBox* choice(QWidget* parent, const char* field, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(field));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    // Filling an empty combo box selects its first item; this leaves it blank until someone
    // chooses.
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
    row->fieldByName(field).setAsFloat(value);
    box->setValue(value);
}

double amount(const MoneyEdit* box, const QString& caption)
{
    bool ok = false;
    const double v = box->value(&ok);
    if (ok)
        return v;
    // Parsed again so the refusal carries the rule's own text; the throw below catches text that
    // this parse accepts and the box did not.
    sales::amount(box->plainText(), caption);   // throws its refusal
    throw sales::Refused(QStringLiteral("'%1'은(는) 올바른 금액이 아닙니다. (%2)").arg(box->text(), caption));
}

bool attempt(QWidget* parent, const std::function<void()>& step)
{
    bool done = false;
    guarded(parent, [&] {
        try {
            step();
            done = true;
        } catch (const sales::Refused& r) {
            Prompter::get().info(r.text(), parent);
        }
    });
    return done;
}

} // namespace salesform
