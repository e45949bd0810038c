/*
 * Fills a new shop database with about twenty years of invented but mutually consistent rows, and
 * finds or reuses such a shop for the benches. generate pins the clock, creates the database,
 * drops the indexes, lets Filler write the rows in one transaction and then has the start-up
 * repair put the indexes back. Filler writes price lists, staff and animals first, replays stock
 * moves and settlements in date order while moving totals held in memory, and writes customers,
 * products and vendors last from those totals. One random stream feeds every step, so adding,
 * removing or reordering a single draw changes the rows that follow.
 */
#include "shopgen.h"
#include <stdexcept>
#include <cstdio>
#include <QDir>
#include "base/Clock.h"
#include "base/ProgramDir.h"
#include "base/uCommon.h"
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
#include <functional>
#include <queue>
#include <sqlite3.h>

using store::Error;

namespace shopgen {

namespace {

// splitmix64: its output is fixed by its definition, unlike the standard
// distributions, so a seed gives the same shop with any compiler.
class Rng {
public:
    // Zero is a usable seed too, because next adds its constant to the state before mixing.
    explicit Rng(quint64 seed) : m_s(seed) {}
    // The state moves by a fixed odd step and the mixing works on a copy, so the n-th value
    // depends only on the seed and n.
    quint64 next()
    {
        quint64 z = (m_s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Scales the upper 32 bits to 0..n-1 by multiply and shift: an upper half of 0x80000000 with n
    // = 10 gives 5. For n of zero or less it returns 0 without drawing, so the stream does not
    // advance.
    int below(int n) { return n <= 0 ? 0 : int(((next() >> 32) * quint64(n)) >> 32); }
    // Both ends are included: range(1, 3) gives 1, 2 or 3. Equal ends still use up one draw.
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    // chance(8) is true for the draws 0 to 7 out of 0 to 99.
    bool chance(int percent) { return below(100) < percent; }
    // Low indexes far more often: best sellers sell more.
    int skewed(int n) { return below(below(n) + 1); }

private:
    quint64 m_s;
};

using Words = QVector<QString>;

// Callers keep the result in function-level statics, so the conversion from UTF-8 runs once per
// list and not once per row.
Words words(std::initializer_list<const char*> list)
{
    Words w;
    w.reserve(int(list.size()));
    for (const char* s : list)
        w << QString::fromUtf8(s);
    return w;
}

QString u8(const char* s) { return QString::fromUtf8(s); }

// The position in a price list matters: priceLists writes index + 1 as the code, and history picks
// by index and writes the same index + 1.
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
// The first eleven entries, up to the eye visit, are the frequent ones: history draws from them
// alone 70 % of the time and from the whole list otherwise. A new entry placed among them shifts
// that group.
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

// cashBook draws an amount between minPay and maxPay, both included, and books it as income or
// expense by the flag.
struct Account {
    const char* code;
    const char* name;
    bool income;
    int weight;   // share of cash book rows, in percent
    int minPay;
    int maxPay;
};
// The weights add up to 100, which lets cashBook turn one draw of 0 to 99 into an account. If they
// added up to less, the last entry would take the rest. The rent has equal limits, so its amount
// is fixed.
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
// Breeds are drawn with equal chance, so repeating one here would make it more common.
const Breed kDogs[] = {{"말티즈", 0},     {"푸들", 0},       {"포메라니안", 0}, {"시츄", 0},
                       {"비숑프리제", 0}, {"요크셔테리어", 0}, {"치와와", 0},   {"닥스훈트", 0},
                       {"슈나우저", 1},   {"웰시코기", 1},   {"스피츠", 1},     {"비글", 1},
                       {"진돗개", 2},     {"골든리트리버", 2}, {"래브라도리트리버", 2}, {"믹스견", 0}};
// Size 3 is also how history recognises a cat, so an entry here with another size would be groomed
// and lodged as a dog.
const Breed kCats[] = {{"코리안숏헤어", 3}, {"페르시안", 3}, {"러시안블루", 3}, {"스코티시폴드", 3},
                       {"먼치킨", 3},       {"브리티시숏헤어", 3}, {"샴", 3},    {"믹스묘", 3}};

// The price is a base: vendorsAndProducts scales it by size and brand before rounding.
struct Item {
    const char* name;
    int price;
};
// Brand, item and size are combined by index, and the 20 brands, 25 items and 4 sizes give 2000
// different names.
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

// Takes the length from the array's type, so passing a pointer does not compile instead of giving
// a wrong count.
template <typename T, std::size_t N>
constexpr int count(const T (&)[N])
{
    return int(N);
}

// Holds the clock still while the shop is written: the Setup row start-up
// writes carries today's date, and the same seed should give the same rows.
class ClockPin {
public:
    // The earlier time is read before the new one is pinned. An invalid m_was records that the
    // clock was running freely.
    explicit ClockPin(const QDateTime& at) : m_was(Clock::pinned() ? Clock::now() : QDateTime()) { Clock::pin(at); }
    // Puts back the former pin, or lets the clock run if there was none, also when an exception
    // leaves the scope.
    ~ClockPin() { m_was.isValid() ? Clock::pin(m_was) : Clock::unpin(); }
    ClockPin(const ClockPin&) = delete;
    ClockPin& operator=(const ClockPin&) = delete;

private:
    QDateTime m_was;
};

// One prepared INSERT on the connection's own sqlite3 handle, run once per
// row with positional values: half a million rows through the cursors
// would take minutes.
class Inserter {
public:
    // The column list is split at bare commas, so it must hold no spaces: a space would become
    // part of the quoted name. The number of names also fixes how many values add accepts.
    Inserter(store::Database& db, const char* table, const char* columns)
        : m_db(db.handle()), m_table(QString::fromLatin1(table)),
          m_columns(int(QString::fromLatin1(columns).split(QLatin1Char(',')).size()))
    {
        QStringList quoted, marks;
        for (const QString& c : QString::fromLatin1(columns).split(QLatin1Char(','))) {
            quoted << store::quoteId(c);
            marks << QStringLiteral("?");
        }
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(store::quoteId(m_table), quoted.join(QLatin1String(", ")),
                                        marks.join(QLatin1String(", ")))
                                   .toUtf8();
        // The null check comes first so that prepare is not called without a connection. When
        // prepare fails, m_s stays null, so nothing is left to finalize although the destructor
        // does not run after a throw here.
        if (!m_db || sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &m_s, nullptr) != SQLITE_OK)
            fail();
    }
    // Inserters are locals of the filling methods, so their statements are gone before the
    // connection closes.
    ~Inserter() { sqlite3_finalize(m_s); }
    Inserter(const Inserter&) = delete;
    Inserter& operator=(const Inserter&) = delete;

    // Binds by position, so the values must follow the order of the column list. The elements of a
    // braced list are evaluated from left to right, which fixes the order of random draws made in
    // separate elements.
    void add(std::initializer_list<QVariant> values)
    {
        // SQLite keeps bindings across a reset, so a short list would silently repeat the previous
        // row's value in the columns left out.
        if (int(values.size()) != m_columns)
            throw Error(QStringLiteral("%1: %2 values for %3 columns").arg(m_table).arg(values.size()).arg(m_columns));
        // SQLite numbers its parameters from 1.
        int i = 1;
        for (const QVariant& v : values)
            bind(i++, v);
        const int rc = sqlite3_step(m_s);
        // The reset runs after success and failure alike, because a stepped statement refuses new
        // bindings until it is reset. The step's own code is kept in rc for the test below.
        sqlite3_reset(m_s);
        if (rc != SQLITE_DONE)
            fail();
        // Counted only after a completed step; these counts end up in the report.
        ++m_rows;
    }

    const QString& table() const { return m_table; }
    int rows() const { return m_rows; }

private:
    // The variant's type picks the storage class: integers and booleans go in as integers, doubles
    // as reals, and everything else as UTF-8 text. Prices are therefore passed as double where the
    // column should hold a real.
    void bind(int i, const QVariant& v)
    {
        int rc;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(m_s, i);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(m_s, i, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_s, i, v.toDouble());
                break;
            default: {
                const QByteArray text = v.toString().toUtf8();
                // The text lives only until the end of this case, while the step runs later, so
                // SQLite is told to take its own copy. The length is in bytes, not characters.
                rc = sqlite3_bind_text(m_s, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            fail();
    }
    // Reads the connection's latest error text, so it has to be called before another SQLite call
    // on the same handle replaces it.
    [[noreturn]] void fail()
    {
        throw Error(QStringLiteral("'%1' 테이블을 채우지 못했습니다.\r%2")
                        .arg(m_table, QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "no connection")));
    }

    sqlite3* m_db;
    QString m_table;
    int m_columns;
    sqlite3_stmt* m_s = nullptr;
    int m_rows = 0;
};

// An invalid variant, which bind writes as NULL. Being a QVariant, it also gives conditional
// expressions a common type.
const QVariant kNull;

// The shop's point rates, percent of the amount that earns points, cash then
// card, in the settings row's pairs; fractions are kept as the rule keeps them.
enum Pair { PSale, PSisul, PClinic, PHotel, PCross };
// Rows follow the order of Pair, with cash in column 0 and card in column 1. kRates has the same
// layout, and setupRates walks the two together, so a new service needs an entry in all three.
const char* const kRateFields[][2] = {{"CashSale", "CreditSale"},
                                      {"CashSisul", "CreditSisul"},
                                      {"CashClinic", "CreditClinic"},
                                      {"CashHotel", "CreditHotel"},
                                      {"CashCross", "CreditCross"}};
// Used both for the settings row and for the points of the generated rows, so the two agree. A
// clinic bill of 25,000 in cash earns 1.5 %, which is 375 points.
const double kRates[][2] = {{2, 1}, {3, 2.5}, {1.5, 1}, {2, 1.5}, {1, 0.5}};

// The position in m_customers stands for the customer throughout, and gono is that position + 1 as
// text. Days are counted from the start date, with 0 as the first.
struct Customer {
    QString gono;
    QString name;
    QString hand;    // mobile
    QString home;    // home telephone
    int firstDay = 0;
    // The customer's animals are the petCount entries of m_pets from petStart on. This works
    // because pets adds them owner by owner.
    int petStart = 0;
    int petCount = 0;
    std::vector<int> visitDays;   // every day a settlement ran for the customer
    // The totals as the settlements move them.
    double sales = 0;
    // Can drop below zero when returned goods are booked on credit, so tests look for a value
    // above zero rather than a nonzero one.
    double unpaid = 0;
    double points = 0;
    // True while the customer's index is in m_debtors, which keeps it from being entered twice.
    bool listedAsDebtor = false;
};

struct Pet {
    int owner = 0;
    QString name;
    QString kind;
    // The size code of the breed, 0 to 3, as in the breed lists.
    int size = 0;
};

struct Product {
    int code = 0;
    QString barcode;
    QString name;
    double price = 0;   // selling
    double cost = 0;    // last buying price
    int vendor = 0;     // index into vendors
    // Goes up with goods received and returns by customers, and down with sales and returns to the
    // vendor. Nothing stops it at zero, and it is final only after history.
    int stock = 0;
};

struct Vendor {
    int code = 0;
    QString name;
    double bought = 0;
    double returned = 0;
    double paid = 0;
    // Returns and payments both lower the debt, so it can be negative after returns that follow a
    // payment.
    double owed() const { return bought - returned - paid; }
};

// A clerk works from inDay to outDay, both days included.
struct Staff {
    QString name;
    int inDay = 0;
    int outDay = 0;     // past the span while still employed
};

// The money fields of one settled history row.
struct Money {
    // Out is the amount charged, and it equals in plus unpaid except when points pay: then in and
    // unpaid stay zero and points carries the negative amount.
    QString kind;
    double out = 0;
    double in = 0;
    double unpaid = 0;
    double points = 0;
};

// A pet in the hotel: its check-out is written on the day it leaves.
struct Stay {
    // The last day of the stay, counted with the arrival day as the first: inDay 10 and term 3
    // give 12.
    int outDay = 0;
    // Check-in number, used to order stays that end on the same day.
    int seq = 0;
    int customer = 0;
    int inDay = 0;
    int term = 0;
    double rate = 0;
    QVariant petKind, petName;
    // With std::greater this puts the earliest departure on top of the queue. The queue keeps no
    // order among equals, so seq makes the row order for a shared day definite.
    bool operator>(const Stay& o) const { return outDay != o.outDay ? outDay > o.outDay : seq > o.seq; }
};

// Holds the whole shop in memory as vectors that refer to each other by index. run appends to them
// and does not clear the totals, so one Filler fills one database once.
class Filler {
public:
    Filler(store::Database& db, const Size& size, quint64 seed) : m_db(db), m_size(size), m_rng(seed)
    {
        m_start = QDate(2006, 1, 1);
        const QDate end(2025, 12, 31);
        // Both ends count, hence the + 1: the span has 7305 days, numbered 0 to 7304.
        m_dayCount = int(m_start.daysTo(end)) + 1;
        m_days.reserve(m_dayCount);
        // The texts are formatted once per day here, since many rows share a date.
        for (int d = 0; d < m_dayCount; ++d) {
            const QDate day = m_start.addDays(d);
            m_days.push_back({day.toString(QStringLiteral("yyyy-MM-dd")), day.toString(QStringLiteral("yyyy-MM")),
                              common::WeekName(day)});
        }
        // These texts are written to the rows and also compared to tell payment kinds apart. Card
        // has two spellings: sales use the long one and debt payments the short one, and rate
        // accepts both.
        m_cash = u8("현금");
        m_card = u8("신용카드");
        m_cardShort = u8("카드");
        m_points = u8("적립금");
        m_credit = u8("미수금");
        m_payout = u8("지급");
    }

    // The order follows the data. pets needs customers, stockMoves needs the vendors and products,
    // and history needs staff, animals and products. The three write steps come after history
    // because the customer totals and the stock are final only then.
    QList<QPair<QString, int>> run()
    {
        setupRates();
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
        // Fixes which tables are reported and in what order; a name without an entry in m_rows
        // would show 0 rows.
        QList<QPair<QString, int>> out;
        for (const char* t : {"Gomast", "Pet", "Inout", "Clinic", "SangpumOut", "InoutChk", "Cross", "Hotel", "Sangpum",
                              "SangpumIn", "Account", "Company", "Style", "ClinicStyle", "CarePay", "GAEJUNG",
                              "Damdang", "User"})
            out << qMakePair(QString::fromLatin1(t), m_rows.value(QString::fromLatin1(t)));
        return out;
    }

private:
    struct Day {
        QString date, month, week;
    };

    // Days outside the span are worked out on demand: births before the first day have negative
    // numbers, and due dates or check-outs can fall after the last one.
    QString dateText(int day) const
    {
        if (day >= 0 && day < m_dayCount)
            return m_days[day].date;
        return m_start.addDays(day).toString(QStringLiteral("yyyy-MM-dd"));
    }
    int yearOf(int day) const { return m_start.addDays(day).year(); }

    QString koreanName()
    {
        // Repeated entries act as weights: the first surname fills 5 of 36 places, about 14 %.
        static const Words surnames = words({"김", "김", "김", "김", "김", "이", "이", "이", "이", "박", "박", "박",
                                             "최", "최", "정", "정", "강", "조", "윤", "장", "임", "한", "오", "서",
                                             "신", "권", "황", "안", "송", "류", "홍", "전", "고", "문", "양", "손"});
        static const Words given = words({"민", "서", "지", "현", "수", "영", "준", "하", "은", "우", "진", "연",
                                          "예", "도", "윤", "희", "경", "성", "재", "호", "정", "미", "혜", "동",
                                          "승", "태", "주", "유", "아", "원", "상", "소", "나", "채", "규", "빈"});
        return pick(surnames) + pick(given) + pick(given);
    }

    // Returns a reference into the list, so the list must outlive it; the callers pass statics.
    const QString& pick(const Words& w) { return w[m_rng.below(int(w.size()))]; }

    // Built as text, so leading zeros stay.
    QString digits(int n)
    {
        QString s;
        s.reserve(n);
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + m_rng.below(10));
        return s;
    }
    // Two hyphens split it into the three parts that writeCustomers stores in separate columns.
    QString mobile() { return QStringLiteral("010-") + digits(4) + QLatin1Char('-') + digits(4); }

    // The settlement writes the clock time as "hh:mm".
    QString timeText() { return QString::asprintf("%02d:%02d", m_rng.range(10, 19), m_rng.below(60)); }

    // A percentage, so callers divide by 100. Points and credit are neither cash nor card and earn
    // nothing.
    double rate(Pair pair, const QString& kind) const
    {
        if (kind == m_cash)
            return kRates[pair][0];
        if (kind == m_card || kind == m_cardShort)
            return kRates[pair][1];
        return 0;
    }

    // Members get 1.75 % off now and then, which leaves amounts with
    // fractions (45,000 becomes 44,212.5) as a real shop's are.
    double memberPrice(double price) { return m_rng.chance(8) ? price - price * 175 / 10000 : price; }

    // How a customer pays: cash or card mostly; with points only when the
    // balance covers the sale, on credit only where the service offers it.
    QString kindFor(const Customer& c, double amount, bool pointsOffered, bool creditOffered)
    {
        // A single draw settles the kind, and an option that is not open falls through to cash. A
        // draw of 6 is credit where credit is offered and cash elsewhere, while 50 to 99 is card
        // in both cases.
        const int r = m_rng.below(100);
        if (pointsOffered && r < 4 && amount > 0 && c.points >= amount)
            return m_points;
        if (creditOffered && r >= 4 && r < 9)
            return m_credit;
        return r < 50 ? m_cash : m_card;
    }

    // The amount may be zero or negative, and only a balance above zero puts the customer on the
    // list. Customers who have paid up are taken off later, when history happens to pick them.
    void owe(int ci, double amount)
    {
        Customer& c = m_customers[ci];
        c.unpaid += amount;
        if (c.unpaid > 0 && !c.listedAsDebtor) {
            c.listedAsDebtor = true;
            m_debtors.push_back(ci);
        }
    }

    // A single-row sale (grooming, hotel check-out, breeding): the amounts as
    // entered, points on what was paid, the customer moved by the same.
    Money single(int ci, Pair pair, double price, bool pointsOffered)
    {
        // Returns the fields for the row and moves the customer in the same step, so the caller
        // writes the row and does not call settleTotal as well.
        Customer& c = m_customers[ci];
        Money m;
        // Credit is not offered as a kind here; a debt from these services comes from part payment
        // below.
        m.kind = kindFor(c, price, pointsOffered, false);
        m.out = price;
        if (m.kind == m_points) {
            // The whole price comes off the balance. kindFor has already checked that the balance
            // covers it.
            m.points = -price;
        } else {
            // Now and then part is paid and the rest left owing.
            m.in = m_rng.chance(4) ? std::floor(price / 2000) * 1000 : price;
            // A part payment is half the price rounded down to whole thousands: of 45,000, 22,000
            // is paid and 23,000 left owing.
            m.unpaid = price - m.in;
            // Points follow the money received, not the price: 22,000 by card for grooming at 2.5
            // % gives 550.
            m.points = m.in * rate(pair, m.kind) / 100;
        }
        c.sales += m.out;
        owe(ci, m.unpaid);
        c.points += m.points;
        return m;
    }

    // One line of a clinic visit or a goods sale.
    Money line(Pair pair, const QString& kind, double amount) const
    {
        // Works out the row only and leaves the customer alone, since settleTotal moves the
        // customer once for the whole sale. A returned item has a negative amount, which makes the
        // money and the points negative too.
        Money m;
        m.kind = kind;
        m.out = amount;
        if (kind == m_credit) {
            // Nothing is received, so a credit line earns no points.
            m.unpaid = amount;
        } else if (kind == m_points) {
            m.points = -amount;
        } else {
            m.in = amount;
            m.points = amount * rate(pair, kind) / 100;
        }
        return m;
    }

    // The customer side of a multi-line sale: once, for the total.
    void settleTotal(int ci, Pair pair, const QString& kind, double total)
    {
        // Has to treat the kinds as line does, or the customer's totals drift from the sum of the
        // rows. Two cash clinic lines of 25,000 and 10,000 earn 375 and 150 points, and the total
        // of 35,000 earns the same 525.
        Customer& c = m_customers[ci];
        c.sales += total;
        if (kind == m_credit)
            owe(ci, total);
        else if (kind == m_points)
            c.points -= total;
        else
            c.points += total * rate(pair, kind) / 100;
    }

    // Tries up to four random clerks and takes the first one employed on that day. The number of
    // draws used therefore varies with the staff list.
    const Staff& clerk(int day)
    {
        for (int tries = 0; tries < 4; ++tries) {
            const Staff& s = m_staff[m_rng.below(int(m_staff.size()))];
            if (day >= s.inDay && day <= s.outDay)
                return s;
        }
        return m_staff.front();   // the owner is always in
    }

    // Names and values are appended in the same pass, so each placeholder meets its own rate. The
    // statement has no WHERE and updates whatever rows the table holds, without inserting one.
    void setupRates()
    {
        QStringList sets;
        QVariantList values;
        for (int p = PSale; p <= PCross; ++p)
            for (int k = 0; k < 2; ++k) {
                sets << store::quoteId(QString::fromLatin1(kRateFields[p][k])) + QStringLiteral(" = ?");
                values << kRates[p][k];
            }
        m_db.exec(QStringLiteral("UPDATE \"Setup\" SET ") + sets.join(QLatin1String(", ")), values);
    }

    // Codes start at 1 and follow the array order. history uses that same numbering in its rows
    // without reading these tables back.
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
        // The flag is stored as the words for income and expense.
        for (const Account& a : kAccounts)
            gaejung.add({u8(a.code), u8(a.name), a.income ? u8("수입") : u8("지출")});
        Inserter user(m_db, "User", "Sangho,SaNo,Uptae,Jongmok,Name,Post,Juso1,Juso2,Tel,Fax");
        user.add({u8("해피펫 동물병원"), QStringLiteral("214-81-35790"), u8("서비스"), u8("동물병원,애견미용"),
                  u8("김해피"), QStringLiteral("06236"), u8("서울특별시 강남구 테헤란로 123"), u8("1층"),
                  QStringLiteral("02-555-1234"), QStringLiteral("02-555-1235")});
        Inserter contract(m_db, "Contract", "Title,Memo1,Memo2,Tail");
        contract.add({u8("애완동물 분양 계약서"),
                      u8("분양자(갑)와 입양자(을)는 아래 애완동물의 분양에 관하여 다음과 같이 계약을 체결한다."),
                      u8("1. 분양 후 15일 이내에 질병이 발생하면 갑은 치료 또는 동종 교환을 책임진다.\n"
                         "2. 을의 부주의로 인한 질병과 사고는 을이 책임진다.\n"
                         "3. 예방접종 일정은 별도 수첩에 따라 진행한다."),
                      u8("해피펫 동물병원")});
        // Copies the counts while the inserters still exist; they end with this method.
        for (const Inserter* t : {&style, &clinic, &care, &gaejung, &user, &contract})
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
            // Joining falls within the first three quarters of the span, which leaves room for a
            // term of employment.
            s.inDay = i == 0 ? 0 : m_rng.below(m_dayCount * 3 / 4);
            // The test for the owner comes first, so no draw is made for entry 0.
            const bool left = i != 0 && m_rng.chance(50);
            // Leavers stay one to five years, cut off at the last day so that they still count as
            // having left. Those still employed get a day beyond the span, and the row below tells
            // the two apart by comparing with m_dayCount.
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

    // Prepares customers in memory only; their rows are written at the end, when the totals are
    // known.
    void customers()
    {
        const int n = m_size.customers;
        // Paper records typed in on the first day, then a steady stream of new ones.
        const int n0 = std::max(1, n / 20);
        m_customers.resize(n);
        for (int k = 0; k < n; ++k) {
            Customer& c = m_customers[k];
            // Padded to five digits, so customer 1 is "00001". Numbers above 99999 simply become
            // longer.
            c.gono = QString::number(k + 1).rightJustified(5, QLatin1Char('0'));
            c.name = koreanName();
            // Spreads the later customers evenly and never backwards. With n = 1000 and n0 = 50, k
            // = 50 gets 7304 / 950 = day 7 and k = 999 gets the last day, 7304. history relies on
            // this rising order, and the 64-bit product keeps large shops from overflowing.
            c.firstDay = k < n0 ? 0 : int(qint64(k - n0 + 1) * (m_dayCount - 1) / std::max(1, n - n0));
            c.hand = m_rng.chance(97) ? mobile() : QString();
            c.home = m_rng.chance(40) ? QStringLiteral("02-") + digits(3) + QLatin1Char('-') + digits(4) : QString();
        }
    }

    // Every animal goes in through the pet dialog: bought here with its
    // price, or brought in and registered at no price. Either way the save
    // moves only what is left owing and the visit.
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
        // With fewer animals than customers, the customers at the end get none, a case history
        // handles with a null pet.
        for (int p = 0; p < m_size.pets; ++p)
            owners[p] = p < n ? p : m_rng.below(n);
        // Brings the animals of one owner together, which petStart and petCount depend on.
        std::sort(owners.begin(), owners.end());
        m_pets.reserve(m_size.pets);
        Inserter t(m_db, "Pet",
                   "Gono,Name,PetKinds,PetName,Feed,Mcolor,BirthDay,SalesDay,SalesPay,PayGubun,InPay,MiPay,BonusPoint,"
                   "Sex,Nai");
        for (int p = 0; p < m_size.pets; ++p) {
            const int ci = owners[p];
            Customer& c = m_customers[ci];
            const bool first = c.petCount == 0;
            if (first)
                c.petStart = p;
            ++c.petCount;
            Pet pet;
            pet.owner = ci;
            pet.name = pick(names);
            const bool cat = m_rng.chance(20);
            const Breed& b = cat ? kCats[m_rng.below(count(kCats))] : kDogs[m_rng.below(count(kDogs))];
            pet.kind = u8(b.name);
            pet.size = b.size;
            // The first animal came on the first visit; a family's others within a month.
            const int salesDay = first ? c.firstDay : std::min(m_dayCount - 1, c.firstDay + m_rng.below(30));
            // About a third were bought here.
            const bool soldHere = m_rng.chance(30);
            // Animals sold here are 50 to 120 days old at the sale. Others were born 30 to 3000
            // days before the customer's first day, which can lie before the span.
            const int birthDay = soldHere ? salesDay - m_rng.range(50, 120) : c.firstDay - m_rng.range(30, 3000);
            double price = 0, paid = 0;
            // Animals brought in keep this kind with zero amounts.
            QString kind = m_cash;
            if (soldHere) {
                // Gives 300,000 to 1,500,000 in steps of 50,000.
                price = 300000 + 50000 * m_rng.below(25);
                // One sale in ten leaves 100,000 to 300,000 owing. At the lowest price that can be
                // the full amount, leaving a payment of zero.
                paid = m_rng.chance(10) ? price - 100000.0 * m_rng.range(1, 3) : price;
                kind = m_rng.chance(45) ? m_cash : m_card;
            }
            // Called for paid-up animals too; adding zero neither changes the balance nor lists
            // anyone.
            owe(ci, price - paid);
            c.visitDays.push_back(salesDay);
            // The age is the plain difference of years up to 2025, held at zero or more.
            t.add({c.gono, c.name, pet.kind, pet.name, cat ? kNull : QVariant(pick(feeds)), pick(colors),
                   dateText(birthDay), dateText(salesDay), price, kind, paid, price - paid, kNull,
                   m_rng.chance(50) ? u8("암") : u8("수"), std::max(0, 2025 - yearOf(birthDay))});
            m_pets.push_back(pet);
        }
        m_rows[t.table()] = t.rows();
    }

    // The EAN-13 check digit: weights 1 and 3 alternate from the left, and the digit fills the sum
    // up to a multiple of ten. For 880001000000 the sum is 8 + 24 + 3 = 35, so the digit is 5. The
    // outer remainder turns a 10 into 0. Exactly twelve digits are expected.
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
            // The second word changes after every eight vendors, so the 24 names use three of the
            // endings and do not repeat.
            v.name = (i % 3 == 0 ? u8("(주)") : QString()) + heads[i % heads.size()] + tails[(i / heads.size()) % tails.size()];
            m_vendors.push_back(v);
        }
        const int brands = count(kBrands), items = count(kItems), sizes = count(kItemSizes);
        m_products.reserve(m_size.products);
        for (int i = 0; i < m_size.products; ++i) {
            // Reads the index as a number with mixed bases: brand changes fastest, then item, then
            // size. Index 1234 gives brand 14, item 61 % 25 = 11 and size 1234 / 500 = 2. From
            // index 2000 on the names repeat under new codes.
            const int b = i % brands, it = (i / brands) % items, sz = (i / (brands * items)) % sizes;
            Product p;
            p.code = i + 1;
            // A seven-digit number padded to nine gives twelve digits with the prefix. 7919 has no
            // factor in common with 9,000,000, so numbers do not repeat while the product fits an
            // int, which holds up to an index of about 271,000.
            const QString twelve = QStringLiteral("880") + QString::number(1000000 + (i * 7919) % 9000000).rightJustified(9, QLatin1Char('0'));
            p.barcode = twelve + QString::number(eanCheck(twelve));
            p.name = u8(kBrands[b]) + QLatin1Char(' ') + u8(kItems[it].name) + QLatin1Char(' ') + QLatin1String(kItemSizes[sz]);
            // Same item costs more by size and a little more or less by brand.
            const double base = kItems[it].price * (1.0 + 0.6 * sz) * (0.8 + 0.05 * (b % 9));
            // Index 1234 again: 14,000 × 2.2 for the size × 1.05 for the brand is 32,340, which
            // rounds to 32,500. The cost below is 62 % of that, 20,150.
            p.price = std::round(base / 500) * 500;
            p.cost = std::round(p.price * 0.62 / 10) * 10;
            // Size plays no part, so the sizes of one article come from the same vendor.
            p.vendor = (b + it) % vendors;
            m_products.push_back(p);
        }
    }

    // Goods received ("매입") and sent back ("반품") through the stock-in
    // dialog, and the vendors paid ("결재") at the start of every month what
    // they were owed, in whole thousands.
    void stockMoves()
    {
        Inserter t(m_db, "SangpumIn",
                   "Ggubun,GDate,GMonth,Companycode,CompanyName,SangpumCode,BarCode,SangpumName,Su,Danga,SumPay,Bigo");
        const QString bought = u8("매입"), back = u8("반품"), payment = u8("결재"), damaged = u8("파손 반품");
        const int m = m_size.stockMoves;
        int written = 0;
        QString month = m_days.front().month;
        while (written < m) {
            // Maps the row number to a day, spreading the rows evenly: with 73,050 moves there are
            // ten a day, and row 25 falls on day 2.
            const int day = int(qint64(written) * m_dayCount / m);
            const Day& d = m_days[day];
            // The first row seen in a new month sets off the payments. The starting month is taken
            // from day 0, so nothing is paid before goods have arrived.
            if (d.month != month) {
                month = d.month;
                for (Vendor& v : m_vendors) {
                    // A debt of 1,234,560 is paid with 1,234,000, and 560 carries over to the next
                    // month.
                    const double pay = std::floor(v.owed() / 1000) * 1000;
                    // The second test holds the table to exactly m rows when the limit is reached
                    // in the middle of the payments.
                    if (pay <= 0 || written >= m)
                        continue;
                    v.paid += pay;
                    t.add({payment, d.date, d.month, v.code, v.name, kNull, kNull, kNull, 0, 0.0, pay, kNull});
                    ++written;
                }
                // The payments have moved the row number on, so the day has to be worked out again
                // before goods are booked.
                continue;
            }
            Product& p = m_products[m_rng.skewed(int(m_products.size()))];
            Vendor& v = m_vendors[p.vendor];
            const bool ret = m_rng.chance(5);
            const int su = ret ? m_rng.range(1, 3) : m_rng.range(1, 24);
            // Uses the buying price, unlike history, which sells at the selling price.
            const double sum = su * p.cost;
            (ret ? v.returned : v.bought) += sum;
            p.stock += ret ? -su : su;
            t.add({ret ? back : bought, d.date, d.month, v.code, v.name, p.code, p.barcode, p.name, su, p.cost, sum,
                   ret ? QVariant(damaged) : kNull});
            ++written;
        }
        m_rows[t.table()] = t.rows();
    }

    // Twenty years of settlements in date order, so row ids run with time as
    // they do in a real shop. A visit goes to any customer registered by
    // then, which leaves the oldest customers with the longest histories.
    // Every row holds what the settlement rule writes for its service, and
    // every customer's totals move by what the rule moves them by.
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
        Inserter hotelOut(m_db, "InoutChk",
                          "Gono,Name,PetKinds,PetName,InTime,OutTime,Term,PayGubun,Danga,OutPay,InPay,MiPay,BonusPoint");
        Inserter hotel(m_db, "Hotel", "Gono,Name,PetKinds,PetName,Tel,Handphone,InTime,OutTime");
        Inserter cross(m_db, "Cross",
                       "Gono,Name,PetName,GDate,GTime,GWeek,GMonth,BDate,BirthDay,Male,Female,PayGubun,OutPay,InPay,"
                       "MiPay,BonusPoint,Damdang,Bigo");
        static const Words groomNotes = words({"다음 예약 2주 후", "피부 발진 있음", "입질 주의", "짧게 원함",
                                               "얼굴 둥글게"});
        static const Words clinicNotes = words({"재진 1주 후", "약 3일분", "보호자 상담", "검사 결과 정상"});
        const QString sold = u8("판매"), paidIn = u8("입금"), paidOut = u8("지급");
        const QString paymentNote = u8("미수금 입금"), payoutNote = u8("적립금 지급");
        // The target for rows counted in the loop. Pets still in the hotel at the end are written
        // on top of it.
        const int e = m_size.history;
        const int n = int(m_customers.size());
        std::priority_queue<Stay, std::vector<Stay>, std::greater<Stay>> staying;
        int registered = 0, stays = 0;
        // Check-outs are settled on the day the pet leaves.
        auto checkOut = [&](int upTo) {
            // Takes departures in date order up to the given day, so when the loop skips days the
            // check-outs still come out in sequence.
            while (!staying.empty() && staying.top().outDay <= upTo) {
                const Stay s = staying.top();
                staying.pop();
                const Customer& c = m_customers[s.customer];
                // The bill and its payment are settled here and not at check-in, so the customer's
                // totals move at departure. Paying with points is not offered.
                const Money m = single(s.customer, PHotel, s.rate * s.term, false);
                m_customers[s.customer].visitDays.push_back(s.outDay);
                hotelOut.add({c.gono, c.name, s.petKind, s.petName, dateText(s.inDay), dateText(s.outDay), s.term, m.kind,
                              s.rate, m.out, m.in, m.unpaid, m.points});
            }
        };
        // Rows written, counting a stay's check-out row from its check-in.
        int written = 0;
        while (written < e) {
            const int day = int(qint64(written) * m_dayCount / e);
            // Earlier departures are written before this day's own rows, which keeps the rows in
            // date order.
            checkOut(day);
            // Only moves forward, which is right because firstDay does not fall along the vector.
            // Customers before this mark can be picked.
            while (registered < n && m_customers[registered].firstDay <= day)
                ++registered;
            int ci = m_rng.below(std::max(1, registered));
            const Day& d = m_days[day];
            // Shares in percent: grooming 42, clinic 22, goods 24, debt payments 4, points paid
            // out 1, hotel 4 and breeding 3. Payments and payouts that find nobody fall back to
            // grooming or goods.
            int kind = m_rng.below(100);
            if (kind >= 88 && kind < 92) {
                // Paying off what is owed: a customer who owes, once the
                // animals of the first month (whose debts are already
                // counted) have been sold.
                int debtor = -1;
                // At most four picks, so a long list of unsuitable debtors does not hold up the
                // loop.
                for (int tries = 0; debtor < 0 && tries < 4 && !m_debtors.empty(); ++tries) {
                    const int j = m_rng.below(int(m_debtors.size()));
                    const Customer& owing = m_customers[m_debtors[j]];
                    if (owing.unpaid > 0) {
                        // A debtor still within the first month is passed over but stays on the
                        // list for later.
                        if (owing.firstDay + 30 <= day)
                            debtor = m_debtors[j];
                    } else {
                        m_customers[m_debtors[j]].listedAsDebtor = false;
                        // Removes the entry by overwriting it with the last one, which is cheap
                        // because the order of the list has no meaning. Clearing the flag first
                        // lets owe list the customer again.
                        m_debtors[j] = m_debtors.back();
                        m_debtors.pop_back();
                    }
                }
                if (debtor >= 0) {
                    Customer& c = m_customers[debtor];
                    // Half the debt, rounded down to whole thousands: 23,000 gives 11,000. Below
                    // 2,000 this is zero, and the next line then takes the full amount.
                    const double half = std::floor(c.unpaid / 2000) * 1000;
                    const double in = m_rng.chance(70) || half <= 0 ? c.unpaid : half;
                    const QString payKind = m_rng.chance(50) ? m_cash : m_cardShort;
                    const int r = m_rng.below(10);
                    // Picks whose point rate applies to the payment: goods in 70 % of cases,
                    // grooming in 20 % and clinic in 10 %.
                    const Pair pair = r < 7 ? PSale : r < 9 ? PSisul : PClinic;
                    const double points = in * rate(pair, payKind) / 100;
                    // The entry stays in m_debtors even when this clears the debt; a later pick
                    // finds nothing owed and removes it.
                    c.unpaid -= in;
                    c.points += points;
                    c.visitDays.push_back(day);
                    // The charge column is zero because the sale was booked earlier; only money
                    // received and points are new.
                    sale.add({c.gono, c.name, paidIn, d.date, d.month, kNull, kNull, kNull, 0, 0.0, payKind, 0.0, in, 0.0,
                              points, clerk(day).name, paymentNote});
                    ++written;
                    continue;
                }
                // Nobody suitable was found, so the turn becomes a grooming visit by the customer
                // drawn above.
                kind = 0;
            }
            Customer& c = m_customers[ci];
            if (kind == 92) {
                // Points paid out in whole thousands once a balance has grown.
                if (c.points >= 5000) {
                    // Negative, since it is both the row's value and the change to the balance:
                    // 12,345 points give -12,000 and leave 345.
                    const double points = -std::floor(c.points / 1000) * 1000;
                    c.points += points;
                    c.visitDays.push_back(day);
                    sale.add({c.gono, c.name, paidOut, d.date, d.month, kNull, kNull, kNull, 0, 0.0, m_payout, 0.0, 0.0,
                              0.0, points, clerk(day).name, payoutNote});
                    ++written;
                    continue;
                }
                // The balance is too small for a payout, so the turn becomes a goods sale.
                kind = 70;
            }
            // Picks one of the customer's animals from their block in m_pets. The pointer stays
            // valid because history adds no animals.
            const Pet* pet = c.petCount > 0 ? &m_pets[c.petStart + m_rng.below(c.petCount)] : nullptr;
            const QVariant petName = pet ? QVariant(pet->name) : kNull;
            // Rows left before the target; it caps visits and sales with several lines so they do
            // not overshoot.
            const int room = e - written;
            // Placed after the fallbacks, so the turns that ended in a payment above, which record
            // their own day, are not entered here too.
            c.visitDays.push_back(day);
            if (kind < 42) {
                const bool cat = pet && pet->size == 3;
                const int k = m_rng.below(16);
                // Cats get entry 15 or 16, the two cat services, by whether k is odd. Dogs get
                // entries 0 to 14, and k = 15 is moved to 17 to skip the cat entries.
                const int s = cat ? 15 + k % 2 : (k == 15 ? 17 : k);
                // Each size step adds 5,000, so a bath at 20,000 costs 30,000 for a large dog.
                // Cats have size 3 and are kept out of the surcharge.
                const double price = memberPrice(kStyles[s].price + 5000.0 * (pet && pet->size < 3 ? pet->size : 0));
                const Money m = single(ci, PSisul, price, true);
                inout.add({c.gono, c.name, petName, d.date, timeText(), d.week, d.month, s + 1, u8(kStyles[s].name),
                           m.kind, m.out, m.in, m.unpaid, m.points, clerk(day).name,
                           m_rng.chance(10) ? QVariant(pick(groomNotes)) : kNull});
                ++written;
            } else if (kind < 64) {
                // Vaccines, worming and skin and ear visits are most of a clinic's day.
                const int r = m_rng.below(10);
                const int items = std::min(room, r < 7 ? 1 : r < 9 ? 2 : 3);
                int codes[3];
                double amounts[3], total = 0;
                for (int i = 0; i < items; ++i) {
                    // Either one of the eleven frequent treatments or any from the list, so the
                    // frequent ones can turn up through both branches.
                    codes[i] = m_rng.chance(70) ? m_rng.below(11) : m_rng.below(count(kClinics));
                    amounts[i] = memberPrice(kClinics[codes[i]].price);
                    total += amounts[i];
                }
                // Chosen once from the total so that the lines of a visit share one kind. Points
                // are not accepted here, but credit is.
                const QString payKind = kindFor(c, total, false, true);
                const QString time = timeText();
                const QString who = clerk(day).name;
                // Time, clerk and note are drawn once per visit; the note goes on the first line
                // only.
                const QVariant note = m_rng.chance(15) ? QVariant(pick(clinicNotes)) : kNull;
                for (int i = 0; i < items; ++i) {
                    const Money m = line(PClinic, payKind, amounts[i]);
                    clinic.add({c.gono, c.name, petName, d.date, time, d.week, d.month, codes[i] + 1,
                                u8(kClinics[codes[i]].name), m.kind, m.out, m.in, m.unpaid, m.points, who,
                                i == 0 ? note : kNull});
                }
                // Runs once after the lines; inside the loop it would book the total again for
                // every item.
                settleTotal(ci, PClinic, payKind, total);
                written += items;
            } else if (kind < 88) {
                const int r = m_rng.below(20);
                // One line in 65 % of sales, two in 20 %, three in 10 % and four in 5 %, within
                // the rows left.
                const int lines = std::min(room, r < 13 ? 1 : r < 17 ? 2 : r < 19 ? 3 : 4);
                Product* products[4];
                int su[4];
                double danga[4], total = 0;
                for (int i = 0; i < lines; ++i) {
                    // Pointers into m_products, which no longer grows at this point. The same
                    // product may appear on two lines.
                    products[i] = &m_products[m_rng.skewed(int(m_products.size()))];
                    // Now and then a line is a return: a negative quantity.
                    su[i] = m_rng.chance(2) ? -1 : m_rng.chance(80) ? 1 : m_rng.range(2, 4);
                    danga[i] = memberPrice(products[i]->price);
                    // Returns can bring the total to zero or below, and kindFor then does not
                    // choose points.
                    total += su[i] * danga[i];
                }
                const QString payKind = kindFor(c, total, true, true);
                const QString who = clerk(day).name;
                for (int i = 0; i < lines; ++i) {
                    Product& p = *products[i];
                    const Money m = line(PSale, payKind, su[i] * danga[i]);
                    // A return has quantity -1, so subtracting it puts the item back in stock.
                    p.stock -= su[i];
                    sale.add({c.gono, c.name, sold, d.date, d.month, p.code, p.barcode, p.name, su[i], danga[i], m.kind,
                              m.out, m.in, m.unpaid, m.points, who, kNull});
                }
                settleTotal(ci, PSale, payKind, total);
                written += lines;
            } else if (kind < 97) {
                // Checked in today (a visit); settled on the day the pet leaves.
                Stay s;
                s.customer = ci;
                s.seq = stays++;
                s.inDay = day;
                // Most stays last one to three days, the others four to fourteen.
                s.term = m_rng.chance(60) ? m_rng.range(1, 3) : m_rng.range(4, 14);
                s.outDay = day + s.term - 1;
                // The first four entries of kCare are ordered by size code, so the code serves as
                // the index. Without an animal the small rate applies.
                s.rate = kCare[std::min(pet ? pet->size : 0, 3)].price;
                s.petKind = pet ? QVariant(pet->kind) : kNull;
                s.petName = petName;
                staying.push(s);
                // Reserves the check-out row in the count now, because checkOut does not count it.
                // A stay that ends after the span gets no such row.
                if (s.outDay < m_dayCount)
                    ++written;
            } else {
                const double price = 300000 + 50000 * m_rng.below(11);
                const Money m = single(ci, PCross, price, false);
                // The latest birth is 66 days on, so a result is written only if even that day
                // lies within the span. Later pairings keep just the due date, 63 days on.
                const bool born = day + 66 < m_dayCount && m_rng.chance(85);
                cross.add({c.gono, c.name, petName, d.date, timeText(), d.week, d.month, dateText(day + 63),
                           born ? QVariant(dateText(day + m_rng.range(58, 66))) : kNull,
                           born ? QVariant(m_rng.range(0, 4)) : kNull, born ? QVariant(m_rng.range(0, 4)) : kNull,
                           m.kind, m.out, m.in, m.unpaid, m.points, clerk(day).name, kNull});
                ++written;
            }
        }
        // Settles departures up to and including the last day, so what remains in the queue is
        // still in the hotel.
        checkOut(m_dayCount - 1);
        // The pets still in the hotel on the last day.
        while (!staying.empty()) {
            const Stay s = staying.top();
            staying.pop();
            const Customer& c = m_customers[s.customer];
            hotel.add({c.gono, c.name, s.petKind, s.petName, c.home.isEmpty() ? kNull : QVariant(c.home),
                       c.hand.isEmpty() ? kNull : QVariant(c.hand), dateText(s.inDay), dateText(s.outDay)});
        }
        // Done after the remaining guests are written, or the hotel count would come out too low.
        for (const Inserter* t : {&inout, &clinic, &sale, &hotelOut, &hotel, &cross})
            m_rows[t->table()] = t->rows();
    }

    void writeCustomers()
    {
        static const Words regions = words({"서울특별시 강남구", "서울특별시 서초구", "서울특별시 송파구",
                                            "서울특별시 마포구", "서울특별시 관악구", "경기도 성남시 분당구",
                                            "경기도 용인시 수지구", "경기도 고양시 일산동구", "인천광역시 연수구",
                                            "경기도 수원시 영통구", "경상남도 창원시 마산합포구"});
        static const Words roads = words({"테헤란로", "반포대로", "올림픽로", "월드컵로", "관악로", "판교역로",
                                          "수지로", "중앙로", "컨벤시아대로", "광교중앙로", "3.15대로"});
        static const Words towns = words({"정자동", "장항동", "송도동", "서초동", "잠실동", "망원동", "봉천동",
                                          "풍덕천동", "이의동", "산호동"});
        static const Words blocks = words({"느티마을", "호수마을", "한솔마을", "푸르지오", "래미안", "힐스테이트",
                                           "e편한세상", "아이파크"});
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
        for (Customer& c : m_customers) {
            // Registration counted the first visit; after that, one per later day
            // a settlement ran (the visit rule: only a later date counts).
            std::sort(c.visitDays.begin(), c.visitDays.end());
            // std::unique drops only neighbouring duplicates, so it needs the sort before it.
            c.visitDays.erase(std::unique(c.visitDays.begin(), c.visitDays.end()), c.visitDays.end());
            // Finds the first day after registration. With firstDay 10 and days 10, 10, 40 and 95,
            // two later days remain, so the visit count is 3 and the last visit is day 95.
            const auto later = std::upper_bound(c.visitDays.begin(), c.visitDays.end(), c.firstDay);
            const double visits = 1.0 + double(c.visitDays.end() - later);
            const int lastDay = later == c.visitDays.end() ? c.firstDay : c.visitDays.back();

            const int year = m_rng.range(1950, 2005);
            const QDate birth = QDate(year, 1, 1).addDays(m_rng.below(365));
            // A birthday on 29 February has no such date in 2025, so it is moved to the 28th; an
            // invalid date would be written as empty text.
            const QDate thisYear = QDate::isValid(2025, birth.month(), birth.day()) ? QDate(2025, birth.month(), birth.day())
                                                                                 : QDate(2025, 2, 28);
            // The counter looks customers up by the last four digits of their phone.
            const QStringList parts = (c.hand.isEmpty() ? c.home : c.hand).split(QLatin1Char('-'));
            // Left invalid for the customers without a wedding date, so the three columns are
            // written as NULL.
            QVariant marry, mEm, yMarry;
            if (m_rng.chance(30)) {
                // Married at 25 to 35, but no later than 2024.
                const QDate m = QDate(std::min(2024, year + m_rng.range(25, 35)), 1, 1).addDays(m_rng.below(365));
                marry = m.toString(QStringLiteral("yyyy-MM-dd"));
                mEm = u8("양");
                yMarry = QDate::isValid(2025, m.month(), m.day())
                             ? QDate(2025, m.month(), m.day()).toString(QStringLiteral("yyyy-MM-dd"))
                             : QStringLiteral("2025-02-28");
            }
            // An empty string put into a variant would be stored as empty text, which is not NULL
            // to SQL.
            auto orNull = [](const QString& s) { return s.isEmpty() ? kNull : QVariant(s); };
            // Road addresses with a side-road number, and the flat with its estate.
            const QString street = pick(regions) + QLatin1Char(' ') + pick(roads) + QLatin1Char(' ')
                                   + (m_rng.chance(50) ? QString::number(m_rng.range(1, 1300)) + u8("번길 ") : QString())
                                   + QString::number(m_rng.range(1, 700))
                                   + (m_rng.chance(30) ? QLatin1Char('-') + QString::number(m_rng.range(1, 30)) : QString());
            // The flat number is the floor times 100 plus a door from 1 to 4: floor 12, door 3 is
            // 1203.
            const QVariant flat = m_rng.chance(60)
                                      ? QVariant(QString::number(m_rng.range(101, 125)) + u8("동 ")
                                                 + QString::number(m_rng.range(1, 35) * 100 + m_rng.range(1, 4)) + u8("호 (")
                                                 + pick(towns) + u8(", ") + pick(blocks) + QLatin1Char(' ')
                                                 + QString::number(m_rng.range(1, 12)) + u8("단지)"))
                                      : kNull;
            // The sums, debt and points are the totals moved by pets and history, so running this
            // earlier would store unfinished values.
            t.add({c.gono, c.name, birth.toString(QStringLiteral("yyyy-MM-dd")), m_rng.chance(85) ? u8("양") : u8("음"),
                   thisYear.toString(QStringLiteral("yyyy-MM-dd")), m_rng.chance(62) ? u8("여") : u8("남"), 2025 - year,
                   QString::number(m_rng.range(1000, 63999)).rightJustified(5, QLatin1Char('0')), street, flat,
                   orNull(c.home), orNull(parts.value(0)), orNull(parts.value(1)), orNull(parts.value(2)), orNull(c.hand),
                   m_rng.chance(50) ? QVariant(pick(jobs)) : kNull, pick(motives), visits, m_rng.below(3), c.sales,
                   c.unpaid, c.points, dateText(c.firstDay), dateText(lastDay),
                   m_rng.chance(70) ? u8("발송함") : u8("발송안함"), m_rng.chance(80) ? u8("자택") : u8("직장"), marry,
                   mEm, yMarry, m_staff[m_rng.below(int(m_staff.size()))].name,
                   m_rng.chance(35) ? QVariant(pick(mailIds) + QString::number(m_rng.range(1, 9999)) + QLatin1Char('@')
                                               + pick(domains))
                                    : kNull});
        }
        m_rows[t.table()] = t.rows();
    }

    void writeProducts()
    {
        // The stock written is the net of purchases, returns and sales, so this has to follow both
        // stockMoves and history.
        Inserter t(m_db, "Sangpum", "SangpumCode,BarCode,SangPumName,OutPay,LastInPay,Jaego,Jukjung,prnstatus");
        for (const Product& p : m_products)
            t.add({p.code, p.barcode, p.name, p.price, p.cost, double(p.stock), double(m_rng.range(5, 20)), 0});
        m_rows[t.table()] = t.rows();
    }

    // The vendor account as the stock-in and payment dialogs keep it.
    void writeVendors()
    {
        Inserter t(m_db, "Company", "Code,Sangho,SaNo,Name,Tel,Fax,Damdang,HandPhone,OutPay,InPay,BanPay,JanPay");
        for (const Vendor& v : m_vendors) {
            const QString tel = QStringLiteral("02-") + digits(4) + QLatin1Char('-') + digits(4);
            // InPay is what was bought from the vendor and OutPay what was paid to it. JanPay
            // comes from owed and so equals InPay less BanPay less OutPay.
            t.add({v.code, v.name, digits(3) + QLatin1Char('-') + digits(2) + QLatin1Char('-') + digits(5),
                   koreanName(), tel, tel.left(tel.size() - 1) + QLatin1Char('9'), koreanName(), mobile(), v.paid,
                   v.bought, v.returned, v.owed()});
        }
        m_rows[t.table()] = t.rows();
    }

    void cashBook()
    {
        Inserter t(m_db, "Account", "GDate,GaejungCode,GaejungName,InOutText,Inpay,Outpay,Janpay");
        const int m = m_size.cashBook;
        // Running balances as the cash book's recalculation leaves them: the
        // first row's is its own income less its expense.
        double balance = 0;
        for (int j = 0; j < m; ++j) {
            const int day = int(qint64(j) * m_dayCount / m);
            // Walks the accounts and takes off each weight until the draw fits. A draw of 60
            // becomes 25, then 5, then 3, which is below 15 and selects index 3. The bound on i
            // stops the walk at the last account.
            int r = m_rng.below(100), i = 0;
            while (i + 1 < count(kAccounts) && r >= kAccounts[i].weight)
                r -= kAccounts[i++].weight;
            const Account& a = kAccounts[i];
            // Rounded to whole thousands, which also keeps the running balance free of fractions.
            const double amount = std::round(m_rng.range(a.minPay, a.maxPay) / 1000.0) * 1000;
            balance += a.income ? amount : -amount;
            t.add({m_days[day].date, u8(a.code), u8(a.name), m_days[day].month + QLatin1Char(' ') + u8(a.name),
                   a.income ? amount : 0.0, a.income ? 0.0 : amount, balance});
        }
        // The cash book saves a row, then copies its number into No2.
        m_db.exec(QStringLiteral("UPDATE \"Account\" SET \"No2\" = \"No\""));
        m_rows[t.table()] = t.rows();
    }

    // Held by reference, so the database must outlive the Filler.
    store::Database& m_db;
    Size m_size;
    // Shared by every step, so the order of the calls in run is part of what a seed stands for.
    Rng m_rng;
    QDate m_start;
    int m_dayCount = 0;
    std::vector<Day> m_days;
    QString m_cash, m_card, m_cardShort, m_points, m_credit, m_payout;
    std::vector<Customer> m_customers;
    std::vector<int> m_debtors;   // customers who may owe; checked when picked
    std::vector<Pet> m_pets;
    std::vector<Product> m_products;
    std::vector<Vendor> m_vendors;
    std::vector<Staff> m_staff;
    // Rows written per table name, filled by each step as it finishes and read at the end of run.
    QHash<QString, int> m_rows;
};

// Gathers the names from the whole schema first and only then starts dropping.
void dropIndexes(store::Database& db)
{
    QStringList names;
    for (const store::TableDef& t : store::schema())
        names += db.indexes(t.name);
    for (const QString& n : names)
        db.exec(QStringLiteral("DROP INDEX %1").arg(store::quoteId(n)));
}

} // namespace

// Returns a new size and leaves this one as it is.
Size Size::scaled(double f) const
{
    // Rounds to the nearest count but keeps at least one. history and stockMoves index the
    // customers and products without checking for an empty list, so a tiny factor must not bring
    // them to zero.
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

// Builds a shop in dir and throws store::Error if a database is already there or a step fails. The
// program directory stays set to dir afterwards.
Report generate(const QString& dir, const Size& size, quint64 seed)
{
    QElapsedTimer timer;
    timer.start();
    // Pinned before the database is created, because start-up writes its settings row then. It
    // lasts until this function ends, so the repair runs under the same date.
    const ClockPin pin(QDateTime(QDate(2025, 12, 31), QTime(21, 0)));
    // Must precede the path lookup and the creation, which are not handed dir themselves.
    ProgramDir::set(dir);
    const QString expected = store::CreateDB::databasePath(store::CreateDB::aliasPath(store::CreateDB::kAlias));
    // Checked before anything is created, so an existing shop is neither added to nor overwritten.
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
        // The block closes this connection before the repair runs and before the file size is
        // taken.
        store::Database db(r.databaseFile);
        // A negative value is in KiB, so this allows a page cache of 256 MiB.
        db.exec(QStringLiteral("PRAGMA cache_size = -262144"));
        // One transaction spans the index drops and the rows, so SQLite commits once and not for
        // every insert.
        store::Transaction tx(db);
        // Indexes built once over the filled tables cost far less than
        // keeping them up row by row; start-up puts back the ones it misses.
        dropIndexes(db);
        {
            // In its own block, so the large vectors are released before the commit.
            Filler filler(db, size, seed);
            r.rows = filler.run();
        }
        tx.commit();
    }
    // Brings back the indexes dropped above; without it, benches would measure a shop that has
    // none.
    const store::CreateDB::Result again = store::CreateDB::createOrRepair();
    if (!again.ok)
        throw Error(again.message);
    for (const auto& t : r.rows)
        r.totalRows += t.second;
    // Taken after the repair, so the size includes the rebuilt indexes.
    r.bytes = QFileInfo(r.databaseFile).size();
    r.elapsedMs = timer.elapsed();
    return r;
}

// Returns the data directory of a shop that has at least one customer, or an empty string for
// anything else. Once dir is known to be a directory, the program directory is set to it, even if
// no shop is found.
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
        // EXISTS stops at the first row, so the check costs the same for a large shop as for a
        // small one.
        QSqlQuery q = db.prepare(QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"Gomast\")"));
        if (!q.exec() || !q.next() || !q.value(0).toBool())
            return QString();
    } catch (const Error&) {
        // A file that cannot be opened or queried counts as no shop, so the caller gets an empty
        // result rather than an exception.
        return QString();
    }
    return dataDir;
}

// Returns the data directory to run against. When the environment variable is unset, keep receives
// the temporary directory, and the caller must hold it as long as the shop is in use because its
// destructor deletes the files. With the variable set, keep is left alone and the shop stays for
// the next run.
QString benchShop(std::unique_ptr<QTemporaryDir>& keep)
{
    QString home = qEnvironmentVariable("VETLY_BENCH_SHOP");
    if (!home.isEmpty()) {
        const QString existing = existingShop(home);
        // A database file without customers ends up here as empty too; generate then finds the
        // file and throws instead of replacing it.
        if (!existing.isEmpty()) {
            std::fprintf(stderr, "shop: reusing %s\n", qPrintable(store::CreateDB::databasePath(existing)));
            return existing;
        }
        // mkpath also succeeds when the directory already exists, so only a real failure ends the
        // run.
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
