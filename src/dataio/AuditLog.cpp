/*
 * Reads the Audit table and turns its stored JSON into readable lines. LogSet::open fetches only
 * the row numbers that match the filter, newest first; the rows themselves follow in pages when
 * valueAt asks for one, through rowAt and loadPage. A loaded row is worded once, by keyText and
 * changeText, which take their captions and values from fieldCaption and valueText. currentLines
 * words the current row again, one line per field. accounts, tables and countPeriod query the log
 * directly, and countPeriod tests the period exactly as open does.
 */
#include "dataio/AuditLog.h"
#include "analysis/Analyze.h"
#include "store/Audit.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

using store::Error;
using store::FieldDef;
using store::FieldType;
using store::TableDef;

namespace auditlog {

namespace {

const QString kNone = QStringLiteral("(없음)");
const QString kArrow = QStringLiteral(" → ");
// loadPage binds one value for each row of a page, and SQLite limits the bound values of a
// statement; keep that in mind when raising this.
constexpr int kPageRows = 200;
// At 200 rows a page, at most 12800 rows are held at a time.
constexpr int kKeptPages = 64;

// The words of the screens and menus that keep these tables.
const QHash<QString, QString>& titles()
{
    static const QHash<QString, QString> t{
        {"Gomast", "고객"},          {"Pet", "동물"},           {"Inout", "미용"},          {"Clinic", "진료"},
        {"SangpumOut", "상품 판매"}, {"SangpumIn", "입고"},     {"Hotel", "호텔"},          {"Cross", "교배"},
        {"InoutChk", "호텔 이용"},   {"Account", "금전 출납"},  {"GAEJUNG", "계정"},        {"Sangpum", "상품"},
        {"Company", "거래처"},       {"Yeyak", "예약"},         {"UserList", "관리자"},     {"Setup", "기초 설정"},
        {"User", "사용자 정보"},     {"Style", "미용 품목"},    {"ClinicStyle", "진료 품목"}, {"CarePay", "관리비"},
        {"Damdang", "담당자"},       {"Contract", "계약서"},    {"Emoticon", "이모티콘"},   {"Audit", "변경 기록"},
        {"Barcode", "바코드"},       {"Label", "라벨"},         {"Zipcode", "우편번호"},
    };
    return t;
}

// Null for an unknown table as well as an unknown field; the callers allow for both, since logged
// names need not be in the schema.
const FieldDef* fieldOf(const QString& table, const QString& field)
{
    const TableDef* t = store::findTable(table);
    return t ? t->field(field) : nullptr;
}

// A field's caption: the screens' words for tables the schema shows as
// stored, the schema's caption, then words for the bare keys and hidden
// columns many tables share.
QString knownCaption(const QString& table, const QString& field)
{
    // Looked up by the exact text "Table.Field", so a key must be spelled as the names are logged.
    // The second table is searched without regard to case.
    static const QHash<QString, QString> perTable{
        {"Account.GDate", "월일"},       {"Account.GaejungCode", "계정코드"}, {"Account.GaejungName", "계정명"},
        {"Account.InOutText", "내역"},   {"Account.Inpay", "입금"},          {"Account.Outpay", "출금"},
        {"Account.Janpay", "잔금"},      {"Account.No2", "순번"},
        {"UserList.dName", "사용자"},    {"UserList.Passwd", "비밀번호"},     {"UserList.Level", "사용권한"},
        {"User.Sangho", "상호"},         {"User.SaNo", "등록번호"},          {"User.Uptae", "업태"},
        {"User.Jongmok", "종목"},        {"User.Name", "대표"},              {"User.Tel", "전화"},
        {"User.Fax", "팩스"},            {"User.Post", "우편번호"},          {"User.Juso1", "주소1"},
        {"User.Juso2", "주소2"},         {"User.Juso", "주소"},
        {"Setup.Reader", "리더기 종류"}, {"Setup.Port", "사용포트"},         {"Setup.ReadStart", "유효자리(부터)"},
        {"Setup.ReadEnd", "유효자리(자리)"}, {"Setup.CashSale", "판매 적립율(현금)"}, {"Setup.CreditSale", "판매 적립율(카드)"},
        {"Setup.CashSisul", "미용 적립율(현금)"}, {"Setup.CreditSisul", "미용 적립율(카드)"},
        {"Setup.CashClinic", "진료 적립율(현금)"}, {"Setup.CreditClinic", "진료 적립율(카드)"},
        {"Setup.CashHotel", "호텔 이용 적립율(현금)"}, {"Setup.CreditHotel", "호텔 이용 적립율(카드)"},
        {"Setup.CashCross", "교배 적립율(현금)"}, {"Setup.CreditCross", "교배 적립율(카드)"},
        {"Setup.BirthChk", "생일 알림 기간"}, {"Setup.MarryChk", "기념일 알림 기간"}, {"Setup.BackupDate", "백업일"},
        {"Setup.BackupChk", "자료 백업 주기"}, {"Setup.BackupPath", "백업경로"}, {"Setup.Alim", "예약알림"},
        {"Setup.Title", "PET내용"},     {"Contract.Title", "제목"},          {"Contract.Tail", "꼬리말"},
        {"Emoticon.aText", "내용"},     {"Damdang.Status", "퇴사"},
        // The customer's split home number and the solar/lunar marks of the dates.
        {"Gomast.Tel11", "자택전화 1"},  {"Gomast.Tel12", "자택전화 2"},     {"Gomast.Tel13", "자택전화 3"},
        {"Gomast.bEm", "생일 양/음"},    {"Gomast.mEm", "기념일 양/음"},
    };
    static const QHash<QString, QString> anyTable{
        {"No", "번호"},        {"Num", "번호"},       {"Gono", "고객번호"},  {"Name", "성명"},     {"GMonth", "월"},
        {"Memo", "메모"},      {"Memo1", "메모1"},    {"Memo2", "메모2"},    {"Pic", "사진"},      {"Photo", "사진"},
        {"Email", "이메일"},   {"Code", "코드"},      {"SangpumCode", "상품코드"}, {"Barcode", "바코드"},
        {"Companycode", "거래처코드"}, {"CompanyName", "거래처"}, {"YWeek", "요일"},
    };
    const QString t = perTable.value(table + QLatin1Char('.') + field);
    if (!t.isEmpty())
        return t;
    // A schema caption that only repeats the field's name says nothing to the user and counts as
    // missing, so the search goes on to the shared words.
    if (const FieldDef* f = fieldOf(table, field))
        if (!f->caption.isEmpty() && f->caption.compare(f->name, Qt::CaseInsensitive) != 0)
            return f->caption;
    for (auto it = anyTable.begin(); it != anyTable.end(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    // Empty means no words were found; fieldCaption then shows the field's own name.
    return QString();
}

// Digits of the whole part in groups of three, the fraction as it is.
QString grouped(double d)
{
    // Fifteen significant digits print 0.1 as "0.1", without the noise of its binary form. Very
    // large and very small numbers come out with an exponent, which the next block removes.
    QString s = QString::number(d, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        // 0.00005 first prints as "5e-05", then as "0.000050", and is cut to "0.00005". With 1e15
        // the cutting stops at the point, so the zeros of the whole part survive.
        s = QString::number(d, 'f', 6);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    const bool negative = s.startsWith(QLatin1Char('-'));
    // The sign is taken off before grouping; counted as a digit it would turn -123 into "-,123".
    if (negative)
        s.remove(0, 1);
    const int dot = s.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? s : s.left(dot);
    const QString fraction = dot < 0 ? QString() : s.mid(dot);
    // Works from the right, so inserting a comma does not shift the places still to come:
    // 1234567.5 becomes "1234,567", then "1,234,567", and the fraction is added again at the end.
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + whole + fraction;
}

// Null, a missing value and an empty text all count as empty. 0 and false do not: they are values
// and are shown.
bool empty(const QJsonValue& v)
{
    return v.isNull() || v.isUndefined() || (v.isString() && v.toString().isEmpty());
}

// One logged value in the grids' words.
QString valueText(const QString& table, const QString& field, const QJsonValue& v)
{
    if (empty(v))
        return kNone;
    const FieldDef* f = fieldOf(table, field);
    // A field the schema does not know is treated as an amount, so a number in it is shown with
    // separators.
    const FieldType type = f ? f->type : FieldType::Float;
    if (v.isBool())
        return v.toBool() ? QStringLiteral("예") : QStringLiteral("아니오");
    if (v.isDouble()) {
        const double d = v.toDouble();
        switch (type) {
        // Covers yes/no fields logged as numbers; those logged as JSON booleans were handled
        // above.
        case FieldType::Boolean:
            return d != 0.0 ? QStringLiteral("예") : QStringLiteral("아니오");
        case FieldType::Integer:
        case FieldType::Auto:
            // Codes and counts: no separators ("코드: 1234").
            if (d == std::floor(d) && std::fabs(d) < 1e15)
                return QString::number(qint64(d));
            return QString::number(d, 'g', 15);
        case FieldType::Float:
            return grouped(d);
        default:
            return QString::number(d, 'g', 15);
        }
    }
    // A JSON document holds only an array or an object, so anything that is not text is wrapped in
    // an array and appears with brackets around it.
    QString s = v.isString() ? v.toString() : QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
    if (type == FieldType::Blob || type == FieldType::Graphic) {
        // Binary fields can be logged as their size only: "(20480 bytes)" is shown as
        // "(20,480바이트)". Other text in such a field passes unchanged.
        static const QRegularExpression bytes(QStringLiteral("^\\((\\d+) bytes\\)$"));
        const QRegularExpressionMatch m = bytes.match(s);
        if (m.hasMatch())
            return QStringLiteral("(%1바이트)").arg(grouped(m.captured(1).toDouble()));
    }
    // A memo's lines on one line: the text is one line of a grid.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    // The pair was replaced first, so a Windows line end gives one blank and not two.
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s;
}

QJsonObject objectOf(const QString& json)
{
    // Text that is not JSON, or not an object, gives an empty object; such a row then has no lines
    // instead of raising an error.
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// The object's keys in the table's field order; keys the table does not
// have (the purge row's) after them, in their own order.
QStringList orderedKeys(const QString& table, const QJsonObject& o)
{
    // QJsonObject hands out its keys sorted by name, so the order of the table has to be restored
    // here. Field names match without regard to case, but the key is kept as logged because it is
    // used to look up the value.
    QStringList keys;
    if (const TableDef* t = store::findTable(table))
        for (const FieldDef& f : t->fields)
            for (const QString& k : o.keys())
                if (k.compare(f.name, Qt::CaseInsensitive) == 0)
                    keys << k;
    for (const QString& k : o.keys())
        if (!keys.contains(k))
            keys << k;
    return keys;
}

// Only trims. Days are compared and bound as text, which relies on the yyyy-MM-dd form.
QString isoDay(const QString& text) { return text.trimmed(); }

} // namespace

QString tableTitle(const QString& table)
{
    for (auto it = titles().begin(); it != titles().end(); ++it)
        if (it.key().compare(table, Qt::CaseInsensitive) == 0)
            return it.value();
    // A table without a title is shown under its own name.
    return table;
}

QString fieldCaption(const QString& table, const QString& field)
{
    const QString known = knownCaption(table, field);
    return known.isEmpty() ? field : known;
}

// Each key holds a pair, before and after. For the table User, an update logged as
// {"Tel":["","1234"]} becomes "전화: (없음) → 1234". Inserted and deleted rows leave out the fields
// that hold nothing, and a purge row shows single values.
QStringList changeLines(const QString& table, const QString& action, const QString& changes)
{
    const QJsonObject o = objectOf(changes);
    const bool inserted = action == store::audit::kNew;
    const bool deleted = action == store::audit::kDelete;
    const bool purged = action == store::audit::kPurge;
    QStringList lines;
    for (const QString& k : orderedKeys(table, o)) {
        const QJsonArray pair = o.value(k).toArray();
        // Reading past the end of a QJsonArray gives an undefined value, so a short or missing
        // pair counts as empty.
        const QJsonValue before = pair.at(0), after = pair.at(1);
        const QString caption = fieldCaption(table, k);
        if (purged) {
            // What a removal says about itself ("삭제 건수") is one value.
            lines << caption + QStringLiteral(": ") + valueText(table, k, empty(before) ? after : before);
            continue;
        }
        // Only for new and deleted rows: in an update, a field that was emptied is itself the
        // change and must be shown.
        if ((inserted && empty(after)) || (deleted && empty(before)))
            continue;
        // A new or deleted row's own number is in the key column already.
        const FieldDef* f = fieldOf(table, k);
        if ((inserted || deleted) && f && f->type == FieldType::Auto)
            continue;
        lines << caption + QStringLiteral(": ") + valueText(table, k, before) + kArrow + valueText(table, k, after);
    }
    return lines;
}

QString changeText(const QString& table, const QString& action, const QString& changes)
{
    return changeLines(table, action, changes).join(QStringLiteral(", "));
}

QString keyText(const QString& table, const QString& rowKey)
{
    // Unlike the changes, the key object holds plain values, not pairs.
    const QJsonObject o = objectOf(rowKey);
    QStringList parts;
    for (const QString& k : orderedKeys(table, o)) {
        const QJsonValue v = o.value(k);
        parts << fieldCaption(table, k) + QStringLiteral(": ") + (empty(v) ? kNone : valueText(table, k, v));
    }
    return parts.join(QStringLiteral(", "));
}

void checkPeriod(const QString& from, const QString& to)
{
    analysis::checkPeriodDate(from, QStringLiteral("시작"));
    analysis::checkPeriodDate(to, QStringLiteral("종료"));
    // Comparing text is enough, as yyyy-MM-dd sorts like the days themselves; both dates are
    // checked before this. A period of a single day passes.
    if (isoDay(from) > isoDay(to))
        throw Error(QStringLiteral("기간이 올바르지 않습니다.\r\r시작 날짜(%1)가 종료 날짜(%2)보다 늦습니다.")
                        .arg(isoDay(from), isoDay(to)));
}

namespace {

QStringList distinctValues(store::Database& db, const QString& column)
{
    // A column name cannot be bound as a value, so it goes into the statement quoted. Null and
    // empty entries are left out, which keeps blank choices from the lists.
    QSqlQuery q = db.prepare(
        QStringLiteral("SELECT DISTINCT %1 FROM \"Audit\" WHERE %1 IS NOT NULL AND %1 <> ''").arg(store::quoteId(column)));
    if (!q.exec())
        store::Database::check(q, QStringLiteral("변경 기록"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// The log's day range as bound values: the whole of both days. The At
// index is built NOCASE like every index of the store; comparing in the
// index's collation lets the range and the newest-first order come from it
// (the text is digits and signs, so no comparison changes).
const QString kPeriodWhere = QStringLiteral("At COLLATE NOCASE >= ? AND At COLLATE NOCASE < ?");

QVariantList periodValues(const QString& from, const QString& to)
{
    // The end is the day after, compared with "<". For 2024-01-31 the bound is 2024-02-01, so an
    // entry at "2024-01-31 18:05:00" is included; "<=" against the day itself would lose it,
    // because the longer text sorts later. The two values stand in the order of the marks in
    // kPeriodWhere.
    const QDate end = QDate::fromString(isoDay(to), QStringLiteral("yyyy-MM-dd")).addDays(1);
    return {isoDay(from), end.toString(QStringLiteral("yyyy-MM-dd"))};
}

} // namespace

QStringList accounts(store::Database& db)
{
    QStringList a = distinctValues(db, QStringLiteral("Account"));
    std::sort(a.begin(), a.end());
    return a;
}

QStringList tables(store::Database& db)
{
    QStringList t = distinctValues(db, QStringLiteral("TableName"));
    // Sorted by the title the user sees, but the stored names are returned, because the filter
    // compares them with TableName.
    std::sort(t.begin(), t.end(), [](const QString& a, const QString& b) { return tableTitle(a) < tableTitle(b); });
    return t;
}

int countPeriod(store::Database& db, const QString& from, const QString& to)
{
    // Must come before periodValues, which takes the end date to be valid.
    checkPeriod(from, to);
    QSqlQuery q = db.prepare(QStringLiteral("SELECT count(*) FROM \"Audit\" WHERE ") + kPeriodWhere);
    for (const QVariant& v : periodValues(from, to))
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        store::Database::check(q, QStringLiteral("변경 기록"));
    return q.value(0).toInt();
}

// ---- LogSet -----------------------------------------------------------------------

LogSet::LogSet(store::Database* db, QObject* parent) : DataSet(parent), m_db(db)
{
    // The order has to follow the column numbers of the class, and loadPage fills each row's
    // values in this same order.
    const struct {
        const char* name;
        const char* caption;
        FieldType type;
        int size;
    } columns[ColumnCount] = {{"No", "번호", FieldType::Integer, 0},       {"At", "일시", FieldType::Text, 19},
                              {"Account", "사용자", FieldType::Text, 20},  {"TableName", "테이블", FieldType::Text, 12},
                              {"Action", "구분", FieldType::Text, 4},      {"Gono", "고객번호", FieldType::Text, 16},
                              {"RowKey", "키", FieldType::Text, 20},       {"Changes", "변경 내용", FieldType::Memo, 400}};
    for (const auto& c : columns) {
        store::FieldInfo f;
        f.name = QString::fromUtf8(c.name);
        f.caption = QString::fromUtf8(c.caption);
        f.type = c.type;
        f.size = c.size;
        f.readOnly = true;
        m_fields.append(f);
    }
    // The number identifies the row but is not shown.
    m_fields[No].visible = false;
}

void LogSet::open(const Filter& f)
{
    // Whatever can fail comes before the first change to a member, so a refused period or a failed
    // query leaves the list shown until now as it was.
    checkPeriod(f.from, f.to);
    if (!m_db)
        throw Error(QStringLiteral("데이터베이스가 열려 있지 않습니다."));
    QStringList where{kPeriodWhere};
    // Conditions and values grow side by side: the marks are bound by position, so each condition
    // must add its values at the same point. The customer number adds two.
    QVariantList values = periodValues(f.from, f.to);
    if (!f.account.isEmpty()) {
        where << QStringLiteral("Account = ?");
        values << f.account;
    }
    if (!f.table.isEmpty()) {
        where << QStringLiteral("TableName = ?");
        values << f.table;
    }
    const QString gono = f.gono.trimmed();
    if (!gono.isEmpty()) {
        // The index finds the customer's rows; the second test keeps it exact.
        where << QStringLiteral("Gono COLLATE NOCASE = ?") << QStringLiteral("Gono = ?");
        values << gono << gono;
    }
    // Rows logged at the same time are told apart by their number, so the order is fixed. As only
    // the numbers are kept, entries added later do not shift the list until it is opened again.
    QSqlQuery q = m_db->prepare(QStringLiteral("SELECT No FROM \"Audit\" WHERE %1 ORDER BY At COLLATE NOCASE DESC, No DESC")
                                    .arg(where.join(QStringLiteral(" AND "))));
    // The result is read once from start to end, so Qt need not keep its rows.
    q.setForwardOnly(true);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        store::Database::check(q, QStringLiteral("변경 기록 조회"));
    std::vector<qint64> ids;
    while (q.next())
        ids.push_back(q.value(0).toLongLong());

    m_filter = f;
    m_ids = std::move(ids);
    m_pages.clear();
    m_active = true;
    // A filled list starts on its first row, at the beginning but not the end. An empty one has no
    // position and is at both.
    m_pos = m_ids.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_ids.empty();
    // Sent only when all state is in place, since listeners may read rows at once.
    notifyReset();
    Q_EMIT opened();
    notifyCurrent();
}

void LogSet::close()
{
    // A second close does nothing and sends no signals.
    if (!m_active)
        return;
    m_active = false;
    m_ids.clear();
    m_pages.clear();
    m_pos = -1;
    m_eof = m_bof = true;
    Q_EMIT closed();
    notifyReset();
    notifyCurrent();
}

void LogSet::loadPage(int page)
{
    if (m_pages.size() >= kKeptPages)
        m_pages.clear();   // an export walks every page once; the grid needs only a few
    // With 450 entries, page 2 starts at 400 and ends at 450 instead of 600, so it holds 50 rows.
    const size_t first = size_t(page) * kPageRows;
    const size_t last = std::min(m_ids.size(), first + kPageRows);
    QVector<Row> rows(int(last - first));
    if (last > first) {
        // The page's rows by number; a row removed meanwhile stays empty.
        QStringList marks;
        for (size_t i = first; i < last; ++i)
            marks << QStringLiteral("?");
        QSqlQuery q = m_db->prepare(QStringLiteral("SELECT No, At, Account, TableName, Action, RowKey, Gono, Changes "
                                                   "FROM \"Audit\" WHERE No IN (%1)")
                                        .arg(marks.join(QLatin1Char(','))));
        q.setForwardOnly(true);
        // IN returns the rows in no promised order; this maps each number to its place in the
        // page, so entry 403 of the list lands in slot 3 of page 2.
        QHash<qint64, int> slot;
        for (size_t i = first; i < last; ++i) {
            q.addBindValue(m_ids[i]);
            slot.insert(m_ids[i], int(i - first));
        }
        if (!q.exec())
            store::Database::check(q, QStringLiteral("변경 기록 조회"));
        while (q.next()) {
            Row& r = rows[slot.value(q.value(0).toLongLong())];
            r.table = q.value(3).toString();
            r.action = q.value(4).toString();
            r.changes = q.value(7).toString();
            // Here the customer number comes before the key, while the statement selects them the
            // other way round, hence value 6 before value 5. The raw table, action and changes are
            // kept beside the words for currentLines.
            r.values = {q.value(0), q.value(1), q.value(2), tableTitle(r.table), r.action, q.value(6),
                        keyText(r.table, q.value(5).toString()), changeText(r.table, r.action, r.changes)};
        }
    }
    m_pages.insert(page, rows);
}

// Outside the list the shared empty row is returned, so callers need no test of their own. Loading
// a page can drop all the others: use the reference before asking for another row.
const LogSet::Row& LogSet::rowAt(int row)
{
    static const Row none;
    if (!m_active || row < 0 || row >= recordCount())
        return none;
    const int page = row / kPageRows;
    if (!m_pages.contains(page))
        loadPage(page);
    // Row 450 is in page 2, slot 50.
    return m_pages[page][row % kPageRows];
}

QVariant LogSet::value(int col) const
{
    // Reading is const to the outside, but it may have to load a page into the cache first.
    return const_cast<LogSet*>(this)->valueAt(m_pos, col);
}

QVariant LogSet::valueAt(int row, int col)
{
    const Row& r = rowAt(row);
    // An empty row, outside the list or removed from the log meanwhile, has no values and gives an
    // invalid QVariant.
    return col >= 0 && col < r.values.size() ? r.values[col] : QVariant();
}

QStringList LogSet::currentLines()
{
    // Without a current row this is the empty row, whose changes parse to nothing, so the result
    // is an empty list.
    const Row& r = rowAt(m_pos);
    return changeLines(r.table, r.action, r.changes);
}

void LogSet::setRecNo(int n)
{
    // Needed before the clamp, whose upper limit would be 0 and so below its lower one, which
    // std::clamp does not allow.
    if (m_ids.empty())
        return;
    // Record numbers count from 1 and are pulled into range: 0 goes to the first row, a number
    // past the end to the last.
    goTo(std::clamp(n, 1, recordCount()) - 1);
    m_bof = m_eof = false;
}

void LogSet::goTo(int row)
{
    // A row out of range is ignored, not pulled in, and no signal is sent.
    if (row < 0 || row >= recordCount())
        return;
    m_pos = row;
    notifyCurrent();
}

} // namespace auditlog
