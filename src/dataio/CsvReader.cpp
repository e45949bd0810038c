/*
 * Turns the bytes of a comma-separated list into a SourceTable: a header, rows and problems tied
 * to line numbers. readFile() loads the bytes and hands them to read(), which has decode() make
 * text of them, splits the text into records in one pass, and then compares each record's width
 * with the header's. Trouble with the input as a whole is thrown, while a record of the wrong
 * width is noted and left out so that the other rows still come through. The ceilings are tested
 * as the text is scanned, before the lists can grow past them.
 */
#include "dataio/CsvReader.h"
#include "store/Error.h"
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

namespace csvimport {

using dataimport::Problem;
using dataimport::SourceRow;
using dataimport::SourceTable;
using dataimport::ReadControl;
using dataimport::tooLarge;
namespace limits = dataimport::limits;

namespace {

QString notText()
{
    return QStringLiteral("텍스트 파일이 아닙니다.\r\r쉼표로 구분한 텍스트 파일(.csv)이나 엑셀 파일(.xlsx)을 고르세요.");
}

// Bytes can decode without an error and still be no text. Tab, LF and CR pass; other codes below
// 0x20, and 0x7f, give the input away as binary.
bool controlCharacters(const QString& text)
{
    for (QChar c : text) {
        const ushort u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0x7f)
            return true;
    }
    return false;
}

// The line is where the record starts, which is the number messages show even when a quoted value
// runs over several lines.
struct Record {
    int line = 0;
    QStringList fields;
    bool quoted = false;   // any field was quoted: "" alone is still a value
};

QString count(qint64 n) { return QLocale(QLocale::Korean).toString(n); }

bool formulaStart(QChar c)
{
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@')
        || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

// Spaces and bare commas (" , ,") count as blank, but a record with "" in it does not, because
// someone wrote that empty value on purpose.
bool blank(const Record& r)
{
    if (r.quoted)
        return false;
    for (const QString& f : r.fields)
        if (!f.trimmed().isEmpty())
            return false;
    return true;
}

} // namespace

// Callers tell the two kinds of empty result apart: a null string means no text, an empty one that
// is not null means a text with nothing in it.
QString decode(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return {};
    QString text;
    // A byte-order mark settles the encoding, so bad UTF-8 after it is refused without trying
    // windows-949. The three bytes are cut off so that they don't end up in the first column's
    // name.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = dec.decode(bytes.mid(3));
        if (dec.hasError())
            return {};
    } else {
        // UTF-8 has to be tried first: its rules are strict enough that windows-949 Korean rarely
        // passes for it, while the reverse mix-up could yield wrong characters without an error.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError()) {
            // Older Korean programs write their own code page.
            QStringDecoder cp("windows-949", QStringDecoder::Flag::Stateless);
            text = cp.decode(bytes);
            if (!cp.isValid() || cp.hasError())
                return {};
        }
    }
    if (controlCharacters(text))
        return {};
    // Without this an empty file could come out null and be reported as no text instead of as an
    // empty list.
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

QString unguarded(const QString& value)
{
    if (!value.startsWith(QLatin1Char('\'')))
        return value;
    // Looks past the whole run of quotes but takes off only one: "'=1" gives "=1", "''=1" gives
    // "'=1", and "'abc" stays as it is.
    qsizetype i = 1;
    while (i < value.size() && value.at(i) == QLatin1Char('\''))
        ++i;
    return i < value.size() && formulaStart(value.at(i)) ? value.mid(1) : value;
}

SourceTable read(const QByteArray& bytes, const ReadControl& control)
{
    if (bytes.size() > limits::kTextBytes)
        tooLarge(QStringLiteral("목록 파일은 %1 MB까지 가져올 수 있습니다.").arg(limits::kTextBytes >> 20));
    control.step(0, 1);
    const QString text = decode(bytes);
    if (text.isNull())
        throw store::Error(notText());

    QList<Record> records;
    QList<Problem> problems;
    Record rec;
    rec.line = 1;
    QString field;
    int line = 1;
    bool inQuotes = false;
    bool fieldQuoted = false;
    const int n = int(text.size());
    int recordStart = 0;
    qint64 cells = 0;
    int kept = 0;

    // Both ceilings are tested before the value is stored. The state of the field is reset here,
    // so the next one may open with a quote again.
    auto endField = [&] {
        if (rec.fields.size() >= limits::kColumns)
            tooLarge(QStringLiteral("%1번째 줄의 열이 %2개를 넘습니다.").arg(rec.line).arg(count(limits::kColumns)));
        if (++cells > limits::kCells)
            tooLarge(QStringLiteral("값이 %1개를 넘습니다.").arg(count(limits::kCells)));
        rec.fields << unguarded(field);
        rec.quoted |= fieldQuoted;
        field.clear();
        fieldQuoted = false;
    };
    auto endRecord = [&](int nextLine, int nextStart) {
        endField();
        // Empty lines cost nothing to keep: a file of line breaks is no list.
        if (!blank(rec)) {
            if (++kept > limits::kRows)
                tooLarge(QStringLiteral("값이 있는 줄이 %1개를 넘습니다.").arg(count(limits::kRows)));
            records << rec;
        } else {
            // A blank record is dropped, so its cells are given back and don't count toward the
            // ceiling.
            cells -= rec.fields.size();
        }
        rec = Record();
        rec.line = nextLine;
        recordStart = nextStart;
    };

    for (int i = 0; i < n; ++i) {
        if ((i & 0xFFFF) == 0)
            control.step(i, n);
        // Measured from the record's first character, quotes and commas included, so a quote left
        // open stops here and doesn't gather the rest of a huge file into one value.
        if (i - recordStart > limits::kRecordChars)
            tooLarge(QStringLiteral("%1번째 줄이 %2자를 넘습니다.").arg(rec.line).arg(count(limits::kRecordChars)));
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // A doubled quote stands for one: "a""b" reads as a"b. Both characters are
                // consumed here, or the second would close the field.
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    inQuotes = false;
                }
                continue;
            }
            // A line break inside quotes is part of the value, kept as it
            // is written (memos hold CR LF); it still moves the line count on.
            if (c == QLatin1Char('\r')) {
                ++line;
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
                    field += QLatin1String("\r\n");
                    ++i;
                    continue;
                }
            } else if (c == QLatin1Char('\n')) {
                ++line;
            }
            field += c;
            continue;
        }
        // An empty line costs nothing: a file of line breaks is no list.
        if ((c == QLatin1Char('\n') || c == QLatin1Char('\r')) && rec.fields.isEmpty() && field.isEmpty()
            && !fieldQuoted) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            rec.line = ++line;
            recordStart = i + 1;
            continue;
        }
        // A quote opens a quoted field only as its first character. In ab"c it is an ordinary
        // character, and text after a closing quote is added to the value.
        if (c == QLatin1Char('"') && field.isEmpty() && !fieldQuoted) {
            inQuotes = true;
            fieldQuoted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++line;
            endRecord(line, i + 1);
        } else {
            field += c;
        }
    }
    // A quote never closed swallowed the rest of the file: that record is a
    // problem, not a row with half the file in one value.
    if (inQuotes)
        problems << Problem{rec.line, QStringLiteral("따옴표(\")가 닫히지 않았습니다.")};
    else if (!field.isEmpty() || fieldQuoted || !rec.fields.isEmpty())
        endRecord(line, n);

    SourceTable out;
    for (const Record& r : records) {
        if (blank(r))
            continue;
        // Lines count from 1, so 0 means that no header has been found yet.
        if (out.headerLine == 0) {
            out.headerLine = r.line;
            for (const QString& h : r.fields)
                out.header << h.trimmed();
            continue;
        }
        if (r.fields.size() != out.header.size()) {
            problems << Problem{r.line, QStringLiteral("열이 %1개입니다. 머리줄(%2번째 줄)은 %3개입니다.")
                                            .arg(r.fields.size())
                                            .arg(out.headerLine)
                                            .arg(out.header.size())};
            continue;
        }
        out.rows << SourceRow{r.line, r.fields};
    }
    if (out.headerLine == 0)
        throw store::Error(QStringLiteral("파일이 비어 있습니다. 첫 줄에 열 이름이 있어야 합니다."));
    out.problems = problems;
    return out;
}

SourceTable readFile(const QString& path, const ReadControl& control)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw store::Error(QStringLiteral("파일을 읽을 수 없습니다.\r\r%1\r%2").arg(path, f.errorString()));
    // One byte past the ceiling tells a file too large, whatever its size says.
    const QByteArray bytes = f.read(limits::kTextBytes + 1);
    if (f.error() != QFileDevice::NoError)
        throw store::Error(QStringLiteral("파일을 읽을 수 없습니다.\r\r%1\r%2").arg(path, f.errorString()));
    // read() knows only bytes, so the file's name is added to its message here.
    try {
        return read(bytes, control);
    } catch (const store::Error& e) {
        throw store::Error(QStringLiteral("%1\r\r%2").arg(e.text(), QFileInfo(path).fileName()));
    }
}

} // namespace csvimport
