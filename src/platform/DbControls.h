#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <functional>
#include <QPointer>
#include <QTableView>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class DateEdit;
class MoneyEdit;

#include "store/DataSet.h"

namespace store {
class Table;
class TableModel;
}

// Ties edit boxes to fields of a table's current row: they show the row when
// it moves or changes state, and write into the edit buffer when left (and
// on flush(), which a dialog calls before posting). Only a box whose content
// changed since it was loaded (or last written) is written, so a box that
// shows a value in a shorter form than the field holds (an amount without its
// decimals) never cuts the stored value; a field still empty takes the box's
// own empty form (a date's blank mask). A value the field refuses (a letter
// in a number) shows the store's message, is not taken, and the box goes back
// to the field's value.
class DbBinder : public QObject {
    Q_OBJECT
public:
    DbBinder(store::Table* table, QWidget* owner);

    void bind(QLineEdit* w, const QString& field);   // also MoneyEdit, DateEdit
    void bind(QComboBox* w, const QString& field);   // the text of the choice
    void bind(QPlainTextEdit* w, const QString& field);
    void bind(QCheckBox* w, const QString& field);

    // Table to boxes.
    void load();
    // Boxes to table; false (message shown) when a value was refused.
    bool flush();

private:
    struct Link {
        QPointer<QWidget> w;
        int field;
        // The box's content as last loaded or written (see content()).
        QString shown;
    };
    bool write(Link& l);
    void loadOne(Link& l);
    Link* linkOf(QWidget* w);
    void bindLink(QWidget* w, int field);
    int fieldOf(const QString& name);
    // What the box holds, in a form that tells every change apart (amounts
    // to the last bit).
    static QString content(const QWidget* w);

    store::Table* m_table;
    QWidget* m_owner;
    QList<Link> m_links;
    bool m_loading = false;
};

// A read-only grid over a table or query that keeps the selection on the
// data set's current row, and moves the data set when the user picks a row.
// Each column is as wide as its caption and the widest value its field can
// hold (long texts up to a limit), set once when the data set or its columns
// change, never from the rows on each move. A screen may set its own widths
// after setDataSet().
class DbGrid : public QTableView {
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);
    void setDataSet(store::DataSet* ds, store::TableModel* model);
    store::DataSet* dataSet() const { return m_ds; }
    // Room a column gets beside its text (the cell's margins and grid line).
    int cellMargin() const;
    // The widest a column of long text gets, in Hangul syllables.
    static constexpr int kLongTextChars = 28;
    // The cells of a field show what rule makes of their text.
    void setFieldText(const QString& field, std::function<QString(const QString&)> rule);
    // What a cell shows: its text as the model gives it, after the field's rule.
    QString cellText(const QModelIndex& index) const { return shownText(index, index.data().toString()); }
    QString shownText(const QModelIndex& index, const QString& text) const;

protected:
    void changeEvent(QEvent* e) override;
    // Home and End go to the first and the last row: a list picks rows,
    // its columns are only read.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void followDataSet();
    void followUser(const QModelIndex& current);
    void fitColumns();

    QPointer<store::DataSet> m_ds;
    bool m_syncing = false;
    QHash<QString, std::function<QString(const QString&)>> m_fieldText;
};
