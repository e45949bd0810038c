// vetly-killtest: kills a process in the middle of settling sales, again and
// again, and checks after every kill that each customer's totals still agree
// with the customer's history rows and that the database is sound.
//
//   vetly-killtest [--kills N] [--max-delay MS] [--seed S] [--dir DIR]
//   vetly-killtest --check DIR      check a shop's totals only (no kills)
//
// Each run draws a fresh seed and prints it; --seed S (or the environment
// variable VETLY_KILLTEST_SEED=S) replays the same sales and kill delays.
//
// A child process opens the data module on a small generated shop and
// applies random sales of every service through the settlement rule, one
// after another, until the parent kills it with SIGKILL at a random moment.
// Exit status: 0 when every check passed, 1 when a customer or the database
// was found inconsistent, 2 on bad arguments or when the test could not run.
#include "BareSqlite.h"
#include "shopgen.h"
#include "base/Clock.h"
#include "sales/Settlement.h"
#include "store/CreateDB.h"
#include "store/Error.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <signal.h>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>

namespace {

using store::Table;

// ---- the child: sales, one after another, until it is killed ---------------

class Seller {
public:
    // The seed fixes the whole sequence of sales; how far the child gets through it depends on
    // when the kill comes.
    explicit Seller(quint64 seed) : m_rng(seed) {}

    // Loops without an exit of its own: it ends by the kill, or by an exception that child()
    // catches. Each turn moves to a random customer and then makes one of seven kinds of sale,
    // each equally likely.
    void run()
    {
        TDm& dm = *Dm;
        // A killed run may have left lines in the scratch tables; the
        // dialogs empty them when they close, so start from empty ones.
        dm.DbClinictmp->emptyTable();
        dm.DbSangpumIntmp->emptyTable();
        std::printf("ready\n");
        // Stdout is a pipe here and would be buffered. The parent waits for this output before it
        // starts the kill delay, so without the flush it would run into its timeout.
        std::fflush(stdout);
        for (;;) {
            pickCustomer();
            switch (below(7)) {
            case 0: grooming(); break;
            case 1: clinic(); break;
            case 2: goods(); break;
            case 3: hotel(); break;
            case 4: breeding(); break;
            case 5: payment(); break;
            default: payout(); break;
            }
        }
    }

private:
    // A number from 0 to n - 1. n must be above zero, so callers that pass a table's record count
    // need a table with rows in it.
    int below(int n) { return int(m_rng() % quint64(n)); }
    bool chance(int percent) { return below(100) < percent; }
    // Amounts as a shop takes them, now and then with a fraction.
    double price(double base) { return chance(20) ? base - base * 175 / 10000 : base; }
    // The list must not be empty, as the index is drawn from its size.
    QString pick(const QStringList& list) { return list.at(below(int(list.size()))); }

    // Sale dates around the shop's last day, so some count a visit and
    // some fall before the customer's last one.
    QString saleDate() { return QDate(2025, 10, 1).addDays(below(200)).toString(Qt::ISODate); }

    // Leaves DbGomast on the chosen record. customerField and the settlement calls work on
    // whatever record it stands on, so moving it changes whose sale is made. Record numbers start
    // at 1.
    void pickCustomer()
    {
        Table* g = Dm->DbGomast;
        g->setRecNo(1 + below(g->recordCount()));
    }
    QString customerField(const char* f) const { return Dm->DbGomast->fieldByName(QString::fromLatin1(f)).asString(); }
    // Reads the pet record that DbPet stands on, or gives an empty name when the table has no row.
    QString petName() const
    {
        Table* pets = Dm->DbPet;
        return pets->isEmpty() ? QString() : pets->fieldByName(QStringLiteral("PetName")).asString();
    }
    // Moves DbDamdang to a random record. With no staff entered it returns an empty name and takes
    // no random number.
    QString staff()
    {
        Table* d = Dm->DbDamdang;
        if (d->isEmpty())
            return QString();
        d->setRecNo(1 + below(d->recordCount()));
        return d->fieldByName(QStringLiteral("Name")).asString();
    }
    // A row as the customer screen prepares it before the dialog opens.
    Table* prepare(Table* t)
    {
        // The new row is left unposted: the caller fills in the fields of its service and hands
        // the row to settle.
        t->append();
        t->fieldByName(QStringLiteral("Gono")).setAsString(customerField("Gono"));
        t->fieldByName(QStringLiteral("Name")).setAsString(customerField("Name"));
        return t;
    }
    // Amount, paid and owing for a single-row sale: mostly paid in full.
    void amounts(sales::Sale& s, double amount)
    {
        // One sale in five is paid in part: about half, rounded down to whole thousands. For 35000
        // that is floor(17.5) * 1000 = 17000 paid and 18000 owing; for 1500 nothing is paid. The
        // amount is always the sum of paid and owing.
        s.outPay = amount;
        s.inPay = chance(80) ? amount : std::floor(amount / 2000) * 1000;
        s.miPay = s.outPay - s.inPay;
    }
    // A random entry of a price list: code, name, amount.
    void priceOf(Table* list, const char* nameField, int& code, QString& name, double& amount)
    {
        // The list needs at least one entry. The amount goes through price(), so one in five loses
        // 1.75 percent: 35000 becomes 34387.5, which puts fractions into the totals that check()
        // compares.
        list->setRecNo(1 + below(list->recordCount()));
        code = list->fieldByName(QStringLiteral("Code")).asInteger();
        name = list->fieldByName(QString::fromLatin1(nameField)).asString();
        amount = price(list->fieldByName(QStringLiteral("OutPay")).asFloat());
    }

    // The pattern of the single-row sales: the row carries who and what, the Sale carries money,
    // date and payment kind, and settle is given both together with the customer's record.
    void grooming()
    {
        Table* row = prepare(Dm->DbInout);
        int code;
        QString name;
        double amount;
        priceOf(Dm->DbStyle, "StyleName", code, name, amount);
        row->fieldByName(QStringLiteral("PetName")).setAsString(petName());
        row->fieldByName(QStringLiteral("Code")).setAsInteger(code);
        row->fieldByName(QStringLiteral("SiSulName")).setAsString(name);
        row->fieldByName(QStringLiteral("Damdang")).setAsString(staff());
        sales::Sale s;
        s.service = sales::Service::Grooming;
        s.payGubun = pick(sales::kindsOffered(s.service));
        s.saleDate = saleDate();
        amounts(s, amount);
        sales::settle(s, row, Dm->DbGomast);
    }

    // Sales of several lines go through a scratch table: each line is posted there first, then
    // settleLines takes them over into the history table, with fill supplying the service's own
    // fields.
    void clinic()
    {
        Table* tmp = Dm->DbClinictmp;
        const int lines = 1 + below(3);
        for (int i = 0; i < lines; ++i) {
            int code;
            QString name;
            double amount;
            priceOf(Dm->DbClinicStyle, "ClinicName", code, name, amount);
            tmp->append();
            tmp->fieldByName(QStringLiteral("Code")).setAsInteger(code);
            tmp->fieldByName(QStringLiteral("ClinicName")).setAsString(name);
            tmp->fieldByName(QStringLiteral("OutPay")).setAsFloat(amount);
            tmp->post();
        }
        // Drawn once for the sale, so every line of it names the same pet and the same member of
        // staff.
        const QString pet = petName(), who = staff();
        sales::Lines l;
        l.service = sales::Service::Clinic;
        l.payGubun = pick(sales::kindsOffered(l.service));
        l.saleDate = saleDate();
        // Copies what belongs to this service only; the amount in OutPay is not among the fields
        // set here.
        l.fill = [pet, who](Table* line, Table* row) {
            row->fieldByName(QStringLiteral("Code")).setAsInteger(line->fieldByName(QStringLiteral("Code")).asInteger());
            row->fieldByName(QStringLiteral("ClinicName")).setAsString(line->fieldByName(QStringLiteral("ClinicName")).asString());
            row->fieldByName(QStringLiteral("PetName")).setAsString(pet);
            row->fieldByName(QStringLiteral("Damdang")).setAsString(who);
        };
        sales::settleLines(l, tmp, Dm->DbClinic, Dm->DbGomast);
    }

    // Like clinic(), but each line has a quantity and a unit price, and selling it also moves the
    // stock.
    void goods()
    {
        Table* tmp = Dm->DbSangpumIntmp;
        Table* products = Dm->DbSangpum;
        const int lines = 1 + below(4);
        for (int i = 0; i < lines; ++i) {
            // Leaves DbSangpum on the product whose code, name and price are read below; the same
            // table is searched again by perLine while settling.
            products->setRecNo(1 + below(products->recordCount()));
            // Now and then a return: a negative quantity.
            const int su = chance(5) ? -1 : 1 + below(3);
            const double danga = price(products->fieldByName(QStringLiteral("OutPay")).asFloat());
            tmp->append();
            tmp->fieldByName(QStringLiteral("SangpumCode")).setAsInteger(products->fieldByName(QStringLiteral("SangpumCode")).asInteger());
            tmp->fieldByName(QStringLiteral("BarCode")).setAsString(products->fieldByName(QStringLiteral("BarCode")).asString());
            tmp->fieldByName(QStringLiteral("SangpumName")).setAsString(products->fieldByName(QStringLiteral("SangPumName")).asString());
            tmp->fieldByName(QStringLiteral("Su")).setAsInteger(su);
            tmp->fieldByName(QStringLiteral("Danga")).setAsFloat(danga);
            // A return keeps its sign: a quantity of -1 at 12000 gives a line amount of -12000.
            tmp->fieldByName(QStringLiteral("SumPay")).setAsFloat(su * danga);
            tmp->post();
        }
        const QString who = staff();
        sales::Lines l;
        l.service = sales::Service::Product;
        l.payGubun = pick(sales::kindsOffered(l.service));
        l.saleDate = saleDate();
        // Paid in cash the visit is the sale date; otherwise today.
        l.visitDate = l.payGubun == sales::kCash ? QString() : Clock::todayText();
        // The line's amount stands in SumPay in this scratch table, unlike the clinic's, which
        // uses OutPay, so the settlement is told where to find it.
        l.lineAmount = [](Table* line) { return line->fieldByName(QStringLiteral("SumPay")).asFloat(); };
        l.fill = [who](Table* line, Table* row) {
            // Takes source and target names separately because the two tables do not spell them
            // alike: BarCode goes into Barcode.
            auto copy = [line, row](const char* from, const char* to) {
                row->fieldByName(QString::fromLatin1(to)).setValue(line->fieldByName(QString::fromLatin1(from)).value());
            };
            copy("SangpumCode", "SangpumCode");
            copy("BarCode", "Barcode");
            copy("SangpumName", "SangpumName");
            copy("Su", "Su");
            copy("Danga", "Danga");
            copy("Bigo", "Bigo");
            // Marks the row as a sale. The parent's totals and its stock sum pick out rows of
            // SangpumOut by this word, so a row without it would count for neither.
            row->fieldByName(QStringLiteral("Ggubun")).setAsString(QStringLiteral("판매"));
            row->fieldByName(QStringLiteral("Damdang")).setAsString(who);
        };
        // Takes the quantity sold off the product's stock; a return of -1 adds one. The parent
        // checks that stock plus goods sold stays constant after every kill, so this change and
        // the line's SangpumOut row must reach the database in the same commit.
        l.perLine = [products](Table* line, Table*) {
            if (products->locate(QStringLiteral("SangpumCode"), line->fieldByName(QStringLiteral("SangpumCode")).asInteger())) {
                products->edit();
                store::Field stock = products->fieldByName(QStringLiteral("Jaego"));
                stock.setAsFloat(stock.asFloat() - line->fieldByName(QStringLiteral("Su")).asInteger());
                products->post();
            }
        };
        sales::settleLines(l, tmp, Dm->DbSangpumOut, Dm->DbGomast);
    }

    // A pet checked in for the current customer, then any stay checked out,
    // settled for the stay's customer and taken out of the hotel.
    void hotel()
    {
        // The check-in date, used both for the stay's InTime and for the settlement.
        const QString in = saleDate();
        if (!Dm->DbPet->isEmpty()) {
            Table* stay = Dm->DbHotel;
            stay->append();
            stay->fieldByName(QStringLiteral("Gono")).setAsString(customerField("Gono"));
            stay->fieldByName(QStringLiteral("Name")).setAsString(customerField("Name"));
            stay->fieldByName(QStringLiteral("Tel")).setAsString(customerField("Tel1"));
            stay->fieldByName(QStringLiteral("Handphone")).setAsString(customerField("Handphone"));
            stay->fieldByName(QStringLiteral("PetKinds")).setAsString(Dm->DbPet->fieldByName(QStringLiteral("PetKinds")).asString());
            stay->fieldByName(QStringLiteral("PetName")).setAsString(petName());
            stay->fieldByName(QStringLiteral("InTime")).setAsString(in);
            // The planned departure, two days after arrival. The check-out below picks its own
            // date and does not look at this one.
            stay->fieldByName(QStringLiteral("OutTime")).setAsString(QDate::fromString(in, Qt::ISODate).addDays(2).toString(Qt::ISODate));
            sales::settleCheckIn(stay, Dm->DbGomast, in);
        }
        Table* stays = Dm->DbHotel;
        if (stays->isEmpty())
            return;
        // Any stay may be drawn, not just the one checked in above, so it can belong to a
        // different customer than the one picked for this turn.
        stays->setRecNo(1 + below(stays->recordCount()));
        const QString gono = stays->fieldByName(QStringLiteral("Gono")).asString();
        const QString inTime = stays->fieldByName(QStringLiteral("InTime")).asString();
        Table* g = Dm->DbGomast;
        // Moves DbGomast to the stay's own customer. If no such customer is found, settle gets a
        // null customer instead of the wrong one.
        Table* customer = g->locate(QStringLiteral("Gono"), gono) ? g : nullptr;
        // Leaves zero to four days after arrival, so a stay that ends on its first day occurs too.
        const QString out = QDate::fromString(inTime, Qt::ISODate).addDays(below(5)).toString(Qt::ISODate);
        // stayTerm may give no value; the stay is then charged as one.
        const int term = sales::stayTerm(inTime, out).value_or(1);
        const double danga = chance(50) ? 25000 : 35000;
        Table* row = Dm->DbInoutChk;
        row->append();
        // These five fields have the same name in both tables, so one list serves for reading and
        // writing.
        for (const char* f : {"Gono", "Name", "PetKinds", "PetName", "InTime"})
            row->fieldByName(QString::fromLatin1(f)).setAsString(stays->fieldByName(QString::fromLatin1(f)).asString());
        row->fieldByName(QStringLiteral("OutTime")).setAsString(out);
        row->fieldByName(QStringLiteral("Term")).setAsInteger(term);
        row->fieldByName(QStringLiteral("Danga")).setAsFloat(danga);
        sales::Sale s;
        s.service = sales::Service::HotelOut;
        s.payGubun = pick(sales::kindsOffered(s.service));
        s.saleDate = out;
        // The daily price times the term, then perhaps reduced: 25000 for a term of 3 is 75000, or
        // 73687.5 after price().
        amounts(s, price(danga * term));
        sales::settle(s, row, customer);
        // Removed only after the settlement, in a separate commit. A kill between the two leaves
        // the stay in the hotel although it has been checked out; killTest counts such stays but
        // does not fail on them.
        stays->deleteRecord();
    }

    void breeding()
    {
        Table* row = prepare(Dm->DbCross);
        sales::Sale s;
        s.service = sales::Service::Breeding;
        s.payGubun = pick(sales::kindsOffered(s.service));
        s.saleDate = saleDate();
        row->fieldByName(QStringLiteral("PetName")).setAsString(petName());
        // Worked out from the sale date, so s.saleDate has to be set before this line.
        row->fieldByName(QStringLiteral("BDate")).setAsString(sales::expectedBirth(s.saleDate));
        row->fieldByName(QStringLiteral("Damdang")).setAsString(staff());
        // From 300000 to 800000 in steps of 50000.
        amounts(s, 300000 + 50000 * below(11));
        sales::settle(s, row, Dm->DbGomast);
    }

    // A customer paying off what is owed: only inPay is set, with no sale amount and nothing newly
    // owing. The totals query takes such a payment off the customer's MiPay.
    void payment()
    {
        Table* row = prepare(Dm->DbSangpumOut);
        row->fieldByName(QStringLiteral("Damdang")).setAsString(staff());
        row->fieldByName(QStringLiteral("Bigo")).setAsString(QStringLiteral("미수금 입금"));
        sales::Sale s;
        s.service = sales::Service::Payment;
        s.payGubun = pick(sales::kindsOffered(s.service));
        s.saleDate = saleDate();
        // Draws one of the enumeration values 0 to 4.
        s.rates = sales::Rates(below(5));
        // Between 1000 and 100000 before price() may take its fraction off.
        s.inPay = price(1000.0 * (1 + below(100)));
        sales::settle(s, row, Dm->DbGomast);
    }

    // Changes points alone: no amount is set and no payment kind is picked. The parent compares
    // the sum of the rows' points with the customer's BonusJanPay.
    void payout()
    {
        Table* row = prepare(Dm->DbSangpumOut);
        row->fieldByName(QStringLiteral("Damdang")).setAsString(staff());
        row->fieldByName(QStringLiteral("Bigo")).setAsString(QStringLiteral("적립금 지급"));
        sales::Sale s;
        s.service = sales::Service::Payout;
        s.saleDate = saleDate();
        // Paid out mostly; a positive figure grants points.
        s.points = (chance(90) ? -1000.0 : 500.0) * (1 + below(10));
        sales::settle(s, row, Dm->DbGomast);
    }

    // One generator serves every choice, so an added, removed or reordered draw changes all sales
    // after it, and an old seed no longer replays the same run.
    std::mt19937_64 m_rng;
};

// The child's side of the program. An exception is reported on stderr, which the parent passes
// through, and the process then ends with a status outside the parent's own 0, 1 and 2.
int child(const QString& dataDir, quint64 seed)
{
    try {
        TDm dm(dataDir);
        // Seller reaches its tables through the global pointer, so it is set before the first
        // sale.
        Dm = &dm;
        Seller(seed).run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vetly-killtest child: %s\n", e.what());
    }
    return 3;   // it only ends by being killed
}

// ---- the parent's checks, with bare sqlite3 ---------------------------------

// What every customer's totals should be by the rule, from its rows: the sale
// amounts of the sales, what the rows left owing (pet sales included) less
// the receivable payments, and every row's points.
const char* const kTotalsSql = R"SQL(
WITH rows(Gono, o, m, b) AS (
    SELECT Gono, OutPay, MiPay, BonusPoint FROM "Inout"
    UNION ALL SELECT Gono, OutPay, MiPay, BonusPoint FROM "Clinic"
    UNION ALL SELECT Gono, OutPay, MiPay, BonusPoint FROM "Cross"
    UNION ALL SELECT Gono, OutPay, MiPay, BonusPoint FROM "InoutChk"
    UNION ALL SELECT Gono, CASE WHEN Ggubun = '판매' THEN OutPay ELSE 0 END,
                     CASE Ggubun WHEN '판매' THEN MiPay WHEN '입금' THEN -InPay ELSE 0 END,
                     BonusPoint FROM "SangpumOut"
    UNION ALL SELECT Gono, 0, MiPay, 0 FROM "Pet")
SELECT g.Gono, g.Outpay, g.MiPay, g.BonusJanPay, coalesce(s.o, 0), coalesce(s.m, 0), coalesce(s.b, 0)
FROM "Gomast" g LEFT JOIN (SELECT Gono, total(o) o, total(m) m, total(b) b FROM rows GROUP BY Gono) s
    ON s.Gono = g.Gono
ORDER BY g.rowid
)SQL";

// The state of a database at one moment. killTest takes one before the first kill and one after
// each, and judges by the differences as well as by the values themselves.
struct Findings {
    bool sound = true;                  // integrity_check said ok
    QString integrity;
    std::set<std::string> inconsistent; // customers whose totals disagree
    double stock = 0;                   // stock + goods sold: never moves
    qint64 rows = 0;                    // history rows
    qint64 checkOuts = 0;               // InoutChk rows
    qint64 stays = 0;                   // Hotel rows
    qint64 checkIns = 0;                // Hotel row numbers given so far (never reused)
};

// The amounts are sums of binary fractions, so adding them in another order may change the last
// digits. Differences of up to half a hundredth count as equal.
bool same(double a, double b) { return std::fabs(a - b) <= 0.005; }

// Reads the file through SQLite directly, not through the data module that wrote it. The first
// read after a kill makes SQLite roll back a journal left behind, so what is judged here is the
// recovered state, as the next program to open the shop would see it.
Findings check(const QString& databaseFile, bool verbose)
{
    Findings f;
    bare::Bare db(databaseFile.toStdString());
    {
        bare::Stmt q(db, "PRAGMA integrity_check");
        QStringList lines;
        while (q.row())
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
        f.integrity = lines.join(QLatin1String("; "));
        f.sound = f.integrity == QLatin1String("ok");
    }
    // Column 0 is the customer's number, 1 to 3 the stored totals and 4 to 6 the same totals added
    // up from the rows.
    bare::Stmt q(db, kTotalsSql);
    while (q.row()) {
        double v[6];
        for (int i = 0; i < 6; ++i)
            v[i] = sqlite3_column_double(q, i + 1);
        // Stored values are v[0] to v[2], the sums v[3] to v[5]; each pair is three apart. One
        // disagreement is enough to list the customer.
        if (!same(v[0], v[3]) || !same(v[1], v[4]) || !same(v[2], v[5])) {
            const std::string gono = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
            // Details are printed for the first ten customers at most, while the set still takes
            // every one.
            if (verbose && f.inconsistent.size() < 10)
                std::printf("  customer %s: Outpay %.4f / rows %.4f, MiPay %.4f / rows %.4f, BonusJanPay %.4f / rows %.4f\n",
                            gono.c_str(), v[0], v[3], v[1], v[4], v[2], v[5]);
            f.inconsistent.insert(gono);
        }
    }
    // A sale moves pieces from one side of this sum to the other: stock 10 with 5 sold is 15, and
    // after selling 3 it is 7 and 8, still 15. total() gives 0 instead of NULL for an empty table,
    // so the sum stays a number.
    bare::Stmt stock(db, "SELECT (SELECT total(Jaego) FROM \"Sangpum\") + "
                         "(SELECT total(Su) FROM \"SangpumOut\" WHERE Ggubun = '판매')");
    if (stock.row())
        f.stock = sqlite3_column_double(stock, 0);
    // Counts the five tables that sales write to. Pet is left out, although its MiPay goes into
    // the customers' totals.
    bare::Stmt rows(db, "SELECT (SELECT count(*) FROM \"Inout\") + (SELECT count(*) FROM \"Clinic\") + "
                        "(SELECT count(*) FROM \"Cross\") + (SELECT count(*) FROM \"InoutChk\") + "
                        "(SELECT count(*) FROM \"SangpumOut\")");
    if (rows.row())
        f.rows = sqlite3_column_int64(rows, 0);
    // sqlite_sequence keeps the highest row number an AUTOINCREMENT table has given, and deleting
    // stays does not lower it, so the difference between two checks is the number of check-ins. A
    // table without an entry there counts as 0.
    bare::Stmt hotel(db, "SELECT (SELECT count(*) FROM \"InoutChk\"), (SELECT count(*) FROM \"Hotel\"), "
                         "(SELECT coalesce(max(seq), 0) FROM sqlite_sequence WHERE name = 'Hotel')");
    if (hotel.row()) {
        f.checkOuts = sqlite3_column_int64(hotel, 0);
        f.stays = sqlite3_column_int64(hotel, 1);
        f.checkIns = sqlite3_column_int64(hotel, 2);
    }
    return f;
}

// Looks at an existing shop without starting a child. It returns 2 when there is no shop in the
// directory, and 1 when the file is damaged or any customer disagrees.
int checkOnly(const QString& dir)
{
    const QString dataDir = shopgen::existingShop(dir);
    if (dataDir.isEmpty()) {
        std::fprintf(stderr, "vetly-killtest: no shop in %s\n", qPrintable(dir));
        return 2;
    }
    const Findings f = check(store::CreateDB::databasePath(dataDir), true);
    std::printf("%s: integrity %s, %zu inconsistent customers, %lld history rows\n",
                qPrintable(store::CreateDB::databasePath(dataDir)), qPrintable(f.integrity), f.inconsistent.size(),
                static_cast<long long>(f.rows));
    return f.sound && f.inconsistent.empty() ? 0 : 1;
}

// ---- the parent: start, kill, check ------------------------------------------

struct Options {
    // The delay is the upper limit of the random wait, counted from the child's first output. The
    // seed of 0 is a placeholder that main replaces before the test starts.
    int kills = 200;
    int maxDelayMs = 300;
    quint64 seed = 0;
    QString dir;
};

// Returns the status for bad arguments, so callers can print the help and leave in one statement.
int usage()
{
    std::fprintf(stderr, "usage: vetly-killtest [--kills N] [--max-delay MS] [--seed S] [--dir DIR]\n"
                         "       vetly-killtest --check DIR\n"
                         "VETLY_KILLTEST_SEED=S in the environment replays a run as --seed S does.\n");
    return 2;
}

int killTest(const Options& o)
{
    // Has to live as long as the whole test: the directory is deleted with this object, and every
    // child works inside it.
    std::unique_ptr<QTemporaryDir> tmp;
    QString home = o.dir;
    if (home.isEmpty()) {
        tmp = std::make_unique<QTemporaryDir>();
        if (!tmp->isValid()) {
            std::fprintf(stderr, "vetly-killtest: cannot create a temporary directory\n");
            return 2;
        }
        home = tmp->path();
    } else if (!QDir().mkpath(home)) {
        std::fprintf(stderr, "vetly-killtest: cannot create %s\n", qPrintable(home));
        return 2;
    }
    QString dataDir;
    try {
        // A small shop: a hundred customers with their history.
        dataDir = shopgen::generate(home, shopgen::Size().scaled(0.005)).dataDir;
    } catch (const store::Error& e) {
        std::fprintf(stderr, "vetly-killtest: %s\n", qPrintable(e.text()));
        return 2;
    }
    const QString file = store::CreateDB::databasePath(dataDir);
    // SQLite names the rollback journal after the database file with this ending.
    const QString journal = file + QStringLiteral("-journal");
    // The reference for everything later, so it is taken before the first child touches the shop.
    const Findings start = check(file, true);
    std::printf("shop %s: %lld history rows, %zu inconsistent customers before the first kill\n", qPrintable(file),
                static_cast<long long>(start.rows), start.inconsistent.size());
    std::fflush(stdout);

    std::printf("seed %llu (replay with --seed %llu)\n", static_cast<unsigned long long>(o.seed),
                static_cast<unsigned long long>(o.seed));
    std::fflush(stdout);
    // Gives two numbers for each kill, first the child's seed and then the delay. Keeping that
    // order is what lets a printed seed replay the same run.
    std::mt19937_64 rng(o.seed);
    // Customers that disagreed before the first kill are in the set from the start: they are not
    // announced again later, but they do count in the final result.
    std::set<std::string> inconsistent = start.inconsistent;
    int unsound = start.sound ? 0 : 1, stockMoved = 0, journals = 0;
    qint64 staysLeft = 0;
    Findings before = start;
    for (int k = 1; k <= o.kills; ++k) {
        QProcess p;
        // The child's error messages go straight to the parent's stderr, which leaves its stdout
        // to signal that it is ready.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same program again with --child, so both sides come from one build.
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), dataDir, QString::number(rng())});
        // Waits for the process and then for its first output, which Seller::run sends once the
        // data module is open and the scratch tables are empty. Counting from there keeps start-up
        // out of the kill delay.
        if (!p.waitForStarted(10000) || !p.waitForReadyRead(20000)) {
            std::fprintf(stderr, "vetly-killtest: the child did not start (run %d)\n", k);
            p.kill();
            p.waitForFinished(5000);
            return 2;
        }
        // The limit itself can be drawn: 300 gives 0 to 300 milliseconds.
        QThread::msleep(static_cast<unsigned long>(rng() % quint64(o.maxDelayMs + 1)));
        if (p.state() != QProcess::Running) {
            std::fprintf(stderr, "vetly-killtest: the child stopped by itself (run %d)\n", k);
            return 2;
        }
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        // The file is examined only after the process has ended, since a living one would still
        // hold its locks.
        p.waitForFinished(10000);

        // A journal left behind means the kill fell inside a transaction.
        if (QFileInfo(journal).size() > 0)
            ++journals;
        // Comes after the look at the journal, because reading the database rolls the journal back
        // and its trace would be gone.
        const Findings f = check(file, false);
        if (!f.sound) {
            ++unsound;
            std::printf("kill %d: integrity_check: %s\n", k, qPrintable(f.integrity));
        }
        // insert reports whether the customer is new to the set, so each one is announced once, at
        // the first kill that shows it.
        for (const std::string& g : f.inconsistent)
            if (inconsistent.insert(g).second)
                std::printf("kill %d: customer %s no longer agrees with its rows\n", k, g.c_str());
        // Compared with the very first state, not the previous one: once the sum has moved, each
        // later kill counts again until it returns to the old figure.
        if (!same(f.stock, start.stock)) {
            ++stockMoved;
            std::printf("kill %d: stock and goods sold add up to %.0f, not %.0f\n", k, f.stock, start.stock);
        }
        // A check-out settles the stay and then takes it out of the hotel in a
        // commit of its own: stays checked out in this run less stays gone.
        const qint64 gone = before.stays + (f.checkIns - before.checkIns) - f.stays;
        // For example, with 4 stays before, 3 new check-ins and 5 stays now, 2 have gone; if 3
        // check-outs were written in that time, 1 stay was settled but is still in the hotel.
        staysLeft += (f.checkOuts - before.checkOuts) - gone;
        // Replaced only after the differences above are taken; after the loop it holds the last
        // check's findings, which the summary uses.
        before = f;
        if (k % 50 == 0) {
            std::printf("  %d kills, %lld rows added so far\n", k, static_cast<long long>(f.rows - start.rows));
            std::fflush(stdout);
        }
    }
    // Journals and stays left in the hotel are given for information and do not affect the exit
    // status.
    std::printf("%lld history rows added; %d kills left a journal (inside a transaction); "
                "%d databases failed integrity_check; stock moved apart %d times; "
                "%lld stays checked out but left in the hotel\n",
                static_cast<long long>(before.rows - start.rows), journals, unsound, stockMoved,
                static_cast<long long>(staysLeft));
    std::printf("%d kills, %zu inconsistent customers (seed %llu)\n", o.kills, inconsistent.size(),
                static_cast<unsigned long long>(o.seed));
    // Passes when no customer disagreed, no integrity check failed and the stock sum held at every
    // kill.
    return inconsistent.empty() && unsound == 0 && stockMoved == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The program's own name is dropped, so args[0] is the first real argument.
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--child") && args.size() == 3)
        return child(args[1], args[2].toULongLong());
    // The two modes need their exact number of arguments; with any other number they fall through
    // to the option loop, which does not know them and prints the usage.
    if (args.value(0) == QLatin1String("--check") && args.size() == 2)
        return checkOnly(args[1]);
    Options o;
    // The weakest of three sources: the environment variable replaces this random seed, and
    // --seed, read later in the loop, replaces both.
    o.seed = QRandomGenerator::system()->generate64();
    if (qEnvironmentVariableIsSet("VETLY_KILLTEST_SEED")) {
        bool ok = false;
        o.seed = qEnvironmentVariable("VETLY_KILLTEST_SEED").toULongLong(&ok);
        // A variable that is set but is not a number ends in the usage text instead of quietly
        // running with another seed.
        if (!ok)
            return usage();
    }
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Guards the ++i in the branches below, which steps over the option's value. An option
        // given last without its value matches no branch and prints the usage.
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--kills") && hasValue)
            o.kills = args[++i].toInt(&ok);
        else if (a == QLatin1String("--max-delay") && hasValue)
            o.maxDelayMs = args[++i].toInt(&ok);
        else if (a == QLatin1String("--seed") && hasValue)
            o.seed = args[++i].toULongLong(&ok);
        else if (a == QLatin1String("--dir") && hasValue)
            o.dir = args[++i];
        else
            return usage();
        // Checked after each option, so the first bad one stops the program. At least one kill is
        // required, while a delay of 0 is allowed and kills the child as soon as it has reported
        // ready.
        if (!ok || o.kills < 1 || o.maxDelayMs < 0)
            return usage();
    }
    return killTest(o);
}
