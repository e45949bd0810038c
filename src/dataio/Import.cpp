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

const QString kSection = QStringLiteral("ImportMap");
const QString kGono = QStringLiteral("Gono");
const QString kName = QStringLiteral("Name");
const QString kPetName = QStringLiteral("PetName");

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
    return f.type == store::FieldType::Text && f.size == 10
           && (f.name.contains(QLatin1String("day"), Qt::CaseInsensitive)
               || f.name.contains(QLatin1String("date"), Qt::CaseInsensitive));
}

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
        m << take(hit);
    }
    for (int i = 0; i < header.size(); ++i) {
        if (!m[i].isEmpty())
            continue;
        const QString h = header[i].trimmed();
        if (h.isEmpty())
            continue;
        for (const QString& f : fields) {
            if (used.contains(f))
                continue;
            if (caption(*def.field(f)).compare(h, Qt::CaseInsensitive) == 0) {
                m[i] = take(f);
                break;
            }
        }
        if (m[i].isEmpty() && fields.contains(aliases().value(h)))
            m[i] = take(aliases().value(h));
    }
    return m;
}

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
    const Mapping kept = ini.readString(kSection, key).split(QLatin1Char('|'));
    const QStringList fields = importableFields(t);
    if (kept.size() != header.size())
        return suggestMapping(t, header);
    for (const QString& f : kept)
        if (!f.isEmpty() && !fields.contains(f))
            return suggestMapping(t, header);
    return kept;
}

void rememberMapping(Target t, const QStringList& header, const Mapping& mapping)
{
    IniFile ini(iniPath());
    ini.writeString(kSection, mappingKey(t, header), mapping.join(QLatin1Char('|')));
    if (!ini.save())
        throw store::Error(QStringLiteral("설정 파일에 기록할 수 없습니다.\r\r%1").arg(ini.errorString()));
}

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
    const QDate date(y, mo, d);
    if (!date.isValid())
        return {};
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

Plan prepare(Target t, const SourceTable& source, const Mapping& mapping)
{
    const store::TableDef& def = tableDef(t);
    const bool customers = t == Target::Customers;
    Plan plan;
    plan.target = t;
    plan.problems = source.problems;

    // Which column fills which field.
    QHash<QString, int> column;
    for (int i = 0; i < mapping.size() && i < source.header.size(); ++i) {
        const QString& f = mapping[i];
        if (f.isEmpty())
            continue;
        if (!def.field(f) || !importableFields(t).contains(f)) {
            plan.problems << Problem{0, QStringLiteral("'%1'은(는) 가져올 수 있는 필드가 아닙니다.").arg(f)};
            continue;
        }
        if (column.contains(f)) {
            plan.problems << Problem{0, QStringLiteral("%1 필드에 두 열('%2', '%3')을 골랐습니다. 한 열만 고르세요.")
                                            .arg(fieldLabel(t, f), source.header[column[f]], source.header[i])};
            continue;
        }
        column.insert(f, i);
    }
    const QStringList required = customers ? QStringList{kName} : QStringList{kGono, kPetName};
    for (const QString& f : required)
        if (!column.contains(f))
            plan.problems << Problem{0, QStringLiteral("%1에 해당하는 열을 고르세요.").arg(fieldLabel(t, f))};

    for (const store::FieldDef& f : def.fields)
        if (f.type != store::FieldType::Auto && f.type != store::FieldType::Blob && f.type != store::FieldType::Graphic)
            plan.fields << f.name;
    QHash<QString, int> at;
    for (int i = 0; i < plan.fields.size(); ++i)
        at.insert(plan.fields[i], i);

    // What the shop holds already.
    const int width = customer::numberWidth();
    QHash<QString, QString> shopNames;   // number → name
    {
        QSqlQuery q = database().prepare(QStringLiteral("SELECT \"Gono\", \"Name\" FROM \"Gomast\""));
        if (!q.exec())
            store::Database::check(q, QStringLiteral("고객 목록을 읽지 못했습니다."));
        while (q.next())
            shopNames.insert(q.value(0).toString(), q.value(1).toString());
    }

    const QString today = Clock::todayText();
    const int year = Clock::today().year();
    QHash<QString, int> numberLine;   // customer numbers of this file → first line
    qint64 highest = 0;
    QList<int> unnumbered;            // rows that get a number from the program

    for (const SourceRow& src : source.rows) {
        QVariantList values(plan.fields.size());
        QHash<QString, QString> given;
        for (auto it = column.cbegin(); it != column.cend(); ++it) {
            const QString raw = src.cells.value(it.value());
            const QString v = raw.trimmed();
            // A memo is kept as written: its line breaks and indents are its
            // content, and an export of it reads back the same.
            if (!v.isEmpty())
                given.insert(it.key(), def.field(it.key())->type == store::FieldType::Memo ? raw : v);
        }
        auto problem = [&](const QString& text) { plan.problems << Problem{src.line, text}; };

        for (auto it = given.cbegin(); it != given.cend(); ++it) {
            const store::FieldDef& f = *def.field(it.key());
            const QString& v = it.value();
            const int i = at.value(f.name);
            switch (f.type) {
            case store::FieldType::Integer:
            case store::FieldType::Float: {
                const std::optional<double> d = number(v);
                if (!d || (f.type == store::FieldType::Integer && std::floor(*d) != *d)) {
                    problem(QStringLiteral("%1 '%2'은(는) %3가 아닙니다.")
                                .arg(fieldLabel(t, f.name), v,
                                     f.type == store::FieldType::Integer ? QStringLiteral("정수") : QStringLiteral("숫자")));
                    values[i] = v;
                } else if (f.type == store::FieldType::Integer) {
                    values[i] = qint64(*d);
                } else {
                    values[i] = *d;
                }
                break;
            }
            case store::FieldType::Boolean:
                values[i] = (v == QLatin1String("1") || v.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) ? 1 : 0;
                break;
            case store::FieldType::Memo:
                values[i] = v;
                break;
            default: {
                QString stored = v;
                if (isDateField(f)) {
                    stored = normalizedDate(v);
                    if (stored.isEmpty()) {
                        problem(QStringLiteral("%1 '%2'은(는) 날짜가 아닙니다. 예: 1985-03-07").arg(fieldLabel(t, f.name), v));
                        values[i] = v;
                        break;
                    }
                }
                if (f.name == kGono)
                    break;   // checked below
                const int bytes = codepage::cp949Length(stored);
                if (bytes < 0)
                    problem(QStringLiteral("%1에 쓸 수 없는 문자 '%2'이(가) 있습니다.")
                                .arg(fieldLabel(t, f.name), codepage::firstUnencodable(stored)));
                else if (bytes > f.size)
                    problem(QStringLiteral("%1이(가) 너무 깁니다(%2바이트, %3바이트까지).")
                                .arg(fieldLabel(t, f.name))
                                .arg(bytes)
                                .arg(f.size));
                values[i] = stored;
            }
            }
        }

        // The customer number: digits, padded to the shop's width.
        const QString typedNo = given.value(kGono);
        std::optional<QString> no;
        if (!typedNo.isEmpty())
            no = customer::formatNumber(typedNo, width);
        if (customers) {
            if (typedNo.isEmpty()) {
                unnumbered << plan.rows.size();
            } else if (!no) {
                problem(QStringLiteral("고객번호 '%1'은(는) 숫자가 아닙니다.").arg(typedNo));
                values[at[kGono]] = typedNo;
            } else if (no->size() > width) {
                problem(QStringLiteral("고객번호 '%1'이(가) %2자리를 넘습니다.").arg(typedNo).arg(width));
                values[at[kGono]] = typedNo;
            } else {
                values[at[kGono]] = *no;
                if (numberLine.contains(*no))
                    problem(QStringLiteral("고객번호 %1이(가) %2번째 줄에도 있습니다.").arg(*no).arg(numberLine[*no]));
                else
                    numberLine.insert(*no, src.line);
                if (shopNames.contains(*no))
                    problem(QStringLiteral("고객번호 %1은(는) 이미 등록된 고객(%2)의 번호입니다.").arg(*no, shopNames[*no]));
                highest = std::max(highest, no->toLongLong());
            }
            if (!given.contains(kName) && column.contains(kName))
                problem(QStringLiteral("성명이 비어 있습니다."));
        } else {
            const QString owner = no ? *no : typedNo;
            values[at[kGono]] = owner;
            if (typedNo.isEmpty() && column.contains(kGono))
                problem(QStringLiteral("고객번호가 비어 있습니다."));
            else if (!typedNo.isEmpty() && !shopNames.contains(owner))
                problem(QStringLiteral("고객번호 %1인 고객이 없습니다. 고객을 먼저 가져오세요.").arg(owner));
            else
                values[at[kName]] = shopNames.value(owner);
            if (!given.contains(kPetName) && column.contains(kPetName))
                problem(QStringLiteral("동물명이 비어 있습니다."));
        }

        // What a new customer or pet gets when the file does not say.
        auto fill = [&](const QString& field, const QVariant& v) {
            if (values[at[field]].isNull() && v.isValid() && !v.isNull())
                values[at[field]] = v;
        };
        const QString birth = given.contains(QStringLiteral("BirthDay")) ? normalizedDate(given[QStringLiteral("BirthDay")]) : QString();
        if (customers) {
            fill(QStringLiteral("Incount"), 1.0);
            fill(QStringLiteral("IssueCnt"), qint64(0));
            fill(QStringLiteral("Outpay"), 0.0);
            fill(QStringLiteral("BonusJanPay"), 0.0);
            fill(QStringLiteral("MiPay"), 0.0);
            fill(QStringLiteral("FirstDate"), today);
            fill(QStringLiteral("LastDate"), today);
            fill(QStringLiteral("Dmto"), QStringLiteral("자택"));
            fill(QStringLiteral("Dmyn"), QStringLiteral("발송함"));
            // This year's birthday and anniversary and the age, as the
            // yearly refresh keeps them.
            const QString marry =
                given.contains(QStringLiteral("MarryDay")) ? normalizedDate(given[QStringLiteral("MarryDay")]) : QString();
            if (!birth.isEmpty())
                fill(QStringLiteral("bEm"), QStringLiteral("양"));
            if (!marry.isEmpty())
                fill(QStringLiteral("mEm"), QStringLiteral("양"));
            try {
                if (!birth.isEmpty()) {
                    if (const auto y = birthdays::thisYearDate(birth, values[at[QStringLiteral("bEm")]].toString(), year))
                        fill(QStringLiteral("ybirthDay"), *y);
                    if (const auto age = birthdays::koreanAge(birth, year))
                        fill(QStringLiteral("Nai"), qint64(*age));
                }
                if (!marry.isEmpty())
                    if (const auto y = birthdays::thisYearDate(marry, values[at[QStringLiteral("mEm")]].toString(), year))
                        fill(QStringLiteral("yMarryday"), *y);
            } catch (const store::Error&) {
                // A lunar day that does not exist this year: left for the yearly refresh.
            }
            fill(QStringLiteral("Nai"), qint64(0));
            // The search by telephone reads the three parts.
            const QString tel = values[at[QStringLiteral("Tel1")]].toString();
            const QString p1 = values[at[QStringLiteral("Tel11")]].toString();
            const QString p2 = values[at[QStringLiteral("Tel12")]].toString();
            const QString p3 = values[at[QStringLiteral("Tel13")]].toString();
            if (!tel.isEmpty() && p1.isEmpty() && p2.isEmpty() && p3.isEmpty()) {
                static const QRegularExpression groups(QStringLiteral("^\\D*(\\d{2,4})\\D+(\\d{3,4})\\D+(\\d{4})\\D*$"));
                const QRegularExpressionMatch m = groups.match(tel);
                if (m.hasMatch()) {
                    values[at[QStringLiteral("Tel11")]] = m.captured(1);
                    values[at[QStringLiteral("Tel12")]] = m.captured(2);
                    values[at[QStringLiteral("Tel13")]] = m.captured(3);
                }
            } else if (tel.isEmpty() && !(p1.isEmpty() && p2.isEmpty() && p3.isEmpty())) {
                values[at[QStringLiteral("Tel1")]] = customer::composeTel1(p1, p2, p3);
            }
        } else if (!birth.isEmpty()) {
            const int age = petrules::ageFromBirth(birth, year);
            if (age >= 0)
                fill(QStringLiteral("Nai"), qint64(age));
        }

        plan.lines << src.line;
        plan.rows << values;
    }

    // New numbers follow the shop's last one and every number in the file,
    // as if the numbered rows had gone in first.
    if (customers && !unnumbered.isEmpty()) {
        try {
            qint64 next = customer::nextNumber(width).toLongLong();
            next = std::max(next, highest + 1);
            for (int r : unnumbered) {
                const QString no = QString::number(next++).rightJustified(width, QLatin1Char('0'));
                if (no.size() > width) {
                    plan.problems << Problem{plan.lines[r], QStringLiteral("새 고객번호가 %1자리를 넘습니다.").arg(width)};
                    break;
                }
                plan.rows[r][at[kGono]] = no;
                ++plan.newNumbers;
            }
        } catch (const store::Error& e) {
            plan.problems << Problem{0, e.text()};
        }
    }

    if (source.rows.isEmpty() && plan.problems.isEmpty())
        plan.problems << Problem{0, QStringLiteral("가져올 줄이 없습니다.")};
    std::stable_sort(plan.problems.begin(), plan.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    return plan;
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
    for (const QString& f : plan.fields) {
        columns << store::quoteId(f);
        marks << QStringLiteral("?");
    }
    const QString table = tableName(plan.target);
    {
        store::Transaction tx(db);
        QSqlQuery q = db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(store::quoteId(table), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        for (int r = 0; r < plan.rows.size(); ++r) {
            const QVariantList& row = plan.rows[r];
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
    if (open && open->active())
        open->refresh();
    return int(plan.rows.size());
}

} // namespace dataimport
