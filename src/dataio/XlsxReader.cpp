#include "dataio/XlsxReader.h"
#include "maintenance/ZipArchive.h"
#include "store/Error.h"
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cmath>

namespace xlsximport {

using dataimport::Problem;
using dataimport::SourceRow;
using dataimport::SourceTable;

namespace {

// No sheet of a shop's customer list comes near this; a larger part is a
// damaged or hostile archive.
constexpr qint64 kMaxPart = 256LL * 1024 * 1024;

[[noreturn]] void notWorkbook(const QString& path)
{
    throw store::Error(QStringLiteral("엑셀 파일(.xlsx)이 아닙니다.\r\r%1").arg(QFileInfo(path).fileName()));
}

[[noreturn]] void damaged(const QString& path, const QString& part)
{
    throw store::Error(
        QStringLiteral("엑셀 파일을 읽을 수 없습니다(%1 손상).\r\r%2").arg(part, QFileInfo(path).fileName()));
}

// "AB12" → column 27 (0-based: 27), row 12.
bool cellRef(QStringView ref, int* col, int* row)
{
    int c = 0;
    int i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1)
        return false;
    *col = c - 1;
    *row = r;
    return true;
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
                out += x.readElementText();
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

} // namespace

Workbook::Workbook(const QString& path) : m_path(path)
{
    QTemporaryDir work;
    if (!work.isValid())
        throw store::Error(QStringLiteral("임시 폴더를 만들 수 없습니다."));
    try {
        ziparchive::Reader zip(path);
        int n = 0;
        for (const ziparchive::Entry& e : zip.entries()) {
            if (e.folder || e.link || (!e.name.endsWith(QLatin1String(".xml")) && !e.name.endsWith(QLatin1String(".rels"))))
                continue;
            if (e.size > kMaxPart)
                damaged(path, e.name);
            const QString file = work.filePath(QString::number(n++));
            zip.extract(e, file);
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                damaged(path, e.name);
            m_parts.insert(e.name, f.readAll());
        }
    } catch (const store::Error&) {
        if (m_parts.isEmpty())
            notWorkbook(path);
        throw;
    }
    if (!m_parts.contains(QStringLiteral("xl/workbook.xml")))
        notWorkbook(path);

    // Sheets by relationship id, in the workbook's order.
    QHash<QString, QString> targets;
    {
        QXmlStreamReader x(part(QStringLiteral("xl/_rels/workbook.xml.rels")));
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
        QXmlStreamReader x(part(QStringLiteral("xl/workbook.xml")));
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("workbookPr")) {
                const QString v = attr(x, "date1904");
                m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (x.name() == QLatin1String("sheet")) {
                m_names << attr(x, "name");
                m_sheetParts << targets.value(attr(x, "id"));
            }
        }
        if (x.hasError())
            damaged(path, QStringLiteral("workbook.xml"));
    }
    if (m_names.isEmpty())
        notWorkbook(path);

    if (m_parts.contains(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader x(part(QStringLiteral("xl/sharedStrings.xml")));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                m_shared << richText(x);
        }
        if (x.hasError())
            damaged(path, QStringLiteral("sharedStrings.xml"));
    }

    if (m_parts.contains(QStringLiteral("xl/styles.xml"))) {
        QXmlStreamReader x(part(QStringLiteral("xl/styles.xml")));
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
}

QByteArray Workbook::part(const QString& name) const
{
    const auto it = m_parts.constFind(name);
    if (it == m_parts.constEnd())
        damaged(m_path, name);
    return *it;
}

SourceTable Workbook::sheet(int index) const
{
    if (index < 0 || index >= m_sheetParts.size())
        throw store::Error(QStringLiteral("시트가 없습니다."));
    QMap<int, QMap<int, QString>> cells;   // row → column → text
    QList<Problem> problems;
    const QDate base = m_date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);

    QXmlStreamReader x(part(m_sheetParts[index]));
    int row = 0;
    int col = -1;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = attr(x, "r").toInt(&ok);
            row = ok && r > 0 ? r : row + 1;
            col = -1;
        } else if (x.name() == QLatin1String("c")) {
            int c = -1;
            int r = 0;
            if (cellRef(attr(x, "r"), &c, &r))
                col = c;
            else
                ++col;
            const QString type = attr(x, "t");
            const QString styleText = attr(x, "s");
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
            const QString where = columnName(col) + QString::number(row);
            if (hasFormula && !hasValue) {
                problems << Problem{row, QStringLiteral("수식의 값이 저장되어 있지 않습니다(%1 칸). 엑셀에서 파일을 열어 "
                                                        "다시 저장한 뒤 가져오세요.")
                                             .arg(where)};
                continue;
            }
            if (!hasValue)
                continue;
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
                problems << Problem{row, QStringLiteral("%1 칸의 값이 오류(%2)입니다.").arg(where, raw)};
                continue;
            } else if (type == QLatin1String("str")) {
                text = raw;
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
            if (col >= 0 && row > 0)
                cells[row][col] = text;
        } else if (x.name() == QLatin1String("mergeCell")) {
            const QString ref = attr(x, "ref");
            const QStringList ends = ref.split(QLatin1Char(':'));
            int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
            if (ends.size() == 2 && cellRef(ends[0], &c1, &r1) && cellRef(ends[1], &c2, &r2)) {
                for (int r = qMin(r1, r2); r <= qMax(r1, r2); ++r)
                    problems << Problem{r, QStringLiteral("병합된 셀(%1)이 있습니다. 병합을 풀고 각 칸에 값을 "
                                                          "넣은 뒤 가져오세요.")
                                               .arg(ref)};
            }
        }
    }
    if (x.hasError())
        damaged(m_path, m_sheetParts[index]);

    SourceTable out;
    out.problems = problems;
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
        SourceRow r;
        r.line = it.key();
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
