/*
 * Turns the rows of a source table into new customers or pets in two stages: prepare() checks and
 * completes the rows, and write() inserts the finished plan. Before that, column titles are
 * matched to fields by name, caption or alias, or by a choice remembered in Vetly.ini, and this
 * mapping steers a Preparer. The Preparer collects problems instead of stopping at the first,
 * fills in what the source leaves out and hands out missing customer numbers last. write() refuses
 * a plan with problems and inserts the rows in one transaction. A pet's owner must already be in
 * the shop, so customers go in first.
 */
#include "dataio/Import.h"
#include "base/Clock.h"
#include "base/CodePage.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "customers/Birthdays.h"
#include "customers/CustomerRules.h"
#include "customers/PetRules.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <QCryptographicHash>
#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace dataimport {

namespace {

// Section of Vetly.ini that holds the remembered mappings, one entry per target table and sequence
// of column titles.
const QString kSection = QStringLiteral("ImportMap");
const QString kGono = QStringLiteral("Gono");
const QString kName = QStringLiteral("Name");
const QString kPetName = QStringLiteral("PetName");

// Throws instead of returning null, so callers can dereference the result at once. Preparer keeps
// the returned reference for its whole life.
const store::TableDef& tableDef(Target t)
{
    const store::TableDef* d = store::findTable(tableName(t));
    if (!d)
        throw store::Error(QStringLiteral("%1 테이블이 없습니다.").arg(tableName(t)));
    return *d;
}

// Dates are the ten-byte fields named for a day or a date (BirthDay,
// FirstDate, SalesDay, ...).
bool isDateField(const store::FieldDef& f)
{
    // Ten bytes is the length of what normalizedDate() returns. A new ten-byte text field with
    // "day" or "date" anywhere in its name will therefore have its imported values checked and
    // rewritten as dates.
    return f.type == store::FieldType::Text && f.size == 10
           && (f.name.contains(QLatin1String("day"), Qt::CaseInsensitive)
               || f.name.contains(QLatin1String("date"), Qt::CaseInsensitive));
}

// Falls back on the field name, so a field without a caption can still be matched and labelled.
QString caption(const store::FieldDef& f) { return f.caption.isEmpty() ? f.name : f.caption; }

// Titles other programs give the customer number of a pet list.
const QHash<QString, QString>& aliases()
{
    static const QHash<QString, QString> a{{QStringLiteral("고객번호"), kGono},
                                           {QStringLiteral("회원번호"), kGono},
                                           {QStringLiteral("고객명"), kName},
                                           {QStringLiteral("이름"), kName}};
    return a;
}

QString iniPath() { return ProgramDir::file(QStringLiteral("Vetly.ini")); }

// Stops with a readable error when the data module or its database is not there yet; the reading
// and writing below both come through here.
store::Database& database()
{
    if (!Dm || !Dm->db())
        throw store::Error(QStringLiteral("데이터 모듈이 준비되지 않았습니다."));
    return *Dm->db();
}

std::optional<double> number(QString text)
{
    text.remove(QLatin1Char(','));
    text.remove(QLatin1Char(' '));
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

QString tableName(Target t) { return t == Target::Customers ? QStringLiteral("Gomast") : QStringLiteral("Pet"); }

// Fields a user may assign a column to. Name is withheld for pets because owner() copies it from
// the customer the pet belongs to; letting a column fill it could make the two disagree.
QStringList importableFields(Target t)
{
    QStringList out;
    for (const store::FieldDef& f : tableDef(t).fields) {
        if (f.type == store::FieldType::Auto || f.type == store::FieldType::Blob || f.type == store::FieldType::Graphic)
            continue;
        if (t == Target::Pets && f.name == kName)
            continue;
        out << f.name;
    }
    return out;
}

QString fieldLabel(Target t, const QString& field)
{
    const store::FieldDef* f = tableDef(t).field(field);
    if (!f)
        return field;
    if (t == Target::Pets && f->name == kGono)
        return QStringLiteral("고객번호 (Gono)");
    const QString c = caption(*f);
    return c == f->name ? c : QStringLiteral("%1 (%2)").arg(c, f->name);
}

Mapping suggestMapping(Target t, const QStringList& header)
{
    const QStringList fields = importableFields(t);
    const store::TableDef& def = tableDef(t);
    Mapping m;
    QSet<QString> used;
    // Hands a field out once: a second column asking for it gets an empty string and stays
    // unassigned in that pass.
    auto take = [&](const QString& f) {
        if (f.isEmpty() || used.contains(f))
            return QString();
        used.insert(f);
        return f;
    };
    // Field names first, so a caption shared by two fields ("생일") cannot
    // take the one a later column names exactly.
    for (const QString& h : header) {
        QString hit;
        for (const QString& f : fields)
            if (f.compare(h.trimmed(), Qt::CaseInsensitive) == 0)
                hit = f;
        // Appends for every title, matched or not, so that m[i] keeps belonging to header[i].
        m << take(hit);
    }
    for (int i = 0; i < header.size(); ++i) {
        if (!m[i].isEmpty())
            continue;
        const QString h = header[i].trimmed();
        if (h.isEmpty())
            continue;
        // Taken fields are skipped and the rest tried in table order, so two columns titled with a
        // caption that two fields share get one field each.
        for (const QString& f : fields) {
            if (used.contains(f))
                continue;
            if (caption(*def.field(f)).compare(h, Qt::CaseInsensitive) == 0) {
                m[i] = take(f);
                break;
            }
        }
        // The last resort, after name and caption. A title without an alias yields an empty
        // string, which is no importable field, and an alias for Name is passed over in a pet list
        // because importableFields() omits it there.
        if (m[i].isEmpty() && fields.contains(aliases().value(h)))
            m[i] = take(aliases().value(h));
    }
    return m;
}

// The same titles in the same order give the same key, whatever blanks surround them; reordering,
// renaming or changing case gives another. The separator character keeps the titles "ab", "c"
// apart from "a", "bc", and the hash keeps the key short and free of characters from the titles.
QString mappingKey(Target t, const QStringList& header)
{
    QStringList titles;
    for (const QString& h : header)
        titles << h.trimmed();
    const QByteArray hash =
        QCryptographicHash::hash(titles.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return tableName(t) + QLatin1Char('-') + QString::fromLatin1(hash);
}

Mapping rememberedMapping(Target t, const QStringList& header)
{
    IniFile ini(iniPath());
    const QString key = mappingKey(t, header);
    if (!ini.hasKey(kSection, key))
        return suggestMapping(t, header);
    // Splitting keeps empty parts, so an ignored column holds its place: "Gono||PetName" describes
    // three columns with the middle one unused.
    const Mapping kept = ini.readString(kSection, key).split(QLatin1Char('|'));
    const QStringList fields = importableFields(t);
    if (kept.size() != header.size())
        return suggestMapping(t, header);
    // One field that can no longer be imported discards the whole remembered choice, and the
    // columns are suggested afresh.
    for (const QString& f : kept)
        if (!f.isEmpty() && !fields.contains(f))
            return suggestMapping(t, header);
    return kept;
}

// Stored under the key rememberedMapping() looks up, with fields in column order. The entry
// reaches the disk only through save(), whose failure is reported as an error.
void rememberMapping(Target t, const QStringList& header, const Mapping& mapping)
{
    IniFile ini(iniPath());
    ini.writeString(kSection, mappingKey(t, header), mapping.join(QLatin1Char('|')));
    if (!ini.save())
        throw store::Error(QStringLiteral("설정 파일에 기록할 수 없습니다.\r\r%1").arg(ini.errorString()));
}

// Accepts year, month and day with one separator used twice, or eight digits in a row: "1985.3.7"
// and "19850307" both give "1985-03-07", while "1985-3/7" fails on the back reference. An empty
// result means the text is not a date.
QString normalizedDate(const QString& text)
{
    static const QRegularExpression separated(QStringLiteral("^(\\d{4})([-./])(\\d{1,2})\\2(\\d{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = separated.match(t);
    int y = 0, mo = 0, d = 0;
    if (m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(3).toInt();
        d = m.captured(4).toInt();
    } else if ((m = compact.match(t)).hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else {
        return {};
    }
    // The patterns check only the shape; this rejects days the calendar lacks, such as 1985-02-30.
    const QDate date(y, mo, d);
    if (!date.isValid())
        return {};
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

namespace {

// One file's rows checked against a table and the shop, step by step: the
// columns chosen, what the shop holds, each row, the new numbers.
class Preparer {
public:
    // The source is held by reference and must outlive this object. Problems already found while
    // reading it are carried into the plan, so they block write() as well.
    Preparer(Target t, const SourceTable& source)
        : m_t(t), m_def(tableDef(t)), m_customers(t == Target::Customers), m_source(source)
    {
        m_plan.target = t;
        m_plan.problems = source.problems;
    }

    Plan run(const Mapping& mapping);

private:
    void mapColumns(const Mapping& mapping);
    void listFields();
    void readShop();
    void addRow(const SourceRow& src);
    QHash<QString, QString> typedValues(const SourceRow& src) const;
    void convert(const store::FieldDef& f, const QString& v, QVariant* value, int line);
    void convertText(const store::FieldDef& f, const QString& v, QVariant* value, int line);
    void customerNumber(const QString& typedNo, const std::optional<QString>& no, QVariantList& values,
                        const QHash<QString, QString>& given, int line);
    void owner(const QString& typedNo, const std::optional<QString>& no, QVariantList& values,
               const QHash<QString, QString>& given, int line);
    void fillCustomer(QVariantList& values, const QHash<QString, QString>& given, const QString& birth);
    void splitTel(QVariantList& values);
    void fill(QVariantList& values, const QString& field, const QVariant& v);
    void numberNew();
    void problem(int line, const QString& text) { m_plan.problems << Problem{line, text}; }

    const Target m_t;
    const store::TableDef& m_def;
    const bool m_customers;
    const SourceTable& m_source;
    Plan m_plan;
    QHash<QString, int> m_column;        // field → source column
    QHash<QString, int> m_at;            // field → index in a row's values
    int m_width = 0;                     // the shop's customer number width
    QHash<QString, QString> m_shopNames; // number → name
    QString m_today;
    int m_year = 0;
    QHash<QString, int> m_numberLine;    // customer numbers of this file → first line
    // Largest acceptable number typed in the source; numberNew() starts above it.
    qint64 m_highest = 0;
    QList<int> m_unnumbered;             // rows that get a number from the program
};

Plan Preparer::run(const Mapping& mapping)
{
    // The order matters: listFields() sets the places that addRow() writes to, and readShop()
    // loads the number width and names it checks against. The plan builds up in this object, so an
    // instance serves one run.
    mapColumns(mapping);
    listFields();
    readShop();
    m_today = Clock::todayText();
    m_year = Clock::today().year();
    for (const SourceRow& src : m_source.rows)
        addRow(src);
    // Waits until the last row has been read, since a number typed further down could otherwise
    // clash with one given out earlier.
    numberNew();

    if (m_source.rows.isEmpty() && m_plan.problems.isEmpty())
        problem(0, QStringLiteral("가져올 줄이 없습니다."));
    std::stable_sort(m_plan.problems.begin(), m_plan.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    return m_plan;
}

// Which column fills which field.
void Preparer::mapColumns(const Mapping& mapping)
{
    // Stops at the shorter of the two lists, so a mapping longer than the header cannot reach a
    // column that is not there.
    for (int i = 0; i < mapping.size() && i < m_source.header.size(); ++i) {
        const QString& f = mapping[i];
        if (f.isEmpty())
            continue;
        if (!m_def.field(f) || !importableFields(m_t).contains(f)) {
            problem(0, QStringLiteral("'%1'은(는) 가져올 수 있는 필드가 아닙니다.").arg(f));
            continue;
        }
        // The first column keeps the field; the later one is only reported.
        if (m_column.contains(f)) {
            problem(0, QStringLiteral("%1 필드에 두 열('%2', '%3')을 골랐습니다. 한 열만 고르세요.")
                           .arg(fieldLabel(m_t, f), m_source.header[m_column[f]], m_source.header[i]));
            continue;
        }
        m_column.insert(f, i);
    }
    // A required field without a column is reported once here, which is why the row checks
    // complain of a blank value only when its column was chosen.
    const QStringList required = m_customers ? QStringList{kName} : QStringList{kGono, kPetName};
    for (const QString& f : required)
        if (!m_column.contains(f))
            problem(0, QStringLiteral("%1에 해당하는 열을 고르세요.").arg(fieldLabel(m_t, f)));
}

// Sets the order shared by a row's values and the columns of the INSERT in write(). Unlike
// importableFields(), it keeps Name for pets, because owner() fills it.
void Preparer::listFields()
{
    for (const store::FieldDef& f : m_def.fields)
        if (f.type != store::FieldType::Auto && f.type != store::FieldType::Blob && f.type != store::FieldType::Graphic)
            m_plan.fields << f.name;
    for (int i = 0; i < m_plan.fields.size(); ++i)
        m_at.insert(m_plan.fields[i], i);
}

// What the shop holds already.
void Preparer::readShop()
{
    m_width = customer::numberWidth();
    QSqlQuery q = database().prepare(QStringLiteral("SELECT \"Gono\", \"Name\" FROM \"Gomast\""));
    if (!q.exec())
        store::Database::check(q, QStringLiteral("고객 목록을 읽지 못했습니다."));
    // Keyed by the number as stored, so lookups need it in the padded form that addRow() makes.
    while (q.next())
        m_shopNames.insert(q.value(0).toString(), q.value(1).toString());
}

void Preparer::addRow(const SourceRow& src)
{
    // Starts with a null in every place; fill() relies on this to tell a missing value from a
    // given one.
    QVariantList values(m_plan.fields.size());
    const QHash<QString, QString> typed = typedValues(src);
    for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
        const store::FieldDef& f = *m_def.field(it.key());
        convert(f, it.value(), &values[m_at.value(f.name)], src.line);
    }

    // The customer number: digits, padded to the shop's width.
    const QString typedNo = typed.value(kGono);
    // Three cases are kept apart: nothing typed, typed but not a number (this stays empty while
    // typedNo does not), and a number.
    std::optional<QString> no;
    if (!typedNo.isEmpty())
        no = customer::formatNumber(typedNo, m_width);
    // Must come before the row is appended, because customerNumber() records the current row count
    // as this row's index.
    if (m_customers)
        customerNumber(typedNo, no, values, typed, src.line);
    else
        owner(typedNo, no, values, typed, src.line);

    // What a new customer or pet gets when the file does not say.
    const QString birth =
        typed.contains(QStringLiteral("BirthDay")) ? normalizedDate(typed[QStringLiteral("BirthDay")]) : QString();
    // A birthday that is no date leaves birth empty, so nothing is derived from it; convertText()
    // has already reported it.
    if (m_customers) {
        fillCustomer(values, typed, birth);
    } else if (!birth.isEmpty()) {
        // A negative result means that no age can be given, and the field then stays as it was.
        const int age = petrules::ageFromBirth(birth, m_year);
        if (age >= 0)
            fill(values, QStringLiteral("Nai"), qint64(age));
    }

    // Lines and rows grow together: lines[i] is the source line of rows[i], used later to name the
    // row in messages.
    m_plan.lines << src.line;
    m_plan.rows << values;
}

// The row's non-blank values by field.
QHash<QString, QString> Preparer::typedValues(const SourceRow& src) const
{
    // Blank cells are left out, so finding a field here means the source gave it a value. A row
    // shorter than the header reads as blank in the missing cells.
    QHash<QString, QString> out;
    for (auto it = m_column.cbegin(); it != m_column.cend(); ++it) {
        const QString raw = src.cells.value(it.value());
        const QString v = raw.trimmed();
        // A memo is kept as written: its line breaks and indents are its
        // content, and an export of it reads back the same.
        if (!v.isEmpty())
            out.insert(it.key(), m_def.field(it.key())->type == store::FieldType::Memo ? raw : v);
    }
    return out;
}

// A value as the field stores it; one that does not fit stays as typed,
// with its problem.
void Preparer::convert(const store::FieldDef& f, const QString& v, QVariant* value, int line)
{
    switch (f.type) {
    case store::FieldType::Integer:
    case store::FieldType::Float: {
        // An integer field takes "3.0" as 3 but reports "3.5". The rejected text is kept in the
        // row, and its problem keeps write() from storing it.
        const std::optional<double> d = number(v);
        if (!d || (f.type == store::FieldType::Integer && std::floor(*d) != *d)) {
            problem(line, QStringLiteral("%1 '%2'은(는) %3가 아닙니다.")
                              .arg(fieldLabel(m_t, f.name), v,
                                   f.type == store::FieldType::Integer ? QStringLiteral("정수") : QStringLiteral("숫자")));
            *value = v;
        } else if (f.type == store::FieldType::Integer) {
            *value = qint64(*d);
        } else {
            *value = *d;
        }
        return;
    }
    // Anything other than "1" or "true", in any case, becomes 0 and raises no problem.
    case store::FieldType::Boolean:
        *value = (v == QLatin1String("1") || v.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) ? 1 : 0;
        return;
    case store::FieldType::Memo:
        *value = v;
        return;
    default:
        convertText(f, v, value, line);
    }
}

void Preparer::convertText(const store::FieldDef& f, const QString& v, QVariant* value, int line)
{
    QString stored = v;
    if (isDateField(f)) {
        stored = normalizedDate(v);
        if (stored.isEmpty()) {
            problem(line, QStringLiteral("%1 '%2'은(는) 날짜가 아닙니다. 예: 1985-03-07").arg(fieldLabel(m_t, f.name), v));
            *value = v;
            return;
        }
    }
    // Leaves the value null here; customerNumber() or owner() sets it, as the number must be
    // compared with other rows and with the shop.
    if (f.name == kGono)
        return;   // checked with the row
    // Field sizes count CP949 bytes, not characters: three Hangul syllables take six. A negative
    // length marks text with a character the code page lacks.
    const int bytes = codepage::cp949Length(stored);
    if (bytes < 0)
        problem(line, QStringLiteral("%1에 쓸 수 없는 문자 '%2'이(가) 있습니다.")
                          .arg(fieldLabel(m_t, f.name), codepage::firstUnencodable(stored)));
    else if (bytes > f.size)
        problem(line, QStringLiteral("%1이(가) 너무 깁니다(%2바이트, %3바이트까지).")
                          .arg(fieldLabel(m_t, f.name))
                          .arg(bytes)
                          .arg(f.size));
    *value = stored;
}

// A customer's own number: unique in the file and new to the shop; none
// gets one of the program's.
void Preparer::customerNumber(const QString& typedNo, const std::optional<QString>& no, QVariantList& values,
                              const QHash<QString, QString>& given, int line)
{
    // The row is remembered by its index and its number stays null until numberNew().
    if (typedNo.isEmpty()) {
        m_unnumbered << m_plan.rows.size();
    } else if (!no) {
        problem(line, QStringLiteral("고객번호 '%1'은(는) 숫자가 아닙니다.").arg(typedNo));
        values[m_at[kGono]] = typedNo;
    } else if (no->size() > m_width) {
        problem(line, QStringLiteral("고객번호 '%1'이(가) %2자리를 넘습니다.").arg(typedNo).arg(m_width));
        values[m_at[kGono]] = typedNo;
    } else {
        values[m_at[kGono]] = *no;
        // Compares padded numbers, so with a width of 4 the entries "12" and "0012" count as the
        // same. The first line stays on record, and later repeats point back to it.
        if (m_numberLine.contains(*no))
            problem(line, QStringLiteral("고객번호 %1이(가) %2번째 줄에도 있습니다.").arg(*no).arg(m_numberLine[*no]));
        else
            m_numberLine.insert(*no, line);
        if (m_shopNames.contains(*no))
            problem(line, QStringLiteral("고객번호 %1은(는) 이미 등록된 고객(%2)의 번호입니다.").arg(*no, m_shopNames[*no]));
        m_highest = std::max(m_highest, no->toLongLong());
    }
    if (!given.contains(kName) && m_column.contains(kName))
        problem(line, QStringLiteral("성명이 비어 있습니다."));
}

// A pet's owner: a customer the shop has, whose name the pet row carries.
void Preparer::owner(const QString& typedNo, const std::optional<QString>& no, QVariantList& values,
                     const QHash<QString, QString>& given, int line)
{
    // Falls back on the typed text when it is no number, so the message about the unknown customer
    // shows what was entered.
    const QString ownerNo = no ? *no : typedNo;
    values[m_at[kGono]] = ownerNo;
    if (typedNo.isEmpty() && m_column.contains(kGono))
        problem(line, QStringLiteral("고객번호가 비어 있습니다."));
    else if (!typedNo.isEmpty() && !m_shopNames.contains(ownerNo))
        problem(line, QStringLiteral("고객번호 %1인 고객이 없습니다. 고객을 먼저 가져오세요.").arg(ownerNo));
    else
        values[m_at[kName]] = m_shopNames.value(ownerNo);
    if (!given.contains(kPetName) && m_column.contains(kPetName))
        problem(line, QStringLiteral("동물명이 비어 있습니다."));
}

// Never overwrites: a value from the source, or one filled earlier, wins, so the order of calls
// decides between defaults. The field must be one listFields() listed, because looking up an
// unknown name in m_at would add it with index 0 and touch the wrong column.
void Preparer::fill(QVariantList& values, const QString& field, const QVariant& v)
{
    if (values[m_at[field]].isNull() && v.isValid() && !v.isNull())
        values[m_at[field]] = v;
}

void Preparer::fillCustomer(QVariantList& values, const QHash<QString, QString>& given, const QString& birth)
{
    fill(values, QStringLiteral("Incount"), 1.0);
    fill(values, QStringLiteral("IssueCnt"), qint64(0));
    fill(values, QStringLiteral("Outpay"), 0.0);
    fill(values, QStringLiteral("BonusJanPay"), 0.0);
    fill(values, QStringLiteral("MiPay"), 0.0);
    fill(values, QStringLiteral("FirstDate"), m_today);
    fill(values, QStringLiteral("LastDate"), m_today);
    fill(values, QStringLiteral("Dmto"), QStringLiteral("자택"));
    fill(values, QStringLiteral("Dmyn"), QStringLiteral("발송함"));
    // This year's birthday and anniversary and the age, as the
    // yearly refresh keeps them.
    const QString marry =
        given.contains(QStringLiteral("MarryDay")) ? normalizedDate(given[QStringLiteral("MarryDay")]) : QString();
    // These marks must be in place before the dates below are worked out, as thisYearDate() is
    // given the mark from the row, whether typed or filled in here.
    if (!birth.isEmpty())
        fill(values, QStringLiteral("bEm"), QStringLiteral("양"));
    if (!marry.isEmpty())
        fill(values, QStringLiteral("mEm"), QStringLiteral("양"));
    try {
        if (!birth.isEmpty()) {
            if (const auto y = birthdays::thisYearDate(birth, values[m_at[QStringLiteral("bEm")]].toString(), m_year))
                fill(values, QStringLiteral("ybirthDay"), *y);
            if (const auto age = birthdays::koreanAge(birth, m_year))
                fill(values, QStringLiteral("Nai"), qint64(*age));
        }
        if (!marry.isEmpty())
            if (const auto y = birthdays::thisYearDate(marry, values[m_at[QStringLiteral("mEm")]].toString(), m_year))
                fill(values, QStringLiteral("yMarryday"), *y);
    } catch (const store::Error&) {
        // A lunar day that does not exist this year: left for the yearly refresh.
    }
    // Comes after the age worked out from the birthday; placed earlier, the zero would occupy the
    // field and fill() would refuse the age.
    fill(values, QStringLiteral("Nai"), qint64(0));
    splitTel(values);
}

// The search by telephone reads the three parts.
void Preparer::splitTel(QVariantList& values)
{
    const QString tel = values[m_at[QStringLiteral("Tel1")]].toString();
    const QString p1 = values[m_at[QStringLiteral("Tel11")]].toString();
    const QString p2 = values[m_at[QStringLiteral("Tel12")]].toString();
    const QString p3 = values[m_at[QStringLiteral("Tel13")]].toString();
    // Works in one direction only, and only when the other side is wholly empty; where both are
    // given, they stay as typed.
    if (!tel.isEmpty() && p1.isEmpty() && p2.isEmpty() && p3.isEmpty()) {
        // Needs something other than a digit between the groups: "(02) 123-4567" gives 02, 123 and
        // 4567, while "021234567" does not match and leaves the parts empty.
        static const QRegularExpression groups(QStringLiteral("^\\D*(\\d{2,4})\\D+(\\d{3,4})\\D+(\\d{4})\\D*$"));
        const QRegularExpressionMatch m = groups.match(tel);
        if (m.hasMatch()) {
            values[m_at[QStringLiteral("Tel11")]] = m.captured(1);
            values[m_at[QStringLiteral("Tel12")]] = m.captured(2);
            values[m_at[QStringLiteral("Tel13")]] = m.captured(3);
        }
    } else if (tel.isEmpty() && !(p1.isEmpty() && p2.isEmpty() && p3.isEmpty())) {
        values[m_at[QStringLiteral("Tel1")]] = customer::composeTel1(p1, p2, p3);
    }
}

// New numbers follow the shop's last one and every number in the file,
// as if the numbered rows had gone in first.
void Preparer::numberNew()
{
    if (!m_customers || m_unnumbered.isEmpty())
        return;
    try {
        qint64 next = customer::nextNumber(m_width).toLongLong();
        // If the shop would give 120 next and the source holds 150, the first new number is 151.
        next = std::max(next, m_highest + 1);
        for (int r : m_unnumbered) {
            const QString no = QString::number(next++).rightJustified(m_width, QLatin1Char('0'));
            // Padding lengthens but never cuts, so with a width of 4 the number 10000 keeps five
            // characters. Later numbers would be too long as well, hence one problem and an end to
            // the loop.
            if (no.size() > m_width) {
                problem(m_plan.lines[r], QStringLiteral("새 고객번호가 %1자리를 넘습니다.").arg(m_width));
                break;
            }
            m_plan.rows[r][m_at[kGono]] = no;
            ++m_plan.newNumbers;
        }
    } catch (const store::Error& e) {
        problem(0, e.text());
    }
}

} // namespace

// Inserts nothing, so it can be repeated with another mapping until the plan has no problems.
Plan prepare(Target t, const SourceTable& source, const Mapping& mapping)
{
    return Preparer(t, source).run(mapping);
}

int write(const Plan& plan)
{
    if (!plan.clean())
        throw store::Error(QStringLiteral("고칠 곳이 남아 있어 가져오지 않았습니다.\r\r%1").arg(problemText(plan.problems.first())));
    if (plan.rows.isEmpty())
        return 0;
    store::Database& db = database();
    QStringList columns;
    QStringList marks;
    // Names and placeholders follow plan.fields, as the values in a row do. Fields of the types
    // listFields() skips are not named, so the database gives them their defaults.
    for (const QString& f : plan.fields) {
        columns << store::quoteId(f);
        marks << QStringLiteral("?");
    }
    const QString table = tableName(plan.target);
    {
        // One transaction spans the whole plan and is committed after the last row. The inner
        // block ends it, and the query with it, before the open tables are refreshed.
        store::Transaction tx(db);
        QSqlQuery q = db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(store::quoteId(table), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        for (int r = 0; r < plan.rows.size(); ++r) {
            const QVariantList& row = plan.rows[r];
            // Binds by position, so a row must hold its values in the order of plan.fields; a
            // value still null is stored as NULL.
            for (int i = 0; i < row.size(); ++i)
                q.bindValue(i, row[i]);
            if (!q.exec())
                store::Database::check(
                    q, QStringLiteral("%1번째 줄을 기록하지 못해 아무것도 가져오지 않았습니다.").arg(plan.lines[r]));
        }
        tx.commit();
    }
    // The screens' lists show the new rows.
    store::Table* open = plan.target == Target::Customers ? Dm->DbGomast : Dm->DbPet;
    // Only a table that is open is read again. Dm needs no test here because database() has
    // already thrown if it was null.
    if (open && open->active())
        open->refresh();
    return int(plan.rows.size());
}

} // namespace dataimport
