/*
 * Holds the table layouts in code and answers lookups on them. build() lists the tables through
 * short helper functions, then makes a second pass that fills in captions, number formats and the
 * hidden and read-only flags. schema() runs it once and keeps the result; auditTable() does the
 * same for the change log, which stays outside that list. findTable() searches both, and the
 * TableDef methods then find fields and indexes within one table. The last functions turn these
 * descriptions into SQL names and column types. Lookups return pointers into the stored lists, so
 * callers share one copy and don't own it.
 */
#include "store/Schema.h"

namespace store {

namespace {

// Common base of the one-letter helpers below. It leaves hidden, displayFormat and readOnly at
// their defaults, since build() sets them by rule later. Names and captions are decoded as UTF-8,
// so the Korean literals must reach the compiled program as UTF-8 bytes.
FieldDef def(const char* n, FieldType t, int size, const char* cap)
{
    FieldDef f;
    f.name = QString::fromUtf8(n);
    f.type = t;
    f.size = size;
    f.caption = QString::fromUtf8(cap);
    return f;
}
// An empty caption is not an error: the field's own name replaces it in the second pass of
// build().
FieldDef T(const char* n, int size, const char* cap = "") { return def(n, FieldType::Text, size, cap); }
FieldDef I(const char* n, const char* cap = "") { return def(n, FieldType::Integer, 0, cap); }
FieldDef F(const char* n, const char* cap = "") { return def(n, FieldType::Float, 0, cap); }
FieldDef B(const char* n, const char* cap = "") { return def(n, FieldType::Boolean, 0, cap); }
// Auto fields take no caption here, and their type alone makes them read-only later.
FieldDef A(const char* n) { return def(n, FieldType::Auto, 0, ""); }
// For memos, blobs and graphics the size is the part kept in the row, not a limit on the content.
FieldDef M(const char* n, int size) { return def(n, FieldType::Memo, size, ""); }
FieldDef BL(const char* n, int size) { return def(n, FieldType::Blob, size, ""); }
FieldDef G(const char* n, int size) { return def(n, FieldType::Graphic, size, ""); }

// Splits the field list at semicolons, so "Gono;GDate" gives the two columns Gono and GDate in
// that order. The order matters: such an index serves a search by Gono alone, but not one by GDate
// alone.
IndexDef X(const char* name, const char* fields)
{
    return {QString::fromUtf8(name), QString::fromUtf8(fields).split(QLatin1Char(';'))};
}

// Takes the lists by value and moves them in, so the braced lists in build() are not copied a
// second time here. Leaving out the indexes means the table has no secondary ones.
TableDef table(const char* name, const char* file, QList<FieldDef> fields, QStringList primary,
               QList<IndexDef> indexes = {})
{
    TableDef t;
    t.name = QString::fromUtf8(name);
    t.fileName = QString::fromUtf8(file);
    t.fields = std::move(fields);
    t.primary = std::move(primary);
    t.indexes = std::move(indexes);
    return t;
}

// History tables share their layout but for the service-name column.
QList<FieldDef> serviceFields(const char* nameField, const char* nameCap, const char* payCap)
{
    // Clinic and Inout both come from here, so a change of columns touches both tables. nameField
    // changes the column's real name (ClinicName or SiSulName), while nameCap and payCap change
    // headings alone: the amount column is OutPay in both.
    return {A("No"), T("Gono", 16), T("Name", 20), T("PetName", 20, "동물명"), T("GDate", 10, "월일"),
            T("GTime", 8, "시간"), T("GWeek", 8, "요일"), T("GMonth", 8), I("Code"),
            T(nameField, 20, nameCap), T("PayGubun", 10, "입금구분"), F("OutPay", payCap),
            F("InPay", "입금액"), F("MiPay", "미수금액"), F("BonusPoint", "적립금액"),
            T("Damdang", 10, "담당자"), T("Bigo", 120, "비고")};
}

// Key lists shared by the tables whose key is one auto field, called No in most of them and Num in
// the others.
const QStringList kNo{QStringLiteral("No")};
const QStringList kNum{QStringLiteral("Num")};

// Works in two passes: first the plain layouts, then the grid metadata derived from them by table
// name, field name and type. A new table added to the list goes through the second pass too, so
// check which of its name rules happen to match.
QList<TableDef> build()
{
    QList<TableDef> s;
    s << table("Account", "Account.DB",
               {A("No"), F("No2"), T("GDate", 10), T("GaejungCode", 4), T("GaejungName", 30),
                T("InOutText", 30), F("Inpay"), F("Outpay"), F("Janpay")},
               kNo, {X("iGDate", "GDate"), X("iNo2", "No2"), X("iGaejungcode", "GaejungCode")});
    s << table("Barcode", "Barcode.DB",
               {A("No"), T("Barcode", 20), T("Danga", 20), T("SangpumName", 20), G("pic", 10)}, kNo);
    s << table("CarePay", "CarePay.DB",
               {A("No"), I("Code", "코드"), T("CareName", 20, "관리구분"), F("OutPay", "관리비")}, kNo,
               {X("ICareName", "CareName"), X("ICode", "Code")});
    s << table("Clinic", "Clinic.DB", serviceFields("ClinicName", "진료명", "진료금액"), kNo,
               {X("IGONO_GDATE", "Gono;GDate")});
    s << table("ClinicStyle", "ClinicStyle.DB",
               {A("No"), I("Code", "코드"), T("ClinicName", 20, "진료명"), F("OutPay", "진료금액")}, kNo,
               {X("IClinicName", "ClinicName"), X("ICode", "Code")});
    s << table("Clinictmp", "Clinictmp.DB",
               {A("No"), I("Code", "코드"), T("ClinicName", 20, "진료명"), F("OutPay", "금액"),
                T("Bigo", 120, "비고")},
               kNo);
    s << table("Company", "Company.DB",
               {A("No"), I("Code", "코드"), T("Sangho", 30, "상호"), T("SaNo", 12, "사업자번호"),
                T("Name", 10, "대표자"), T("Tel", 15, "전화번호"), T("Fax", 15, "팩스번호"),
                T("Damdang", 15, "담당자"), T("HandPhone", 15, "이동전화"), F("OutPay", "결재금액"),
                F("InPay", "입고금액"), F("BanPay", "반품금액"), F("JanPay", "미결재금")},
               kNo, {X("ICode", "Code"), X("ISangho", "Sangho")});
    s << table("Contract", "Contract.DB",
               {A("No"), T("Title", 30, "제목"), M("Memo1", 1), M("Memo2", 1), T("Tail", 100, "꼬리말")}, kNo);
    s << table("Cross", "Cross.DB",
               {A("No"), T("Gono", 16), T("Name", 20), T("PetName", 20, "동물명"), T("GDate", 10, "교배일"),
                T("GTime", 8, "시간"), T("GWeek", 8, "요일"), T("GMonth", 8), T("BDate", 10, "예정일"),
                T("BirthDay", 10, "출산일"), I("Male", "수"), I("Female", "암"), T("PayGubun", 10, "입금구분"),
                F("OutPay", "교배금액"), F("InPay", "입금금액"), F("MiPay", "미수금액"),
                F("BonusPoint", "적립금액"), T("Damdang", 10, "담당자"), T("Bigo", 120, "비고")},
               kNo, {X("IGONO_GDATE", "Gono;GDate")});
    s << table("Damdang", "Damdang.DB",
               {A("No"), T("code", 10, "코드"), T("Name", 20, "성명"), T("InDate", 10, "입사일"),
                T("OutDate", 10, "퇴사일"), T("Tel", 20, "자택전화"), T("HandPhone", 20, "이동전화"),
                T("Juso1", 30, "주소1"), T("Juso2", 30, "주소2"), B("Status"), BL("Photo", 1)},
               kNo, {X("ICode", "code")});
    s << table("GAEJUNG", "GAEJUNG.DB",
               {A("No"), T("GaejungCode", 4, "계정코드"), T("GaejungName", 30, "계정명"), T("InorOut", 10, "구분")},
               kNo, {X("iGaejungCode", "GaejungCode")});
    // Tel13 is hidden from the grids below but carries an index of its own, so it can't be dropped
    // as unused just because no grid shows it.
    s << table("Gomast", "Gomast.DB",
               {A("No"), T("Gono", 16, "고객번호"), T("Name", 20, "성명"), T("NameEng", 20, "영문이름"),
                T("Juno", 14, "주민등록번호"), T("BirthDay", 10, "생일"), T("bEm", 2, "생일"),
                T("ybirthDay", 10, "금년생일"), T("Sex", 2, "성별"), I("Nai", "나이"), T("Post1", 8, "자택우편"),
                T("Juso11", 60, "자택주소1"), T("Juso12", 60, "자택주소2"), T("Tel1", 15, "자택전화"),
                T("Tel11", 4), T("Tel12", 4), T("Tel13", 4), T("Handphone", 14, "이동전화"),
                T("Post2", 8, "직장우편"), T("Juso21", 60, "직장주소1"), T("Juso22", 60, "직장주소2"),
                T("Jikup", 20, "직업"), T("Company", 30, "직장명"), T("Jikwi", 10, "직위"), T("Buseo", 20, "부서"),
                T("Tel2", 14, "직장전화"), T("Fax", 14, "팩스번호"), T("VisitMotive", 20, "방문동기"),
                T("Chuimi", 40, "취미"), F("Incount", "방문"), I("IssueCnt", "발급횟수"), F("Outpay", "매출금액"),
                F("MiPay", "미수금액"), F("BonusJanPay", "적립금액"), T("FirstDate", 10, "등록일"),
                T("LastDate", 10, "최종방문"), T("Dmyn", 8, "발송"), T("Dmto", 4, "발송처"),
                T("MarryDay", 10, "기념일"), T("mEm", 2, "기념"), T("yMarryday", 10, "금년기념"),
                T("Damdang", 10, "담당자"), T("Email", 30), M("Memo", 1)},
               kNo, {X("IGONO", "Gono"), X("INAME", "Name"), X("ITEL13", "Tel13")});
    s << table("Hotel", "Hotel.DB",
               {A("No"), T("Gono", 16, "고객번호"), T("Name", 20, "성명"), T("PetKinds", 20, "종류"),
                T("PetName", 20, "동물명"), T("Tel", 20, "전화번호"), T("Handphone", 20, "이동전화"),
                T("InTime", 10, "입실일"), T("OutTime", 10, "퇴실예정"), M("Memo", 1)},
               kNo);
    s << table("Inout", "Inout.DB", serviceFields("SiSulName", "시술명", "시술금액"), kNo,
               {X("IGONO_GDATE", "Gono;GDate")});
    s << table("InoutChk", "InoutChk.DB",
               {A("No"), T("Gono", 16), T("Name", 20), T("PetKinds", 20, "종류"), T("PetName", 20, "동물명"),
                T("InTime", 10, "입실일"), T("OutTime", 10, "퇴실일"), I("Term", "이용기간"),
                T("PayGubun", 10, "입금구분"), F("Danga", "금액/일"), F("OutPay", "이용금액"), F("InPay", "입금액"),
                F("MiPay", "미수금액"), F("BonusPoint", "적립금액")},
               kNo, {X("IGono", "Gono")});
    s << table("Label", "Label.DB",
               {A("No"), T("Gono", 10), T("Name", 10), T("juso1", 60), T("juso2", 60), T("post", 8)}, kNo);
    s << table("Pet", "Pet.DB",
               {A("No"), T("Gono", 16), T("Name", 20), T("PetKinds", 20, "종류"), T("PetName", 20, "동물명"),
                T("Feed", 30, "주사료"), T("Mcolor", 30, "모컬러"), T("BirthDay", 10, "출생일"),
                T("SalesDay", 10, "판매일"), F("SalesPay", "판매가"), T("PayGubun", 10, "입금구분"),
                F("InPay", "입금액"), F("MiPay", "미수금액"), F("BonusPoint", "적립금액"), T("Sex", 2, "암수"),
                I("Nai", "나이"), M("Memo", 10), BL("Pic", 20)},
               kNo, {X("IGONO", "Gono")});
    // The key here is the product code, a plain Integer rather than an Auto field. It therefore
    // stays editable in the second pass, and hasAutoKey() is false for this table.
    s << table("Sangpum", "Sangpum.DB",
               {I("SangpumCode", "코드"), T("BarCode", 15, "바코드"), T("SangPumName", 40, "상품명"),
                F("OutPay", "판매금액"), F("LastInPay", "입고가격"), F("Jaego", "현재고"), F("Jukjung", "적정재고"),
                B("prnstatus", "출력")},
               {QStringLiteral("SangpumCode")}, {X("ISANGPUMNAME", "SangPumName"), X("IBarcode", "BarCode")});
    // Companycode is hidden by the rules below yet leads the index, so hiding a column says
    // nothing about whether it is needed.
    s << table("SangpumIn", "SangpumIn.DB",
               {A("No"), T("Ggubun", 4, "구분"), T("GDate", 10, "월일"), T("GMonth", 10), I("Companycode"),
                T("CompanyName", 30), I("SangpumCode", "코드"), T("BarCode", 20), T("SangpumName", 30, "상품명"),
                I("Su", "수량"), F("Danga", "단가"), F("SumPay", "금액"), T("Bigo", 30, "비고")},
               kNo, {X("ICOMPANYCODE_GDATE", "Companycode;GDate")});
    s << table("SangpumInTmp", "SangpumInTmp.DB",
               {A("No"), I("SangpumCode", "상품코드"), T("BarCode", 20, "바코드"), T("SangpumName", 30, "상품명"),
                I("Su", "수량"), F("Danga", "단가"), F("SumPay", "금액"), F("SalePay"), T("Bigo", 30, "비고"),
                B("prnstatus", "출력")},
               kNo, {X("ISANGPUMCODE", "SangpumCode")});
    s << table("SangpumOut", "SangpumOut.DB",
               {A("No"), T("Gono", 16), T("Name", 20), T("Ggubun", 4, "구분"), T("GDate", 10, "월일"),
                T("GMonth", 10), I("SangpumCode"), T("Barcode", 20), T("SangpumName", 30, "상품명"), I("Su", "수량"),
                F("Danga", "단가"), T("PayGubun", 10, "입금구분"), F("OutPay", "금액"), F("InPay", "입금금액"),
                F("MiPay", "미수금액"), F("BonusPoint", "적립금액"), T("Damdang", 10, "담당자"), T("Bigo", 30, "비고")},
               kNo, {X("IGono_GDate", "Gono;GDate")});
    s << table("UserList", "UserList.DB",
               {A("Num"), T("dName", 20, "사용자"), T("Passwd", 128), T("Level", 10, "사용권한")}, kNum);
    s << table("Yeyak", "Yeyak.DB",
               {A("Num"), T("gono", 16, "고객번호"), T("gName", 20, "예약자 성명"), T("Tel", 15, "전화번호"),
                T("HandPhone", 15, "이동전화"), T("GDate", 10, "접수일"), T("YDate", 10, "예약일"),
                T("YTime", 5, "예약시간"), T("YWeek", 2), T("Damdang", 20, "담당자"), T("Bigo", 60, "예약내용")},
               kNum);
    // The empty list at the end is the primary key: Setup has none, although No is an Auto field.
    // User below is declared the same way, and hasAutoKey() is false for both.
    s << table("Setup", "Setup.DB",
               {A("No"), T("Reader", 10), T("Port", 4), F("ReadStart"), F("ReadEnd"), F("CashSale"),
                F("CreditSale"), F("CashSisul"), F("CreditSisul"), F("CashClinic"), F("CreditClinic"),
                F("CashHotel"), F("CreditHotel"), F("CashCross"), F("CreditCross"), F("BirthChk"), F("MarryChk"),
                T("BackupDate", 10), F("BackupChk"), T("BackupPath", 255), T("Printer", 20), T("Port2", 4),
                B("PrinterUse"), T("TitleStr", 40), T("EndStr", 40), T("Title", 64), I("Alim")},
               {});
    s << table("Style", "Style.DB",
               {A("No"), I("Code", "코드"), T("StyleName", 20, "시술명"), F("OutPay", "시술금액")}, kNo,
               {X("IStyleName", "StyleName"), X("ICode", "Code")});
    // Keyed by the text date, so this table has no auto field at all and hasAutoKey() is false.
    s << table("Temp1", "Temp1.db",
               {T("Gdate", 10, "월일"), F("PetPay", "동물분양"), F("SangpumPay", "상품판매"), F("SisulPay", "시술금액"),
                F("ClinicPay", "진료금액"), F("CrossPay", "교배금액"), F("HotelPay", "호텔금액"),
                F("CashPay", "현금합계"), F("CreditPay", "카드합계"), F("MisuPay", "미수합계"),
                F("PointPay", "지급합계"), F("TotalPay", "매출합계")},
               {QStringLiteral("Gdate")});
    s << table("Emoticon", "Emoticon.DB", {A("Num"), I("Gubun"), T("aText", 80)}, kNum);
    s << table("User", "User.DB",
               {A("No"), T("Sangho", 40, "상호"), T("SaNo", 12, "등록번호"), T("Uptae", 30, "업태"),
                T("Jongmok", 30, "종목"), T("Name", 10, "대표"), T("Post", 7), T("Juso1", 40, "주소"),
                T("Juso2", 40), T("Juso", 26), T("Tel", 14, "전화"), T("Fax", 14, "팩스")},
               {});
    s << table("Zipcode", "Zipcode.DB",
               {A("Num"), T("Zipcode", 6, "우편번호"), T("Sido", 4, "시도"), T("Gugun", 15, "시군구"),
                T("Dong", 25, "읍면동"), T("Ri", 30, "리"), T("Bunji", 20, "번지"), T("iland", 30, "도서"),
                T("abulk", 30, "대량")},
               kNum, {X("Idong", "Dong")});

    // Grid metadata. These work and settings tables show every field as
    // stored; Account's screen sets its own captions.
    const QStringList asStored{"User", "Setup", "Barcode", "Label", "Temp1", "Contract", "UserList"};
    // The three name lists are matched exactly, case included, against the table names above.
    // Renaming a table without changing them here would silently change how its grid looks.
    const QStringList detailTables{"Pet", "Inout", "SangpumOut", "InoutChk", "Clinic", "Cross"};
    const QStringList plainMoney{"Style", "ClinicStyle", "CarePay", "Sangpum"};
    for (TableDef& t : s) {
        const bool stored = asStored.contains(t.name);
        for (FieldDef& f : t.fields) {
            // Set before the stored tables are skipped, so their auto fields become read-only as
            // well.
            f.readOnly = f.type == FieldType::Auto;
            if (stored || t.name == QLatin1String("Account"))
                f.caption.clear();
            // Must come after the clearing above, which relies on it: Account's captions are
            // emptied and then become the field names. The same step gives YWeek in Yeyak its
            // heading.
            if (f.caption.isEmpty())
                f.caption = f.name;
            // Stored tables stop here, so their fields stay visible, even memos such as Memo1 in
            // Contract, and their numbers get no display format.
            if (stored)
                continue;
            // Applies to Float fields alone; Integer fields such as Su keep an empty format. The
            // price lists get the short format, the other tables the one with a separate part for
            // negative numbers.
            if (f.type == FieldType::Float)
                f.displayFormat = plainMoney.contains(t.name) ? QStringLiteral(",0") : QStringLiteral(",0;-,0");
            const QString& n = f.name;
            // The rules below are joined by "or": one match is enough to hide a field, and no
            // later rule can show it again. Names are compared with case here, unlike in
            // fieldIndex(), so each rule must spell a field exactly as its table does.
            bool hide = false;
            // Matches the name and not the type: auto keys called Num, as in Yeyak or Zipcode,
            // stay visible.
            hide |= n == QLatin1String("No") && t.name != QLatin1String("Account");
            // Limited to the detail tables, because Gomast must still show its own Gono and Name,
            // and Damdang its Name.
            hide |= detailTables.contains(t.name) && (n == QLatin1String("Gono") || n == QLatin1String("Name"));
            hide |= n == QLatin1String("GMonth");
            // Limited to these two tables, since Code is a visible column in others such as
            // Company and Style.
            hide |= (t.name == QLatin1String("Inout") || t.name == QLatin1String("Clinic")) && n == QLatin1String("Code");
            // The spelling differs between tables: it is Barcode here but BarCode in SangpumIn, so
            // the two rules can't share one name.
            hide |= t.name == QLatin1String("SangpumOut") && (n == QLatin1String("SangpumCode") || n == QLatin1String("Barcode"));
            hide |= t.name == QLatin1String("SangpumIn")
                    && (n == QLatin1String("BarCode") || n == QLatin1String("Companycode") || n == QLatin1String("CompanyName"));
            hide |= n == QLatin1String("Tel11") || n == QLatin1String("Tel12") || n == QLatin1String("Tel13");
            // Blob fields are hidden by name, not by type, so a new picture column needs an entry
            // here. SalePay belongs to SangpumInTmp; the similar SalesPay in Pet stays visible.
            hide |= n == QLatin1String("Status") || n == QLatin1String("Photo") || n == QLatin1String("Pic")
                    || n == QLatin1String("SalePay");
            // Memos are hidden by type, so a new memo field needs no rule of its own.
            hide |= f.type == FieldType::Memo;
            f.hidden = hide;
        }
    }
    return s;
}

} // namespace

// The pointer leads into this table's own list and lasts as long as that list is unchanged. An
// unknown name gives nullptr, so test the result before using it.
const FieldDef* TableDef::field(const QString& n) const
{
    const int i = fieldIndex(n);
    return i < 0 ? nullptr : &fields[i];
}

// Gives the zero-based position in declaration order, or -1 when the name is unknown. Case is
// ignored, so "gono" finds Gono; two fields differing in case alone would leave the second out of
// reach.
int TableDef::fieldIndex(const QString& n) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Searches the secondary indexes by their short name, such as "IGONO", not by the name
// physicalIndexName() builds. The primary key is not among them, so asking for it gives nullptr.
const IndexDef* TableDef::index(const QString& n) const
{
    for (const IndexDef& ix : indexes)
        if (ix.name.compare(n, Qt::CaseInsensitive) == 0)
            return &ix;
    return nullptr;
}

// The size test comes first because first() must not be called on the empty key lists of Setup and
// User. The lookup is tested as well, so a key naming no field gives false instead of a null
// access.
bool TableDef::hasAutoKey() const
{
    return primary.size() == 1 && field(primary.first()) && field(primary.first())->type == FieldType::Auto;
}

const QList<TableDef>& schema()
{
    // Built on the first call and kept until the program ends; C++ makes this first run happen
    // once even when threads race for it. Because the list is const afterwards, pointers to its
    // tables and fields stay valid.
    static const QList<TableDef> s = build();
    return s;
}

const TableDef& auditTable()
{
    // The lambda runs once on the spot, which lets the captions be adjusted while the finished
    // table is const.
    static const TableDef t = [] {
        TableDef d = table("Audit", "Audit.DB",
                           {A("No"), T("At", 19, "일시"), T("Account", 20, "사용자"), T("TableName", 20, "테이블"),
                            T("Action", 4, "구분"), M("RowKey", 1), T("Gono", 16, "고객번호"), M("Changes", 1)},
                           {QStringLiteral("No")}, {X("IAt", "At"), X("IGono", "Gono")});
        // The second pass of build() does not reach this table, so the read-only flag and the
        // fallback caption are set here again. No field is hidden and no number format is set.
        for (FieldDef& f : d.fields) {
            f.readOnly = f.type == FieldType::Auto;
            if (f.caption.isEmpty())
                f.caption = f.name;
        }
        // Positions count from zero: 5 is RowKey and 7 is Changes. M() takes no caption, so they
        // get theirs here; inserting or moving a field above means changing these numbers too.
        d.fields[5].caption = QStringLiteral("키");
        d.fields[7].caption = QStringLiteral("변경 내용");
        return d;
    }();
    return t;
}

const TableDef* findTable(const QString& name)
{
    // Trimmed first, so that a trailing blank doesn't keep the extension from being seen:
    // "gomast.DB " becomes "gomast" and finds Gomast.
    QString n = name.trimmed();
    if (n.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        n.chop(3);
    // Compares whole names, so "User" does not find UserList.
    for (const TableDef& t : schema())
        if (t.name.compare(n, Qt::CaseInsensitive) == 0)
            return &t;
    if (auditTable().name.compare(n, Qt::CaseInsensitive) == 0)
        return &auditTable();
    return nullptr;
}

// Gomast and Pet both have an index called IGONO; with the table in front they become Gomast_IGONO
// and Pet_IGONO and can exist side by side.
QString physicalIndexName(const TableDef& t, const IndexDef& ix) { return t.name + QLatin1Char('_') + ix.name; }

const char* sqlType(FieldType t)
{
    // Has no default case, so a compiler that checks enum switches can point out a newly added
    // type. Booleans share INTEGER with the auto fields, as SQLite has no boolean storage type.
    switch (t) {
    case FieldType::Text:
    case FieldType::Memo:
        return "TEXT";
    case FieldType::Integer:
    case FieldType::Boolean:
    case FieldType::Auto:
        return "INTEGER";
    case FieldType::Float:
        return "REAL";
    case FieldType::Blob:
    case FieldType::Graphic:
        return "BLOB";
    }
    // Reached only by a value outside the enum.
    return "TEXT";
}

// Doubles inner quotes, so a"b becomes "a""b" and can't end the identifier early. Quoting also
// lets a table be named after an SQL keyword, as Cross is. Use it for names alone; values need
// bound parameters.
QString quoteId(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace store
