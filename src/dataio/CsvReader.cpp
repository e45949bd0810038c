#include "dataio/CsvReader.h"
#include "store/Error.h"
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace csvimport {

using dataimport::Problem;
using dataimport::SourceRow;
using dataimport::SourceTable;

namespace {

QString notText()
{
    return QStringLiteral("텍스트 파일이 아닙니다.\r\r쉼표로 구분한 텍스트 파일(.csv)이나 엑셀 파일(.xlsx)을 고르세요.");
}

bool controlCharacters(const QString& text)
{
    for (QChar c : text) {
        const ushort u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0x7f)
            return true;
    }
    return false;
}

struct Record {
    int line = 0;
    QStringList fields;
    bool quoted = false;   // any field was quoted: "" alone is still a value
};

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

QString decode(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return {};
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = dec.decode(bytes.mid(3));
        if (dec.hasError())
            return {};
    } else {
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
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

SourceTable read(const QByteArray& bytes)
{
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

    auto endField = [&] {
        rec.fields << field;
        rec.quoted |= fieldQuoted;
        field.clear();
        fieldQuoted = false;
    };
    auto endRecord = [&](int nextLine) {
        endField();
        records << rec;
        rec = Record();
        rec.line = nextLine;
    };

    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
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
        if (c == QLatin1Char('"') && field.isEmpty() && !fieldQuoted) {
            inQuotes = true;
            fieldQuoted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++line;
            endRecord(line);
        } else {
            field += c;
        }
    }
    // A quote never closed swallowed the rest of the file: that record is a
    // problem, not a row with half the file in one value.
    if (inQuotes)
        problems << Problem{rec.line, QStringLiteral("따옴표(\")가 닫히지 않았습니다.")};
    else if (!field.isEmpty() || fieldQuoted || !rec.fields.isEmpty())
        endRecord(line);

    SourceTable out;
    for (const Record& r : records) {
        if (blank(r))
            continue;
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

SourceTable readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw store::Error(QStringLiteral("파일을 읽을 수 없습니다.\r\r%1\r%2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw store::Error(QStringLiteral("파일을 읽을 수 없습니다.\r\r%1\r%2").arg(path, f.errorString()));
    try {
        return read(bytes);
    } catch (const store::Error& e) {
        throw store::Error(QStringLiteral("%1\r\r%2").arg(e.text(), QFileInfo(path).fileName()));
    }
}

} // namespace csvimport
