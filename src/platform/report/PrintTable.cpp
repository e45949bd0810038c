#include "platform/report/PrintTable.h"
#include "base/CodePage.h"
#include "platform/Prompter.h"
#include "platform/report/Render.h"
#include "platform/report/uPreview.h"
#include "store/DataSet.h"
#include "store/Error.h"
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

using report::Context;
using report::Font;
using report::Mm;
using store::DataSet;

namespace {

constexpr qreal kPx = 25.4 / 96.0;   // a report pixel in mm
constexpr int kMeasuredRows = 1000;  // rows looked at to share out the widths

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

// How wide a text prints, in windows-949 bytes: a Hangul syllable takes
// about two digits' room.
int textWidth(const QString& s)
{
    const int n = codepage::cp949Length(s);
    return n < 0 ? int(s.size()) * 2 : n;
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

    // Each column's share of the width: its caption or its widest value
    // among the first rows, within sensible bounds.
    QVector<qreal> weight(columns.size());
    const int measured = qMin(ds.recordCount(), kMeasuredRows);
    for (int c = 0; c < columns.size(); ++c) {
        const store::FieldInfo& f = ds.fieldInfo(columns[c]);
        int widest = textWidth(f.caption.isEmpty() ? f.name : f.caption);
        for (int r = 0; r < measured; ++r)
            widest = qMax(widest, textWidth(rows.text(r, c)));
        weight[c] = std::clamp(widest, 4, 40) + 1;
    }

    report::Report r;
    r.page(paperSize, orientation, margins).title(title);
    const qreal width = r.printableMm().width();
    qreal total = 0;
    for (qreal w : weight)
        total += w;

    const Font cell(9);
    const Font head(9, true);
    const qreal line = detailHeight * kPx;
    r.title().height(12).text({0, 0, width, 10}, title, report::Center, Font(14, true));
    r.pageFooter().height(6).pageNumber({0, 1, width, 5});
    report::Band& header = r.columnHeader().height(7);
    report::Band& detail = r.detail().height(line);
    qreal x = 0;
    for (int c = 0; c < columns.size(); ++c) {
        const store::FieldInfo& f = ds.fieldInfo(columns[c]);
        const qreal w = total > 0 ? width * weight[c] / total : 0;
        const report::Align align = isNumber(f.type) ? report::Right : report::Left;
        const Mm inside{x + 0.5, 0, qMax<qreal>(0, w - 1), 0};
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
