#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <QVector>

namespace store {

class DataSet;

// A grid model over a table or query: its visible fields as columns with
// their captions, numbers through their display formats, rows fetched on
// demand. Follows the data set's change signals.
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableModel(DataSet* ds, QObject* parent = nullptr);

    DataSet* dataSet() const { return m_ds; }
    int fieldAt(int column) const;   // field index of a model column
    int columnOf(int field) const;   // model column of a field, -1 when hidden
    // Re-reads captions and visibility after a screen changed them.
    void refreshColumns();
    // What the widest values of a column look like: the widest value its
    // field can sensibly hold, in the grid's display form (a text field's
    // size in Hangul and, for short fields, in digits; a number formatted
    // with its separators). Grids size their columns from these once.
    QStringList widestTexts(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // Rows could not be read while the grid painted; sent once (queued) until
    // the model is reset.
    void readFailed(const QString& text);
    // The visible fields or their captions changed (after the reset).
    void columnsChanged();

private:
    void reset();
    void rowsChanged();
    int liveRows() const; // what the data set holds now
    void reportOnce(const QString& text) const;
    mutable bool m_failed = false;
    QPointer<DataSet> m_ds;
    QVector<int> m_columns;
    QStringList m_captions;
    // Rows as last told to the views; the data set's own count moves first.
    int m_rows = 0;
};

} // namespace store
