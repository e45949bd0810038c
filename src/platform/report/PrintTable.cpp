#include "platform/report/PrintTable.h"
#include "platform/Prompter.h"
#include "platform/report/Render.h"
#include "platform/report/uPreview.h"
#include "store/DataSet.h"
#include "store/Error.h"
#include <QFontMetricsF>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

using report::Context;
using report::Font;
using report::Mm;
using store::DataSet;

namespace {

constexpr qreal kPx = 25.4 / 96.0;   // a report pixel in mm
constexpr int kMeasuredRows = 1000;  // rows measured to share out the widths

bool isNumber(store::FieldType t)
{
    return t == store::FieldType::Integer || t == store::FieldType::Float || t == store::FieldType::Auto;
}

// The chosen fields by position, read by row number: the report walks the
// rows without moving the data set's cursor, so grids on it stay put and
// nothing reloads per row. Values come as the grid shows them.
class RowSource : public report::Source {
public:
    RowSource(DataSet& ds, QVector<int> fields) : m_ds(ds), m_fields(std::move(fields)) {}

    static QString key(int column) { return QStringLiteral("c%1").arg(column); }

    QString text(int row, int column) const
    {
        const int f = m_fields[column];
        return store::formatForDisplay(m_ds.valueAt(row, f), m_ds.fieldInfo(f));
    }
    bool first() override
    {
        m_row = 0;
        return m_row < m_ds.recordCount();
    }
    bool next() override
    {
        ++m_row;
        return m_row < m_ds.recordCount();
    }
    QVariant value(const QString& field) const override
    {
        const int column = field.mid(1).toInt();
        if (m_row < 0 || m_row >= m_ds.recordCount() || column < 0 || column >= m_fields.size())
            return QVariant();
        return text(m_row, column);
    }
    QStringList fields() const override
    {
        QStringList out;
        for (int c = 0; c < m_fields.size(); ++c)
            out << key(c);
        return out;
    }

private:
    DataSet& m_ds;
    QVector<int> m_fields;
    int m_row = -1;
};

// Remembers the row (and freezes the controls) while the list is made and
// shown; puts both back however it ends.
class Hold {
public:
    Hold(DataSet& ds, bool freeze) : m_ds(ds), m_row(ds.recNo()), m_freeze(freeze)
    {
        if (m_freeze)
            m_ds.disableControls();
    }
    ~Hold()
    {
        try {
            if (m_row > 0 && m_ds.recNo() != m_row)
                m_ds.setRecNo(m_row);
        } catch (const store::Error&) {
            // The row cannot be gone back to (the data set changed): it stays where it is.
        }
        if (m_freeze)
            m_ds.enableControls();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    DataSet& m_ds;
    int m_row;
    bool m_freeze;
};

// Column widths in mm that fill the page width: each column as wide as its
// title or its widest value among the first rows (plus room between
// columns). When they do not fit, the widest columns give way first, so
// numbers and dates stay whole and long texts are cut; when they leave room,
// every column gets its share of it.
QVector<qreal> shareWidths(DataSet& ds, const RowSource& rows, const QVector<int>& columns, qreal width,
                           const Font& cell, const Font& head)
{
    // Measured at the resolution a layout measures text in.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(report::kDotsPerMm * 1000));
    device.setDotsPerMeterY(qRound(report::kDotsPerMm * 1000));
    const QFontMetricsF cellMetrics(report::qFont(cell), &device), headMetrics(report::qFont(head), &device);
    auto mm = [](qreal dots) { return dots / report::kDotsPerMm; };
    const int measured = qMin(ds.recordCount(), kMeasuredRows);
    QVector<qreal> natural(columns.size());
    qreal total = 0;
    for (int c = 0; c < columns.size(); ++c) {
        const store::FieldInfo& f = ds.fieldInfo(columns[c]);
        qreal widest = mm(headMetrics.horizontalAdvance(f.caption.isEmpty() ? f.name : f.caption));
        for (int r = 0; r < measured; ++r)
            widest = qMax(widest, mm(cellMetrics.horizontalAdvance(rows.text(r, c))));
        natural[c] = qMax<qreal>(widest, 5) + 2.5;
        total += natural[c];
    }
    if (columns.isEmpty() || total <= 0)
        return natural;
    if (total <= width) {
        for (qreal& w : natural)
            w *= width / total;
        return natural;
    }
    // The cap that makes the capped widths add up to the page width.
    QVector<qreal> sorted = natural;
    std::sort(sorted.begin(), sorted.end());
    qreal below = 0, cap = width / columns.size();
    for (int i = 0; i < sorted.size(); ++i) {
        const qreal c = (width - below) / (sorted.size() - i);
        if (c <= sorted[i]) {
            cap = c;
            break;
        }
        below += sorted[i];
    }
    for (qreal& w : natural)
        w = qMin(w, cap);
    return natural;
}

} // namespace

report::Document TQRPrintTable::document() const
{
    if (!dataSet)
        throw store::Error(QStringLiteral("No DataSet for TQRPrintTable"));
    DataSet& ds = *dataSet;
    Hold hold(ds, freezeControls);

    QVector<int> columns;
    if (fields.isEmpty()) {
        for (int i = 0; i < ds.fieldCount(); ++i)
            if (ds.fieldInfo(i).visible)
                columns << i;
    } else {
        for (const QString& name : fields)
            columns << ds.fieldByName(name).index();
    }
    RowSource rows(ds, columns);

    report::Report r;
    r.page(paperSize, orientation, margins).title(title);
    const qreal width = r.printableMm().width();
    const Font cell(9);
    const Font head(9, true);
    const QVector<qreal> widths = shareWidths(ds, rows, columns, width, cell, head);

    const qreal line = detailHeight * kPx;
    r.title().height(12).text({0, 0, width, 10}, title, report::Center, Font(14, true));
    r.pageFooter().height(6).pageNumber({0, 1, width, 5});
    report::Band& header = r.columnHeader().height(7);
    report::Band& detail = r.detail().height(line);
    qreal x = 0;
    for (int c = 0; c < columns.size(); ++c) {
        const store::FieldInfo& f = ds.fieldInfo(columns[c]);
        const qreal w = widths[c];
        const report::Align align = isNumber(f.type) ? report::Right : report::Left;
        const Mm inside{x + 1, 0, qMax<qreal>(0, w - 2), 0};   // 2 mm between columns
        header.text({inside.x, 0.5, inside.w, 5.5}, f.caption.isEmpty() ? f.name : f.caption, align, head);
        detail.field({inside.x, 0, inside.w, line}, RowSource::key(c), {}, align, cell);
        x += w;
    }
    header.line({0, 6.5, width, 0}, 0.3);
    return r.layout(rows);
}

void TQRPrintTable::print(bool preview) const
{
    if (!dataSet) {
        Prompter::get().error(QStringLiteral("No DataSet for TQRPrintTable"), parent);
        return;
    }
    Hold hold(*dataSet, freezeControls);
    const report::Document doc = document();
    if (beforePrint)
        beforePrint();
    if (preview) {
        TFrmPreview::show(doc, parent);
    } else {
        QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
        QString error;
        if (!report::print(doc, printer, &error)) {
            if (afterPrint)
                afterPrint();
            throw store::Error(error);
        }
    }
    if (afterPrint)
        afterPrint();
}
