/*
 * Turns one sheet of an .xlsx workbook into a header, rows of text and problems tied to their
 * rows. The constructor unpacks and parses what the sheets share: sheet names and part paths,
 * shared strings, and which cell styles show dates. sheet() then unpacks one sheet part, lets
 * SheetReader collect the texts by row and column in a single pass, and hands them to table(),
 * which picks the header and builds the rows. Limits on unpacked bytes, rows, columns and values
 * end a read with an exception, and ReadControl is passed down so that a long read can be called
 * off.
 */
#include "dataio/XlsxReader.h"
#include "maintenance/ZipArchive.h"
#include "store/Error.h"
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cctype>
#include <cmath>
#include <optional>

namespace xlsximport {

using dataimport::Problem;
using dataimport::SourceRow;
using dataimport::SourceTable;
using dataimport::ReadControl;
using dataimport::tooLarge;
namespace limits = dataimport::limits;

// Decodes _xHHHH_ escapes in one pass: "a_x000D_b" becomes a, a carriage return, b. Decoded
// characters are not scanned again, so "_x005F_x000D_" gives the literal text "_x000D_". Decoding
// the same text twice would therefore change it.
QString unescaped(const QString& text)
{
    qsizetype i = text.indexOf(QLatin1String("_x"));
    if (i < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    // An escape takes seven characters; a "_x" with fewer left ends the loop and goes out with the
    // tail.
    for (; i >= 0 && i + 7 <= text.size(); i = text.indexOf(QLatin1String("_x"), i)) {
        bool ok = text.at(i + 6) == QLatin1Char('_');
        const uint code = ok ? QStringView(text).mid(i + 2, 4).toUInt(&ok, 16) : 0;
        // Four hex digits exactly: "_x+12F_" is no escape.
        for (qsizetype k = i + 2; ok && k < i + 6; ++k)
            ok = text.at(k).unicode() < 0x80 && std::isxdigit(text.at(k).unicode()) != 0;
        // from stays where it is, so the rejected "_x" is copied later as plain text.
        if (!ok) {
            ++i;
            continue;
        }
        out += QStringView(text).mid(from, i - from);
        out += QChar(char16_t(code));
        i += 7;
        from = i;
    }
    out += QStringView(text).mid(from);
    return out;
}

namespace {

[[noreturn]] void notWorkbook(const QString& path)
{
    throw store::Error(QStringLiteral("엑셀 파일(.xlsx)이 아닙니다.\r\r%1").arg(QFileInfo(path).fileName()));
}

[[noreturn]] void damaged(const QString& path, const QString& part)
{
    throw store::Error(
        QStringLiteral("엑셀 파일을 읽을 수 없습니다(%1 손상).\r\r%2").arg(part, QFileInfo(path).fileName()));
}

QString count(qint64 n) { return QLocale(QLocale::Korean).toString(n); }

// Callers get past a Bad reference (placeCell counts on, mergedRange ignores the range), while
// Outside ends the read.
enum class Ref { Ok, Bad, Outside };

// "AB12" → column 27 (0-based), row 12. Outside: a place past XFD1048576,
// where no spreadsheet puts a cell.
Ref cellRef(QStringView ref, int* col, int* row)
{
    qint64 c = 0;
    qsizetype i = 0;
    while (i < ref.size() && ((ref[i] >= QLatin1Char('A') && ref[i] <= QLatin1Char('Z'))
                              || (ref[i] >= QLatin1Char('a') && ref[i] <= QLatin1Char('z')))) {
        // Base 26 with A as 1: "AB" gives 1, then 1 * 26 + 2 = 28, stored as column 27.
        if (c <= limits::kColumns)   // stops growing once it is past: no overflow
            c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    // Letters alone, digits alone and an empty reference are all Bad; placeCell relies on the last
    // for cells without an "r".
    if (i == 0 || i == ref.size())
        return Ref::Bad;
    qint64 r = 0;
    for (qsizetype j = i; j < ref.size(); ++j) {
        if (!ref[j].isDigit() || ref[j].unicode() > '9')
            return Ref::Bad;
        if (r <= limits::kSheetRows)
            r = r * 10 + (ref[j].unicode() - '0');
    }
    if (r < 1)
        return Ref::Bad;
    // Tested only after the whole reference has parsed, so "XFE1x" is Bad and not Outside. col and
    // row are written only for Ok.
    if (c > limits::kColumns || r > limits::kSheetRows)
        return Ref::Outside;
    *col = int(c - 1);
    *row = int(r);
    return Ref::Ok;
}

[[noreturn]] void outside(const QString& ref)
{
    tooLarge(QStringLiteral("시트의 끝(XFD%1)을 넘는 칸(%2)이 있습니다.").arg(limits::kSheetRows).arg(ref.left(40)));
}

// The inverse of the letters in cellRef, for a 0-based column. There is no zero digit, hence the c
// - 1: column 27 starts as c = 28, gives B, then c = 1 gives A, so "AB".
QString columnName(int col)
{
    QString s;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar('A' + (c - 1) % 26));
    return s;
}

// Built-in number formats that show a date.
bool builtInDate(int id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58); }

// Without the removal the d of "[Red]0.00" would make a plain number a date. A lone m is not taken
// as a sign, since it may mean minutes: "mm:ss" is no date here, "yyyy-mm" is.
bool dateFormatCode(QString code)
{
    // Quoted texts, escaped characters and [colour]/[locale] parts say nothing about dates.
    code.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\\\.|\\[[^\\]]*\\]")));
    code = code.toLower();
    return code.contains(QLatin1Char('y')) || code.contains(QLatin1Char('d'));
}

QString numberText(const QString& raw)
{
    bool ok = false;
    const double d = raw.toDouble(&ok);
    if (!ok)
        return raw;
    // Whole numbers lose their decimals and exponent: "12.0" gives "12", "1E3" gives "1000". Below
    // 1e15 a double holds each whole number exactly and fits qint64.
    if (std::floor(d) == d && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    // Fifteen digits drop the noise of binary fractions: "0.30000000000000004" gives "0.3".
    return QString::number(d, 'g', 15);
}

// The text of an <si> or <is>: its <t> and its runs' <t>, without the
// phonetic guide (<rPh>).
QString richText(QXmlStreamReader& x)
{
    // The element x stands on when called, so one loop serves <si> and <is>. On return x is at
    // that element's end tag, and the caller's loop goes on from there.
    const QString end = x.name().toString();
    QString out;
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && phonetic == 0)
                out += unescaped(x.readElementText());
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            else if (x.name() == end)
                break;
        }
    }
    return out;
}

QString attr(const QXmlStreamReader& x, const char* name)
{
    // Compares the local name, without its prefix: "id" finds r:id on a <sheet> and does not match
    // sheetId. A missing attribute gives an empty string.
    for (const QXmlStreamAttribute& a : x.attributes())
        if (a.name() == QLatin1String(name))
            return a.value().toString();
    return {};
}

// The same without a copy, for the sheet's cells: valid while attributes lives.
QStringView attrView(const QXmlStreamAttributes& attributes, QLatin1String name)
{
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == name)
            return a.value();
    return {};
}

} // namespace

// The shared parts are read in a fixed order. The relationships come before workbook.xml, which
// looks its sheets up in them. All four parts draw on one budget, and the cancel flag is honoured
// in each.
Workbook::Workbook(const QString& path, const ReadControl& control) : m_path(path)
{
    m_work = std::make_unique<QTemporaryDir>();
    if (!m_work->isValid())
        throw store::Error(QStringLiteral("임시 폴더를 만들 수 없습니다."));
    try {
        m_zip = std::make_unique<ziparchive::Reader>(path);
    } catch (const store::Error&) {
        notWorkbook(path);
    }
    // Maps a part's name to its index in the archive's entry list. Folders and links are left out,
    // so part() treats them as absent; of two entries with the same name the later one counts.
    const QList<ziparchive::Entry>& entries = m_zip->entries();
    for (int i = 0; i < entries.size(); ++i)
        if (!entries[i].folder && !entries[i].link)
            m_entries.insert(entries[i].name, i);
    if (!m_entries.contains(QStringLiteral("xl/workbook.xml")))
        notWorkbook(path);

    // What opening the workbook reads leaves the rest of the budget to a sheet.
    qint64 budget = limits::kWorkbookBytes;

    // Sheets by relationship id, in the workbook's order.
    QHash<QString, QString> targets;
    {
        QXmlStreamReader x(part(QStringLiteral("xl/_rels/workbook.xml.rels"), &budget, control));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
                // Targets are relative to xl/ or absolute in the archive: "worksheets/sheet1.xml"
                // and "/xl/worksheets/sheet1.xml" both become "xl/worksheets/sheet1.xml", the form
                // in which m_entries holds names.
                QString t = attr(x, "Target");
                t = t.startsWith(QLatin1Char('/')) ? t.mid(1) : QStringLiteral("xl/") + t;
                targets.insert(attr(x, "Id"), t);
            }
        }
    }
    {
        QXmlStreamReader x(part(QStringLiteral("xl/workbook.xml"), &budget, control));
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("workbookPr")) {
                const QString v = attr(x, "date1904");
                m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (x.name() == QLatin1String("sheet")) {
                if (m_names.size() >= limits::kColumns)
                    tooLarge(QStringLiteral("시트가 %1개를 넘습니다.").arg(count(limits::kColumns)));
                // Names and part paths grow together, so one index serves both lists. A sheet
                // without a relationship gets an empty path and keeps its place; it does not stop
                // the other sheets from being read.
                m_names << attr(x, "name");
                m_sheetParts << targets.value(attr(x, "id"));
            }
        }
        if (x.hasError())
            damaged(path, QStringLiteral("workbook.xml"));
    }
    if (m_names.isEmpty())
        notWorkbook(path);

    // Optional: a workbook may keep its texts inside the cells. An absent part comes back empty
    // and leaves m_shared empty, and a cell that then points into it is refused as damage.
    if (const QByteArray bytes = part(QStringLiteral("xl/sharedStrings.xml"), &budget, control, false); !bytes.isEmpty()) {
        QXmlStreamReader x(bytes);
        int n = 0;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                if (m_shared.size() >= limits::kCells)
                    tooLarge(QStringLiteral("값이 %1개를 넘습니다.").arg(count(limits::kCells)));
                // Empty strings are added too, because cells refer to a shared string by its
                // position.
                m_shared << richText(x);
                // Once every 16384 strings, so that reporting costs little beside the parsing.
                if ((++n & 0x3FFF) == 0)
                    control.step(x.characterOffset(), bytes.size());
            }
        }
        if (x.hasError())
            damaged(path, QStringLiteral("sharedStrings.xml"));
    }

    if (const QByteArray bytes = part(QStringLiteral("xl/styles.xml"), &budget, control, false); !bytes.isEmpty()) {
        QXmlStreamReader x(bytes);
        QSet<int> customDates;
        bool inCellXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                // Custom formats stand before cellXfs in a stylesheet, so customDates is filled by
                // the time the cell formats ask for it.
                if (x.name() == QLatin1String("numFmt")) {
                    if (dateFormatCode(attr(x, "formatCode")))
                        customDates.insert(attr(x, "numFmtId").toInt());
                } else if (x.name() == QLatin1String("cellXfs")) {
                    // Only the <xf> entries in cellXfs are what a cell's "s" counts through. The
                    // cellStyleXfs list uses the same element name, and counting it would shift
                    // each index in m_dateStyle.
                    inCellXfs = true;
                } else if (inCellXfs && x.name() == QLatin1String("xf")) {
                    // A spreadsheet keeps at most 64,000 cell formats.
                    if (m_dateStyle.size() >= 65536)
                        tooLarge(QStringLiteral("셀 서식이 너무 많습니다."));
                    const int id = attr(x, "numFmtId").toInt();
                    m_dateStyle << (builtInDate(id) || customDates.contains(id));
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        if (x.hasError())
            damaged(path, QStringLiteral("styles.xml"));
    }
    // Kept as a starting amount: sheet() works on a copy, so reading one sheet leaves the next
    // one's allowance as it was.
    m_sheetBudget = budget;
}

Workbook::~Workbook() = default;

// Unpacks one part to a scratch file, reads it back and charges its size to budget. A missing part
// is damage if required, otherwise an empty array. The scratch file has one fixed name, so two
// calls on the same Workbook must not overlap.
QByteArray Workbook::part(const QString& name, qint64* budget, const ReadControl& control, bool required) const
{
    const auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd()) {
        if (required)
            damaged(m_path, name);
        return {};
    }
    const ziparchive::Entry& e = m_zip->entries()[*it];
    // Refused by declared size before any unpacking. The message shows 64, from 64 * 1024 * 1024
    // >> 20.
    if (e.size > *budget)
        tooLarge(QStringLiteral("풀어 읽을 내용이 %1 MB를 넘습니다.").arg(limits::kWorkbookBytes >> 20));
    // Tests the cancel flag before the unpacking starts and sets progress back to 0 for this part.
    control.step(0, 1);
    const QString file = m_work->filePath(QStringLiteral("part"));
    // Only store::Error becomes damage. Cancelled, thrown out of the progress callback, is a type
    // of its own and passes this catch.
    try {
        // The declared size is the ceiling: unpacking stops past it.
        m_zip->extract(e, file, [&](qint64 done) { control.step(done, e.size); });
    } catch (const store::Error&) {
        QFile::remove(file);
        damaged(m_path, name);
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        damaged(m_path, name);
    // Asks for one byte more than declared, so a longer file shows up as a size mismatch just as a
    // shorter one does.
    const QByteArray bytes = f.read(e.size + 1);
    f.close();
    QFile::remove(file);
    if (bytes.size() != e.size)
        damaged(m_path, name);
    *budget -= bytes.size();
    return bytes;
}

namespace {

[[noreturn]] void tooManyCells() { tooLarge(QStringLiteral("값이 %1개를 넘습니다.").arg(count(limits::kCells))); }

// A <c> element as written: its type and style, and what it holds.
struct RawCell {
    QString type;
    int style = 0;
    // Kept apart from hasValue because a formula may have been saved without its result, which
    // text() reports as a problem.
    bool hasFormula = false;
    // Set by <v> or <is> even when its text is empty; a cell with formatting alone stays false and
    // is passed over.
    bool hasValue = false;
    QString raw;          // the <v> value
    QString inlineText;   // the <is> text
};

// One pass over a sheet part: the cells' texts by row and column, and the
// problems of the rows they are on.
class SheetReader {
public:
    // The arguments are held by reference and must outlive the reader; sheet() passes members of
    // the Workbook. The base 1899-12-30 allows for the 29 February 1900 that spreadsheets count:
    // serial 61 falls on 1900-03-01.
    SheetReader(const QString& path, const QString& part, const QStringList& shared, const QList<bool>& dateStyle,
                bool date1904)
        : m_path(path), m_part(part), m_shared(shared), m_dateStyle(dateStyle),
          m_base(date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30))
    {
    }

    void read(const QByteArray& bytes, const ReadControl& control);

    QMap<int, QMap<int, QString>> cells;   // row → column → text
    QList<Problem> problems;

private:
    void rowStarts(const QXmlStreamReader& x);
    void cell(QXmlStreamReader& x);
    void placeCell(QStringView ref);
    static RawCell contents(QXmlStreamReader& x, const QXmlStreamAttributes& attributes);
    // The text a cell shows; none for a cell that says nothing or whose
    // value is a problem of its row.
    std::optional<QString> text(const RawCell& c);
    void keep(const QString& text);
    void mergedRange(const QXmlStreamReader& x);
    QString where() const { return columnName(m_col) + QString::number(m_row); }
    void countCell()
    {
        if (++m_cellCount > limits::kCells)
            tooManyCells();
    }

    const QString& m_path;
    const QString& m_part;
    const QStringList& m_shared;
    const QList<bool>& m_dateStyle;
    const QDate m_base;
    // The current place, set by rowStarts and placeCell before a cell's content is looked at;
    // where() and the problems depend on it. Row 0 means no row has begun.
    int m_row = 0;
    int m_col = -1;
    qint64 m_cellCount = 0;
    // Summed over all merged ranges of the sheet, so many small merges reach the limit as one
    // large one does.
    qint64 m_mergedRows = 0;
};

// Walks the start tags in document order. cell() consumes everything up to </c>, so this loop sees
// rows, cells and merges but not a cell's children. XML errors are tested after the loop, since a
// broken document also ends it.
void SheetReader::read(const QByteArray& bytes, const ReadControl& control)
{
    QXmlStreamReader x(bytes);
    int elements = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        // characterOffset counts characters and size() bytes, so with Korean text the progress
        // shown is approximate.
        if ((++elements & 0x3FFF) == 0)
            control.step(x.characterOffset(), bytes.size());
        if (x.name() == QLatin1String("row"))
            rowStarts(x);
        else if (x.name() == QLatin1String("c"))
            cell(x);
        else if (x.name() == QLatin1String("mergeCell"))
            mergedRange(x);
    }
    if (x.hasError())
        damaged(m_path, m_part);
}

void SheetReader::rowStarts(const QXmlStreamReader& x)
{
    const QXmlStreamAttributes attributes = x.attributes();
    const QStringView rowText = attrView(attributes, QLatin1String("r"));
    bool ok = false;
    const qint64 r = rowText.toLongLong(&ok);
    // A row without a usable number follows the last one. A huge number is cut to one past the
    // last row, which fits an int and is still refused below.
    m_row = ok && r > 0 ? int(qMin<qint64>(r, limits::kSheetRows + 1)) : m_row + 1;
    if (m_row > limits::kSheetRows)
        outside(QStringLiteral("%1행").arg(ok ? rowText.toString() : QString::number(m_row)));
    // Back before column A, so a first cell without a reference lands in column 0.
    m_col = -1;
}

// The cell's column: its reference, or the one after the last without one.
void SheetReader::placeCell(QStringView ref)
{
    int c = -1;
    int r = 0;
    // Only the column is taken from the reference; the row stays the one rowStarts set. No break
    // is needed after Outside, as outside() does not return.
    switch (cellRef(ref, &c, &r)) {
    case Ref::Ok:
        m_col = c;
        break;
    case Ref::Outside:
        outside(ref.toString());
    case Ref::Bad:
        // After C5, a cell without a reference becomes D5. The limit is tested here as well, since
        // no reference was there for cellRef to check.
        if (++m_col >= limits::kColumns)
            outside(columnName(m_col) + QString::number(m_row));
        break;
    }
}

// Copies type and style before the first readNext, then reads to the cell's end tag. A cell
// without a style uses style 0, as the file format has it.
RawCell SheetReader::contents(QXmlStreamReader& x, const QXmlStreamAttributes& attributes)
{
    RawCell c;
    c.type = attrView(attributes, QLatin1String("t")).toString();
    const QStringView styleText = attrView(attributes, QLatin1String("s"));
    c.style = styleText.isEmpty() ? 0 : styleText.toInt();
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement() && x.name() == QLatin1String("c"))
            break;
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("f")) {
            c.hasFormula = true;
            // The formula's text is dropped, but reading it moves x past </f>.
            x.readElementText(QXmlStreamReader::SkipChildElements);
        } else if (x.name() == QLatin1String("v")) {
            c.hasValue = true;
            c.raw = x.readElementText();
        } else if (x.name() == QLatin1String("is")) {
            c.hasValue = true;
            c.inlineText = richText(x);
        }
    }
    return c;
}

// The attributes are copied first because x loses them as soon as contents() reads on. The place
// is set before text() runs, so that its messages name the right cell.
void SheetReader::cell(QXmlStreamReader& x)
{
    const QXmlStreamAttributes attributes = x.attributes();
    placeCell(attrView(attributes, QLatin1String("r")));
    if (const std::optional<QString> shown = text(contents(x, attributes)))
        keep(*shown);
}

std::optional<QString> SheetReader::text(const RawCell& c)
{
    // No formula is calculated here, so without a stored result there is nothing to show. The cell
    // still counts towards the limit, which bounds the list of problems too.
    if (c.hasFormula && !c.hasValue) {
        countCell();
        problems << Problem{m_row, QStringLiteral("수식의 값이 저장되어 있지 않습니다(%1 칸). 엑셀에서 파일을 열어 "
                                                  "다시 저장한 뒤 가져오세요.")
                                       .arg(where())};
        return std::nullopt;
    }
    if (!c.hasValue)
        return std::nullopt;
    countCell();
    if (c.type == QLatin1String("s")) {
        bool ok = false;
        const int i = c.raw.toInt(&ok);
        // An index outside the shared strings refuses the whole sheet, because no text can be
        // given for it.
        if (!ok || i < 0 || i >= m_shared.size())
            damaged(m_path, m_part);
        return m_shared[i];
    }
    if (c.type == QLatin1String("inlineStr"))
        return c.inlineText;
    if (c.type == QLatin1String("b"))
        return c.raw.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (c.type == QLatin1String("e")) {
        problems << Problem{m_row, QStringLiteral("%1 칸의 값이 오류(%2)입니다.").arg(where(), c.raw.left(40))};
        return std::nullopt;
    }
    // Formula results are decoded here; shared and inline texts already were in richText, and a
    // second decoding would alter them.
    if (c.type == QLatin1String("str"))
        return unescaped(c.raw);
    // An ISO date, cut to its day: "2024-01-05T00:00:00" gives "2024-01-05".
    if (c.type == QLatin1String("d"))
        return c.raw.left(10);
    bool ok = false;
    const double d = c.raw.toDouble(&ok);
    // Serial 45292.75 counted from 1899-12-30 gives "2024-01-01"; the fraction is the time of day
    // and is dropped. Below 1 there is only a time, so 0.5 stays "0.5". On that base the last
    // serial let through, 2958465, is 9999-12-31.
    if (ok && c.style >= 0 && c.style < m_dateStyle.size() && m_dateStyle[c.style] && d >= 1 && d < 2958466)
        return m_base.addDays(qint64(std::floor(d))).toString(QStringLiteral("yyyy-MM-dd"));
    return numberText(c.raw);
}

void SheetReader::keep(const QString& text)
{
    // A cell ahead of the first <row> has no place in the sheet and is left out.
    if (m_col < 0 || m_row <= 0)
        return;
    auto line = cells.find(m_row);
    // Only a new row is held against the limit; more cells in a known row always pass this test.
    // If two cells claim one place, the later text replaces the earlier.
    if (line == cells.end()) {
        if (cells.size() >= limits::kRows)
            tooLarge(QStringLiteral("값이 있는 줄이 %1개를 넘습니다.").arg(count(limits::kRows)));
        line = cells.insert(m_row, {});
    }
    line->insert(m_col, text);
}

void SheetReader::mergedRange(const QXmlStreamReader& x)
{
    const QString ref = attr(x, "ref");
    const QStringList ends = ref.split(QLatin1Char(':'));
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    // A range that is no pair of cells, or whose ends do not parse, is ignored; it costs no more
    // than a missing warning.
    if (ends.size() != 2)
        return;
    const Ref a = cellRef(ends[0], &c1, &r1);
    const Ref b = cellRef(ends[1], &c2, &r2);
    if (a == Ref::Outside || b == Ref::Outside)
        outside(ref);
    if (a != Ref::Ok || b != Ref::Ok)
        return;
    // Each merged row is said; rows under merges beyond a list's
    // length are no list.
    m_mergedRows += qAbs(r2 - r1) + 1;
    // Tested before the loop adds anything: "A1:A1048576" alone is refused without one problem
    // being stored.
    if (m_mergedRows > limits::kMergedRows)
        tooLarge(QStringLiteral("병합된 셀이 %1줄을 넘습니다.").arg(count(limits::kMergedRows)));
    // "A3:C5" adds the same message for rows 3, 4 and 5. qMin and qMax let a range written
    // backwards work too.
    for (int r = qMin(r1, r2); r <= qMax(r1, r2); ++r)
        problems << Problem{r, QStringLiteral("병합된 셀(%1)이 있습니다. 병합을 풀고 각 칸에 값을 "
                                              "넣은 뒤 가져오세요.")
                                   .arg(ref)};
}

// The header: the first line with a value, as wide as its last named column.
void takeHeader(int line, const QMap<int, QString>& cells, SourceTable* out)
{
    out->headerLine = line;
    int width = 0;
    // The map runs in column order, so the last non-blank name sets the width. Names in A and C
    // give three columns, the middle one with an empty name.
    for (auto c = cells.cbegin(); c != cells.cend(); ++c)
        if (!c.value().trimmed().isEmpty())
            width = c.key() + 1;
    for (int c = 0; c < width; ++c)
        out->header << cells.value(c).trimmed();
}

// A line under the header, or the problem of a value beyond its columns.
void takeRow(int line, const QMap<int, QString>& cells, SourceTable* out)
{
    SourceRow r;
    r.line = line;
    r.cells.reserve(out->header.size());
    // Cells missing from the sheet become empty strings, so the row is as wide as the header.
    // Unlike the names, values are not trimmed.
    for (int c = 0; c < out->header.size(); ++c)
        r.cells << cells.value(c);
    for (auto c = cells.cbegin(); c != cells.cend(); ++c)
        if (c.key() >= out->header.size() && !c.value().trimmed().isEmpty()) {
            // The row is left out of the result and this problem stands in its place. Only the
            // first such column is named; blank cells out there do no harm.
            out->problems << Problem{r.line, QStringLiteral("머리줄에 이름이 없는 열(%1)에 값이 있습니다.")
                                                 .arg(columnName(c.key()))};
            return;
        }
    out->rows << r;
}

// The sheet's lines with a value as a table: the first is the header.
SourceTable table(const QMap<int, QMap<int, QString>>& cells, const QList<Problem>& problems, const QString& name)
{
    SourceTable out;
    // The reader's problems come first and those of takeRow follow, so the list is not in line
    // order.
    out.problems = problems;
    qint64 kept = 0;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        const QMap<int, QString>& line = it.value();
        bool empty = true;
        for (const QString& v : line)
            empty &= v.trimmed().isEmpty();
        // Blank lines are skipped both above the header and between rows; the line numbers of
        // later rows stay those of the sheet.
        if (empty)
            continue;
        // Sheet rows start at 1, so 0 means that no header has been found yet.
        if (out.headerLine == 0) {
            takeHeader(it.key(), line, &out);
            continue;
        }
        // Every row is as wide as the header: a wide header over many rows
        // costs as much as that many values.
        kept += out.header.size();
        // Tested before the row is built. With 16384 columns, 122 rows make 1998848 values and
        // pass; the 123rd is refused.
        if (kept > limits::kCells)
            tooManyCells();
        takeRow(it.key(), line, &out);
    }
    if (out.headerLine == 0)
        throw store::Error(
            QStringLiteral("시트 '%1'이(가) 비어 있습니다. 첫 줄에 열 이름이 있어야 합니다.").arg(name));
    return out;
}

} // namespace

// Reads the sheet afresh on each call and keeps nothing of it in the Workbook. The index is the
// sheet's position in the workbook's own order.
SourceTable Workbook::sheet(int index, const ReadControl& control) const
{
    if (index < 0 || index >= m_sheetParts.size())
        throw store::Error(QStringLiteral("시트가 없습니다."));
    qint64 budget = m_sheetBudget;
    const QByteArray bytes = part(m_sheetParts[index], &budget, control);
    SheetReader reader(m_path, m_sheetParts[index], m_shared, m_dateStyle, m_date1904);
    reader.read(bytes, control);
    return table(reader.cells, reader.problems, m_names.value(index));
}

} // namespace xlsximport
