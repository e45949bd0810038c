/*
 * Moves a shop's records from a folder of Paradox tables into this program's own database, which
 * must hold no customers yet. scan() opens the folder, suggest() or remembered() pairs source
 * columns with our fields, and run() reads, converts and checks the rows one by one. dryRun() and
 * migrate() both go through run(), but only migrate() gives it a writer, inside one transaction. A
 * row with a problem is reported and left out, while a failed insert throws and ends the whole
 * import. The global Dm must be set before migrate() or checkEmptyShop(); runCommand() does that
 * itself for console use.
 */
#include "dataio/Migration.h"
#include "base/Clock.h"
#include "base/CodePage.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "cashbook/CashBook.h"
#include "customers/YearlyRefresh.h"
#include "dataio/AuditLog.h"
#include "dataio/Import.h"
#include "store/Audit.h"
#include "store/CreateDB.h"
#include "store/DataLock.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include "store/Statement.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>
#include <QTextStream>
#include <QTime>
#include <cmath>

namespace migration {

namespace {

using paradox::Type;
using store::FieldType;

// Keys in this section come from layoutKey(), so mappings for differently built sources are kept
// side by side.
const QString kSection = QStringLiteral("MigrateMap");
const QString kAction = QStringLiteral("이전");   // the change log's word for a migrated table
constexpr int kProblemsKept = 200;                 // per table, for the report; all are counted
// Rows between two progress calls: a table reports at rows 0, 500, 1000 and so on, and those calls
// are also where a cancel takes effect.
constexpr int kProgressStep = 500;
constexpr double kCent = 0.005;                    // totals closer than this are the same

// Throws when the data module is not up, so callers can use the reference without a test of their
// own.
store::Database& database()
{
    if (!Dm || !Dm->db())
        throw store::Error(QStringLiteral("데이터 모듈이 준비되지 않았습니다."));
    return *Dm->db();
}

// Turns an unknown table name into a store::Error rather than a null pointer; names reach it from
// mappings as well as from the schema.
const store::TableDef& def(const QString& table)
{
    const store::TableDef* d = store::findTable(table);
    if (!d)
        throw store::Error(QStringLiteral("%1 테이블이 없습니다.").arg(table));
    return *d;
}

// Drops only the last extension: "Gomast.DB" gives "Gomast", and "a.b.DB" gives "a.b".
QString baseName(const QString& file) { return QFileInfo(file).completeBaseName(); }

// Settings and the shop's own details hold one row, which a migration replaces.
bool singleRow(const QString& table)
{
    // migrate() empties these tables before filling them, and checkEmptyShop() lets them hold data
    // already. Both rely on this one test: a table added here loses its old rows in a migration.
    return table.compare(QLatin1String("Setup"), Qt::CaseInsensitive) == 0
           || table.compare(QLatin1String("User"), Qt::CaseInsensitive) == 0;
}

// The schema has no date type to ask for, so a date is known by a ten-character text field with a
// telling name. A new text field of size 10 whose name contains "day" or "date" will have its
// values checked as dates by convert().
bool isDateField(const store::FieldDef& f)
{
    return f.type == FieldType::Text && f.size == 10
           && (f.name.contains(QLatin1String("day"), Qt::CaseInsensitive)
               || f.name.contains(QLatin1String("date"), Qt::CaseInsensitive)
               || f.name.compare(QLatin1String("InTime"), Qt::CaseInsensitive) == 0
               || f.name.compare(QLatin1String("OutTime"), Qt::CaseInsensitive) == 0);
}

// An empty date as the program stores one, or blanks.
bool blankDate(const QString& s)
{
    // Text such as "    -  -  " passes, and so does an empty string, since the loop then finds
    // nothing to object to.
    for (QChar c : s)
        if (c != QLatin1Char(' ') && c != QLatin1Char('-'))
            return false;
    return true;
}

// Commas are dropped wherever they stand, so "1,200" gives 1200. Empty text, words, infinity and
// NaN give nullopt, which leaves the caller to decide whether that is a problem.
std::optional<double> parseNumber(QString text)
{
    text.remove(QLatin1Char(','));
    text = text.trimmed();
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Whole numbers are written without a decimal point or exponent: 12.0 gives "12" and 12.5 stays
// "12.5". The 1e15 limit keeps the cast well inside qint64 and within what a double holds exactly;
// beyond it the 15-digit form is used.
QString numberText(double d)
{
    if (std::floor(d) == d && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

// Readable form of a source value for problem messages; binary data shows only its size in bytes.
QString shown(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QByteArray: return QStringLiteral("(%1바이트)").arg(v.toByteArray().size());
    case QMetaType::Double: return numberText(v.toDouble());
    default: return v.toString();
    }
}

// A date text as stored ("YYYY-MM-DD"), empty when it is none. Most come
// in that form already, checked here without the list import's patterns.
QString storedDate(const QString& raw)
{
    // Only the shape is tested here; the digits are read below. "2024.2.5" fails this test and
    // goes straight to normalizedDate().
    if (raw.size() == 10 && raw[4] == QLatin1Char('-') && raw[7] == QLatin1Char('-')) {
        int y = 0, m = 0, d = 0;
        bool digits = true;
        for (int i : {0, 1, 2, 3})
            digits = digits && raw[i].isDigit(), y = y * 10 + raw[i].digitValue();
        for (int i : {5, 6})
            digits = digits && raw[i].isDigit(), m = m * 10 + raw[i].digitValue();
        for (int i : {8, 9})
            digits = digits && raw[i].isDigit(), d = d * 10 + raw[i].digitValue();
        // Ten characters in the right shape with real digits are settled here: "2024-02-30" gives
        // an empty result without a second try. Only text with a non-digit in one of the places
        // falls through.
        if (digits)
            return QDate::isValid(y, m, d) ? raw : QString();
    }
    return dataimport::normalizedDate(raw);
}

// A source value as our field stores it; a null QVariant for NULL. Sets
// problem (Korean) when it does not fit.
QVariant convert(const QVariant& v, Type st, const QString& table, const store::FieldDef& f,
                 const PhotoConverter& photo, QString* problem)
{
    // NULL passes as NULL for every field type, with no problem set. Whether a key may be empty is
    // decided later, in run().
    if (!v.isValid() || v.isNull())
        return {};
    // Messages name a field as "성명(Name)", or by its name alone when the caption is empty or says
    // the same.
    const QString label = f.caption.isEmpty() || f.caption == f.name ? f.name : QStringLiteral("%1(%2)").arg(f.caption, f.name);
    // The null value returned here looks just like a valid empty one. run() tells them apart by
    // the problem text alone, so a refusal must set it.
    auto bad = [&](const QString& why) {
        *problem = why;
        return QVariant();
    };
    switch (f.type) {
    case FieldType::Text: {
        QString s;
        if (isDateField(f)) {
            if (st == Type::Date) {
                s = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            } else if (st == Type::Timestamp) {
                s = v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
            } else {
                const QString raw = v.toString();
                // A blank date is kept as it stands when it fits the field, because blanks and
                // dashes are how an empty date is stored; a longer one becomes NULL. This must
                // come before storedDate(), which would report it as no date.
                if (blankDate(raw))
                    return raw.size() <= f.size ? QVariant(raw) : QVariant();
                s = storedDate(raw);
                if (s.isEmpty())
                    return bad(QStringLiteral("%1 '%2'은(는) 날짜가 아닙니다.").arg(label, raw.trimmed()));
            }
        } else if (st == Type::Date) {
            s = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        } else if (st == Type::Time) {
            s = v.toTime().toString(QStringLiteral("hh:mm"));
        } else if (st == Type::Timestamp) {
            s = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        } else if (paradox::isNumber(st)) {
            // The digits, sign, point and exponent are one byte each, so the character count can
            // be compared with the field's byte size directly.
            s = numberText(v.toDouble());
            if (s.size() > f.size)
                return bad(QStringLiteral("숫자 %1이(가) 문자 필드 %2(%3바이트)에 들어가지 않습니다.").arg(s, label).arg(f.size));
            return s;
        } else {
            s = v.toString();
        }
        // Field sizes count windows-949 bytes, not characters. A Hangul syllable takes two, so a
        // field of size 10 holds five of them. A negative length means that some character has no
        // code there.
        const int bytes = codepage::cp949Length(s);
        if (bytes < 0)
            return bad(QStringLiteral("%1에 windows-949로 쓸 수 없는 글자가 있습니다.").arg(label));
        if (bytes > f.size)
            return bad(QStringLiteral("%1이(가) 너무 깁니다(%2바이트, %3바이트까지): %4").arg(label).arg(bytes).arg(f.size).arg(s));
        return s;
    }
    case FieldType::Integer:
    case FieldType::Auto: {
        // Alpha columns go through parseNumber(), so "1,200" is accepted as 1200. A fraction such
        // as 12.5 is refused rather than rounded, and so is anything beyond 2147483647 either way.
        // NaN fails the floor comparison, because it is unequal to itself.
        std::optional<double> d;
        if (st == Type::Alpha)
            d = parseNumber(v.toString());
        else
            d = v.toDouble();
        if (!d || std::floor(*d) != *d || std::fabs(*d) > 2147483647.0)
            return bad(QStringLiteral("%1 '%2'은(는) 정수가 아닙니다.").arg(label, shown(v)));
        return qint64(*d);
    }
    case FieldType::Float: {
        if (st != Type::Alpha)
            return v.toDouble();
        // Text of blanks only becomes NULL here without a problem; other text that is no number is
        // reported.
        const std::optional<double> d = parseNumber(v.toString());
        if (!d)
            return v.toString().trimmed().isEmpty() ? QVariant() : bad(QStringLiteral("%1 '%2'은(는) 숫자가 아닙니다.").arg(label, v.toString()));
        return *d;
    }
    case FieldType::Boolean: {
        if (st == Type::Logical)
            return v.toBool() ? 1 : 0;
        if (paradox::isNumber(st))
            return v.toDouble() != 0 ? 1 : 0;
        // Trimmed and upper-cased first, so " y " counts as yes. Text in neither list is reported,
        // never taken as no.
        const QString s = v.toString().trimmed().toUpper();
        static const QStringList yes{QStringLiteral("T"), QStringLiteral("TRUE"), QStringLiteral("Y"), QStringLiteral("1"),
                                     QStringLiteral("예"), QStringLiteral("참")};
        static const QStringList no{QStringLiteral("F"), QStringLiteral("FALSE"), QStringLiteral("N"), QStringLiteral("0"),
                                    QStringLiteral("아니오"), QStringLiteral("거짓")};
        if (yes.contains(s))
            return 1;
        if (no.contains(s))
            return 0;
        return bad(QStringLiteral("%1 '%2'은(는) 예/아니오가 아닙니다.").arg(label, v.toString()));
    }
    case FieldType::Memo:
        return v.toString();
    case FieldType::Blob:
    case FieldType::Graphic: {
        const QByteArray b = v.toByteArray();
        // An empty picture or blob is stored as NULL, and the converter is not called for it.
        if (b.isEmpty())
            return {};
        // Only the pet's photo is converted; other binary fields keep their bytes. dryRun() passes
        // no converter, so there the photo bytes go through as they are.
        if (photo && table.compare(QLatin1String("Pet"), Qt::CaseInsensitive) == 0
            && f.name.compare(QLatin1String("Pic"), Qt::CaseInsensitive) == 0) {
            const QByteArray stored = photo(b);
            if (stored.isEmpty())
                return bad(QStringLiteral("%1은(는) 그림으로 읽을 수 없습니다(%2바이트).").arg(label).arg(b.size()));
            return stored;
        }
        return b;
    }
    }
    return {};
}

// How a target table is filled from its source: our field, source field
// index, source type, per mapped field.
struct Plan {
    // Both pointers are borrowed: source points into the Source given to plans(), which must stay
    // alive and unchanged while the plan is used.
    const store::TableDef* def = nullptr;
    const SourceTable* source = nullptr;
    QList<const store::FieldDef*> fields;
    QList<int> columns;
    QList<Type> types;
    QList<int> keys;   // positions in fields whose values must be unique
};

// Resolves names to column numbers once, so the row loop needs no lookups. Any mismatch between
// mapping and source throws here, before a row is read. Targets without a source are skipped, and
// the rest keep the mapping's order, which is also the order they are written in.
QList<Plan> plans(const Source& source, const Mapping& mapping)
{
    QList<Plan> out;
    for (const TableMap& m : mapping) {
        if (m.source.isEmpty())
            continue;
        Plan p;
        p.def = &def(m.target);
        p.source = source.find(m.source);
        if (!p.source)
            throw store::Error(QStringLiteral("%1이(가) %2에 없습니다.").arg(m.source, source.dir));
        if (!p.source->table)
            throw store::Error(p.source->error);
        const paradox::Table& t = *p.source->table;
        // Going through the schema's fields, not the mapping's, fixes the column order; fields,
        // columns and types grow together and share one index.
        for (const store::FieldDef& f : p.def->fields) {
            const QString from = m.fields.value(f.name);
            if (from.isEmpty())
                continue;
            const int col = t.fieldIndex(from);
            if (col < 0)
                throw store::Error(QStringLiteral("%1에 %2 필드가 없습니다.").arg(m.source, from));
            // Checked again although suggest() and remembered() offer only fitting fields, because
            // a mapping can also come from another caller. convert() relies on this check for the
            // source types it gets.
            if (!fits(t.fields()[col].type, m.target, f.name))
                throw store::Error(QStringLiteral("%1의 %2(%3)로는 %4의 %5을(를) 채울 수 없습니다.")
                                       .arg(m.source, from, paradox::typeName(t.fields()[col].type), m.target, f.name));
            // Gono of Gomast is held unique along with the primary key. The position is taken
            // before the field is appended, so it is the index the field is about to get.
            if (p.def->primary.contains(f.name)
                || (f.name == QLatin1String("Gono") && p.def->name == QLatin1String("Gomast")))
                p.keys << int(p.fields.size());
            p.fields << &f;
            p.columns << col;
            p.types << t.fields()[col].type;
        }
        // A table with a source but no mapped field is dropped, as there would be no columns to
        // insert.
        if (!p.fields.isEmpty())
            out << p;
    }
    return out;
}

// Reads, converts and checks every row of every plan; hands each clean
// row to write (when given).
Report run(const Source& source, const Mapping& mapping, const Progress& progress, const PhotoConverter& photo,
           const std::function<void(const Plan&, const QVariantList&)>& write,
           const std::function<void(const Plan&)>& startTable = {})
{
    Report report;
    const QList<Plan> all = plans(source, mapping);
    for (const Plan& p : all) {
        const paradox::Table& t = *p.source->table;
        TableReport tr;
        tr.target = p.def->name;
        tr.source = p.source->file;
        tr.found = t.rowCount();
        // Called before the table's first row, so the writer can set up for this table's columns.
        if (startTable)
            startTable(p);
        const QString title = auditlog::tableTitle(p.def->name);
        QList<QSet<QString>> seen(p.keys.size());
        // One buffer serves all rows of the table, so a writer must use or copy the values before
        // it returns.
        QVariantList values(p.fields.size());
        // Stops storing texts at the limit but goes on counting, so a table with 5000 bad rows
        // keeps 200 texts and a problemCount of 5000.
        auto add = [&](int row, const QString& field, const QString& text) {
            if (tr.problems.size() < kProblemsKept)
                tr.problems << Problem{p.source->file, row, field, text};
            ++tr.problemCount;
        };
        for (int r = 0; r < t.rowCount(); ++r) {
            // Throwing leaves through the caller's scopes, so in migrate() the commit is not
            // reached.
            if (progress && r % kProgressStep == 0 && !progress(title, r, t.rowCount()))
                throw Cancelled{};
            QList<paradox::RowProblem> rowProblems;
            bool clean = true;
            // All fields are converted even after one fails, so a single pass reports every bad
            // value of the row.
            for (int i = 0; i < p.fields.size(); ++i) {
                const QVariant v = t.value(r, p.columns[i], &rowProblems);
                QString why;
                values[i] = convert(v, p.types[i], p.def->name, *p.fields[i], photo, &why);
                if (!why.isEmpty()) {
                    add(r + 1, t.fields()[p.columns[i]].name, why);
                    clean = false;
                }
            }
            // Problems the reader met while fetching the values rule out the row just as a failed
            // conversion does.
            for (const paradox::RowProblem& rp : rowProblems) {
                add(rp.row, rp.field, rp.text);
                clean = false;
            }
            // Keys are looked at only for rows still clean, so a row already refused for a bad
            // value does not claim its key, and a later good row with that key can still go in.
            // Among clean rows the first one wins.
            for (int k = 0; k < p.keys.size() && clean; ++k) {
                const QVariant& key = values[p.keys[k]];
                const store::FieldDef& f = *p.fields[p.keys[k]];
                const QString keyText = key.isNull() ? QString() : key.toString();
                // An Auto key may be empty; an empty key of another type is a problem.
                if (keyText.isEmpty() && f.type != FieldType::Auto) {
                    add(r + 1, t.fields()[p.columns[p.keys[k]]].name, QStringLiteral("%1이(가) 비어 있습니다.").arg(f.caption.isEmpty() ? f.name : f.caption));
                    clean = false;
                } else if (!keyText.isEmpty() && seen[k].contains(keyText)) {
                    add(r + 1, t.fields()[p.columns[p.keys[k]]].name,
                        QStringLiteral("%1 '%2'이(가) 앞의 행에도 있습니다(중복 키).").arg(f.caption.isEmpty() ? f.name : f.caption, keyText));
                    clean = false;
                } else if (!keyText.isEmpty()) {
                    seen[k].insert(keyText);
                }
            }
            if (!clean)
                continue;
            // Counted before the writer runs, but a writer that fails throws. When run() returns,
            // toWrite is therefore the number of rows handed over, or in a dry run the number that
            // would be.
            ++tr.toWrite;
            if (write)
                write(p, values);
        }
        // The closing call reports the table as complete, even when it has no rows, and is a last
        // chance to cancel.
        if (progress && !progress(title, t.rowCount(), t.rowCount()))
            throw Cancelled{};
        report.tables << tr;
    }
    return report;
}

// Every customer's stored totals beside what its history rows add up to by
// the settlement rule: sales, what is left owing less payments (pet sales
// included), points.
QList<TotalsDiff> totalsDiffer(store::Database& db)
{
    // UNION ALL matters: two visits with equal amounts must both count, and UNION would merge
    // them. In SangpumOut a sale adds its MiPay and a payment takes off its InPay, so a sale with
    // 10000 unpaid and a later payment of 10000 leave 0. The LEFT JOIN keeps customers without
    // history, and total() and coalesce() turn missing amounts into 0, so such a customer is
    // listed only when the stored totals are not zero.
    static const QString sql = QStringLiteral(R"SQL(
WITH rows(Gono, o, m, b) AS (
    SELECT Gono, OutPay, MiPay, BonusPoint FROM "Inout"
    UNION ALL SELECT Gono, OutPay, MiPay, BonusPoint FROM "Clinic"
    UNION ALL SELECT Gono, OutPay, MiPay, BonusPoint FROM "Cross"
    UNION ALL SELECT Gono, OutPay, MiPay, BonusPoint FROM "InoutChk"
    UNION ALL SELECT Gono, CASE WHEN Ggubun = '판매' THEN OutPay ELSE 0 END,
                     CASE Ggubun WHEN '판매' THEN MiPay WHEN '입금' THEN -InPay ELSE 0 END,
                     BonusPoint FROM "SangpumOut"
    UNION ALL SELECT Gono, 0, MiPay, 0 FROM "Pet")
SELECT g.Gono, g.Name, total(g.Outpay), total(g.MiPay), total(g.BonusJanPay), coalesce(s.o, 0), coalesce(s.m, 0), coalesce(s.b, 0)
FROM "Gomast" g LEFT JOIN (SELECT Gono, total(o) o, total(m) m, total(b) b FROM rows GROUP BY Gono) s
    ON s.Gono = g.Gono
GROUP BY g.rowid ORDER BY g.Gono
)SQL");
    QSqlQuery q = db.prepare(sql);
    if (!q.exec())
        store::Database::check(q, QStringLiteral("고객 합계 확인"));
    QList<TotalsDiff> out;
    while (q.next()) {
        TotalsDiff d{q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble(),
                     q.value(4).toDouble(), q.value(5).toDouble(), q.value(6).toDouble(), q.value(7).toDouble()};
        // Compared with a tolerance because sums of doubles can differ in their last digits.
        if (std::fabs(d.outpay - d.rowsOutpay) > kCent || std::fabs(d.mipay - d.rowsMipay) > kCent
            || std::fabs(d.points - d.rowsPoints) > kCent)
            out << d;
    }
    return out;
}

QString totalsLine(const TotalsDiff& d)
{
    return QStringLiteral("%1 %2: 매출 %3 / 내역 %4, 미수 %5 / 내역 %6, 적립 %7 / 내역 %8")
        .arg(d.gono, d.name, numberText(d.outpay), numberText(d.rowsOutpay), numberText(d.mipay), numberText(d.rowsMipay),
             numberText(d.points), numberText(d.rowsPoints));
}

// Keeps the change log's triggers off while rows go in, and puts them back
// whatever happens.
struct AuditPause {
    store::Database& db;
    bool was;
    explicit AuditPause(store::Database& d) : db(d), was(store::audit::installed(d))
    {
        // Triggers that were not installed beforehand stay that way, since the destructor acts on
        // the same flag.
        if (was)
            store::audit::uninstall(db);
    }
    ~AuditPause()
    {
        if (was) {
            // The error is swallowed because a destructor must not throw, least of all while
            // another exception is unwinding the stack.
            try {
                store::audit::install(db);
            } catch (const store::Error&) {
                // The next start installs them again.
            }
        }
    }
};

} // namespace

// Ignores case, so "GOMAST.DB" is found as "Gomast.db". The pointer leads into tables and holds
// only while that list is unchanged.
const SourceTable* Source::find(const QString& file) const
{
    for (const SourceTable& t : tables)
        if (t.file.compare(file, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// A file that cannot be opened stays in the list with its error and no table, so it can be shown
// to the user. Only a missing folder or one without table files throws.
Source scan(const QString& dir)
{
    if (!QFileInfo(dir).isDir())
        throw store::Error(QStringLiteral("폴더 %1이(가) 없습니다.").arg(QDir::toNativeSeparators(dir)));
    Source s;
    s.dir = dir;
    for (const QString& path : paradox::tableFiles(dir)) {
        SourceTable t;
        t.path = path;
        t.file = QFileInfo(path).fileName();
        try {
            // Shared ownership lets copies of a SourceTable, such as the one appended below, use
            // the same open table.
            t.table = std::shared_ptr<paradox::Table>(paradox::Table::open(path).release());
        } catch (const paradox::Error& e) {
            t.error = e.text;
        }
        s.tables << t;
    }
    if (s.tables.isEmpty())
        throw store::Error(QStringLiteral("폴더 %1에 Paradox 표(.DB 파일)가 없습니다.").arg(QDir::toNativeSeparators(dir)));
    return s;
}

QStringList targetTables()
{
    QStringList out;
    for (const store::TableDef& t : store::schema()) {
        // Work tables are refilled for each use; login accounts keep their
        // own password hashes and are made in this program.
        if (store::audit::excluded(t.name) || t.name == QLatin1String("UserList"))
            continue;
        out << t.name;
    }
    return out;
}

QStringList targetFields(const QString& table)
{
    QStringList out;
    for (const store::FieldDef& f : def(table).fields)
        out << f.name;
    return out;
}

// Judges the column type only; single values are judged by convert(). The two must be changed
// together: for numbers, convert() parses text only from Alpha, so letting a memo in here would
// skip that parsing.
bool fits(Type st, const QString& table, const QString& field)
{
    const store::FieldDef* f = def(table).field(field);
    if (!f)
        return false;
    switch (f->type) {
    case FieldType::Text:
        return st == Type::Alpha || st == Type::Memo || st == Type::FmtMemo || st == Type::Date || st == Type::Time
               || st == Type::Timestamp || paradox::isNumber(st);
    case FieldType::Integer:
    case FieldType::Auto:
    case FieldType::Float:
        return paradox::isNumber(st) || st == Type::Alpha;
    case FieldType::Boolean:
        return st == Type::Logical || st == Type::Short || st == Type::Long || st == Type::Alpha;
    case FieldType::Memo:
        return st == Type::Alpha || st == Type::Memo || st == Type::FmtMemo;
    case FieldType::Blob:
    case FieldType::Graphic:
        return paradox::isBinary(st);
    }
    return false;
}

// Each target gets an entry, with an empty source when no file matches. remembered() needs this,
// since it can only replace entries that are present.
Mapping suggest(const Source& source)
{
    Mapping out;
    for (const QString& target : targetTables()) {
        TableMap m;
        m.target = target;
        const store::TableDef& d = def(target);
        const SourceTable* hit = nullptr;
        const QString title = auditlog::tableTitle(target);
        // A table that cannot be read is still chosen by its name, so the
        // migration says why rather than go on without it.
        for (const SourceTable& s : source.tables)
            if (baseName(s.file).compare(target, Qt::CaseInsensitive) == 0)
                hit = &s;
        if (!hit && title != target)
            for (const SourceTable& s : source.tables)
                if (baseName(s.file).compare(title, Qt::CaseInsensitive) == 0)
                    hit = &s;
        if (hit)
            m.source = hit->file;
        if (hit && hit->table) {
            const paradox::Table& t = *hit->table;
            // A source column fills at most one field of the table.
            QSet<int> used;
            // Names first, so a caption two fields share cannot take the
            // field a later one names exactly.
            for (const store::FieldDef& f : d.fields) {
                const int i = t.fieldIndex(f.name);
                if (i >= 0 && !used.contains(i) && fits(t.fields()[i].type, target, f.name)) {
                    m.fields.insert(f.name, t.fields()[i].name);
                    used.insert(i);
                }
            }
            for (const store::FieldDef& f : d.fields) {
                if (m.fields.contains(f.name) || f.caption.isEmpty())
                    continue;
                // Only fields still without a column are tried by caption, and only on columns the
                // first pass left free.
                const int i = t.fieldIndex(f.caption);
                if (i >= 0 && !used.contains(i) && fits(t.fields()[i].type, target, f.name)) {
                    m.fields.insert(f.name, t.fields()[i].name);
                    used.insert(i);
                }
            }
        }
        out << m;
    }
    return out;
}

// Identifies a source by its structure, not its contents, so a later copy with more rows finds the
// same mapping. Gomast.DB with Gono and Name gives "gomast.db:gono,name"; an unreadable table
// gives its file name and a colon.
QString layoutKey(const Source& source)
{
    QStringList parts;
    for (const SourceTable& t : source.tables) {
        QStringList names;
        if (t.table)
            for (const paradox::Field& f : t.table->fields())
                names << f.name.toLower();
        parts << t.file.toLower() + QLatin1Char(':') + names.join(QLatin1Char(','));
    }
    // Sorting makes the key independent of the order of the files. The order of columns within a
    // table still counts.
    parts.sort();
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QLatin1Char(';')).toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

Mapping remembered(const Source& source)
{
    // The suggestion is the base, and kept choices replace it one table at a time. A table with
    // nothing usable kept keeps its suggestion.
    Mapping m = suggest(source);
    IniFile ini(ProgramDir::file(QStringLiteral("Vetly.ini")));
    const QString key = layoutKey(source);
    if (!ini.hasKey(kSection, key))
        return m;
    // An entry that cannot be decoded gives an empty object, so all suggestions stand.
    const QJsonObject kept =
        QJsonDocument::fromJson(QByteArray::fromBase64(ini.readString(kSection, key).toLatin1())).object();
    for (TableMap& tm : m) {
        if (!kept.contains(tm.target))
            continue;
        const QJsonObject o = kept.value(tm.target).toObject();
        const QString file = o.value(QStringLiteral("source")).toString();
        // An empty file name is a kept choice not to import this table, so it must also clear a
        // suggested source.
        if (file.isEmpty()) {
            tm.source.clear();
            tm.fields.clear();
            continue;
        }
        const SourceTable* s = source.find(file);
        if (!s || !s->table)
            continue;
        TableMap taken{tm.target, s->file, {}};
        const QJsonObject fields = o.value(QStringLiteral("fields")).toObject();
        // One kept field that no longer fits drops the kept choice for the whole table, rather
        // than leaving a column out unnoticed. When all fit, taken replaces the suggestion
        // entirely, so a column the user had unmapped is not mapped again.
        bool whole = true;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const int i = s->table->fieldIndex(it.value().toString());
            if (!def(tm.target).field(it.key()) || i < 0 || !fits(s->table->fields()[i].type, tm.target, it.key()))
                whole = false;
            else
                taken.fields.insert(it.key(), s->table->fields()[i].name);
        }
        if (whole)
            tm = taken;
    }
    return m;
}

// Tables without a source are stored too, so that remembered() can tell "not wanted" from "never
// asked".
void remember(const Source& source, const Mapping& mapping)
{
    QJsonObject all;
    for (const TableMap& tm : mapping) {
        QJsonObject fields;
        for (auto it = tm.fields.cbegin(); it != tm.fields.cend(); ++it)
            fields.insert(it.key(), it.value());
        all.insert(tm.target, QJsonObject{{QStringLiteral("source"), tm.source}, {QStringLiteral("fields"), fields}});
    }
    IniFile ini(ProgramDir::file(QStringLiteral("Vetly.ini")));
    // Base64 turns the JSON, with its quotes and Korean names, into plain ASCII on one line, which
    // the Latin-1 conversions on both ways leave intact.
    ini.writeString(kSection, layoutKey(source),
                    QString::fromLatin1(QJsonDocument(all).toJson(QJsonDocument::Compact).toBase64()));
    if (!ini.save())
        throw store::Error(QStringLiteral("설정 파일에 기록할 수 없습니다.\r\r%1").arg(ini.errorString()));
}

// Adds up the full counts, including problems whose text was not kept.
int Report::problemCount() const
{
    int n = 0;
    for (const TableReport& t : tables)
        n += t.problemCount;
    return n;
}

int Report::rowsToWrite() const
{
    int n = 0;
    for (const TableReport& t : tables)
        n += t.toWrite;
    return n;
}

QStringList Report::lines() const
{
    QStringList out;
    for (const TableReport& t : tables) {
        out << QStringLiteral("%1(%2) ← %3: 찾은 행 %4, %5 행 %6, 문제 %7")
                   .arg(auditlog::tableTitle(t.target), t.target, t.source)
                   .arg(t.found)
                   .arg(written ? QStringLiteral("기록한") : QStringLiteral("기록할"))
                   .arg(t.toWrite)
                   .arg(t.problemCount);
        // Field and text are filled in together and last, so a percent sign in a source value
        // quoted in the text is not taken for a placeholder.
        for (const Problem& p : t.problems)
            out << QStringLiteral("    %1 %2번째 행%3: %4")
                       .arg(p.table)
                       .arg(p.row)
                       .arg(p.field.isEmpty() ? QString() : QLatin1Char(' ') + p.field, p.text);
        if (t.problemCount > t.problems.size())
            out << QStringLiteral("    … 문제 %1건 더").arg(t.problemCount - t.problems.size());
    }
    if (written) {
        out << QStringLiteral("금전출납 잔액을 %1행 다시 계산했습니다.").arg(cashRows);
        if (totals.isEmpty()) {
            out << QStringLiteral("모든 고객의 합계가 내역과 맞습니다.");
        } else {
            out << QStringLiteral("저장된 합계가 내역과 다른 고객 %1명 (고치지 않았습니다; %2):")
                       .arg(totals.size())
                       .arg(QDir::toNativeSeparators(totalsFile));
            // The listing stops at the same limit as the problems; the totals file holds every
            // customer.
            for (int i = 0; i < totals.size() && i < kProblemsKept; ++i)
                out << QStringLiteral("    ") + totalsLine(totals[i]);
        }
    }
    return out;
}

// Customers block the import even when the mapping does not touch them. Other tables are checked
// only when they are to be filled.
void checkEmptyShop(const Mapping& mapping)
{
    store::Database& db = database();
    auto count = [&](const QString& table) {
        QSqlQuery q = db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(store::quoteId(table)));
        if (!q.exec() || !q.next())
            store::Database::check(q, table);
        return q.value(0).toLongLong();
    };
    if (count(QStringLiteral("Gomast")) > 0)
        throw store::Error(QStringLiteral("이미 고객이 있는 가게에는 다른 프로그램의 자료를 가져올 수 없습니다.\r"
                                          "새 자료 폴더(빈 가게)에서 가져오세요."));
    for (const TableMap& m : mapping)
        if (!m.source.isEmpty() && !singleRow(m.target) && count(m.target) > 0)
            throw store::Error(QStringLiteral("%1(%2)에 이미 자료가 있어 가져올 수 없습니다.\r새 자료 폴더(빈 가게)에서 가져오세요.")
                                   .arg(auditlog::tableTitle(m.target), m.target));
}

// Without a writer run() inserts nothing, and toWrite tells how many rows passed.
Report dryRun(const Source& source, const Mapping& mapping, const Progress& progress)
{
    return run(source, mapping, progress, {}, {});
}

Report migrate(const Source& source, const Mapping& mapping, const Progress& progress, const PhotoConverter& photo)
{
    store::Database& db = database();
    checkEmptyShop(mapping);
    // run() builds the plans again, but by then the triggers are off and the transaction is open.
    plans(source, mapping);   // refuses a mapping that does not fit before anything changes
    Report report;
    {
        // The declaration order matters: destruction runs backwards, so the insert statement goes
        // first, then the transaction ends, and only then are the triggers installed again,
        // whether the block succeeds or throws.
        AuditPause pause(db);
        store::Transaction tx(db);
        std::unique_ptr<store::Statement> insert;
        const store::TableDef* current = nullptr;
        auto start = [&](const Plan& p) {
            // The delete is part of the transaction, so the old row is replaced together with the
            // rest of the import.
            if (singleRow(p.def->name))
                db.exec(QStringLiteral("DELETE FROM %1").arg(store::quoteId(p.def->name)));
            QStringList cols, marks;
            // Columns, marks and the values from run() all follow the order of p.fields, which is
            // what makes binding by index correct.
            for (const store::FieldDef* f : p.fields) {
                cols << store::quoteId(f->name);
                marks << QStringLiteral("?");
            }
            insert = std::make_unique<store::Statement>(db.handle(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                                         .arg(store::quoteId(p.def->name),
                                                                              cols.join(QLatin1Char(',')),
                                                                              marks.join(QLatin1Char(','))));
            current = p.def;
        };
        auto write = [&](const Plan& p, const QVariantList& values) {
            for (int i = 0; i < values.size(); ++i)
                insert->bindValue(i, values[i]);
            if (!insert->exec())
                throw store::Error(QStringLiteral("%1을(를) %2에 기록하지 못해 아무것도 가져오지 않았습니다.\r\r%3")
                                       .arg(p.source->file, current->name, insert->lastError()));
            // Readies the one prepared statement for the next row.
            insert->finish();
        };
        report = run(source, mapping, progress, photo, write, start);
        // The last table's statement is released before the other statements and the commit.
        insert.reset();
        // With the triggers off no rows were logged, so one entry per table stands for them. For
        // 120 rows from Gomast.DB the changes read {"가져온 행":[null,120]}. Nothing is logged if the
        // triggers were not installed in the first place.
        if (pause.was) {
            for (const TableReport& t : report.tables)
                db.exec(QStringLiteral("INSERT INTO \"Audit\"(At, Account, TableName, Action, RowKey, Gono, Changes) "
                                       "VALUES (vetly_now(), vetly_account(), ?, ?, json_object('원본', ?), NULL, "
                                       "json_object('가져온 행', json_array(NULL, ?)))"),
                        {t.target, kAction, t.source, t.toWrite});
        }
        // The refresh walks the shop's open customer list: it shows the new rows first.
        for (store::Table* t : Dm->tables())
            if (t->active())
                t->refresh();
        birthdays::refreshYear(Clock::today());
        // Runs before the commit, so the recalculated balances are stored together with the
        // imported rows.
        report.cashRows = cashbook::recalculate();
        tx.commit();
    }
    report.written = true;
    // Refreshed a second time, because the yearly refresh and the cash book ran after the first.
    for (store::Table* t : Dm->tables())
        if (t->active())
            t->refresh();

    // Compared only after the commit: a difference is reported for the user to judge and neither
    // changes nor undoes the import.
    report.totals = totalsDiffer(db);
    if (!report.totals.isEmpty()) {
        report.totalsFile = ProgramDir::file(QStringLiteral("MigrationTotals.txt"));
        // QSaveFile replaces an earlier report only when commit() succeeds. A failure just clears
        // the file name, as the import itself is already done.
        QSaveFile f(report.totalsFile);
        if (f.open(QIODevice::WriteOnly)) {
            // The UTF-8 byte order mark lets text editors recognise the encoding of the Korean
            // text.
            QByteArray text = "\xEF\xBB\xBF";
            text += QStringLiteral("%1 자료 이전: 저장된 합계가 내역과 다른 고객 %2명 (고치지 않았습니다)\r\n")
                        .arg(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm")))
                        .arg(report.totals.size())
                        .toUtf8();
            for (const TotalsDiff& d : report.totals)
                text += (totalsLine(d) + QStringLiteral("\r\n")).toUtf8();
            f.write(text);
            if (!f.commit())
                report.totalsFile.clear();
        } else {
            report.totalsFile.clear();
        }
    }
    return report;
}

int runCommand(const QString& dir, QTextStream& in, QTextStream& out, QTextStream& err, const PhotoConverter& photo,
               bool assumeYes)
{
    // Message texts break lines with a carriage return, which a console would use to overwrite the
    // line.
    auto plain = [](QString s) { return s.replace(QLatin1Char('\r'), QLatin1Char('\n')); };
    // Declared outside the try block so that the lock outlives the data module created within it.
    std::unique_ptr<store::DataLock> lock;
    const auto prepared = store::CreateDB::prepareForCommand(lock);
    if (!prepared.ok) {
        err << plain(prepared.message) << Qt::endl;
        return 1;
    }
    try {
        TDm dm(prepared.dataDir);
        Dm = &dm;
        // Declared after dm and so destroyed before it: Dm is null again by the time the module
        // goes, also when an exception leaves the block.
        struct Reset {
            ~Reset() { Dm = nullptr; }
        } reset;
        const Source source = scan(dir);
        out << QStringLiteral("%1의 표 %2개:").arg(QDir::toNativeSeparators(dir)).arg(source.tables.size()) << Qt::endl;
        for (const SourceTable& t : source.tables)
            out << "  " << t.file << '\t'
                << (t.table ? QStringLiteral("%1행, 필드 %2개").arg(t.table->rowCount()).arg(t.table->fields().size())
                            : plain(t.error))
                << Qt::endl;
        // The command offers no way to edit the mapping; it takes the kept one or the suggestion
        // and prints it for the user to judge.
        const Mapping mapping = remembered(source);
        out << QStringLiteral("연결:") << Qt::endl;
        for (const TableMap& m : mapping) {
            if (m.source.isEmpty())
                continue;
            QStringList pairs;
            for (const QString& f : targetFields(m.target))
                if (m.fields.contains(f))
                    pairs << QStringLiteral("%1←%2").arg(f, m.fields.value(f));
            out << "  " << m.target << " ← " << m.source << ": " << pairs.join(QStringLiteral(", ")) << Qt::endl;
        }
        // migrate() checks this too, but here a shop already in use is refused before the long
        // preview.
        checkEmptyShop(mapping);
        const Report dry = dryRun(source, mapping);
        out << QStringLiteral("미리 보기:") << Qt::endl;
        for (const QString& l : dry.lines())
            out << "  " << l << Qt::endl;
        // Problems alone do not stop the command; it gives up only when no row at all could be
        // written.
        if (dry.rowsToWrite() == 0) {
            err << QStringLiteral("가져올 행이 없습니다.") << Qt::endl;
            return 1;
        }
        if (!assumeYes) {
            out << QStringLiteral("%1행을 가져오시겠습니까? (y/N) ").arg(dry.rowsToWrite()) << Qt::flush;
            // At the end of input readLine() gives an empty answer, which counts as no.
            const QString answer = in.readLine().trimmed().toLower();
            if (answer != QLatin1String("y") && answer != QLatin1String("yes")) {
                out << QStringLiteral("가져오지 않았습니다.") << Qt::endl;
                return 1;
            }
        }
        // Saved before the import, so the mapping is kept even if the import fails. If the
        // settings file cannot be written, this throws and nothing is imported.
        remember(source, mapping);
        const Report done = migrate(source, mapping, {}, photo);
        out << QStringLiteral("가져왔습니다:") << Qt::endl;
        for (const QString& l : done.lines())
            out << "  " << l << Qt::endl;
        return 0;
    } catch (const store::Error& e) {
        err << plain(e.text()) << Qt::endl;
        return 1;
    }
}

} // namespace migration
