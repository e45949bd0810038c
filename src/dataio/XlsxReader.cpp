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

namespace xlsximport {

using dataimport::Problem;
using dataimport::SourceRow;
using dataimport::SourceTable;
using dataimport::ReadControl;
using dataimport::tooLarge;
namespace limits = dataimport::limits;

QString unescaped(const QString& text)
{
    qsizetype i = text.indexOf(QLatin1String("_x"));
    if (i < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (; i >= 0 && i + 7 <= text.size(); i = text.indexOf(QLatin1String("_x"), i)) {
        bool ok = text.at(i + 6) == QLatin1Char('_');
        const uint code = ok ? QStringView(text).mid(i + 2, 4).toUInt(&ok, 16) : 0;
        // Four hex digits exactly: "_x+12F_" is no escape.
        for (qsizetype k = i + 2; ok && k < i + 6; ++k)
            ok = text.at(k).unicode() < 0x80 && std::isxdigit(text.at(k).unicode()) != 0;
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

enum class Ref { Ok, Bad, Outside };

// "AB12" → column 27 (0-based), row 12. Outside: a place past XFD1048576,
// where no spreadsheet puts a cell.
Ref cellRef(QStringView ref, int* col, int* row)
{
    qint64 c = 0;
    qsizetype i = 0;
    while (i < ref.size() && ((ref[i] >= QLatin1Char('A') && ref[i] <= QLatin1Char('Z'))
                              || (ref[i] >= QLatin1Char('a') && ref[i] <= QLatin1Char('z')))) {
        if (c <= limits::kColumns)   // stops growing once it is past: no overflow
            c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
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

QString columnName(int col)
{
    QString s;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar('A' + (c - 1) % 26));
    return s;
}

// Built-in number formats that show a date.
bool builtInDate(int id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58); }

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
    if (std::floor(d) == d && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

// The text of an <si> or <is>: its <t> and its runs' <t>, without the
// phonetic guide (<rPh>).
QString richText(QXmlStreamReader& x)
{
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
                m_names << attr(x, "name");
                m_sheetParts << targets.value(attr(x, "id"));
            }
        }
        if (x.hasError())
            damaged(path, QStringLiteral("workbook.xml"));
    }
    if (m_names.isEmpty())
        notWorkbook(path);

    if (const QByteArray bytes = part(QStringLiteral("xl/sharedStrings.xml"), &budget, control, false); !bytes.isEmpty()) {
        QXmlStreamReader x(bytes);
        int n = 0;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                if (m_shared.size() >= limits::kCells)
                    tooLarge(QStringLiteral("값이 %1개를 넘습니다.").arg(count(limits::kCells)));
                m_shared << richText(x);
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
                if (x.name() == QLatin1String("numFmt")) {
                    if (dateFormatCode(attr(x, "formatCode")))
                        customDates.insert(attr(x, "numFmtId").toInt());
                } else if (x.name() == QLatin1String("cellXfs")) {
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
    m_sheetBudget = budget;
}

Workbook::~Workbook() = default;

QByteArray Workbook::part(const QString& name, qint64* budget, const ReadControl& control, bool required) const
{
    const auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd()) {
        if (required)
            damaged(m_path, name);
        return {};
    }
    const ziparchive::Entry& e = m_zip->entries()[*it];
    if (e.size > *budget)
        tooLarge(QStringLiteral("풀어 읽을 내용이 %1 MB를 넘습니다.").arg(limits::kWorkbookBytes >> 20));
    control.step(0, 1);
    const QString file = m_work->filePath(QStringLiteral("part"));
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
    const QByteArray bytes = f.read(e.size + 1);
    f.close();
    QFile::remove(file);
    if (bytes.size() != e.size)
        damaged(m_path, name);
    *budget -= bytes.size();
    return bytes;
}

SourceTable Workbook::sheet(int index, const ReadControl& control) const
{
    if (index < 0 || index >= m_sheetParts.size())
        throw store::Error(QStringLiteral("시트가 없습니다."));
    QMap<int, QMap<int, QString>> cells;   // row → column → text
    QList<Problem> problems;
    const QDate base = m_date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    qint64 cellCount = 0;
    qint64 mergedRows = 0;
    auto tooManyCells = [] { tooLarge(QStringLiteral("값이 %1개를 넘습니다.").arg(count(limits::kCells))); };

    qint64 budget = m_sheetBudget;
    const QByteArray bytes = part(m_sheetParts[index], &budget, control);
    QXmlStreamReader x(bytes);
    int row = 0;
    int col = -1;
    int elements = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if ((++elements & 0x3FFF) == 0)
            control.step(x.characterOffset(), bytes.size());
        if (x.name() == QLatin1String("row")) {
            const QXmlStreamAttributes attributes = x.attributes();
            const QStringView rowText = attrView(attributes, QLatin1String("r"));
            bool ok = false;
            const qint64 r = rowText.toLongLong(&ok);
            row = ok && r > 0 ? int(qMin<qint64>(r, limits::kSheetRows + 1)) : row + 1;
            if (row > limits::kSheetRows)
                outside(QStringLiteral("%1행").arg(ok ? rowText.toString() : QString::number(row)));
            col = -1;
        } else if (x.name() == QLatin1String("c")) {
            const QXmlStreamAttributes attributes = x.attributes();
            int c = -1;
            int r = 0;
            const QStringView ref = attrView(attributes, QLatin1String("r"));
            switch (cellRef(ref, &c, &r)) {
            case Ref::Ok:
                col = c;
                break;
            case Ref::Outside:
                outside(ref.toString());
            case Ref::Bad:
                if (++col >= limits::kColumns)
                    outside(columnName(col) + QString::number(row));
                break;
            }
            const QString type = attrView(attributes, QLatin1String("t")).toString();
            const QStringView styleText = attrView(attributes, QLatin1String("s"));
            const int style = styleText.isEmpty() ? 0 : styleText.toInt();
            bool hasFormula = false;
            bool hasValue = false;
            QString raw;
            QString inlineText;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isEndElement() && x.name() == QLatin1String("c"))
                    break;
                if (!x.isStartElement())
                    continue;
                if (x.name() == QLatin1String("f")) {
                    hasFormula = true;
                    x.readElementText(QXmlStreamReader::SkipChildElements);
                } else if (x.name() == QLatin1String("v")) {
                    hasValue = true;
                    raw = x.readElementText();
                } else if (x.name() == QLatin1String("is")) {
                    hasValue = true;
                    inlineText = richText(x);
                }
            }
            auto where = [&] { return columnName(col) + QString::number(row); };
            if (hasFormula && !hasValue) {
                if (++cellCount > limits::kCells)
                    tooManyCells();
                problems << Problem{row, QStringLiteral("수식의 값이 저장되어 있지 않습니다(%1 칸). 엑셀에서 파일을 열어 "
                                                        "다시 저장한 뒤 가져오세요.")
                                             .arg(where())};
                continue;
            }
            if (!hasValue)
                continue;
            if (++cellCount > limits::kCells)
                tooManyCells();
            QString text;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = raw.toInt(&ok);
                if (!ok || i < 0 || i >= m_shared.size())
                    damaged(m_path, m_sheetParts[index]);
                text = m_shared[i];
            } else if (type == QLatin1String("inlineStr")) {
                text = inlineText;
            } else if (type == QLatin1String("b")) {
                text = raw.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == QLatin1String("e")) {
                problems << Problem{row, QStringLiteral("%1 칸의 값이 오류(%2)입니다.").arg(where(), raw.left(40))};
                continue;
            } else if (type == QLatin1String("str")) {
                text = unescaped(raw);
            } else if (type == QLatin1String("d")) {
                text = raw.left(10);
            } else {
                bool ok = false;
                const double d = raw.toDouble(&ok);
                if (ok && style >= 0 && style < m_dateStyle.size() && m_dateStyle[style] && d >= 1 && d < 2958466)
                    text = base.addDays(qint64(std::floor(d))).toString(QStringLiteral("yyyy-MM-dd"));
                else
                    text = numberText(raw);
            }
            if (col >= 0 && row > 0) {
                auto line = cells.find(row);
                if (line == cells.end()) {
                    if (cells.size() >= limits::kRows)
                        tooLarge(QStringLiteral("값이 있는 줄이 %1개를 넘습니다.").arg(count(limits::kRows)));
                    line = cells.insert(row, {});
                }
                line->insert(col, text);
            }
        } else if (x.name() == QLatin1String("mergeCell")) {
            const QString ref = attr(x, "ref");
            const QStringList ends = ref.split(QLatin1Char(':'));
            int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
            if (ends.size() != 2)
                continue;
            const Ref a = cellRef(ends[0], &c1, &r1);
            const Ref b = cellRef(ends[1], &c2, &r2);
            if (a == Ref::Outside || b == Ref::Outside)
                outside(ref);
            if (a != Ref::Ok || b != Ref::Ok)
                continue;
            // Each merged row is said; rows under merges beyond a list's
            // length are no list.
            mergedRows += qAbs(r2 - r1) + 1;
            if (mergedRows > limits::kMergedRows)
                tooLarge(QStringLiteral("병합된 셀이 %1줄을 넘습니다.").arg(count(limits::kMergedRows)));
            for (int r = qMin(r1, r2); r <= qMax(r1, r2); ++r)
                problems << Problem{r, QStringLiteral("병합된 셀(%1)이 있습니다. 병합을 풀고 각 칸에 값을 "
                                                      "넣은 뒤 가져오세요.")
                                           .arg(ref)};
        }
    }
    if (x.hasError())
        damaged(m_path, m_sheetParts[index]);

    SourceTable out;
    out.problems = problems;
    qint64 kept = 0;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        const QMap<int, QString>& line = it.value();
        bool empty = true;
        for (const QString& v : line)
            empty &= v.trimmed().isEmpty();
        if (empty)
            continue;
        if (out.headerLine == 0) {
            out.headerLine = it.key();
            int width = 0;
            for (auto c = line.cbegin(); c != line.cend(); ++c)
                if (!c.value().trimmed().isEmpty())
                    width = c.key() + 1;
            for (int c = 0; c < width; ++c)
                out.header << line.value(c).trimmed();
            continue;
        }
        // Every row is as wide as the header: a wide header over many rows
        // costs as much as that many values.
        kept += out.header.size();
        if (kept > limits::kCells)
            tooManyCells();
        SourceRow r;
        r.line = it.key();
        r.cells.reserve(out.header.size());
        for (int c = 0; c < out.header.size(); ++c)
            r.cells << line.value(c);
        bool beyond = false;
        for (auto c = line.cbegin(); c != line.cend(); ++c)
            if (c.key() >= out.header.size() && !c.value().trimmed().isEmpty()) {
                out.problems << Problem{r.line, QStringLiteral("머리줄에 이름이 없는 열(%1)에 값이 있습니다.")
                                                    .arg(columnName(c.key()))};
                beyond = true;
                break;
            }
        if (!beyond)
            out.rows << r;
    }
    if (out.headerLine == 0)
        throw store::Error(QStringLiteral("시트 '%1'이(가) 비어 있습니다. 첫 줄에 열 이름이 있어야 합니다.")
                               .arg(m_names.value(index)));
    return out;
}

} // namespace xlsximport
