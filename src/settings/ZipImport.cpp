/*
 * Turns the raw bytes of a postal file into checked rows and swaps them in for the stored
 * directory. Reading and storing are separate steps: readFile() loads the bytes and hands them to
 * parse(), which touches no database, so the caller can show the rejected lines through describe()
 * before calling replaceAll(). The order given by fieldNames() ties the steps together: the
 * columns of a line, the size limits and the INSERT parameters are all matched by that one index.
 */
#include "settings/ZipImport.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <memory>

namespace zipimport {

namespace {

struct Limit {
    QString caption;
    int bytes;
};

// Sizes and captions from the schema, in file order.
const QVector<Limit>& limits()
{
    // Built on the first call and kept. A field the schema does not know gets its own name as
    // caption and size 0, which parse() takes as no limit.
    static const QVector<Limit> l = [] {
        QVector<Limit> out;
        const store::TableDef* t = store::findTable(QStringLiteral("Zipcode"));
        for (const QString& name : fieldNames()) {
            const store::FieldDef* f = t ? t->field(name) : nullptr;
            out.append({f ? f->caption : name, f ? f->size : 0});
        }
        return out;
    }();
    return l;
}

// Old codes are written "135-080"; the field keeps the digits only.
QString postalDigits(const QString& text)
{
    // "135-080" becomes "135080". Only one inner dash is dropped, so a leading, trailing or second
    // dash stays and fails the digit test below. An empty result means the code is not usable.
    QString s = text;
    const int dash = int(s.indexOf(QLatin1Char('-')));
    if (dash > 0 && dash < s.size() - 1)
        s.remove(dash, 1);
    if (s.size() < 5 || s.size() > 6)
        return QString();
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    return s;
}

bool asciiOnly(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

const QStringList& fieldNames()
{
    static const QStringList names{QStringLiteral("Zipcode"), QStringLiteral("Sido"),  QStringLiteral("Gugun"),
                                   QStringLiteral("Dong"),    QStringLiteral("Ri"),    QStringLiteral("Bunji"),
                                   QStringLiteral("iland"),   QStringLiteral("abulk")};
    return names;
}

Parsed parse(const QByteArray& raw)
{
    Parsed out;
    QByteArray bytes = raw;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);

    // A windows-949 file with Hangul in it is never valid UTF-8.
    QString text;
    {
        // The encoding is decided for the whole file: one invalid sequence anywhere makes all of
        // it be read again as windows-949.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(bytes);
        out.encoding = QStringLiteral("UTF-8");
        if (utf8.hasError()) {
            QStringDecoder cp949("windows-949", QStringDecoder::Flag::Stateless);
            text = cp949.decode(bytes);
            out.encoding = QStringLiteral("windows-949");
        }
    }

    const QVector<Limit>& limit = limits();
    auto enc = std::make_unique<QStringEncoder>("windows-949", QStringEncoder::Flag::Stateless);
    const QStringList lines = text.split(QLatin1Char('\n'));
    out.rows.reserve(lines.size());
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // Blank lines count too, so the number matches what a text editor shows.
        auto bad = [&](const QString& why) { out.bad.append({n + 1, why}); };
        // The decoder puts this character where bytes made no sense, so only the damaged line is
        // lost and the rest of the file still loads.
        if (line.contains(QChar::ReplacementCharacter)) {
            bad(QStringLiteral("읽을 수 없는 글자가 있습니다."));
            continue;
        }
        // Chosen line by line. When a "|" is present, tabs are ordinary text inside a field.
        QStringList parts = line.split(line.contains(QLatin1Char('|')) ? QLatin1Char('|') : QLatin1Char('\t'));
        // Many exports end each line with the separator.
        if (parts.size() == kFields + 1 && parts.last().trimmed().isEmpty())
            parts.removeLast();
        // A line with an empty last field, such as "a|b|c|d|e|f|g|", already splits into 8 parts
        // and keeps that empty field; only a blank ninth part was dropped above.
        if (parts.size() != kFields) {
            bad(QStringLiteral("항목이 %1개입니다. %2개여야 합니다.").arg(parts.size()).arg(kFields));
            continue;
        }
        Row row;
        QString why;
        // Stops at the first fault, so a line is reported once, with the reason for its leftmost
        // bad field.
        for (int i = 0; i < kFields && why.isEmpty(); ++i) {
            const QString v = parts[i].trimmed();
            if (i == 0) {
                row[0] = postalDigits(v);
                if (row[0].isEmpty())
                    why = QStringLiteral("우편번호 '%1'이(가) 숫자 5~6자리가 아닙니다.").arg(v);
                continue;
            }
            // Sizes are counted in windows-949 bytes, whatever the file's encoding: "서울 1" is 4
            // characters but 6 bytes. Plain ASCII is one byte a character and skips the encoder.
            int bytesUsed = int(v.size());
            if (!asciiOnly(v)) {
                const QByteArray encoded = enc->encode(v);
                bytesUsed = int(encoded.size());
                if (enc->hasError()) {
                    why = QStringLiteral("'%1' 항목에 저장할 수 없는 글자가 있습니다.").arg(limit[i].caption);
                    // resetState() does not clear the error of this converter in Qt 6.4.
                    enc = std::make_unique<QStringEncoder>("windows-949", QStringEncoder::Flag::Stateless);
                    continue;
                }
            }
            if (limit[i].bytes > 0 && bytesUsed > limit[i].bytes)
                why = QStringLiteral("'%1' 항목이 %2바이트를 넘습니다. (%3바이트, 한글은 한 글자에 2바이트)")
                          .arg(limit[i].caption)
                          .arg(limit[i].bytes)
                          .arg(bytesUsed);
            row[i] = v;
        }
        if (!why.isEmpty()) {
            bad(why);
            continue;
        }
        out.rows.append(row);
    }
    return out;
}

bool readFile(const QString& path, Parsed* out, QString* why)
{
    QFile f(path);
    // On failure out is left untouched. why may be null, but out must not be.
    if (QFileInfo(path).isDir() || !f.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("%1\r%2").arg(path, QFileInfo(path).isDir() ? QStringLiteral("폴더입니다.")
                                                                               : f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    // readAll() returns whatever it got without signalling failure, so the error has to be asked
    // for, or half a file would pass as a whole one.
    if (f.error() != QFileDevice::NoError) {
        if (why)
            *why = QStringLiteral("%1\r%2").arg(path, f.errorString());
        return false;
    }
    *out = parse(bytes);
    return true;
}

bool replaceAll(store::Database& db, const QVector<Row>& rows, const Progress& progress)
{
    constexpr int kStep = 500;
    const int total = int(rows.size());
    // Opened before the DELETE, so the old entries come back unless commit() is reached. An empty
    // rows list is no special case: it empties the table.
    store::Transaction tr(db);
    db.exec(QStringLiteral("DELETE FROM Zipcode"));
    QStringList cols, marks;
    for (const QString& f : fieldNames()) {
        cols << store::quoteId(f);
        marks << QStringLiteral("?");
    }
    QSqlQuery q = db.prepare(QStringLiteral("INSERT INTO Zipcode (%1) VALUES (%2)")
                                 .arg(cols.join(QLatin1String(", ")), marks.join(QLatin1String(", "))));
    const QVariant null{QMetaType(QMetaType::QString)};
    for (int r = 0; r < total; ++r) {
        // For 1200 rows progress is called with 0, 500 and 1000 here, and with 1200 after the
        // loop.
        if (progress && r % kStep == 0 && !progress(r, total)) {
            tr.rollback();
            return false;
        }
        const Row& row = rows[r];
        // Empty fields are stored as a bound edit box stores them: NULL.
        for (int i = 0; i < kFields; ++i)
            q.bindValue(i, row[i].isEmpty() ? null : QVariant(row[i]));
        if (!q.exec()) {
            store::Database::check(q, QStringLiteral("우편번호를 저장하지 못했습니다."));
            // Ends the import even if check() returns normally; going on would commit a directory
            // with a row left out.
            throw store::Error(QStringLiteral("우편번호를 저장하지 못했습니다."));
        }
    }
    // The last chance to stop: after the commit the old entries are gone.
    if (progress && !progress(total, total)) {
        tr.rollback();
        return false;
    }
    tr.commit();
    return true;
}

QString describe(const QList<BadLine>& bad, int max)
{
    QStringList lines;
    // With 13 bad lines and max 10, ten are written out and the last line says 3 more.
    for (int i = 0; i < bad.size() && i < max; ++i)
        lines << QStringLiteral("%1번째 줄: %2").arg(bad[i].line).arg(bad[i].reason);
    if (bad.size() > max)
        lines << QStringLiteral("... 외 %1줄").arg(bad.size() - max);
    return lines.join(QLatin1Char('\r'));
}

} // namespace zipimport
