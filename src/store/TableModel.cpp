#include "store/TableModel.h"
#include "store/DataSet.h"
#include "store/Error.h"
#include <QMetaObject>

namespace store {

TableModel::TableModel(DataSet* ds, QObject* parent) : QAbstractTableModel(parent), m_ds(ds)
{
    connect(ds, &DataSet::rowsReset, this, &TableModel::rowsChanged);
    connect(ds, &DataSet::opened, this, &TableModel::reset);
    connect(ds, &DataSet::closed, this, &TableModel::reset);
    connect(ds, &DataSet::rowChanged, this, [this](int row) {
        if (row >= 0 && row < m_rows)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    refreshColumns();
}

void TableModel::refreshColumns()
{
    beginResetModel();
    m_failed = false;
    QVector<int> columns;
    QStringList captions;
    if (m_ds)
        for (int i = 0; i < m_ds->fieldCount(); ++i)
            if (m_ds->fieldInfo(i).visible) {
                columns << i;
                captions << m_ds->fieldInfo(i).caption;
            }
    const bool changed = columns != m_columns || captions != m_captions;
    m_columns = columns;
    m_captions = captions;
    m_rows = liveRows();
    endResetModel();
    if (changed)
        Q_EMIT columnsChanged();
}

void TableModel::reset() { refreshColumns(); }

void TableModel::rowsChanged()
{
    // A detail that follows its master gets a new set of rows on every move.
    // Telling the grid which rows came or went and that the rest changed
    // keeps its layout, columns and scroll bars, where a reset makes it lay
    // out and repaint everything again.
    const int rows = liveRows();
    m_failed = false;
    if (rows < m_rows) {
        beginRemoveRows(QModelIndex(), rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    } else if (rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        const int before = m_rows;
        m_rows = rows;
        endInsertRows();
        if (before > 0 && !m_columns.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(before - 1, int(m_columns.size()) - 1), {Qt::DisplayRole, Qt::EditRole});
        return;
    }
    if (rows > 0 && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rows - 1, int(m_columns.size()) - 1), {Qt::DisplayRole, Qt::EditRole});
}

QStringList TableModel::widestTexts(int column) const
{
    const int f = fieldAt(column);
    if (!m_ds || f < 0)
        return {};
    const FieldInfo& info = m_ds->fieldInfo(f);
    switch (info.type) {
    case FieldType::Float:
        // Nine digits with their separators and a sign: money up to a
        // hundred million won.
        return {formatForDisplay(QVariant(-999999999.0), info)};
    case FieldType::Integer:
    case FieldType::Auto:
        return {formatForDisplay(QVariant(qlonglong(-999999)), info)};
    case FieldType::Boolean:
        return {QStringLiteral("False")};
    case FieldType::Text:
    case FieldType::Memo: {
        if (info.size <= 0)
            return {QString(10, QLatin1Char('0'))};
        // A Hangul syllable takes two of the field's bytes; codes, dates,
        // telephone and resident numbers fill short fields with digits.
        QStringList texts{QString((info.size + 1) / 2, QChar(0xAC00))};
        if (info.size <= 16)
            texts << QString(info.size, QLatin1Char('0'));
        return texts;
    }
    default:
        return {};
    }
}

int TableModel::fieldAt(int column) const { return column >= 0 && column < m_columns.size() ? m_columns[column] : -1; }

int TableModel::columnOf(int field) const { return int(m_columns.indexOf(field)); }

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int TableModel::liveRows() const { return !m_ds || !m_ds->active() ? 0 : m_ds->recordCount(); }

int TableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!m_ds || !index.isValid())
        return QVariant();
    const int f = fieldAt(index.column());
    if (f < 0)
        return QVariant();
    const FieldInfo& info = m_ds->fieldInfo(f);
    if (role == Qt::TextAlignmentRole) {
        const bool number = info.type == FieldType::Integer || info.type == FieldType::Float || info.type == FieldType::Auto;
        return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    // Rows the data set no longer holds, before the grid hears of it.
    if (index.row() >= liveRows())
        return QVariant();
    // Called while a grid paints: an error thrown from here would cross Qt's
    // event loop. The cell stays empty and the failure is reported once,
    // after the paint, until the rows are read again.
    try {
        const QVariant v = m_ds->valueAt(index.row(), f);
        return role == Qt::DisplayRole ? formatForDisplay(v, info) : v;
    } catch (const Error& e) {
        reportOnce(e.text());
    } catch (const std::exception& e) {
        reportOnce(QString::fromLocal8Bit(e.what()));
    }
    return QVariant();
}

void TableModel::reportOnce(const QString& text) const
{
    if (m_failed)
        return;
    m_failed = true;
    auto* self = const_cast<TableModel*>(this);
    QMetaObject::invokeMethod(self, [self, text] { Q_EMIT self->readFailed(text); }, Qt::QueuedConnection);
}

QVariant TableModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole || !m_ds)
        return QVariant();
    if (o == Qt::Vertical)
        return section + 1;
    const int f = fieldAt(section);
    return f < 0 ? QVariant() : QVariant(m_ds->fieldInfo(f).caption);
}

} // namespace store
