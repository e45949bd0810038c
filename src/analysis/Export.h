#pragma once
#include <QString>
#include <QVector>
#include <functional>

namespace store {
class DataSet;
}

// The analysis list written out for other programs: a spreadsheet (.xlsx)
// and the comma-terminated text file older tools of the shop read.
namespace analysis {

struct ExportColumn {
    int field;   // field index in the data set
    int width;   // grid column width in pixels
};

// done rows of total; called every few rows and once at the end, so a gauge
// can follow and the window can keep painting.
using ExportProgress = std::function<void(int done, int total)>;

// Row 1 the columns' titles (caption, or the field name) in bold, then one
// row per data-set row: numbers as numbers in their display format, texts as
// texts, empty numbers as empty cells. Column widths follow the grid's.
// The file is written beside under a temporary name and renamed at the end,
// so a failure never leaves a half-written file under the name. Throws
// store::Error naming the file. The data set keeps its current row.
void writeXlsx(const QString& path, store::DataSet& ds, const QVector<ExportColumn>& columns,
               const ExportProgress& progress = {});

// An empty first line, then per row each field's value followed by ",":
// integers plain, floats in general form (up to 15 significant digits, no
// separators), an empty or unreadable number as "  ,", other fields as their
// text. CRLF line ends, windows-949 bytes. Written and thrown as writeXlsx.
void writeText(const QString& path, store::DataSet& ds, const QVector<int>& fields,
               const ExportProgress& progress = {});

// A display format of ours ("###,##0;-###,##0", ",0;-,0", "#,##0.0") as a
// spreadsheet number format ("#,##0;-#,##0", "#,##0", "#,##0.0"); empty for
// an empty format.
QString spreadsheetFormat(const QString& displayFormat);

} // namespace analysis
