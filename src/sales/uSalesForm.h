#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class MoneyEdit;
class QComboBox;
class QFocusEvent;
class QWidget;

namespace store {
class Table;
}

// Small pieces the sale dialogs share.
namespace salesform {

// A field of every row of a table, in the table's order; the table's current
// row is kept (the customer screen shows it).
QStringList column(store::Table* table, const char* field);

// A list box that also takes free text (a payment kind box the user emptied
// is refused on apply, not here), named after its field.
QComboBox* choice(QWidget* parent, const char* field, const QStringList& items);

// A focus-out that really leaves the box: a message box or an open list
// taking the focus does not.
bool leaving(const QFocusEvent* e);

// Puts an amount worked out from other boxes into a box and its field.
void putAmount(store::Table* row, MoneyEdit* box, const QString& field, double value);

// The amount in a box; refused with the box's caption when its text is not
// a number.
double amount(const MoneyEdit* box, const QString& caption);

// Runs one apply step: a refusal shows its text as a message, any other
// failure goes to the error box. True when the step went through.
bool attempt(QWidget* parent, const std::function<void()>& step);

} // namespace salesform
