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

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // Rows could not be read while the grid painted; sent once (queued) until
    // the model is reset.
    void readFailed(const QString& text);

private:
    void reset();
    void reportOnce(const QString& text) const;
    mutable bool m_failed = false;
    QPointer<DataSet> m_ds;
    QVector<int> m_columns;
};

} // namespace store
