#pragma once
#include <QList>
#include <QWidget>

class QToolButton;
namespace store {
class Table;
}

// A row of buttons that moves over a table and edits its current row:
// first, previous, next, last, add, delete, edit, save, cancel, refresh.
// The buttons are enabled as the table's position and state allow.
class DbNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    DbNavigator(store::Table* table, QWidget* parent = nullptr);

    QToolButton* button(Button b) const { return m_buttons.at(b); }
    // Asked before a row is deleted; "" deletes without asking.
    void setDeleteQuestion(const QString& text) { m_deleteQuestion = text; }

Q_SIGNALS:
    // Before a save: a window with boxes moves their texts into the row here.
    void beforePost();

public Q_SLOTS:
    void press(Button b);
    void updateButtons();

private:
    store::Table* m_table;
    QList<QToolButton*> m_buttons;
    QString m_deleteQuestion;
};
