#include "shopgen.h"
#include <stdexcept>
#include <cstdio>
#include <QDir>
#include "base/Clock.h"
#include "base/ProgramDir.h"
#include "store/CreateDB.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QVector>
#include <algorithm>
#include <cmath>

using store::Error;

namespace shopgen {

namespace {

// splitmix64: its output is fixed by its definition, unlike the standard
// distributions, so a seed gives the same shop with any compiler.
class Rng {
public:
    explicit Rng(quint64 seed) : m_s(seed) {}
    quint64 next()
    {
        quint64 z = (m_s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return n <= 0 ? 0 : int(((next() >> 32) * quint64(n)) >> 32); }
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    // Low indexes far more often: best sellers sell more.
    int skewed(int n) { return below(below(n) + 1); }

private:
    quint64 m_s;
};

using Words = QVector<QString>;

Words words(std::initializer_list<const char*> list)
{
    Words w;
    w.reserve(int(list.size()));
    for (const char* s : list)
        w << QString::fromUtf8(s);
    return w;
}

QString u8(const char* s) { return QString::fromUtf8(s); }

struct Priced {
    const char* name;
    int price;
};

// Price lists as a shop keeps them; history rows take names and prices from here.
const Priced kStyles[] = {{"목욕", 20000},       {"위생미용", 15000},   {"부분미용", 30000}, {"전체미용", 45000},
                          {"가위컷", 70000},     {"스포팅", 55000},     {"얼굴컷", 15000},   {"발톱정리", 5000},
                          {"귀청소", 5000},      {"항문낭", 5000},      {"염색", 30000},     {"스파", 25000},
                          {"탄산스파", 20000},   {"약욕", 30000},       {"엉킴제거", 10000}, {"고양이목욕", 40000},
                          {"고양이미용", 60000}, {"발바닥정리", 5000}};
const Priced kClinics[] = {{"종합백신", 25000},      {"광견병백신", 20000},     {"코로나장염백신", 20000},
                           {"켄넬코프백신", 20000},  {"고양이종합백신", 35000}, {"심장사상충예방", 15000},
                           {"외부구충", 20000},      {"내부구충", 10000},       {"피부진료", 30000},
                           {"귀진료", 20000},        {"안과진료", 25000},       {"혈액검사", 60000},
                           {"X-ray", 50000},         {"초음파", 70000},         {"스케일링", 150000},
                           {"중성화(수컷)", 200000}, {"중성화(암컷)", 300000},  {"슬개골수술", 800000},
                           {"발치", 100000},         {"입원(1일)", 50000},      {"수액처치", 30000},
                           {"마이크로칩", 40000},    {"일반진료", 10000},       {"처방식상담", 5000}};
// Hotel rates per day by animal size; the last two are extras.
const Priced kCare[] = {{"소형견", 25000}, {"중형견", 35000}, {"대형견", 50000},
                        {"고양이", 25000}, {"픽업", 10000},   {"산책추가", 5000}};

struct Account {
    const char* code;
    const char* name;
    bool income;
    int weight;   // share of cash book rows, in percent
    int minPay;
    int maxPay;
};
const Account kAccounts[] = {
    {"1001", "매출입금", true, 35, 300000, 2500000},  {"1002", "카드대금입금", true, 20, 200000, 3000000},
    {"1003", "기타수입", true, 2, 10000, 300000},      {"2001", "상품매입", false, 15, 300000, 4000000},
    {"2002", "임대료", false, 3, 2500000, 2500000},    {"2003", "급여", false, 5, 1800000, 3200000},
    {"2004", "공과금", false, 5, 80000, 600000},       {"2005", "소모품비", false, 7, 10000, 300000},
    {"2006", "식대", false, 4, 8000, 120000},          {"2007", "차량유지비", false, 2, 30000, 400000},
    {"2008", "광고선전비", false, 1, 100000, 1000000}, {"2009", "수수료", false, 1, 5000, 200000}};

struct Breed {
    const char* name;
    int size;   // 0 small, 1 medium, 2 large, 3 cat: picks the hotel rate and grooming surcharge
};
const Breed kDogs[] = {{"말티즈", 0},     {"푸들", 0},       {"포메라니안", 0}, {"시츄", 0},
                       {"비숑프리제", 0}, {"요크셔테리어", 0}, {"치와와", 0},   {"닥스훈트", 0},
                       {"슈나우저", 1},   {"웰시코기", 1},   {"스피츠", 1},     {"비글", 1},
                       {"진돗개", 2},     {"골든리트리버", 2}, {"래브라도리트리버", 2}, {"믹스견", 0}};
const Breed kCats[] = {{"코리안숏헤어", 3}, {"페르시안", 3}, {"러시안블루", 3}, {"스코티시폴드", 3},
                       {"먼치킨", 3},       {"브리티시숏헤어", 3}, {"샴", 3},    {"믹스묘", 3}};

struct Item {
    const char* name;
    int price;
};
const char* const kBrands[] = {"로얄캐닌", "힐스", "오리젠", "나우", "ANF", "뉴트로", "내추럴발란스", "아카나",
                               "캐니대", "시저", "템테이션", "위스카스", "이즈칸", "하림펫푸드", "닥터독",
                               "펫모닝", "도기맨", "아이리스", "바이오펫", "그리니즈"};
const Item kItems[] = {{"어덜트 사료", 32000}, {"퍼피 사료", 35000},  {"시니어 사료", 38000}, {"캔", 3000},
                       {"파우치", 2000},       {"져키", 6000},       {"덴탈껌", 9000},      {"간식 스틱", 5000},
                       {"고양이 모래", 15000}, {"배변패드", 18000},  {"샴푸", 14000},       {"린스", 14000},
                       {"장난감", 8000},       {"하네스", 22000},    {"리드줄", 15000},     {"목걸이", 12000},
                       {"방석", 30000},        {"이동장", 45000},    {"급식기", 16000},     {"급수기", 14000},
                       {"영양제", 28000},      {"관절영양제", 35000}, {"눈물자국제거제", 16000}, {"귀세정제", 12000},
                       {"칫솔세트", 9000}};
const char* const kItemSizes[] = {"S", "M", "L", "XL"};

template <typename T, std::size_t N>
constexpr int count(const T (&)[N])
{
    return int(N);
}

// Holds the clock still while the shop is written: the Setup row start-up
// writes carries today's date, and the same seed should give the same rows.
class ClockPin {
public:
    explicit ClockPin(const QDateTime& at) : m_was(Clock::pinned() ? Clock::now() : QDateTime()) { Clock::pin(at); }
    ~ClockPin() { m_was.isValid() ? Clock::pin(m_was) : Clock::unpin(); }
    ClockPin(const ClockPin&) = delete;
    ClockPin& operator=(const ClockPin&) = delete;

private:
    QDateTime m_was;
};

QSqlQuery prepareInsert(store::Database& db, const QString& table, const QStringList& cols)
{
    QStringList quoted, marks;
    for (const QString& c : cols) {
        quoted << store::quoteId(c);
        marks << QStringLiteral("?");
    }
    return db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(store::quoteId(table), quoted.join(QLatin1String(", ")), marks.join(QLatin1String(", "))));
}

// One prepared INSERT, run once per row with positional values.
class Inserter {
public:
    Inserter(store::Database& db, const char* table, const char* columns)
        : m_table(QString::fromLatin1(table)), m_cols(QString::fromLatin1(columns).split(QLatin1Char(','))),
          m_q(prepareInsert(db, m_table, m_cols))
    {
    }

    void add(std::initializer_list<QVariant> values)
    {
        if (int(values.size()) != int(m_cols.size()))
            throw Error(QStringLiteral("%1: %2 values for %3 columns").arg(m_table).arg(values.size()).arg(m_cols.size()));
        int i = 0;
        for (const QVariant& v : values)
            m_q.bindValue(i++, v);
        if (!m_q.exec()) {
            store::Database::check(m_q, QStringLiteral("'%1' 테이블을 채우지 못했습니다.").arg(m_table));
            throw Error(QStringLiteral("'%1' 테이블을 채우지 못했습니다.").arg(m_table));
        }
        ++m_rows;
    }

    const QString& table() const { return m_table; }
    int rows() const { return m_rows; }

private:
    QString m_table;
    QStringList m_cols;
    QSqlQuery m_q;
    int m_rows = 0;
};

const QVariant kNull;

struct Customer {
    QString gono;
    QString name;
    int firstDay = 0;
    int petStart = 0;
    int petCount = 0;
    int visits = 0;
    int lastDay = -1;
    double sales = 0;
    double unpaid = 0;
    double points = 0;
};

struct Pet {
    int owner = 0;
    QString name;
    QString kind;
    int size = 0;
};

struct Product {
    int code = 0;
    QString barcode;
    QString name;
    double price = 0;   // selling
    double cost = 0;    // last buying price
    int vendor = 0;     // index into vendors
    int stock = 0;
};

struct Vendor {
    int code = 0;
    QString name;
    double bought = 0;
    double returned = 0;
};

struct Staff {
    QString name;
    int inDay = 0;
    int outDay = 0;     // past the span while still employed
};

struct Payment {
    QString kind;
    double in = 0;
    double unpaid = 0;
    double points = 0;
};

class Filler {
public:
    Filler(store::Database& db, const Size& size, quint64 seed) : m_db(db), m_size(size), m_rng(seed)
    {
        m_start = QDate(2006, 1, 1);
        const QDate end(2025, 12, 31);
        m_dayCount = int(m_start.daysTo(end)) + 1;
        const Words weekNames = words({"월요일", "화요일", "수요일", "목요일", "금요일", "토요일", "일요일"});
        m_days.reserve(m_dayCount);
        for (int d = 0; d < m_dayCount; ++d) {
            const QDate day = m_start.addDays(d);
            m_days.push_back({day.toString(QStringLiteral("yyyy-MM-dd")), day.toString(QStringLiteral("yyyy-MM")),
                              weekNames[day.dayOfWeek() - 1]});
        }
        m_cash = u8("현금");
        m_card = u8("카드");
        m_credit = u8("미수");
    }

    QList<QPair<QString, int>> run()
    {
        priceLists();
        staff();
        customers();
        pets();
        vendorsAndProducts();
        stockMoves();
        history();
        writeCustomers();
        writeProducts();
        writeVendors();
        cashBook();
        QList<QPair<QString, int>> out;
        for (const char* t : {"Gomast", "Pet", "Inout", "Clinic", "SangpumOut", "InoutChk", "Cross", "Sangpum",
                              "SangpumIn", "Account", "Company", "Style", "ClinicStyle", "CarePay", "GAEJUNG",
                              "Damdang", "User"})
            out << qMakePair(QString::fromLatin1(t), m_rows.value(QString::fromLatin1(t)));
        return out;
    }

private:
    struct Day {
        QString date, month, week;
    };

    QString dateText(int day) const
    {
        if (day >= 0 && day < m_dayCount)
            return m_days[day].date;
        return m_start.addDays(day).toString(QStringLiteral("yyyy-MM-dd"));
    }
    int yearOf(int day) const { return m_start.addDays(day).year(); }

    QString koreanName()
    {
        static const Words surnames = words({"김", "김", "김", "김", "김", "이", "이", "이", "이", "박", "박", "박",
                                             "최", "최", "정", "정", "강", "조", "윤", "장", "임", "한", "오", "서",
                                             "신", "권", "황", "안", "송", "류", "홍", "전", "고", "문", "양", "손"});
        static const Words given = words({"민", "서", "지", "현", "수", "영", "준", "하", "은", "우", "진", "연",
                                          "예", "도", "윤", "희", "경", "성", "재", "호", "정", "미", "혜", "동",
                                          "승", "태", "주", "유", "아", "원", "상", "소", "나", "채", "규", "빈"});
        return pick(surnames) + pick(given) + pick(given);
    }

    const QString& pick(const Words& w) { return w[m_rng.below(int(w.size()))]; }

    QString digits(int n)
    {
        QString s;
        s.reserve(n);
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + m_rng.below(10));
        return s;
    }
    QString mobile() { return QStringLiteral("010-") + digits(4) + QLatin1Char('-') + digits(4); }

    QString timeText()
    {
        return QString::asprintf("%02d:%02d:%02d", m_rng.range(10, 19), m_rng.below(60), m_rng.below(60));
    }

    // How a customer pays: mostly card or cash, a few on account.
    Payment pay(double amount)
    {
        const int r = m_rng.below(100);
        if (r < 5)
            return {m_credit, 0, amount, 0};
        return {r < 50 ? m_cash : m_card, amount, 0, std::round(amount * 0.01 / 10) * 10};
    }

    void charge(Customer& c, int day, double amount, const Payment& p)
    {
        ++c.visits;
        c.lastDay = std::max(c.lastDay, day);
        c.sales += amount;
        c.unpaid += p.unpaid;
        c.points += p.points;
    }

    const Staff& clerk(int day)
    {
        for (int tries = 0; tries < 4; ++tries) {
            const Staff& s = m_staff[m_rng.below(int(m_staff.size()))];
            if (day >= s.inDay && day <= s.outDay)
                return s;
        }
        return m_staff.front();   // the owner is always in
    }

    void priceLists()
    {
        Inserter style(m_db, "Style", "Code,StyleName,OutPay");
        for (int i = 0; i < count(kStyles); ++i)
            style.add({i + 1, u8(kStyles[i].name), double(kStyles[i].price)});
        Inserter clinic(m_db, "ClinicStyle", "Code,ClinicName,OutPay");
        for (int i = 0; i < count(kClinics); ++i)
            clinic.add({i + 1, u8(kClinics[i].name), double(kClinics[i].price)});
        Inserter care(m_db, "CarePay", "Code,CareName,OutPay");
        for (int i = 0; i < count(kCare); ++i)
            care.add({i + 1, u8(kCare[i].name), double(kCare[i].price)});
        Inserter gaejung(m_db, "GAEJUNG", "GaejungCode,GaejungName,InorOut");
        for (const Account& a : kAccounts)
            gaejung.add({u8(a.code), u8(a.name), a.income ? u8("입금") : u8("출금")});
        Inserter user(m_db, "User", "Sangho,SaNo,Uptae,Jongmok,Name,Post,Juso1,Juso2,Tel,Fax");
        user.add({u8("해피펫 동물병원"), QStringLiteral("214-81-35790"), u8("서비스"), u8("동물병원,애견미용"),
                  u8("김해피"), QStringLiteral("06236"), u8("서울특별시 강남구 테헤란로 123"), u8("1층"),
                  QStringLiteral("02-555-1234"), QStringLiteral("02-555-1235")});
        for (const Inserter* t : {&style, &clinic, &care, &gaejung, &user})
            m_rows[t->table()] = t->rows();
    }

    void staff()
    {
        // The owner all along; the others come and go.
        const int n = 8;
        Inserter t(m_db, "Damdang", "code,Name,InDate,OutDate,Tel,HandPhone,Juso1,Juso2,Status");
        for (int i = 0; i < n; ++i) {
            Staff s;
            s.name = koreanName();
            s.inDay = i == 0 ? 0 : m_rng.below(m_dayCount * 3 / 4);
            const bool left = i != 0 && m_rng.chance(50);
            s.outDay = left ? std::min(m_dayCount - 1, s.inDay + m_rng.range(365, 365 * 5)) : m_dayCount + 1;
            m_staff.push_back(s);
            t.add({QString::asprintf("%02d", i + 1), s.name, dateText(s.inDay),
                   s.outDay < m_dayCount ? QVariant(dateText(s.outDay)) : kNull,
                   QStringLiteral("02-") + digits(3) + QLatin1Char('-') + digits(4), mobile(),
                   u8("서울특별시 송파구 올림픽로 ") + QString::number(m_rng.range(1, 400)), kNull,
                   s.outDay < m_dayCount ? 0 : 1});
        }
        m_rows[t.table()] = t.rows();
    }

    void customers()
    {
        const int n = m_size.customers;
        // Paper records typed in on the first day, then a steady stream of new ones.
        const int n0 = std::max(1, n / 20);
        m_customers.resize(n);
        for (int k = 0; k < n; ++k) {
            Customer& c = m_customers[k];
            c.gono = QString::number(k + 1).rightJustified(5, QLatin1Char('0'));
            c.name = koreanName();
            c.firstDay = k < n0 ? 0 : int(qint64(k - n0 + 1) * (m_dayCount - 1) / std::max(1, n - n0));
        }
    }

    void pets()
    {
        static const Words names = words({"초코", "콩이", "보리", "코코", "두부", "몽이", "사랑이", "해피", "별이",
                                          "루시", "뭉치", "까미", "밤비", "호두", "레오", "토리", "구름이", "망고",
                                          "모카", "라떼", "우유", "치즈", "쿠키", "하루", "나비", "달이", "봄이",
                                          "솜이", "깜둥이", "쫑이", "맥스", "벨라", "댕댕이", "복실이", "순이"});
        static const Words feeds = words({"로얄캐닌 미니", "ANF 6free", "나우 스몰브리드", "오리젠 퍼피",
                                          "힐스 사이언스다이어트", "내추럴발란스", "아카나 그래스랜드", "뉴트로"});
        static const Words colors = words({"흰색", "갈색", "검정", "크림", "블랙탄", "삼색", "회색", "레드", "실버",
                                           "치즈", "고등어"});
        const int n = m_size.customers;
        // Every customer came with one animal; the rest belong to families with several.
        std::vector<int> owners(m_size.pets);
        for (int p = 0; p < m_size.pets; ++p)
            owners[p] = p < n ? p : m_rng.below(n);
        std::sort(owners.begin(), owners.end());
        m_pets.reserve(m_size.pets);
        Inserter t(m_db, "Pet",
                   "Gono,Name,PetKinds,PetName,Feed,Mcolor,BirthDay,SalesDay,SalesPay,PayGubun,InPay,MiPay,BonusPoint,"
                   "Sex,Nai");
        for (int p = 0; p < m_size.pets; ++p) {
            Customer& c = m_customers[owners[p]];
            if (c.petCount == 0)
                c.petStart = p;
            ++c.petCount;
            Pet pet;
            pet.owner = owners[p];
            pet.name = pick(names);
            const bool cat = m_rng.chance(20);
            const Breed& b = cat ? kCats[m_rng.below(count(kCats))] : kDogs[m_rng.below(count(kDogs))];
            pet.kind = u8(b.name);
            pet.size = b.size;
            // About a third were bought here, soon after the family first came in.
            const bool soldHere = m_rng.chance(30);
            const int salesDay = std::min(m_dayCount - 1, c.firstDay + m_rng.below(30));
            const int birthDay = soldHere ? salesDay - m_rng.range(50, 120) : c.firstDay - m_rng.range(30, 3000);
            QVariant salesPay, payKind, inPay, miPay, bonus, sales;
            if (soldHere) {
                const double price = 300000 + 50000 * m_rng.below(25);
                const Payment pm = pay(price);
                charge(c, salesDay, price, pm);
                sales = dateText(salesDay);
                salesPay = price;
                payKind = pm.kind;
                inPay = pm.in;
                miPay = pm.unpaid;
                bonus = pm.points;
            }
            t.add({c.gono, c.name, pet.kind, pet.name, cat ? kNull : QVariant(pick(feeds)), pick(colors),
                   dateText(birthDay), sales, salesPay, payKind, inPay, miPay, bonus,
                   m_rng.chance(50) ? u8("암") : u8("수"), std::max(0, 2025 - yearOf(birthDay))});
            m_pets.push_back(pet);
        }
        m_rows[t.table()] = t.rows();
    }

    static int eanCheck(const QString& twelve)
    {
        int sum = 0;
        for (int i = 0; i < 12; ++i)
            sum += (twelve[i].unicode() - u'0') * (i % 2 ? 3 : 1);
        return (10 - sum % 10) % 10;
    }

    void vendorsAndProducts()
    {
        static const Words heads = words({"펫", "해피", "코리아", "그린", "한국", "대한", "로얄", "네이처"});
        static const Words tails = words({"푸드", "유통", "상사", "물산", "펫케어", "무역"});
        const int vendors = 24;
        for (int i = 0; i < vendors; ++i) {
            Vendor v;
            v.code = i + 1;
            v.name = (i % 3 == 0 ? u8("(주)") : QString()) + heads[i % heads.size()] + tails[(i / heads.size()) % tails.size()];
            m_vendors.push_back(v);
        }
        const int brands = count(kBrands), items = count(kItems), sizes = count(kItemSizes);
        m_products.reserve(m_size.products);
        for (int i = 0; i < m_size.products; ++i) {
            const int b = i % brands, it = (i / brands) % items, sz = (i / (brands * items)) % sizes;
            Product p;
            p.code = i + 1;
            const QString twelve = QStringLiteral("880") + QString::number(1000000 + (i * 7919) % 9000000).rightJustified(9, QLatin1Char('0'));
            p.barcode = twelve + QString::number(eanCheck(twelve));
            p.name = u8(kBrands[b]) + QLatin1Char(' ') + u8(kItems[it].name) + QLatin1Char(' ') + QLatin1String(kItemSizes[sz]);
            // Same item costs more by size and a little more or less by brand.
            const double base = kItems[it].price * (1.0 + 0.6 * sz) * (0.8 + 0.05 * (b % 9));
            p.price = std::round(base / 500) * 500;
            p.cost = std::round(p.price * 0.62 / 10) * 10;
            p.vendor = (b + it) % vendors;
            m_products.push_back(p);
        }
    }

    void stockMoves()
    {
        Inserter t(m_db, "SangpumIn",
                   "Ggubun,GDate,GMonth,Companycode,CompanyName,SangpumCode,BarCode,SangpumName,Su,Danga,SumPay,Bigo");
        const QString in = u8("입고"), back = u8("반품"), damaged = u8("파손 반품");
        const int m = m_size.stockMoves;
        for (int j = 0; j < m; ++j) {
            const int day = int(qint64(j) * m_dayCount / m);
            Product& p = m_products[m_rng.skewed(int(m_products.size()))];
            Vendor& v = m_vendors[p.vendor];
            const bool ret = m_rng.chance(5);
            const int su = ret ? m_rng.range(1, 3) : m_rng.range(1, 24);
            const double sum = su * p.cost;
            (ret ? v.returned : v.bought) += sum;
            p.stock += ret ? -su : su;
            t.add({ret ? back : in, m_days[day].date, m_days[day].month, v.code, v.name, p.code, p.barcode, p.name, su,
                   p.cost, sum, ret ? QVariant(damaged) : kNull});
        }
        m_rows[t.table()] = t.rows();
    }

    // Twenty years of visits in date order, so row ids run with time as they
    // do in a real shop. A visit goes to any customer registered by then,
    // which leaves the oldest customers with the longest histories.
    void history()
    {
        Inserter inout(m_db, "Inout",
                       "Gono,Name,PetName,GDate,GTime,GWeek,GMonth,Code,SiSulName,PayGubun,OutPay,InPay,MiPay,"
                       "BonusPoint,Damdang,Bigo");
        Inserter clinic(m_db, "Clinic",
                        "Gono,Name,PetName,GDate,GTime,GWeek,GMonth,Code,ClinicName,PayGubun,OutPay,InPay,MiPay,"
                        "BonusPoint,Damdang,Bigo");
        Inserter sale(m_db, "SangpumOut",
                      "Gono,Name,Ggubun,GDate,GMonth,SangpumCode,Barcode,SangpumName,Su,Danga,PayGubun,OutPay,InPay,"
                      "MiPay,BonusPoint,Damdang,Bigo");
        Inserter hotel(m_db, "InoutChk",
                       "Gono,Name,PetKinds,PetName,InTime,OutTime,Term,PayGubun,Danga,OutPay,InPay,MiPay,BonusPoint");
        Inserter cross(m_db, "Cross",
                       "Gono,Name,PetName,GDate,GTime,GWeek,GMonth,BDate,BirthDay,Male,Female,PayGubun,OutPay,InPay,"
                       "MiPay,BonusPoint,Damdang,Bigo");
        static const Words groomNotes = words({"다음 예약 2주 후", "피부 발진 있음", "입질 주의", "짧게 원함",
                                               "얼굴 둥글게"});
        static const Words clinicNotes = words({"재진 1주 후", "약 3일분", "보호자 상담", "검사 결과 정상"});
        const QString sold = u8("판매"), returned = u8("반품");
        const int e = m_size.history;
        const int n = int(m_customers.size());
        int registered = 0;
        for (int j = 0; j < e; ++j) {
            const int day = int(qint64(j) * m_dayCount / e);
            while (registered < n && m_customers[registered].firstDay <= day)
                ++registered;
            Customer& c = m_customers[m_rng.below(std::max(1, registered))];
            const Pet* pet = c.petCount > 0 ? &m_pets[c.petStart + m_rng.below(c.petCount)] : nullptr;
            const QVariant petName = pet ? QVariant(pet->name) : kNull;
            const Day& d = m_days[day];
            const int kind = m_rng.below(100);
            if (kind < 45) {
                const bool cat = pet && pet->size == 3;
                const int k = m_rng.below(16);
                const int s = cat ? 15 + k % 2 : (k == 15 ? 17 : k);
                const double price = kStyles[s].price + 5000.0 * (pet && pet->size < 3 ? pet->size : 0);
                const Payment pm = pay(price);
                charge(c, day, price, pm);
                inout.add({c.gono, c.name, petName, d.date, timeText(), d.week, d.month, s + 1, u8(kStyles[s].name),
                           pm.kind, price, pm.in, pm.unpaid, pm.points, clerk(day).name,
                           m_rng.chance(10) ? QVariant(pick(groomNotes)) : kNull});
            } else if (kind < 70) {
                // Vaccines, worming and skin and ear visits are most of a clinic's day.
                const int s = m_rng.chance(70) ? m_rng.below(11) : m_rng.below(count(kClinics));
                const double price = kClinics[s].price;
                const Payment pm = pay(price);
                charge(c, day, price, pm);
                clinic.add({c.gono, c.name, petName, d.date, timeText(), d.week, d.month, s + 1, u8(kClinics[s].name),
                            pm.kind, price, pm.in, pm.unpaid, pm.points, clerk(day).name,
                            m_rng.chance(15) ? QVariant(pick(clinicNotes)) : kNull});
            } else if (kind < 92) {
                Product& p = m_products[m_rng.skewed(int(m_products.size()))];
                const bool ret = m_rng.chance(2);
                const int su = m_rng.chance(80) ? 1 : m_rng.range(2, 4);
                QVariant payKind, in, unpaid, points;
                double amount;
                if (ret) {
                    // Refunded in cash on the spot.
                    amount = -su * p.price;
                    payKind = m_cash;
                    in = amount;
                    unpaid = 0.0;
                    points = 0.0;
                    p.stock += su;
                    charge(c, day, amount, {m_cash, amount, 0, 0});
                } else {
                    amount = su * p.price;
                    const Payment pm = pay(amount);
                    payKind = pm.kind;
                    in = pm.in;
                    unpaid = pm.unpaid;
                    points = pm.points;
                    p.stock -= su;
                    charge(c, day, amount, pm);
                }
                sale.add({c.gono, c.name, ret ? returned : sold, d.date, d.month, p.code, p.barcode, p.name, su,
                          p.price, payKind, amount, in, unpaid, points, clerk(day).name, kNull});
            } else if (kind < 97) {
                const int size = pet ? pet->size : 0;
                const int term = m_rng.chance(60) ? m_rng.range(1, 3) : m_rng.range(4, 14);
                const double rate = kCare[std::min(size, 3)].price;
                const double price = rate * term;
                const Payment pm = pay(price);
                charge(c, day, price, pm);
                hotel.add({c.gono, c.name, pet ? QVariant(pet->kind) : kNull, petName, d.date, dateText(day + term),
                           term, pm.kind, rate, price, pm.in, pm.unpaid, pm.points});
            } else {
                const double price = 300000 + 50000 * m_rng.below(11);
                const Payment pm = pay(price);
                charge(c, day, price, pm);
                const bool born = day + 66 < m_dayCount && m_rng.chance(85);
                cross.add({c.gono, c.name, petName, d.date, timeText(), d.week, d.month, dateText(day + 63),
                           born ? QVariant(dateText(day + m_rng.range(58, 66))) : kNull,
                           born ? QVariant(m_rng.range(0, 4)) : kNull, born ? QVariant(m_rng.range(0, 4)) : kNull,
                           pm.kind, price, pm.in, pm.unpaid, pm.points, clerk(day).name, kNull});
            }
        }
        for (const Inserter* t : {&inout, &clinic, &sale, &hotel, &cross})
            m_rows[t->table()] = t->rows();
    }

    void writeCustomers()
    {
        static const Words regions = words({"서울특별시 강남구", "서울특별시 서초구", "서울특별시 송파구",
                                            "서울특별시 마포구", "서울특별시 관악구", "경기도 성남시 분당구",
                                            "경기도 용인시 수지구", "경기도 고양시 일산동구", "인천광역시 연수구",
                                            "경기도 수원시 영통구"});
        static const Words roads = words({"테헤란로", "반포대로", "올림픽로", "월드컵로", "관악로", "판교역로",
                                          "수지로", "중앙로", "컨벤시아대로", "광교로"});
        static const Words jobs = words({"회사원", "자영업", "주부", "학생", "공무원", "교사", "의사", "간호사",
                                         "프리랜서", "디자이너"});
        static const Words motives = words({"지인소개", "인터넷검색", "간판", "블로그", "전단지", "SNS", "지나가다"});
        static const Words mailIds = words({"happy", "puppy", "coco", "love", "star", "sky", "blue", "mint",
                                            "choco", "mong"});
        static const Words domains = words({"naver.com", "gmail.com", "daum.net", "kakao.com", "nate.com"});
        Inserter t(m_db, "Gomast",
                   "Gono,Name,BirthDay,bEm,ybirthDay,Sex,Nai,Post1,Juso11,Juso12,Tel1,Tel11,Tel12,Tel13,Handphone,"
                   "Jikup,VisitMotive,Incount,IssueCnt,Outpay,MiPay,BonusJanPay,FirstDate,LastDate,Dmyn,Dmto,"
                   "MarryDay,mEm,yMarryday,Damdang,Email");
        for (const Customer& c : m_customers) {
            const int year = m_rng.range(1950, 2005);
            const QDate birth = QDate(year, 1, 1).addDays(m_rng.below(365));
            const QDate thisYear = QDate::isValid(2025, birth.month(), birth.day()) ? QDate(2025, birth.month(), birth.day())
                                                                                 : QDate(2025, 2, 28);
            const QString hand = m_rng.chance(97) ? mobile() : QString();
            const QString home = m_rng.chance(40) ? QStringLiteral("02-") + digits(3) + QLatin1Char('-') + digits(4)
                                                  : QString();
            // The counter looks customers up by the last four digits of their phone.
            const QStringList parts = (hand.isEmpty() ? home : hand).split(QLatin1Char('-'));
            QVariant marry, mEm, yMarry;
            if (m_rng.chance(30)) {
                const QDate m = QDate(std::min(2024, year + m_rng.range(25, 35)), 1, 1).addDays(m_rng.below(365));
                marry = m.toString(QStringLiteral("yyyy-MM-dd"));
                mEm = u8("양");
                yMarry = QDate::isValid(2025, m.month(), m.day())
                             ? QDate(2025, m.month(), m.day()).toString(QStringLiteral("yyyy-MM-dd"))
                             : QStringLiteral("2025-02-28");
            }
            auto orNull = [](const QString& s) { return s.isEmpty() ? kNull : QVariant(s); };
            t.add({c.gono, c.name, birth.toString(QStringLiteral("yyyy-MM-dd")), m_rng.chance(85) ? u8("양") : u8("음"),
                   thisYear.toString(QStringLiteral("yyyy-MM-dd")), m_rng.chance(62) ? u8("여") : u8("남"), 2025 - year,
                   QString::number(m_rng.range(1000, 63999)).rightJustified(5, QLatin1Char('0')),
                   pick(regions) + QLatin1Char(' ') + pick(roads) + QLatin1Char(' ') + QString::number(m_rng.range(1, 700)),
                   m_rng.chance(60) ? QVariant(QString::asprintf("%d", m_rng.range(101, 115)) + u8("동 ")
                                               + QString::number(m_rng.range(1, 25) * 100 + m_rng.range(1, 4)) + u8("호"))
                                    : kNull,
                   orNull(home), orNull(parts.value(0)), orNull(parts.value(1)), orNull(parts.value(2)), orNull(hand),
                   m_rng.chance(50) ? QVariant(pick(jobs)) : kNull, pick(motives), double(c.visits), m_rng.below(3),
                   c.sales, c.unpaid, c.points, dateText(c.firstDay), dateText(std::max(c.firstDay, c.lastDay)),
                   m_rng.chance(70) ? u8("발송") : u8("미발송"), m_rng.chance(80) ? u8("자택") : u8("직장"), marry, mEm,
                   yMarry, m_staff[m_rng.below(int(m_staff.size()))].name,
                   m_rng.chance(35) ? QVariant(pick(mailIds) + QString::number(m_rng.range(1, 9999)) + QLatin1Char('@')
                                               + pick(domains))
                                    : kNull});
        }
        m_rows[t.table()] = t.rows();
    }

    void writeProducts()
    {
        Inserter t(m_db, "Sangpum", "SangpumCode,BarCode,SangPumName,OutPay,LastInPay,Jaego,Jukjung,prnstatus");
        for (const Product& p : m_products)
            t.add({p.code, p.barcode, p.name, p.price, p.cost, double(p.stock), double(m_rng.range(5, 20)), 0});
        m_rows[t.table()] = t.rows();
    }

    void writeVendors()
    {
        Inserter t(m_db, "Company", "Code,Sangho,SaNo,Name,Tel,Fax,Damdang,HandPhone,OutPay,InPay,BanPay,JanPay");
        for (const Vendor& v : m_vendors) {
            // The last month or so is still owed.
            const double net = v.bought - v.returned;
            const double paid = std::round(net * 0.97 / 1000) * 1000;
            const QString tel = QStringLiteral("02-") + digits(4) + QLatin1Char('-') + digits(4);
            t.add({v.code, v.name, digits(3) + QLatin1Char('-') + digits(2) + QLatin1Char('-') + digits(5),
                   koreanName(), tel, tel.left(tel.size() - 1) + QLatin1Char('9'), koreanName(), mobile(), paid,
                   v.bought, v.returned, net - paid});
        }
        m_rows[t.table()] = t.rows();
    }

    void cashBook()
    {
        Inserter t(m_db, "Account", "No2,GDate,GaejungCode,GaejungName,InOutText,Inpay,Outpay,Janpay");
        const int m = m_size.cashBook;
        double balance = 10000000;
        int lastDay = -1, seq = 0;
        for (int j = 0; j < m; ++j) {
            const int day = int(qint64(j) * m_dayCount / m);
            seq = day == lastDay ? seq + 1 : 1;
            lastDay = day;
            int r = m_rng.below(100), i = 0;
            while (i + 1 < count(kAccounts) && r >= kAccounts[i].weight)
                r -= kAccounts[i++].weight;
            const Account& a = kAccounts[i];
            const double amount = std::round(m_rng.range(a.minPay, a.maxPay) / 1000.0) * 1000;
            balance += a.income ? amount : -amount;
            t.add({double(seq), m_days[day].date, u8(a.code), u8(a.name),
                   m_days[day].month + QLatin1Char(' ') + u8(a.name), a.income ? amount : 0.0,
                   a.income ? 0.0 : amount, balance});
        }
        m_rows[t.table()] = t.rows();
    }

    store::Database& m_db;
    Size m_size;
    Rng m_rng;
    QDate m_start;
    int m_dayCount = 0;
    std::vector<Day> m_days;
    QString m_cash, m_card, m_credit;
    std::vector<Customer> m_customers;
    std::vector<Pet> m_pets;
    std::vector<Product> m_products;
    std::vector<Vendor> m_vendors;
    std::vector<Staff> m_staff;
    QHash<QString, int> m_rows;
};

void dropIndexes(store::Database& db)
{
    QStringList names;
    for (const store::TableDef& t : store::schema())
        names += db.indexes(t.name);
    for (const QString& n : names)
        db.exec(QStringLiteral("DROP INDEX %1").arg(store::quoteId(n)));
}

} // namespace

Size Size::scaled(double f) const
{
    auto s = [f](int n) { return std::max(1, int(std::lround(n * f))); };
    Size out;
    out.customers = s(customers);
    out.pets = s(pets);
    out.history = s(history);
    out.products = s(products);
    out.stockMoves = s(stockMoves);
    out.cashBook = s(cashBook);
    return out;
}

Report generate(const QString& dir, const Size& size, quint64 seed)
{
    QElapsedTimer timer;
    timer.start();
    const ClockPin pin(QDateTime(QDate(2025, 12, 31), QTime(21, 0)));
    ProgramDir::set(dir);
    const QString expected = store::CreateDB::databasePath(store::CreateDB::aliasPath(store::CreateDB::kAlias));
    if (QFileInfo::exists(expected))
        throw Error(QStringLiteral("이미 데이터 파일이 있습니다: %1").arg(expected));
    const store::CreateDB::Result created = store::CreateDB::run();
    if (!created.ok)
        throw Error(created.message);

    Report r;
    r.programDir = ProgramDir::path();
    r.dataDir = created.dataDir;
    r.databaseFile = store::CreateDB::databasePath(created.dataDir);
    {
        store::Database db(r.databaseFile);
        db.exec(QStringLiteral("PRAGMA cache_size = -262144"));
        store::Transaction tx(db);
        // Indexes built once over the filled tables cost far less than
        // keeping them up row by row; start-up puts back the ones it misses.
        dropIndexes(db);
        {
            Filler filler(db, size, seed);
            r.rows = filler.run();
        }
        tx.commit();
    }
    const store::CreateDB::Result again = store::CreateDB::createOrRepair();
    if (!again.ok)
        throw Error(again.message);
    for (const auto& t : r.rows)
        r.totalRows += t.second;
    r.bytes = QFileInfo(r.databaseFile).size();
    r.elapsedMs = timer.elapsed();
    return r;
}

QString existingShop(const QString& dir)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return QString();
    ProgramDir::set(dir);
    const QString dataDir = store::CreateDB::aliasPath(store::CreateDB::kAlias);
    const QString file = store::CreateDB::databasePath(dataDir);
    if (!QFileInfo(file).isFile())
        return QString();
    try {
        store::Database db(file);
        if (!db.tableExists(QStringLiteral("Gomast")))
            return QString();
        QSqlQuery q = db.prepare(QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"Gomast\")"));
        if (!q.exec() || !q.next() || !q.value(0).toBool())
            return QString();
    } catch (const Error&) {
        return QString();
    }
    return dataDir;
}

QString benchShop(std::unique_ptr<QTemporaryDir>& keep)
{
    QString home = qEnvironmentVariable("VETLY_BENCH_SHOP");
    if (!home.isEmpty()) {
        const QString existing = existingShop(home);
        if (!existing.isEmpty()) {
            std::fprintf(stderr, "shop: reusing %s\n", qPrintable(store::CreateDB::databasePath(existing)));
            return existing;
        }
        if (!QDir().mkpath(home))
            throw std::runtime_error("cannot create VETLY_BENCH_SHOP directory");
    } else {
        keep = std::make_unique<QTemporaryDir>();
        if (!keep->isValid())
            throw std::runtime_error("cannot create a temporary directory");
        home = keep->path();
    }
    const Report r = generate(home);
    std::fprintf(stderr, "shop: %lld rows, %.1f MB, generated in %.2f s into %s\n", static_cast<long long>(r.totalRows),
                 r.bytes / 1048576.0, r.elapsedMs / 1000.0, qPrintable(r.databaseFile));
    return r.dataDir;
}

} // namespace shopgen
