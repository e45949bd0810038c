#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class DateEdit;
class MoneyEdit;
class QComboBox;
class QFocusEvent;
class QGridLayout;
class QLineEdit;
class QWidget;

namespace store {
class Table;
}

// What the sale dialogs share: their lists, boxes and the way they hand
// their inputs to the settlement rule.
namespace saleform {

// A column's values in table order, without moving the table's cursor.
QStringList names(store::Table* t, const QString& field);

// A list that also takes free text; typing stops at the row field's size.
QComboBox* listBox(QWidget* parent, store::Table* row, const QString& field, const QStringList& items,
                   bool hangul);

// A text box named after its field; typing stops at its size (the binder's
// doing once bound).
QLineEdit* textBox(QWidget* parent, const QString& field, bool hangul);
// "고객번호" / "고객성명": shown, never entered.
QLineEdit* shownBox(QWidget* parent, const QString& field);
MoneyEdit* moneyBox(QWidget* parent, const QString& field);
// The unbound sale date ("GDate"), today.
DateEdit* dateBox(QWidget* parent);

// An amount box's value; refused (sales::Refused, naming the caption) when
// its text is not a number.
double amount(const MoneyEdit* box, const QString& caption);

// Runs the settlement. A refusal (a wrong payment kind, an amount or a date
// that is no such thing) is shown as a message; any other failure in the
// error box. True when it was saved.
bool settle(QWidget* dialog, const std::function<void()>& fn);

// Appends a history row for the current customer (its number and name).
void appendForCustomer(store::Table* row, store::Table* customer);

// Cancels the row the dialog worked on when it is still pending.
void cancelPending(store::Table* row);

// Two caption/box columns: put(row, col, caption, box).
void put(QGridLayout* g, int row, int col, const QString& caption, QWidget* box);

// A list box that also takes free text (a payment kind box the user emptied
// is refused on apply, not here), named after its field, without a row's limit.
QComboBox* choice(QWidget* parent, const char* field, const QStringList& items);

// A focus-out that really leaves the box: a message box or an open list
// taking the focus does not.
bool leaving(const QFocusEvent* e);

// Puts an amount worked out from other boxes into a box and its field.
void putAmount(store::Table* row, MoneyEdit* box, const QString& field, double value);

} // namespace saleform
