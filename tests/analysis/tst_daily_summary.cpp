// The daily sales summary over a small shop whose sales go through the
// settlement rule: the day rows it builds in Temp1, the grid it opens, one
// transaction per run and the progress it reports.
#include "DiskReader.h"
#include "ShopFixture.h"
#include "ShopRows.h"
#include "analysis/DailySummary.h"
#include "analysis/SalesChart.h"
#include "sales/ProductSale.h"
#include "sales/Settlement.h"
#include "store/Database.h"
#include <QTest>
#include <array>
#include <map>
#include <memory>
#include <optional>

using namespace store;
using namespace sales;
using namespace analysis;

namespace {

// Temp1's columns after Gdate, in table order.
const QStringList kColumns{"PetPay",  "SangpumPay", "SisulPay",  "ClinicPay", "CrossPay", "HotelPay",
                           "CashPay", "CreditPay",  "MisuPay",   "PointPay",  "TotalPay"};
// The order is a contract: it follows kColumns and Temp1 after Gdate, so cell c of a day sits at
// position c + 1 of a row read from disk. Pet to Hotel also serve as indexes into the series of
// servicesChart. A Day holds optionals because the tests tell a NULL cell (nothing of that kind
// happened) from a sum that came to 0.
enum Col { Pet, Sangpum, Sisul, Clinic, Cross, Hotel, Cash, Credit, Misu, Point, Total, kCols };
using Day = std::array<std::optional<double>, kCols>;

} // namespace

// Each test writes sales with sell(), runs the summary and then compares Temp1 either with literal
// rows or with the sums expected() works out from the same history tables. Qt Test calls init()
// and cleanup() around every test function and every data row, so no case sees the sales of
// another.
class TstDailySummary : public QObject {
    Q_OBJECT
private:
    // Owns the shop of the current case, from init() to cleanup(). Its dbFile is the path diskRows
    // reads, so results are checked on disk and not only through the open tables.
    std::unique_ptr<ShopFixture> shop;

    // Gives one string per day with the cells joined by "|" and NULL written as "<null>". The
    // ORDER BY makes the list comparable with rows written in date order.
    QVariantList temp1() const { return diskRows(shop->dbFile, "SELECT * FROM Temp1 ORDER BY Gdate"); }

    // Starts a new record in a history table for the customer DbGomast currently stands on. The
    // record is handed back without a post, so the caller can still fill in fields before it
    // settles the sale.
    Table* prepare(Table* t)
    {
        t->append();
        t->fieldByName("Gono").setAsString(Dm->DbGomast->fieldByName("Gono").asString());
        t->fieldByName("Name").setAsString(Dm->DbGomast->fieldByName("Name").asString());
        return t;
    }
    // Settles a sale that consists of one record. The table must already hold the record begun by
    // prepare(), and the amounts travel in the Sale, not in the table's fields.
    void single(Service service, Table* t, const QString& kind, const QString& date, double out, double in,
                double mi, double points = 0)
    {
        Sale s;
        s.service = service;
        s.payGubun = kind;
        s.saleDate = date;
        s.outPay = out;
        s.inPay = in;
        s.miPay = mi;
        s.points = points;
        s.rates = Rates::Sale;
        settle(s, t, Dm->DbGomast);
    }

    // Sales written through the rule from a short script, one per ";":
    //   groom KIND DATE OUT IN MI      cross KIND DATE OUT IN MI
    //   goods KIND DATE AMOUNT...      clinic KIND DATE AMOUNT...
    //   pay KIND DATE AMOUNT           payout DATE POINTS
    //   hotel KIND IN-DATE OUT-DATE OUT IN MI
    //   pet KIND DATE PRICE IN MI
    // A negative goods amount is a returned line (quantity -1).
    void sell(const QString& script)
    {
        // Empty parts are skipped, so a script may end in ";". A part made only of blanks is not
        // empty: it gets through and ends in the unknown step below.
        for (const QString& op : script.split(';', Qt::SkipEmptyParts)) {
            // simplified() folds runs of blanks into one, which keeps the word positions fixed: 0
            // is the step, 1 the kind and 2 the date in most steps, and the numbers follow.
            const QStringList w = op.simplified().split(' ');
            auto n = [&w](int i) { return w.at(i).toDouble(); };
            const QString& what = w.at(0);
            if (what == "groom") {
                single(Service::Grooming, prepare(Dm->DbInout), w[1], w[2], n(3), n(4), n(5));
            } else if (what == "cross") {
                single(Service::Breeding, prepare(Dm->DbCross), w[1], w[2], n(3), n(4), n(5));
            } else if (what == "pay") {
                // A payment sells nothing, so the amount goes in as money received with a sale
                // amount of 0. This is why such a day shows 0.0 and not NULL under SangpumPay.
                single(Service::Payment, prepare(Dm->DbSangpumOut), w[1], w[2], 0, n(3), 0);
            } else if (what == "payout") {
                // The kind is fixed, so the date is word 1 and the points are word 2. The sign
                // matters: -3000 is points paid out, 2000 is points granted.
                single(Service::Payout, prepare(Dm->DbSangpumOut), "지급", w[1], 0, 0, 0, n(2));
            } else if (what == "hotel") {
                // single() carries one date only, so both ends of the stay are set on the record
                // first. The check-out date is passed as the sale date too.
                Table* t = prepare(Dm->DbInoutChk);
                t->fieldByName("InTime").setAsString(w[2]);
                t->fieldByName("OutTime").setAsString(w[3]);
                single(Service::HotelOut, t, w[1], w[3], n(4), n(5), n(6));
            } else if (what == "pet") {
                // Unlike the other steps, the price, the money received and the debt are written
                // straight to the Pet record, and settlePet gets only the debt and the date
                // besides the tables.
                Table* t = prepare(Dm->DbPet);
                t->fieldByName("PetName").setAsString("초코");
                t->fieldByName("PayGubun").setAsString(w[1]);
                t->fieldByName("SalesDay").setAsString(w[2]);
                t->fieldByName("SalesPay").setAsFloat(n(3));
                t->fieldByName("InPay").setAsFloat(n(4));
                t->fieldByName("MiPay").setAsFloat(n(5));
                settlePet(t, Dm->DbGomast, n(5), w[2]);
            } else if (what == "goods") {
                // The lines reach sellGoods through this work table and not as an argument, so
                // each one has to be posted before the call.
                Table* lines = Dm->DbSangpumIntmp;
                for (int i = 3; i < w.size(); ++i) {
                    lines->append();
                    lines->fieldByName("SangpumName").setAsString("사료");
                    // Quantity times price has to give the line sum: -4000 becomes quantity -1,
                    // price 4000 and sum -4000.
                    lines->fieldByName("Su").setAsFloat(n(i) < 0 ? -1 : 1);
                    lines->fieldByName("Danga").setAsFloat(qAbs(n(i)));
                    lines->fieldByName("SumPay").setAsFloat(n(i));
                    lines->post();
                }
                // A failed check here leaves sell() only. The test is marked as failed, but by
                // default its caller carries on with the next statement.
                QVERIFY(sellGoods({w[1], w[2], QString()}));
            } else if (what == "clinic") {
                Table* lines = Dm->DbClinictmp;
                for (int i = 3; i < w.size(); ++i) {
                    lines->append();
                    lines->fieldByName("ClinicName").setAsString("접종");
                    lines->fieldByName("OutPay").setAsFloat(n(i));
                    lines->post();
                }
                // Here the line table and the history table are both passed in. The sale is the
                // sum of its lines: "clinic 미수금 2024-03-06 10000 5000" has to show up as 15000 in
                // ClinicPay.
                Lines l;
                l.service = Service::Clinic;
                l.payGubun = w[1];
                l.saleDate = w[2];
                QVERIFY(settleLines(l, lines, Dm->DbClinic, Dm->DbGomast));
            } else {
                QFAIL(qPrintable("unknown step: " + op));
            }
        }
    }

    // The day sums worked out row by row from the history tables, for the
    // summary to be matched against.
    std::map<QString, Day> expected(const QString& from, const QString& to) const
    {
        // One history table with the names of its date and amount columns, and the day column its
        // amounts add to.
        struct Source {
            const char* table;
            const char* date;
            const char* amount;
            Col column;
        };
        // Pet has its own column names, and a hotel stay is dated by OutTime, so it counts as a
        // whole on the day of check-out whatever day it began.
        const Source sources[] = {{"Pet", "SalesDay", "SalesPay", Pet},    {"SangpumOut", "GDate", "OutPay", Sangpum},
                                  {"Inout", "GDate", "OutPay", Sisul},     {"Clinic", "GDate", "OutPay", Clinic},
                                  {"Cross", "GDate", "OutPay", Cross},     {"InoutChk", "OutTime", "OutPay", Hotel}};
        // Keyed by the ISO date text, so walking the map gives the days in the same order as the
        // ORDER BY in temp1().
        std::map<QString, Day> days;
        for (const Source& s : sources) {
            const QVariantList rows = diskRows(
                shop->dbFile, QString("SELECT ifnull(%1, ''), ifnull(PayGubun, ''), %2, InPay, MiPay, BonusPoint FROM \"%3\"")
                                  .arg(s.date, s.amount, s.table));
            for (const QVariant& r : rows) {
                const QStringList f = r.toString().split('|');
                const QString date = f[0], kind = f[1];
                const double out = f[2].toDouble(), in = f[3].toDouble(), mi = f[4].toDouble(), points = f[5].toDouble();
                // Dates compare as text because year-month-day sorts in calendar order. The empty
                // date needs its own test: when the period has no start, from is "" and an undated
                // row would not be less than it.
                if (date.isEmpty() || date < from || date > to)
                    continue;
                const QString table = s.table;
                // Points count only when they leave the customer's balance, that is when
                // BonusPoint is negative, and only in these two tables. A payout row of +500 is
                // therefore no part of the summary.
                const bool spent = (kind == "적립금" || kind == "지급") && points < 0
                                   && (table == "SangpumOut" || table == "Inout");
                // Sales wholly on credit are counted for goods and clinic only. A debt left over
                // from a cash or card sale is picked up through MiPay instead.
                const bool owing = kind == "미수금" && (table == "SangpumOut" || table == "Clinic");
                // Both spellings occur: sales are written as 신용카드, while the card payments of old
                // debts in these scripts use 카드.
                const bool card = kind == "신용카드" || kind == "카드";
                if (kind != "현금" && !card && !spent && !owing)
                    continue;
                // Looking up the date creates the day, so this must stay below the filters.
                // Otherwise a day with nothing but granted points would give an empty row that the
                // summary does not have.
                Day& d = days[date];
                // Adding turns an empty cell into a number even when the value is 0. A cell
                // therefore stays NULL only if no row contributed to it.
                auto add = [&d](Col c, double v) { d[c] = d[c].value_or(0) + v; };
                add(s.column, out);
                add(Total, out);
                // Points are stored as a negative change and summed as a positive amount, so
                // -1200.75 adds 1200.75. Nothing goes to cash, card or debt, and those cells stay
                // NULL on a day with points only.
                if (spent) {
                    add(Point, -points);
                    continue;
                }
                // A sale on credit brings in no money, so it must not touch Cash or Credit; even
                // adding 0 would change NULL to 0.0.
                if (!owing)
                    add(card ? Credit : Cash, in);
                // Added for every cash, card and credit row, also when nothing is owed. That is
                // why a fully paid day shows 0.0 under MisuPay.
                add(Misu, mi);
            }
        }
        return days;
    }

private Q_SLOTS:
    void init()
    {
        // The fixture comes first, since everything below works on Dm, the data module of the
        // shop.
        shop = std::make_unique<ShopFixture>();
        // Point rates in percent. The fractional case below relies on CreditSale: 2.5 % of 1001 is
        // 25.025.
        setRate("CashSale", 1);
        setRate("CreditSale", 2.5);
        setRate("CashSisul", 3);
        setRate("CreditSisul", 2);
        setRate("CashClinic", 1);
        setRate("CreditClinic", 2);
        // The only customer. prepare() copies number and name from the current record of this
        // table, so it has to be posted before any sale is written.
        Table* g = Dm->DbGomast;
        g->append();
        g->fieldByName("Gono").setAsString("00001");
        g->fieldByName("Name").setAsString("김하나");
        g->post();
    }
    void cleanup() { shop.reset(); }

    // Cases with the rows they must give over 2024-03-05 .. 2024-03-10; the
    // columns are Gdate, PetPay, SangpumPay, SisulPay, ClinicPay, CrossPay,
    // HotelPay, CashPay, CreditPay, MisuPay, PointPay, TotalPay.
    void dayRows_data()
    {
        QTest::addColumn<QString>("sales");
        QTest::addColumn<QStringList>("rows");
        const QString n = "<null>";
        // Joins cells the way diskRows does, so an expected row can be compared as plain text.
        auto row = [](QStringList cells) { return cells.join('|'); };
        // 30000 of grooming splits into 20000 cash and 10000 owed, and 10000 of goods goes on the
        // card. The total 40000 counts what was sold, which here equals cash, card and debt
        // together.
        QTest::newRow("grooming partly in cash and goods by card, one day")
            << "groom 현금 2024-03-07 30000 20000 10000; goods 신용카드 2024-03-07 10000"
            << QStringList{row({"2024-03-07", n, "10000.0", "30000.0", n, n, n, "20000.0", "10000.0", "10000.0", n,
                                "40000.0"})};
        QTest::newRow("goods paid with points")
            << "goods 적립금 2024-03-07 5000"
            << QStringList{row({"2024-03-07", n, "5000.0", n, n, n, n, n, n, n, "5000.0", "5000.0"})};
        QTest::newRow("points paid out count, points granted do not")
            << "payout 2024-03-07 -3000; payout 2024-03-08 2000"
            << QStringList{row({"2024-03-07", n, "0.0", n, n, n, n, n, n, n, "3000.0", "0.0"})};
        // The sale on credit lies before the period and must not appear. The payment adds to
        // CashPay but not to TotalPay, because the sale was counted on its own day.
        QTest::newRow("cash payment of an old receivable")
            << "goods 미수금 2024-03-01 50000; pay 현금 2024-03-07 20000"
            << QStringList{row({"2024-03-07", n, "0.0", n, n, n, n, "20000.0", n, "0.0", n, "0.0"})};
        QTest::newRow("card payment of an old receivable")
            << "goods 미수금 2024-03-01 50000; pay 카드 2024-03-07 20000"
            << QStringList{row({"2024-03-07", n, "0.0", n, n, n, n, n, "20000.0", "0.0", n, "0.0"})};
        QTest::newRow("hotel stay on its check-out date")
            << "hotel 현금 2024-03-05 2024-03-07 90000 60000 30000"
            << QStringList{row({"2024-03-07", n, n, n, n, n, "90000.0", "60000.0", n, "30000.0", n, "90000.0"})};
        // One sale the day before, one the day after, and a stay that begins inside the period but
        // checks out after it. None may leave a row, not even an empty one.
        QTest::newRow("no sales inside the period")
            << "groom 현금 2024-03-04 10000 10000 0; goods 신용카드 2024-03-11 5000; hotel 신용카드 2024-03-08 2024-03-11 1 1 0"
            << QStringList{};
        QTest::newRow("both ends of the period included")
            << "groom 현금 2024-03-04 1 1 0; groom 현금 2024-03-05 100 100 0; cross 신용카드 2024-03-10 200 150 50; "
               "clinic 미수금 2024-03-11 7"
            << QStringList{row({"2024-03-05", n, n, "100.0", n, n, n, "100.0", n, "0.0", n, "100.0"}),
                           row({"2024-03-10", n, n, n, n, "200.0", n, n, "150.0", "50.0", n, "200.0"})};
        QTest::newRow("returned line in cash counted once")
            << "goods 현금 2024-03-07 10000 -4000"
            << QStringList{row({"2024-03-07", n, "6000.0", n, n, n, n, "6000.0", n, "0.0", n, "6000.0"})};
        QTest::newRow("returned line by card counted once")
            << "goods 신용카드 2024-03-07 -4000"
            << QStringList{row({"2024-03-07", n, "-4000.0", n, n, n, n, n, "-4000.0", "0.0", n, "-4000.0"})};
        QTest::newRow("grooming refunded in cash counted once")
            << "groom 현금 2024-03-07 -10000 -10000 0"
            << QStringList{row({"2024-03-07", n, n, "-10000.0", n, n, n, "-10000.0", n, "0.0", n, "-10000.0"})};
        // SangpumPay and SisulPay make up the total, 1001 + 1000.5 = 2001.5. The points paid out
        // appear in PointPay only.
        QTest::newRow("fractions kept: 2.5 % points of 1,001 paid out")
            << "goods 신용카드 2024-03-07 1001; payout 2024-03-07 -25.025; groom 현금 2024-03-07 1000.5 1000.5 0"
            << QStringList{row({"2024-03-07", n, "1001.0", "1000.5", n, n, n, "1000.5", "1001.0", "0.0", "25.025",
                                "2001.5"})};
        // On 2024-03-09 cash is 300000 + 100000, debt is 200000 from the pet plus 3000 of goods,
        // and the total is 500000 + 3000 + 8000 + 100000 = 611000.
        QTest::newRow("every kind of business, several days")
            << "pet 현금 2024-03-09 500000 300000 200000; pet 신용카드 2024-03-06 400000 400000 0; "
               "clinic 미수금 2024-03-06 10000 5000; clinic 신용카드 2024-03-09 8000; groom 적립금 2024-03-06 7000 0 0; "
               "goods 미수금 2024-03-09 3000; cross 현금 2024-03-09 100000 100000 0"
            << QStringList{row({"2024-03-06", "400000.0", n, "7000.0", "15000.0", n, n, n, "400000.0", "15000.0",
                                "7000.0", "422000.0"}),
                           row({"2024-03-09", "500000.0", "3000.0", n, "8000.0", "100000.0", n, "400000.0",
                                "8000.0", "203000.0", n, "611000.0"})};
    }
    void dayRows()
    {
        QFETCH(QString, sales);
        QFETCH(QStringList, rows);
        sell(sales);
        DailySummary(*Dm).run("2024-03-05", "2024-03-10");
        QStringList got;
        for (const QVariant& r : temp1())
            got << r.toString();
        QCOMPARE(got, rows);

        // The merge in memory (the "오늘" panel) and the charts show the cells
        // of the rows on disk, a NULL cell as 0.
        const QList<DayTotals> days = DailySummary::compute(*Dm->db(), "2024-03-05", "2024-03-10");
        // The loop below pairs days[i] with rows[i], so the sizes have to agree first.
        QCOMPARE(days.size(), rows.size());
        const QDate from(2024, 3, 5), to(2024, 3, 10);
        const ChartData services = servicesChart(days, from, to, Bucket::Day);
        const ChartData payments = paymentsChart(days, from, to, Bucket::Day);
        // The period covers six days with both ends, and each has its bucket whether or not
        // anything was sold.
        QCOMPARE(services.labels.size(), 6);
        const ChartData month = servicesChart(days, from, to, Bucket::Month);
        QCOMPARE(month.labels, QStringList{"2024-03"});
        double monthTotal = 0;
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList cells = rows[i].split('|');
            auto cell = [&cells](Col c) { return cells[c + 1] == "<null>" ? 0.0 : cells[c + 1].toDouble(); };
            const DayTotals& d = days[i];
            QCOMPARE(d.date, cells[0]);
            // Listed in the order of Col, so that index c means the same cell on both sides.
            const double mine[kCols] = {d.pet, d.goods, d.grooming, d.clinic, d.breeding, d.hotel,
                                        d.cash, d.card, d.owing, d.points, d.total};
            for (int c = 0; c < kCols; ++c)
                QCOMPARE(mine[c], cell(Col(c)));
            // Day buckets start at from, so the index is the distance in days: 2024-03-07 is
            // bucket 2.
            const int at = int(from.daysTo(QDate::fromString(cells[0], Qt::ISODate)));
            for (int c = Pet; c <= Hotel; ++c)
                QCOMPARE(services.series[c].values[at], cell(Col(c)));
            QCOMPARE(services.series.last().values[at], cell(Total));
            QCOMPARE(payments.series[0].values[at], cell(Cash));
            QCOMPARE(payments.series[1].values[at], cell(Credit));
            QCOMPARE(payments.series[2].values[at], cell(Misu));
            monthTotal += cell(Total);
        }
        QCOMPARE(month.series.last().values[0], monthTotal);
    }

    // Days up to two months, weeks up to a year, months beyond; every bucket
    // of the period is there, with or without sales.
    void chartBuckets_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("bucket");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("one day") << QDate(2024, 3, 7) << QDate(2024, 3, 7) << int(Bucket::Day) << 1 << "03-07" << "03-07";
        // 31 + 29 + 2 days, the longest period still shown by day; the next case is one day longer
        // and switches to weeks.
        QTest::newRow("62 days") << QDate(2024, 1, 1) << QDate(2024, 3, 2) << int(Bucket::Day) << 62 << "01-01" << "03-02";
        // 2024-01-03 is a Wednesday, so the first bucket is labelled with the Monday before the
        // period. From 01-01 to 03-04 there are nine weeks, hence ten buckets.
        QTest::newRow("63 days in weeks from a Monday")
            << QDate(2024, 1, 3) << QDate(2024, 3, 5) << int(Bucket::Week) << 10 << "01-01~" << "03-04~";
        QTest::newRow("a leap year in weeks")
            << QDate(2024, 1, 1) << QDate(2024, 12, 31) << int(Bucket::Week) << 53 << "01-01~" << "12-30~";
        QTest::newRow("twenty years in months")
            << QDate(2005, 1, 1) << QDate(2024, 12, 31) << int(Bucket::Month) << 240 << "2005-01" << "2024-12";
        QTest::newRow("a period backwards has none") << QDate(2024, 3, 7) << QDate(2024, 3, 6) << int(Bucket::Day) << 0
                                                     << QString() << QString();
    }
    void chartBuckets()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, bucket);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        // The choice of bucket is checked for real periods only; the backwards one just has to
        // give an empty chart.
        if (from <= to)
            QCOMPARE(int(bucketFor(from, to)), bucket);
        // A sale on the last day lands in the last bucket, one outside the period nowhere.
        DayTotals in, out;
        in.date = to.toString(Qt::ISODate);
        in.total = 1001;
        // This is not covered by the bucket limits alone: for a period ending 2024-03-05 the last
        // week runs to 03-10, so the sale on 03-06 falls in that week and must still be left out.
        out.date = to.addDays(1).toString(Qt::ISODate);
        out.total = 5;
        const ChartData c = servicesChart({in, out}, from, to, Bucket(bucket));
        QCOMPARE(c.labels.size(), count);
        // first() and last() need a list that is not empty.
        if (count == 0)
            return;
        QCOMPARE(c.labels.first(), first);
        QCOMPARE(c.labels.last(), last);
        // The sum over all buckets shows that the 5 from outside landed nowhere; the check after
        // it shows that the 1001 is in the last bucket.
        double sum = 0;
        for (double v : c.series.last().values)
            sum += v;
        QCOMPARE(sum, 1001.0);
        QCOMPARE(c.series.last().values.last(), 1001.0);
    }

    // A busier shop over several periods, every cell matched against the
    // sums of its history rows.
    void matchesTheHistoryRows_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("all of it") << "2024-01-01" << "2024-12-31";
        QTest::newRow("one day") << "2024-03-06" << "2024-03-06";
        QTest::newRow("middle days") << "2024-03-05" << "2024-03-07";
        // An empty start puts no lower limit on the date, so the undated rows inserted by the test
        // are kept out only if the summary tests for them itself.
        QTest::newRow("no start: undated rows still left out") << "" << "2024-03-06";
    }
    void matchesTheHistoryRows()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        // Mixes kinds, returns, refunds, fractions and points so that most days draw on several
        // tables. The two stays straddle the edges of the middle period: one checks out on its
        // first day, the other the day after its last.
        sell("pet 현금 2024-03-04 300000 200000 100000; pet 신용카드 2024-03-06 250000 250000 0;"
             "goods 현금 2024-03-04 12000 3500.5 -2000; goods 신용카드 2024-03-05 8000 -1000; goods 적립금 2024-03-05 4000;"
             "goods 미수금 2024-03-06 9000 1000; goods 현금 2024-03-06 777; pay 현금 2024-03-07 15000; pay 카드 2024-03-07 5000;"
             "payout 2024-03-05 -1200.75; payout 2024-03-06 500; payout 2024-03-07 -300;"
             "groom 현금 2024-03-04 30000 20000 10000; groom 신용카드 2024-03-05 25000 25000 0;"
             "groom 적립금 2024-03-05 6000 0 0; groom 현금 2024-03-06 -5000 -5000 0; groom 신용카드 2024-03-07 1001 1001 0;"
             "clinic 현금 2024-03-04 10000 5000; clinic 신용카드 2024-03-06 7000; clinic 미수금 2024-03-07 20000 2000;"
             "cross 현금 2024-03-05 300000 100000 200000; cross 신용카드 2024-03-07 150000 150000 0;"
             "hotel 현금 2024-03-03 2024-03-05 60000 60000 0; hotel 신용카드 2024-03-06 2024-03-08 45000 30000 15000;"
             "goods 현금 2024-03-08 1500");
        // Rows no settlement can write: without a date, and dated blank.
        Dm->db()->exec("INSERT INTO Inout (Gono, GDate, PayGubun, OutPay, InPay, MiPay, BonusPoint) "
                       "VALUES ('00001', NULL, '현금', 111, 111, 0, 3), ('00001', '', '현금', 222, 222, 0, 6)");
        // This row would count as points spent if its date were ignored: the kind fits and
        // BonusPoint is negative.
        Dm->db()->exec("INSERT INTO SangpumOut (Gono, GDate, PayGubun, OutPay, InPay, MiPay, BonusPoint) "
                       "VALUES ('00001', '', '적립금', 333, 0, 0, -333)");

        DailySummary(*Dm).run(from, to);

        const std::map<QString, Day> want = expected(from, to);
        // Guards against a comparison of nothing with nothing, which would pass for any summary.
        QVERIFY(!want.empty());
        const QVariantList got = temp1();
        QCOMPARE(got.size(), int(want.size()));
        auto it = want.begin();
        for (const QVariant& r : got) {
            const QStringList cells = r.toString().split('|');
            QCOMPARE(cells.size(), 1 + kCols);
            QCOMPARE(cells[0], it->first);
            for (int c = 0; c < kCols; ++c) {
                const std::optional<double>& w = it->second[c];
                const QString where = it->first + " " + kColumns[c];
                // NULL is compared before the value, because "<null>" would read as 0 and match a
                // real sum of 0.
                QVERIFY2((cells[c + 1] == "<null>") == !w.has_value(), qPrintable(where + ": " + cells[c + 1]));
                // The tolerance allows for rounding when fractions are added in another order than
                // the summary adds them.
                if (w)
                    QVERIFY2(qAbs(cells[c + 1].toDouble() - *w) < 1e-6,
                             qPrintable(where + ": " + cells[c + 1] + " != " + QString::number(*w, 'g', 15)));
            }
            ++it;
        }
    }

    // The grid: Temp1 in date order (a later step may add an earlier date)
    // with the summary's titles, and the open Temp1 table showing the run.
    void resultInDateOrderWithTitles()
    {
        // A row of an earlier result, far outside the period. The run has to remove it, and the
        // count of 2 below is read through this same open table.
        Table* temp = Dm->DbTemp1;
        temp->append();
        temp->fieldByName("Gdate").setAsString("2020-01-01");
        temp->post();
        sell("pet 현금 2024-03-06 100000 100000 0; groom 신용카드 2024-03-05 20000 20000 0");

        DailySummary(*Dm).run("2024-03-01", "2024-03-31");
        QCOMPARE(temp->recordCount(), 2);

        Query& q = *Dm->QrAnalyze;
        DailySummary::openResult(q);
        QStringList titles;
        for (int i = 0; i < q.fieldCount(); ++i)
            titles << q.fieldInfo(i).caption;
        QCOMPARE(titles, QStringList({"월일", "동물분양", "상품판매", "시술금액", "진료금액", "교배금액", "호텔금액",
                                      "현금합계", "카드합계", "미수합계", "지급합계", "매출합계"}));
        QCOMPARE(q.recordCount(), 2);
        q.first();
        QCOMPARE(q.fieldByName("Gdate").asString(), QString("2024-03-05"));
        // The grid's query keeps NULL as well: a day without pet sales is not a day with sales of
        // 0.
        QVERIFY(q.fieldByName("PetPay").isNull());
        QCOMPARE(q.fieldByName("SisulPay").asFloat(), 20000.0);
        q.next();
        QCOMPARE(q.fieldByName("Gdate").asString(), QString("2024-03-06"));
        QCOMPARE(q.fieldByName("PetPay").asFloat(), 100000.0);
    }

    // Progress after each of the sixteen steps; a run stopped part way
    // (here by its progress) keeps the last result whole.
    void progressAndOneTransaction()
    {
        sell("groom 현금 2024-03-05 10000 10000 0; goods 신용카드 2024-03-06 5000");
        QList<QPair<int, int>> calls;
        // The period is one day although there are sales on two. The later run over all of March
        // would give two rows, so a half-finished result could not pass for this one.
        DailySummary(*Dm).run("2024-03-05", "2024-03-05", [&calls](int step, int total) { calls << qMakePair(step, total); });
        QList<QPair<int, int>> want;
        for (int i = 1; i <= 16; ++i)
            want << qMakePair(i, 16);
        QCOMPARE(calls, want);
        const QVariantList before = temp1();
        QCOMPARE(before.size(), 1);

        // Throwing from the callback at step 9 of 16 stops the run when part of its work is done.
        auto stop = [](int step, int) {
            if (step == 9)
                throw Error(QString("중단"));
        };
        // The error has to reach the caller, and afterwards the file, the open table and the
        // transaction depth must be as they were before the run.
        QVERIFY_THROWS_EXCEPTION(Error, DailySummary(*Dm).run("2024-03-01", "2024-03-31", stop));
        QCOMPARE(temp1(), before);
        QCOMPARE(Dm->DbTemp1->recordCount(), 1);
        QCOMPARE(Dm->db()->transactionDepth(), 0);

        // A new run replaces the rows; it never adds to the last result.
        DailySummary(*Dm).run("2024-03-06", "2024-03-06");
        // The same period twice: if rows were added to the last result, the date would appear
        // again or its 5000 would double.
        DailySummary(*Dm).run("2024-03-06", "2024-03-06");
        QCOMPARE(temp1(), QVariantList({QString("2024-03-06|<null>|5000.0|<null>|<null>|<null>|<null>|<null>|5000.0|0.0|<null>|5000.0")}));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc include below has to
// stay, as the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstDailySummary)
#include "tst_daily_summary.moc"
