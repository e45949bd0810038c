/*
 * Turns the number of an analysis list into a query, and dresses its result with column titles, a
 * saved column layout, totals and a mail list. Everything starts from kind(k), one entry of a
 * fixed table built on first use, which names the database table, period field, default sort,
 * titles and hidden columns. Field names from a caller pass through schemaField before they are
 * quoted into SQL, while values are bound as parameters. Conditions are checked by makeCondition
 * when entered and again in buildQuery. Bad input throws store::Error with a text meant for the
 * user.
 */
#include "analysis/Analyze.h"
#include "base/IniFile.h"
#include "base/uCommon.h"
#include "store/DataSet.h"
#include "store/Error.h"
#include "store/Query.h"
#include "store/Schema.h"
#include <QDate>
#include <QRegularExpression>

using store::Error;
using store::FieldType;

namespace analysis {

namespace {

using Titles = QList<QPair<QString, QString>>;

// An empty title is allowed and means that columnTitle shows the field name itself. The source
// strings are UTF-8.
Titles titles(std::initializer_list<std::pair<const char*, const char*>> list)
{
    Titles out;
    for (const auto& [f, t] : list)
        out.append({QString::fromUtf8(f), QString::fromUtf8(t)});
    return out;
}

QStringList names(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* n : list)
        out << QString::fromUtf8(n);
    return out;
}

// The result is filled by position, so the arguments have to follow the member order of Kind.
Kind make(const char* title, const char* table, const char* period, const char* sort, Titles t, QStringList hidden)
{
    return {QString::fromUtf8(title), QString::fromUtf8(table), QString::fromUtf8(period), QString::fromUtf8(sort),
            std::move(t), std::move(hidden)};
}

// Grooming and clinic lists differ only in the service-name column.
Titles serviceTitles(const char* nameField, const char* nameTitle)
{
    return titles({{"No", ""}, {"Gono", "고객번호"}, {"Name", "성명"}, {"PetName", "동물명"}, {"GDate", "시술일"},
                   {"GTime", "시간"}, {"GWeek", "요일"}, {"GMonth", ""}, {"Code", "코 드"}, {nameField, nameTitle},
                   {"OutPay", "금액"}, {"PayGubun", "입금구분"}, {"InPay", "입금금액"}, {"MiPay", "미수금액"},
                   {"BonusPoint", "적립금액"}, {"Damdang", "담당자"}, {"Bigo", "비  고"}});
}

// The position of an entry is the number k used everywhere else. Inserting or moving one shifts
// the numbers after it, so usesPeriod, kBelowStock and kDailySummary must be kept in step with
// this order.
QList<Kind> build()
{
    const Titles goods = titles({{"SangpumCode", "코 드"}, {"BarCode", "바 코 드"}, {"SangPumName", "상 품 명"},
                                 {"OutPay", "판매가"}, {"LastInPay", "입고가"}, {"Jaego", "재고"},
                                 {"Jukjung", "적정재고"}, {"Prnstatus", ""}});
    QList<Kind> k;
    k << make("회원 등록 현황", "Gomast", "", "Gono",
              titles({{"No", ""},           {"Gono", "고객번호"},      {"Name", "성명"},
                      {"NameEng", "영이름"}, {"Juno", "주민등록번호"}, {"BirthDay", "생일"},
                      {"bEm", "양음(생)"},   {"ybirthDay", "금년생일"}, {"Sex", "성별"},
                      {"Nai", "나이"},       {"Post1", "자택우편"},    {"Juso11", "자택주소1"},
                      {"Juso12", "자택주소2"}, {"Tel1", "자택전화"},    {"Tel11", ""},
                      {"Tel12", ""},         {"Tel13", ""},            {"Handphone", "휴대폰"},
                      {"Post2", "직장우편"}, {"Juso21", "직장주소1"},  {"Juso22", "직장주소2"},
                      {"Jikup", "직업"},     {"Company", "직장명"},    {"Jikwi", "직위"},
                      {"Buseo", "부서"},     {"Tel2", "직장전화"},     {"Fax", "직장팩스"},
                      {"VisitMotive", "방문동기"}, {"Chuimi", "취미"}, {"Incount", "방문횟수"},
                      {"IssueCnt", "발급횟수"}, {"Outpay", "매출금액"}, {"MiPay", "미수금액"},
                      {"BonusJanPay", "적립금액"}, {"FirstDate", "등록일"}, {"LastDate", "최종방문일"},
                      {"Dmyn", "발송여부"},  {"Dmto", "발송처"},       {"MarryDay", "기념일"},
                      {"mEm", "양음(기)"},   {"yMarryday", "금년기념"}, {"Damdang", "담당자"},
                      {"Email", "이메일"},   {"Memo", ""}}),
              names({"No", "Tel11", "Tel12", "Tel13", "Memo"}));
    k << make("상품 등록 현황", "Sangpum", "", "SangpumCode", goods, names({"Prnstatus"}));
    k << make("거래처 등록 현황", "Company", "", "Code",
              titles({{"No", ""}, {"Code", "코 드"}, {"Sangho", "상호"}, {"SaNo", "사업자등록번호"},
                      {"Name", "대표성명"}, {"Tel", "전화번호"}, {"Fax", "팩스번호"}, {"Damdang", "담당자"},
                      {"HandPhone", "이동전화"}, {"OutPay", "결재금액"}, {"InPay", "입고금액"},
                      {"BanPay", "반품금액"}, {"JanPay", "미결재금액"}}),
              names({"No"}));
    // Same table, titles and sort as the full product list; the comparison that narrows it to low
    // stock is added in buildQuery.
    k << make("적정재고 미달상품", "Sangpum", "", "SangpumCode", goods, names({"Prnstatus"}));
    k << make("기간 상품 입고 현황", "SangpumIn", "GDate", "GDate",
              titles({{"No", ""}, {"Ggubun", "구분"}, {"GDate", "입고일"}, {"GMonth", ""}, {"Companycode", ""},
                      {"CompanyName", "거래처"}, {"SangpumCode", "상품코드"}, {"BarCode", "바코드"},
                      {"SangpumName", "상품명"}, {"Su", "수량"}, {"Danga", "단가"}, {"SumPay", "합계"},
                      {"Bigo", "비고"}}),
              names({"No", "GMonth", "Companycode"}));
    k << make("기간 미용 현황", "Inout", "GDate", "GDate", serviceTitles("SiSulName", "시술명"),
              names({"No", "GMonth"}));
    k << make("기간 애완동물 분양 현황", "Pet", "SalesDay", "SalesDay",
              titles({{"No", ""}, {"Gono", "고객번호"}, {"Name", "고객성명"}, {"PetKinds", "종류"},
                      {"PetName", "동물이름"}, {"BirthDay", "출생일"}, {"SalesDay", "판매일"},
                      {"SalesPay", "판매금액"}, {"PayGubun", "입금구분"}, {"InPay", "입금금액"},
                      {"MiPay", "미수금액"}, {"BonusPoint", "적립금액"}, {"Sex", "암수"}, {"Nai", "나이"},
                      {"Feed", "주사료"}, {"Mcolor", "모색"}, {"Memo", ""}, {"Pic", ""}}),
              names({"No", "Memo", "Pic"}));
    k << make("기간 상품 판매 현황", "SangpumOut", "GDate", "GDate",
              titles({{"No", ""}, {"Gono", "고객번호"}, {"Name", "성명"}, {"Ggubun", "구분"}, {"GDate", "판매일"},
                      {"GMonth", ""}, {"SangpumCode", "상품코드"}, {"Barcode", "바코드"},
                      {"SangpumName", "상품명"}, {"Su", "수량"}, {"Danga", "단가"}, {"OutPay", "금액"},
                      {"PayGubun", "입금구분"}, {"InPay", "입금금액"}, {"MiPay", "미수금액"},
                      {"BonusPoint", "적립금액"}, {"Damdang", "담당자"}, {"Bigo", "비고"}}),
              names({"No", "GMonth"}));
    // The period field is spelled InTime and the title key Intime. That works because titles are
    // matched without regard to case.
    k << make("기간 동물 호텔 이용 현황", "InoutChk", "InTime", "InTime",
              titles({{"No", ""}, {"Gono", "고객번호"}, {"Name", "고객성명"}, {"PetKinds", "종류"},
                      {"PetName", "동물이름"}, {"Intime", "입실일"}, {"OutTime", "퇴실일"}, {"Term", "이용기간"},
                      {"Danga", "금액/일"}, {"OutPay", "금액"}, {"PayGubun", "입금구분"}, {"InPay", "입금금액"},
                      {"MiPay", "미수금액"}, {"BonusPoint", "적립금액"}}),
              names({"No"}));
    k << make("기간 진료 내역 현황", "Clinic", "GDate", "GDate", serviceTitles("ClinicName", "진료명"),
              names({"No", "GMonth"}));
    k << make("기간 교배 내역 현황", "Cross", "GDate", "GDate",
              titles({{"No", ""}, {"Gono", "고객번호"}, {"Name", "성명"}, {"PetName", "동물명"}, {"GDate", "시술일"},
                      {"GTime", "시간"}, {"GWeek", "요일"}, {"GMonth", ""}, {"Bdate", "예정일"},
                      {"Birthday", "출산일"}, {"Female", "암"}, {"Male", "수"}, {"OutPay", "금액"},
                      {"PayGubun", "입금구분"}, {"InPay", "입금금액"}, {"MiPay", "미수금액"},
                      {"BonusPoint", "적립금액"}, {"Damdang", "담당자"}, {"Bigo", "비  고"}}),
              names({"No", "GMonth"}));
    // No period field and no default sort here, as buildQuery refuses this kind; the entry still
    // supplies titles and the name of the layout section.
    k << make("일별 매출 현황", "Temp1", "", "",
              titles({{"Gdate", "월일"}, {"PetPay", "동물분양"}, {"SangpumPay", "상품판매"}, {"SisulPay", "시술금액"},
                      {"ClinicPay", "진료금액"}, {"CrossPay", "교배금액"}, {"HotelPay", "호텔금액"},
                      {"CashPay", "현금합계"}, {"CreditPay", "카드합계"}, {"MisuPay", "미수합계"},
                      {"PointPay", "지급합계"}, {"TotalPay", "매출합계"}}),
              {});
    return k;
}

// An invalid k already throws inside kind, so the error here means that a Kind names a table the
// schema does not have. Callers can use the reference without a null test.
const store::TableDef& tableOf(int k)
{
    const store::TableDef* t = store::findTable(kind(k).table);
    if (!t)
        throw Error(QStringLiteral("'%1' 테이블이 없습니다.").arg(kind(k).table));
    return *t;
}

// Works on a copy because remove edits in place: "1,500" gives "1500".
QString removeCommas(const QString& s) { return QString(s).remove(QLatin1Char(',')); }

// Boolean counts as a number, so a condition on such a field needs numeric text such as 0 and 1.
bool isNumberType(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::Float || t == FieldType::Auto || t == FieldType::Boolean;
}

} // namespace

const Kind& kind(int k)
{
    // Built once at the first call and never changed, so the returned references stay valid
    // between calls.
    static const QList<Kind> all = build();
    if (k < 0 || k >= all.size())
        throw Error(QStringLiteral("분석 종류를 선택하세요."));
    return all[k];
}

// Includes the daily summary although its entry has no period field; buildQuery therefore goes by
// periodField and not by this.
bool usesPeriod(int k) { return k >= 4 && k <= kDailySummary; }

QString columnTitle(int k, const QString& field)
{
    // A field without an entry, or with an empty title, comes back under its own name, so a column
    // never loses its heading.
    for (const auto& [f, t] : kind(k).titles)
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return t.isEmpty() ? field : t;
    return field;
}

// Returns the schema's own spelling of the name, not the caller's, and throws when the table has
// no such field. This keeps free text out of the SQL, where a name cannot be bound as a parameter.
QString schemaField(int k, const QString& field)
{
    const store::FieldDef* f = tableOf(k).field(field.trimmed());
    if (!f)
        throw Error(QStringLiteral("'%1' 항목은 %2에 없습니다.").arg(field, kind(k).title));
    return f->name;
}

bool isNumberField(int k, const QString& field)
{
    // An unknown field gives false instead of throwing, unlike schemaField.
    const store::FieldDef* f = tableOf(k).field(field);
    return f && isNumberType(f->type);
}

Condition makeCondition(int k, const QString& field, const QString& from, const QString& to)
{
    // Commas and outer spaces go before anything is tested, so " 1,500 " becomes "1500" and a lone
    // comma counts as empty. This applies to text fields as well as number fields.
    Condition c{schemaField(k, field), removeCommas(from).trimmed(), removeCommas(to).trimmed()};
    // The range is closed at both ends, so both are needed; the same value twice asks for an exact
    // match.
    if (c.from.isEmpty() || c.to.isEmpty())
        throw Error(QStringLiteral("시작과 종료를 모두 입력하세요."));
    if (isNumberField(k, c.field)) {
        // Only the form is tested here. The condition keeps its text, and buildQuery converts it
        // when it binds the values.
        for (const QString& v : {c.from, c.to}) {
            bool ok = false;
            v.toDouble(&ok);
            if (!ok)
                throw Error(QStringLiteral("'%1'은(는) 숫자 항목입니다.\r\r'%2' 대신 숫자를 입력하세요.")
                                .arg(columnTitle(k, c.field), v));
        }
    }
    return c;
}

// Tests for room before one more is added, hence >=; buildQuery tests a finished list, where
// exactly kMaxConditions is still allowed.
void checkConditionRoom(const QList<Condition>& list)
{
    if (list.size() >= kMaxConditions)
        throw Error(QStringLiteral("조건은 %1개까지 지정할 수 있습니다.\r\r필요 없는 조건을 삭제한 뒤 다시 지정하세요.")
                        .arg(kMaxConditions));
}

void addCondition(QList<Condition>& list, const Condition& c)
{
    checkConditionRoom(list);
    list.append(c);
}

QString conditionLine(int k, const Condition& c)
{
    // For the grooming list, OutPay from 1000 to 5000 reads "금액 :1000-->5000".
    return columnTitle(k, c.field) + QStringLiteral(" :") + c.from + QStringLiteral("-->") + c.to;
}

QString sortLine(int k, const Sort& s)
{
    return (s.descending ? QStringLiteral("내림차순 : ") : QStringLiteral("오름차순 : ")) + columnTitle(k, s.field);
}

void checkPeriodDate(const QString& text, const QString& boxName)
{
    // The pattern fixes the width of each part and QDate rejects days that do not exist:
    // "2024-2-1" fails the first test, "2023-02-30" the second. The fixed width also makes dates
    // in this form sort correctly as text.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString t = text.trimmed();
    if (!shape.match(t).hasMatch() || !QDate::fromString(t, QStringLiteral("yyyy-MM-dd")).isValid())
        throw Error(QStringLiteral("%1 날짜가 올바르지 않습니다: '%2'\r\r연도 네 자리로 'YYYY-MM-DD'처럼 입력하세요.")
                        .arg(boxName, text));
}

// Collects the where parts and their parameters first, then writes the SQL. A stock-in list for a
// period becomes select * from SangpumIn, where GDate >= :d1 and GDate <= :d2, order by GDate and
// then the table's key fields, with names quoted by quoteId.
void buildQuery(store::Query& q, const Request& r)
{
    // The upper bound leaves out the daily summary, which has neither a period field nor a default
    // sort to build from.
    if (r.kind < 0 || r.kind >= kDailySummary)
        throw Error(QStringLiteral("분석 종류를 선택하세요."));
    const Kind& k = kind(r.kind);
    const store::TableDef& t = tableOf(r.kind);
    QStringList where;
    QVariantMap params;
    // Two columns of the same row are compared, so no parameter is involved. Stock equal to the
    // proper level is not listed.
    if (r.kind == kBelowStock)
        where << QStringLiteral("(%1 < %2)").arg(store::quoteId(schemaField(r.kind, QStringLiteral("Jaego"))),
                                              store::quoteId(schemaField(r.kind, QStringLiteral("Jukjung"))));
    if (!k.periodField.isEmpty()) {
        // Both ends are checked before they are bound, and the period includes both days. They are
        // trimmed again below because checkPeriodDate accepts surrounding spaces but does not hand
        // back the trimmed text.
        checkPeriodDate(r.from, QStringLiteral("시작"));
        checkPeriodDate(r.to, QStringLiteral("종료"));
        const QString f = store::quoteId(schemaField(r.kind, k.periodField));
        where << QStringLiteral("(%1 >= :d1)").arg(f) << QStringLiteral("(%1 <= :d2)").arg(f);
        params.insert(QStringLiteral("d1"), r.from.trimmed());
        params.insert(QStringLiteral("d2"), r.to.trimmed());
    }
    if (r.conditions.size() > kMaxConditions)
        throw Error(QStringLiteral("조건은 %1개까지 지정할 수 있습니다.").arg(kMaxConditions));
    // The index goes into the parameter names, c0a and c0b for the first condition, so that
    // several conditions on one field do not overwrite each other. All of them are joined with
    // "and".
    for (int i = 0; i < r.conditions.size(); ++i) {
        // Checked again: the list may come from anywhere, the SQL only from here.
        const Condition c = makeCondition(r.kind, r.conditions[i].field, r.conditions[i].from, r.conditions[i].to);
        const QString f = store::quoteId(c.field);
        const QString a = QStringLiteral("c%1a").arg(i), b = QStringLiteral("c%1b").arg(i);
        where << QStringLiteral("(%1 >= :%2)").arg(f, a) << QStringLiteral("(%1 <= :%2)").arg(f, b);
        // A number field compares as a number, "1000" with 1000 (and so
        // also on an engine that does not convert a text for us).
        if (isNumberField(r.kind, c.field)) {
            params.insert(a, c.from.toDouble());
            params.insert(b, c.to.toDouble());
        } else {
            params.insert(a, c.from);
            params.insert(b, c.to);
        }
    }

    // Without a chosen sort the kind's own field is used, ascending. A chosen field goes through
    // schemaField like any other, so an unknown one throws.
    const Sort s = r.sort.value_or(Sort{k.defaultSort, false});
    QString order = store::quoteId(schemaField(r.kind, s.field));
    if (s.descending)
        order += QStringLiteral(" desc");
    // Rows that tie keep the table's key order, the same on every run.
    for (const QString& key : t.primary)
        if (key.compare(s.field, Qt::CaseInsensitive) != 0)
            order += QStringLiteral(", ") + store::quoteId(key);

    // The query is first touched here, after every check above has passed, so a refused request
    // leaves its previous SQL and parameters alone.
    q.clearSql();
    q.addLine(QStringLiteral("select * from ") + store::quoteId(t.name));
    if (!where.isEmpty())
        q.addLine(QStringLiteral("where ") + where.join(QStringLiteral("\n  and ")));
    q.addLine(QStringLiteral("order by ") + order);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.setParam(it.key(), it.value());
}

void applyTitles(store::DataSet& ds, int k)
{
    const Kind& kd = kind(k);
    for (int i = 0; i < ds.fieldCount(); ++i) {
        store::FieldInfo& f = ds.fieldInfo(i);
        // f.name stays untouched, as later lookups such as the one for Email go by field name and
        // not by caption.
        f.caption = columnTitle(k, f.name);
        // Set to true first, so that a column hidden by an earlier call for another kind shows
        // again unless this kind hides it too.
        f.visible = true;
        for (const QString& h : kd.hidden)
            if (h.compare(f.name, Qt::CaseInsensitive) == 0)
                f.visible = false;
    }
}

// ---- Saved column layouts ----------------------------------------------------

QString layoutSection(int k) { return QStringLiteral("GRID_analyze") + kind(k).title; }

// Gives exactly kMaxLayoutKeys entries, the key number being the column position. A missing key
// stays in the list as an empty entry; dropping it would shift every later column one place to the
// left in arrange.
QList<std::optional<LayoutColumn>> readLayout(const IniFile& ini, int k)
{
    const QString section = layoutSection(k);
    QList<std::optional<LayoutColumn>> out;
    for (int n = 0; n < kMaxLayoutKeys; ++n) {
        const QString key = QString::number(n);
        if (!ini.hasKey(section, key)) {
            out.append(std::nullopt);
            continue;
        }
        const QString v = ini.readString(section, key);
        const int comma = v.indexOf(QLatin1Char(','));
        LayoutColumn c;
        // "Name,120" gives field Name and width 120. Without a comma the whole value is the field
        // name.
        c.field = (comma < 0 ? v : v.left(comma)).trimmed();
        if (comma >= 0) {
            bool ok = false;
            const int w = v.mid(comma + 1).trimmed().toInt(&ok);
            // A width that is negative or not a number is ignored and leaves the default of
            // LayoutColumn, while the column's position still counts.
            if (ok && w >= 0)
                c.width = w;
        }
        // A value with no field name, such as ",80", is treated like a missing key.
        out.append(c.field.isEmpty() ? std::nullopt : std::optional<LayoutColumn>(c));
    }
    return out;
}

void writeLayout(IniFile& ini, int k, const QList<LayoutColumn>& columns)
{
    const QString section = layoutSection(k);
    // Cleared first, otherwise a layout with fewer columns would leave the higher-numbered keys of
    // the old one behind to be read again.
    ini.eraseSection(section);
    // Columns past kMaxLayoutKeys are not saved, matching what readLayout looks at, and a negative
    // width is written as 0.
    for (int n = 0; n < columns.size() && n < kMaxLayoutKeys; ++n)
        ini.writeString(section, QString::number(n),
                        columns[n].field + QLatin1Char(',') + QString::number(std::max(0, columns[n].width)));
}

// Starts from the current columns, each with width -1 for "not saved", and moves each saved one to
// its position in turn. With No, Name, Tel and saved Tel at 0 and No at 2, the first step gives
// Tel, No, Name and the second Tel, Name, No. Columns that were never saved are kept and fill the
// places between.
QList<LayoutColumn> arrange(const QStringList& columns, const QList<std::optional<LayoutColumn>>& saved)
{
    QList<LayoutColumn> out;
    for (const QString& c : columns)
        out.append({c, -1});
    for (int n = 0; n < saved.size(); ++n) {
        if (!saved[n] || out.isEmpty())
            continue;
        int from = -1;
        for (int i = 0; i < out.size(); ++i)
            if (out[i].field.compare(saved[n]->field, Qt::CaseInsensitive) == 0)
                from = i;
        // A saved column that the result no longer has is skipped, so an old layout cannot bring
        // it back.
        if (from < 0)
            continue;
        LayoutColumn c = out.takeAt(from);
        if (saved[n]->width >= 0)
            c.width = saved[n]->width;
        // The list is one shorter after takeAt, and a saved position may lie past its end; the
        // limit then puts the column last.
        out.insert(std::min<int>(n, out.size()), c);
    }
    return out;
}

// ---- Column totals and e-mail recipients ------------------------------------

Totals totals(store::DataSet& ds, int field)
{
    Totals t;
    const int rows = ds.recordCount();
    for (int r = 0; r < rows; ++r) {
        // Null and blank cells add nothing to the sum but still count as rows in the average:
        // 1000, blank and 2000 give a sum of 3000 and an average of 1000.
        const QVariant v = ds.valueAt(r, field);
        if (v.isNull() || v.toString().trimmed().isEmpty())
            continue;
        t.sum += v.toDouble();
    }
    // An empty result would divide by zero, so its average is set to 0.
    t.average = rows > 0 ? t.sum / rows : 0.0;
    // A sum of 1 over four rows averages 0.25, which formats to nothing and is then replaced by
    // "0".
    if (t.sum != 0) {
        t.sumText = common::FormatFloat(QStringLiteral("###,###"), t.sum);
        t.averageText = common::FormatFloat(QStringLiteral("###,###"), t.average);
        // "###,###" shows nothing for an amount under one half.
        for (QString* s : {&t.sumText, &t.averageText})
            if (s->isEmpty())
                *s = QStringLiteral("0");
    } else {
        t.sumText = t.averageText = QStringLiteral("0");
    }
    return t;
}

// Asks only for an '@' with at least one character before it. Trimming first keeps a leading space
// from counting as that character.
bool isMailAddress(const QString& email) { return email.trimmed().indexOf(QLatin1Char('@')) >= 1; }

// Addresses are returned in row order as stored, untrimmed and with duplicates kept. Without an
// Email column the list is empty, but progress still runs over every row and ends at (rows, rows).
QStringList mailRecipients(store::DataSet& ds, const std::function<void(int, int)>& progress)
{
    QStringList out;
    const int col = ds.fieldIndex(QStringLiteral("Email"));
    const int rows = ds.recordCount();
    for (int r = 0; r < rows; ++r) {
        if (col >= 0) {
            const QString e = ds.valueAt(r, col).toString();
            if (isMailAddress(e))
                out << e;
        }
        if (progress)
            progress(r + 1, rows);
    }
    return out;
}

} // namespace analysis
