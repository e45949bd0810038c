/*
 * Writes the rows of a data set out as an .xlsx workbook or as comma-terminated windows-949 text.
 * Both writers go the same way: check the field indexes, open the target, read row by row through
 * valueAt, and commit once the last byte is in. Failures leave as store::Error, and a QSaveFile
 * destroyed without commit() drops its temporary, so an existing file of that name stays as it
 * was. Both also share one idea of what counts as a number, so a value left empty in the sheet is
 * blank in the text too.
 */
#include "analysis/Export.h"
#include "store/DataSet.h"
#include "store/Error.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <xlsxwriter.h>
#include <algorithm>
#include <cmath>
#include <memory>

using store::DataSet;
using store::Error;
using store::FieldInfo;
using store::FieldType;

namespace analysis {

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

// Being noreturn, it lets callers use a pointer or a result right after the failed test without a
// return of their own.
[[noreturn]] void cannotWrite(const QString& path, const QString& why)
{
    throw Error(QStringLiteral("파일을 저장할 수 없습니다.\r%1\r%2").arg(shown(path), why));
}

// The target opened as a temporary beside it (renamed over it by commit()),
// before any work is done, so an unwritable place is known at once.
std::unique_ptr<QSaveFile> openTarget(const QString& path)
{
    // A blank name is refused here, where the message can say so; shown() would turn it into the
    // path of the current folder.
    if (path.trimmed().isEmpty())
        throw Error(QStringLiteral("저장할 파일 이름이 없습니다."));
    auto f = std::make_unique<QSaveFile>(path);
    if (!f->open(QIODevice::WriteOnly))
        cannotWrite(path, f->errorString());
    return f;
}

void commitTarget(QSaveFile& f, const QString& path)
{
    // commit() also returns false when an earlier write failed, so this is the last check on the
    // whole file and not just on the rename.
    if (!f.commit())
        cannotWrite(path, f.errorString());
}

bool isNumber(FieldType t) { return t == FieldType::Integer || t == FieldType::Float || t == FieldType::Auto; }

// A number field's value as a number; false when it is empty or no number.
bool numberOf(const QVariant& v, double* out)
{
    if (v.isNull() || !v.isValid())
        return false;
    bool ok = true;
    double d;
    // Text is read by C locale rules after trimming: " 12.5 " gives 12.5, while "1,234" is no
    // number because of its separator.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        d = s.toDouble(&ok);
        ok = ok && !s.isEmpty();
    } else {
        d = v.toDouble(&ok);
    }
    if (!ok || !std::isfinite(d))
        return false;
    *out = d;
    return true;
}

void tell(const ExportProgress& progress, int done, int total)
{
    if (!progress)
        return;
    // Spreads the calls over the run: 1,000 rows give a step of 5, fewer than 400 a step of 1. The
    // test for done == total brings the last call even when total is no multiple of the step. With
    // no rows the callback gets 0 of 0, so it must not divide by total blindly.
    const int step = qMax(1, total / 200);
    if (done == total || done % step == 0)
        progress(done, total);
}

void checkField(const DataSet& ds, int field)
{
    if (field < 0 || field >= ds.fieldCount())
        throw Error(QStringLiteral("내보낼 항목이 올바르지 않습니다. (%1)").arg(field));
}

// ---- text ------------------------------------------------------------------

QString textValue(const QVariant& v, const FieldInfo& f)
{
    if (!isNumber(f.type))
        return store::variantToText(v, f.type) + QLatin1Char(',');
    double d;
    if (!numberOf(v, &d))
        return QStringLiteral("  ,");
    // Fifteen digits hide binary rounding: 0.1 + 0.2 comes out as "0.3,".
    if (f.type == FieldType::Float)
        return QString::number(d, 'g', 15) + QLatin1Char(',');
    // Integer and Auto fields both end here, rounded with halves away from zero: 2.5 gives "3,"
    // and -2.5 gives "-3,".
    return QString::number(qint64(std::llround(d))) + QLatin1Char(',');
}

// ---- spreadsheet -----------------------------------------------------------

// Pixels of a grid column to a spreadsheet column width in characters of the
// default font (7 pixels a digit, 5 pixels of padding).
double widthInChars(int pixels)
{
    if (pixels <= 0)
        return LXW_DEF_COL_WIDTH;
    // One character takes 7 + 5 = 12 pixels. Below that the width shrinks in proportion (6 pixels
    // give 0.5), since the formula underneath would reach zero at 5 pixels and go negative. Both
    // give 1 at 12; 75 pixels give 10.
    if (pixels <= 12)
        return pixels / 12.0;
    return (pixels - 5) / 7.0;
}

// Texts may not carry control characters into the sheet's XML, and a cell
// holds at most 32,767 characters.
bool isControl(QChar c)
{
    // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0 allows.
    return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r');
}

// Each control character becomes one space, so words stay apart and the length is unchanged. The
// result is UTF-8, which libxlsxwriter expects.
QByteArray cellText(QString s)
{
    if (std::any_of(s.cbegin(), s.cend(), isControl))
        std::replace_if(s.begin(), s.end(), isControl, QLatin1Char(' '));
    constexpr int kCellMax = 32767;
    // libxlsxwriter returns an error for a longer string, and that error would end the whole
    // export.
    if (s.size() > kCellMax)
        s.truncate(kCellMax);
    return s.toUtf8();
}

QString xlsxError(lxw_error e) { return QString::fromUtf8(lxw_strerror(e)); }

// Frees the workbook when an exception leaves writeXlsx. The result of the close is dropped here,
// so the normal path releases the pointer and closes by itself to see the error.
struct WorkbookCloser {
    void operator()(lxw_workbook* wb) const
    {
        if (wb)
            workbook_close(wb);
    }
};

} // namespace

// Works on each ";" section by itself, so the negative form keeps its sign: "-,0" has its run from
// index 1 and becomes "-#,##0". Everything before and after the run is copied as it stands,
// decimals included.
QString spreadsheetFormat(const QString& displayFormat)
{
    QStringList out;
    for (const QString& section : displayFormat.split(QLatin1Char(';'))) {
        // The integer part: the first run of digit places and separators
        // outside quotes. With a separator in it, it becomes the usual
        // "#,##0" form (our "###,##0" and ",0" mean the same; a trailing
        // separator would divide by 1,000 in a spreadsheet).
        int begin = -1, end = -1;
        // A null character means outside quotes; otherwise it holds the mark that must close them,
        // so the other kind of mark inside is plain text.
        QChar quote;
        for (int i = 0; i < section.size(); ++i) {
            const QChar c = section.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            const bool opensQuote = c == QLatin1Char('"') || c == QLatin1Char('\'');
            // Quotes matter only ahead of the run. Once the run has begun, a quote is no digit
            // place and ends it below.
            if (opensQuote && begin < 0) {
                quote = c;
                continue;
            }
            const bool place = c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',');
            if (place && begin < 0)
                begin = i;
            if (!place && begin >= 0) {
                end = i;
                break;
            }
        }
        if (begin < 0) {
            out << section;
            continue;
        }
        if (end < 0)
            end = int(section.size());
        const QString run = section.mid(begin, end - begin);
        // Without a separator, as in "0.00", the section already means the same in a spreadsheet.
        if (!run.contains(QLatin1Char(','))) {
            out << section;
            continue;
        }
        // The zeros are kept because they force digits to show, and "#" fills up to four places,
        // the fewest that can hold a separator. ",0" has one zero: "###0", then "#,##0". Five
        // zeros give "00,000".
        const int zeros = int(run.count(QLatin1Char('0')));
        QString digits = QString(qMax(4, zeros) - zeros, QLatin1Char('#')) + QString(zeros, QLatin1Char('0'));
        // Going from right to left keeps the positions still to come valid: seven zeros get a
        // comma at 4, then at 1, giving "0,000,000".
        for (int i = int(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(i, QLatin1Char(','));
        out << section.left(begin) + digits + section.mid(end);
    }
    return out.join(QLatin1Char(';'));
}

void writeXlsx(const QString& path, DataSet& ds, const QVector<ExportColumn>& columns, const ExportProgress& progress)
{
    // Comes before the target is opened, as the indexes go unchecked into fieldInfo() and
    // valueAt() from here on.
    for (const ExportColumn& c : columns)
        checkField(ds, c.field);
    std::unique_ptr<QSaveFile> target = openTarget(path);

    // libxlsxwriter writes to a file name of its own; the finished workbook
    // is then copied into the target.
    QTemporaryFile work(QDir::tempPath() + QStringLiteral("/vetly-xlsx-XXXXXX.xlsx"));
    if (!work.open())
        cannotWrite(path, work.errorString());
    // Opening was needed only to create the file and fix its unique name. It is closed so that the
    // library can open it by name; the object still removes it when it goes out of scope.
    work.close();
    const QByteArray workName = QFile::encodeName(work.fileName());
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());

    lxw_workbook_options options{};
    // Rows go out to a temporary file as they are written, so a list of a
    // hundred thousand rows does not sit in memory cell by cell.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    // Declared after work and tmpDir, so on a throw the workbook is closed before its file is
    // removed and its folder name freed.
    std::unique_ptr<lxw_workbook, WorkbookCloser> wb(workbook_new_opt(workName.constData(), &options));
    if (!wb)
        cannotWrite(path, QStringLiteral("엑셀 파일을 만들지 못했습니다."));
    lxw_worksheet* ws = workbook_add_worksheet(wb.get(), nullptr);
    if (!ws)
        cannotWrite(path, QStringLiteral("엑셀 파일을 만들지 못했습니다."));

    lxw_format* bold = workbook_add_format(wb.get());
    format_set_bold(bold);
    // One number format per distinct display format.
    QHash<QString, lxw_format*> formats;
    QVector<lxw_format*> columnFormat(columns.size(), nullptr);
    // These pointers are not owned and are used until the last row, so the data set's fields must
    // not change meanwhile, not even from the progress callback.
    QVector<const FieldInfo*> infos(columns.size());
    for (int c = 0; c < columns.size(); ++c) {
        const FieldInfo& f = ds.fieldInfo(columns[c].field);
        infos[c] = &f;
        if (!isNumber(f.type))
            continue;
        const QString fmt = spreadsheetFormat(f.displayFormat);
        if (fmt.isEmpty())
            continue;
        // A reference into the hash, so filling it in also stores the format for the next column
        // with the same text. The workbook owns the formats and frees them on closing.
        lxw_format*& slot = formats[fmt];
        if (!slot) {
            slot = workbook_add_format(wb.get());
            format_set_num_format(slot, fmt.toUtf8().constData());
        }
        columnFormat[c] = slot;
    }

    for (int c = 0; c < columns.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), widthInChars(columns[c].width), nullptr);

    lxw_error err = LXW_NO_ERROR;
    // Keeps the first error, the one worth reporting. The rest of the current row is still tried;
    // the row loop stops before the next.
    auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && err == LXW_NO_ERROR)
            err = e;
    };
    for (int c = 0; c < columns.size(); ++c) {
        const QString title = infos[c]->caption.isEmpty() ? infos[c]->name : infos[c]->caption;
        check(worksheet_write_string(ws, 0, lxw_col_t(c), cellText(title).constData(), bold));
    }

    const int total = ds.recordCount();
    tell(progress, 0, total);
    // Sheet row 0 holds the titles, so data row r goes to r + 1. Rows must be written from the top
    // down: in constant memory mode a finished row is gone from memory and cannot be reached
    // again.
    for (int r = 0; r < total && err == LXW_NO_ERROR; ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < columns.size(); ++c) {
            const FieldInfo& f = *infos[c];
            const QVariant v = ds.valueAt(r, columns[c].field);
            if (isNumber(f.type)) {
                double d;
                if (numberOf(v, &d))
                    check(worksheet_write_number(ws, row, lxw_col_t(c), d, columnFormat[c]));
            } else if (f.type == FieldType::Blob || f.type == FieldType::Graphic) {
                continue;   // pictures have no cell form
            } else {
                const QString s = store::variantToText(v, f.type);
                if (!s.isEmpty())
                    check(worksheet_write_string(ws, row, lxw_col_t(c), cellText(s).constData(), nullptr));
            }
        }
        tell(progress, r + 1, total);
    }
    if (err != LXW_NO_ERROR)
        cannotWrite(path, xlsxError(err));

    // workbook_close() frees the workbook even when it fails, so ownership is given up first;
    // otherwise the deleter would close it again. The .xlsx itself is only put together in this
    // call, so the copy below has to follow it.
    const lxw_error closed = workbook_close(wb.release());
    if (closed != LXW_NO_ERROR)
        cannotWrite(path, xlsxError(closed));

    QFile book(work.fileName());
    if (!book.open(QIODevice::ReadOnly))
        cannotWrite(path, book.errorString());
    char buf[1 << 16];
    for (;;) {
        // read() gives 0 at the end and a negative count on error; taking both as the end would
        // commit a cut-off workbook.
        const qint64 n = book.read(buf, sizeof buf);
        if (n < 0)
            cannotWrite(path, book.errorString());
        if (n == 0)
            break;
        if (target->write(buf, n) != n)
            cannotWrite(path, target->errorString());
    }
    commitTarget(*target, path);
}

void writeText(const QString& path, DataSet& ds, const QVector<int>& fields, const ExportProgress& progress)
{
    for (int f : fields)
        checkField(ds, f);
    std::unique_ptr<QSaveFile> target = openTarget(path);

    // A name outside Qt's built-in encodings may be unknown to a given build, so it is tested
    // before any row is read.
    QStringEncoder encode("windows-949");
    if (!encode.isValid())
        throw Error(QStringLiteral("windows-949 문자 코드를 쓸 수 없습니다."));
    QVector<const FieldInfo*> infos;
    for (int f : fields)
        infos << &ds.fieldInfo(f);

    const QLatin1String crlf("\r\n");
    // The buffer starts with the line end that makes the empty first line, so a list without rows
    // still gives a file of two bytes.
    QByteArray chunk = QByteArray(crlf.data(), crlf.size());
    auto flush = [&] {
        if (target->write(chunk) != chunk.size())
            cannotWrite(path, target->errorString());
        chunk.clear();
    };
    const int total = ds.recordCount();
    tell(progress, 0, total);
    QString line;
    for (int r = 0; r < total; ++r) {
        line.clear();
        for (int i = 0; i < fields.size(); ++i)
            line += textValue(ds.valueAt(r, fields[i]), *infos[i]);
        line += crlf;
        chunk += encode.encode(line);
        // Rows are gathered to about 64 KB per write; the buffer may pass that by one row.
        if (chunk.size() > (1 << 16))
            flush();
        tell(progress, r + 1, total);
    }
    // Writes what is left below the limit, which for a short list is the whole file.
    flush();
    commitTarget(*target, path);
}

} // namespace analysis
