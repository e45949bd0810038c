// The goods till and the stock-in on a shop of real size (2,000 products,
// 100,000 stock movements): a scanned barcode found and its line added, a
// ten-line sale (rows, stock, customer) and a ten-line stock-in (rows, stock,
// vendor) each through the rules, beside a bare sqlite3 transaction doing
// the same writes on the same file with the same pragmas.
#include "BareSqlite.h"
#include "shopgen.h"
#include "sales/ProductSale.h"
#include "sales/Settlement.h"
#include "stock/GoodsLines.h"
#include "stock/StockIn.h"
#include "store/Audit.h"
#include "store/CreateDB.h"
#include "store/uDm.h"
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Set once in main before the benchmarks start; databaseFile() builds the path from it at each
// call.
QString g_dataDir;
std::string databaseFile() { return store::CreateDB::databasePath(g_dataDir).toUtf8().toStdString(); }

using bare::Bare;
using bare::Stmt;
using Steady = std::chrono::steady_clock;

// SQLite calls this as a transaction is about to commit. Returning 0 lets the commit go on; any
// other value would turn it into a rollback.
int countCommit(void* counter)
{
    ++*static_cast<long*>(counter);
    return 0;
}

// A fixed day for both sides, so their rows carry the same date and a run does not depend on the
// clock.
const QString kDate = QStringLiteral("2025-12-31");
constexpr int kLines = 10;

// The stock is the figure read before a run, and Snapshot::restore writes it back.
struct Product {
    qint64 code;
    std::string barcode, name;
    double price, cost, stock;
};

// Ten products spread over the list, and what a scan looks for.
std::vector<Product> someProducts(sqlite3* db, int n)
{
    std::vector<Product> out;
    // A NULL barcode fails the comparison as well as an empty one, so the rows read here have
    // something to scan. The fixed order makes both sides pick the same products.
    Stmt q(db, "SELECT SangpumCode, BarCode, SangPumName, OutPay, LastInPay, Jaego FROM Sangpum "
               "WHERE BarCode <> '' ORDER BY SangpumCode");
    std::vector<Product> all;
    // The texts are copied into strings at once, because SQLite's pointers are good only until the
    // next step.
    while (q.row())
        all.push_back({sqlite3_column_int64(q, 0), reinterpret_cast<const char*>(sqlite3_column_text(q, 1)),
                       reinterpret_cast<const char*>(sqlite3_column_text(q, 2)), sqlite3_column_double(q, 3),
                       sqlite3_column_double(q, 4), sqlite3_column_double(q, 5)});
    // The pick below takes a remainder by the list's size, which must not be zero.
    if (all.empty())
        throw std::runtime_error("no products");
    // Steps of 197 from 13 spread the picks: with 2,000 products they are 13, 210, 407 and so on
    // to 1983, then 2180 wraps to 180. As 197 is prime, no product comes twice before the list is
    // used up, unless its size is a multiple of 197.
    for (int i = 0; i < n; ++i)
        out.push_back(all[(size_t(i) * 197 + 13) % all.size()]);
    return out;
}

// The mark for later deletes. An empty table gives 0, so "rowid > 0" then takes out whatever was
// added. The table name is pasted in because SQL cannot bind a name.
qint64 maxRowId(sqlite3* db, const char* table)
{
    Stmt q(db, std::string("SELECT coalesce(max(rowid), 0) FROM \"") + table + "\"");
    return q.row() ? sqlite3_column_int64(q, 0) : 0;
}

// Everything a benchmark changed put back: the rows it added, the stock of
// its products, the customer's and the vendor's figures.
struct Snapshot {
    // New rows get rowids above the highest one present, so deleting above these marks removes the
    // added rows and leaves the older ones.
    qint64 outRows = 0, inRows = 0, auditRows = 0;
    std::vector<Product> products;
    std::string gomast, company;   // the rows' figures as SQL to run back

    // Has to be built before the benchmark's first write, warm-up included, or the changed figures
    // would be kept as the shop's own.
    explicit Snapshot(sqlite3* db, const std::vector<Product>& p) : products(p)
    {
        outRows = maxRowId(db, "SangpumOut");
        inRows = maxRowId(db, "SangpumIn");
        auditRows = maxRowId(db, "Audit");
        // The query writes an UPDATE with the present figures in it, such as "... Incount=3,
        // LastDate='2025-12-30' WHERE rowid=...". quote() puts the marks around the date and turns
        // a missing one into NULL. With 20,000 customers the offset is 10,000, so it is the
        // 10,001st row, the one Module selects as record count / 2 + 1.
        Stmt g(db, "SELECT 'UPDATE Gomast SET Outpay=' || Outpay || ', MiPay=' || MiPay || ', BonusJanPay=' || "
                   "BonusJanPay || ', Incount=' || Incount || ', LastDate=' || quote(LastDate) || ' WHERE rowid=' || "
                   "rowid FROM Gomast ORDER BY rowid LIMIT 1 OFFSET (SELECT count(*) FROM Gomast) / 2");
        if (g.row())
            gomast = reinterpret_cast<const char*>(sqlite3_column_text(g, 0));
        Stmt c(db, "SELECT 'UPDATE Company SET InPay=' || InPay || ', BanPay=' || BanPay || ', OutPay=' || OutPay || "
                   "', JanPay=' || JanPay || ' WHERE rowid=' || rowid FROM Company ORDER BY rowid LIMIT 1");
        if (c.row())
            company = reinterpret_cast<const char*>(sqlite3_column_text(c, 0));
    }
    // Opens its own connection, so no transaction of the benchmark may still be open when it is
    // called.
    void restore() const
    {
        Bare db(databaseFile());
        db.exec(("DELETE FROM SangpumOut WHERE rowid > " + std::to_string(outRows)).c_str());
        db.exec(("DELETE FROM SangpumIn WHERE rowid > " + std::to_string(inRows)).c_str());
        db.exec(("DELETE FROM Audit WHERE rowid > " + std::to_string(auditRows)).c_str());
        db.exec("DELETE FROM SangpumInTmp");
        // The old stock is written as it was, not added back, so it does not matter how many sales
        // or receipts ran.
        for (const Product& p : products)
            db.exec(("UPDATE Sangpum SET Jaego = " + std::to_string(p.stock) + " WHERE SangpumCode = "
                     + std::to_string(p.code)).c_str());
        // Empty when the table had no row to keep.
        if (!gomast.empty())
            db.exec(gomast.c_str());
        if (!company.empty())
            db.exec(company.c_str());
    }
};

// VETLY_BENCH_NO_AUDIT=1: the program's side without the change log, to see its share.
struct Module {
    // Owned here, while the global Dm merely points at it.
    std::unique_ptr<TDm> dm;
    // Grows across the iterations; the counters divide it by their number.
    long commits = 0;
    qint64 logMark = 0;
    Module()
    {
        // The goods, sales and stock calls below are given no module, so the global must be set
        // before the first of them.
        dm = std::make_unique<TDm>(g_dataDir);
        Dm = dm.get();
        if (qEnvironmentVariableIntValue("VETLY_BENCH_NO_AUDIT") == 1)
            store::audit::uninstall(*dm->db());
        // Taken before the benchmark writes anything through this module, so rows above it come
        // from this run.
        logMark = maxRowId(dm->db()->handle(), "Audit");
        // The customer and vendor the snapshot keeps.
        dm->DbGomast->setRecNo(dm->DbGomast->recordCount() / 2 + 1);
        dm->DbCompany->first();
    }
    ~Module()
    {
        // The log rows the runs wrote go too, so the shop stays as generated.
        try {
            // The log is taken off first, so the delete that follows runs without it.
            store::audit::uninstall(*dm->db());
            dm->db()->exec(QStringLiteral("DELETE FROM Audit WHERE rowid > ?"), {logMark});
        } catch (const std::exception& e) {
            // Caught here because an exception leaving a destructor would end the program.
            std::fprintf(stderr, "bench_goods: %s\n", e.what());
        }
        // Members are destroyed after this body, so the global is cleared while the module still
        // exists and never points at a dead one.
        Dm = nullptr;
    }
    // Switched on around the timed call alone, so commits made while the lines are filled are left
    // out of the count.
    void count(bool on) { sqlite3_commit_hook(dm->db()->handle(), on ? countCommit : nullptr, &commits); }
};

// Marks the run as failed; Summary passes over such runs, so no figure is printed for it.
void skip(benchmark::State& state, const std::exception& e) { state.SkipWithError(e.what()); }

// Times a scan from barcode to new total. Its 50 products match the 50 iterations, so a repetition
// scans each pick once. The lines stay until the end, so later scans total a longer list than the
// first.
void BM_ScanAddsLine(benchmark::State& state)
{
    try {
        std::vector<Product> products;
        {
            // The block closes this connection before the module opens its own.
            Bare db(databaseFile());
            products = someProducts(db, 50);
        }
        Module m;
        size_t i = 0;
        for (auto _ : state) {
            const QString code = QString::fromStdString(products[i++ % products.size()].barcode);
            const auto t0 = Steady::now();
            // addLine is told no product, so the barcode has to be found first; a failed search
            // skips it and ends the benchmark with an error.
            if (!goods::findBarcode(code) || !goods::addLine(goods::LineKind::Sale))
                throw std::runtime_error("barcode not found");
            // The total is part of what a scan shows. DoNotOptimize keeps the compiler from
            // dropping a result nobody uses.
            benchmark::DoNotOptimize(goods::total());
            const auto t1 = Steady::now();
            // In seconds, as the library expects; the unit set at registration affects the display
            // alone.
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        }
        goods::dropLines();
    } catch (const std::exception& e) {
        skip(state, e);
    }
}

// Puts the products in as scanned lines of quantity 2, the same quantity bareLines writes.
// setQuantity names no line, so it has to come right after its addLine.
void fillLines(goods::LineKind kind, const std::vector<Product>& products)
{
    for (const Product& p : products) {
        if (!goods::findBarcode(QString::fromStdString(p.barcode)) || !goods::addLine(kind))
            throw std::runtime_error("barcode not found");
        goods::setQuantity(2);
    }
}

// Times the program's sale of ten lines. The snapshot is taken first, untimed sales follow, then
// the timed ones, and the shop is put back after the module has closed.
void BM_SellTenLines(benchmark::State& state)
{
    try {
        // A pointer, because the snapshot is made in the inner block where its connection lives
        // but is needed after it.
        std::unique_ptr<Snapshot> snap;
        std::vector<Product> products;
        {
            Bare db(databaseFile());
            products = someProducts(db, kLines);
            snap = std::make_unique<Snapshot>(db, products);
        }
        {
            Module m;
            sales::GoodsSale sale{sales::kCash, kDate, QString()};
            // The bare reference prepares its statements before it is timed;
            // untimed sales do the same for the program's (a counter prepares
            // them once per session). Two: the day's first visit writes the
            // customer's visit fields too, a later sale only the amounts.
            for (int warm = 0; warm < 2; ++warm) {
                fillLines(goods::LineKind::Sale, products);
                sales::sellGoods(sale);
            }
            for (auto _ : state) {
                // Filled anew for each sale and before the clock starts, so the figure holds the
                // sale without the scanning.
                fillLines(goods::LineKind::Sale, products);
                m.count(true);
                const auto t0 = Steady::now();
                if (!sales::sellGoods(sale))
                    throw std::runtime_error("nothing sold");
                // The clock is read before the hook is taken off, so removing it costs the figure
                // nothing.
                const auto t1 = Steady::now();
                m.count(false);
                state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
            }
            // Divided by the iterations: 10 commits over 10 sales show as 1.
            state.counters["commits_per_apply"] = benchmark::Counter(double(m.commits), benchmark::Counter::kAvgIterations);
        }
        // Runs after the inner block has destroyed the module, so its log rows are gone and its
        // connection no longer competes for the file. The warm-up sales are undone with the timed
        // ones.
        snap->restore();
    } catch (const std::exception& e) {
        skip(state, e);
    }
}

// The same course as the sale, with lines priced for stock-in and moveLines in the timed part.
void BM_StockInTenLines(benchmark::State& state)
{
    try {
        std::unique_ptr<Snapshot> snap;
        std::vector<Product> products;
        {
            Bare db(databaseFile());
            products = someProducts(db, kLines);
            snap = std::make_unique<Snapshot>(db, products);
        }
        {
            Module m;
            fillLines(goods::LineKind::StockIn, products);   // untimed: the statements prepared, as the bare side's are
            stock::moveLines(stock::Movement::Receive, kDate);
            for (auto _ : state) {
                fillLines(goods::LineKind::StockIn, products);
                m.count(true);
                const auto t0 = Steady::now();
                if (!stock::moveLines(stock::Movement::Receive, kDate))
                    throw std::runtime_error("nothing received");
                // As in the sale, the clock stops before the hook is removed.
                const auto t1 = Steady::now();
                m.count(false);
                state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
            }
            state.counters["commits_per_apply"] = benchmark::Counter(double(m.commits), benchmark::Counter::kAvgIterations);
        }
        snap->restore();
    } catch (const std::exception& e) {
        skip(state, e);
    }
}

// VETLY_BENCH_BARE_AUDIT=1: the bare reference also writes one change-log
// row per row it writes, as the program does, so both sides write the same
// rows; the ratio then shows the program's own cost.
struct BareLog {
    // Read once when the object is made, so a run logs throughout or not at all.
    bool on = qEnvironmentVariableIntValue("VETLY_BENCH_BARE_AUDIT") == 1;
    // Prepared even when the log is off, which happens before the clock starts.
    Stmt ins;
    explicit BareLog(sqlite3* db)
        : ins(db, "INSERT INTO Audit (At, Account, TableName, Action, RowKey, Gono, Changes) VALUES (?,?,?,?,?,?,?)")
    {
    }
    // Changes as the program writes them: field names with [old, new].
    void row(const char* table, const std::string& action, const std::string& key, const std::string& gono,
             const std::string& changes)
    {
        if (!on)
            return;
        // Fixed texts kept for the whole program, so they can be bound without a copy and no time
        // is spent asking for the date.
        static const std::string at = "2025-12-31 10:00:00", account = "관리자";
        sqlite3_bind_text(ins, 1, at.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 2, account.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 3, table, -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 4, action.c_str(), -1, SQLITE_STATIC);
        // Copied by SQLite, since callers pass strings that are gone once the call returns, while
        // the binding stays on the statement.
        sqlite3_bind_text(ins, 5, key.c_str(), -1, SQLITE_TRANSIENT);
        // Stock and vendor rows concern no customer and are logged with NULL here.
        if (gono.empty())
            sqlite3_bind_null(ins, 6);
        else
            sqlite3_bind_text(ins, 6, gono.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 7, changes.c_str(), -1, SQLITE_TRANSIENT);
        ins.row();
        // A stepped statement takes no new bindings until it is reset, so done() follows before
        // the next row.
        ins.done();
    }
};

// Fifteen significant digits without trailing zeros: 1200.0 becomes 1200 and 0.1 stays 0.1. The
// longest such text fits well within 40 characters.
std::string num(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// The scratch lines as the dialog leaves them, in bare sqlite3.
void bareLines(Stmt& line, const std::vector<Product>& products, bool sale)
{
    for (const Product& p : products) {
        // A sale is priced at the selling price, a stock-in at the last purchase price.
        const double price = sale ? p.price : p.cost;
        sqlite3_bind_int64(line, 1, p.code);
        // Not copied: the products must outlive the use of this statement, and they do in both
        // callers.
        sqlite3_bind_text(line, 2, p.barcode.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(line, 3, p.name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(line, 4, 2);
        sqlite3_bind_double(line, 5, price);
        // The line's sum for the quantity of 2 bound above: a price of 1500 gives 3000.
        sqlite3_bind_double(line, 6, price * 2);
        sqlite3_bind_double(line, 7, p.price);
        line.row();
        line.done();
    }
}

// The program keeps the goods lines in a temporary table of its connection;
// the bare reference does the same, so both write the same rows to the file.
void linesOnConnection(sqlite3* db)
{
    // Reads the table's own definition from the file, so the temporary copy has the same columns.
    Stmt ddl(db, "SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = 'SangpumInTmp'");
    if (!ddl.row())
        throw std::runtime_error("no SangpumInTmp");
    // Copied before done(), which ends the life of SQLite's pointer.
    std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(ddl, 0));
    ddl.done();
    // SQLite stores the definition starting with "CREATE TABLE"; swapping those 12 characters
    // makes it temporary. An unqualified name finds a temporary table before the one in the file,
    // so this must run before statements on SangpumInTmp are prepared.
    sql.replace(0, std::string("CREATE TABLE").size(), "CREATE TEMP TABLE");
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The order of the markers is the one bareLines binds by number.
const char* const kLineInsert =
    "INSERT INTO SangpumInTmp (SangpumCode, BarCode, SangpumName, Su, Danga, SumPay, SalePay) VALUES (?,?,?,?,?,?,?)";
// Both bare benchmarks read these columns by position: 0 code, 1 barcode, 2 name, 3 quantity, 4
// price, 5 sum. Rowid order keeps the lines as they were entered.
const char* const kLinesRead = "SELECT SangpumCode, BarCode, SangpumName, Su, Danga, SumPay FROM SangpumInTmp ORDER BY rowid";

// The sale in plain SQLite. Customer and rate are read and the statements prepared before the
// clock; the timed part is one transaction that adds the sale rows, lowers the stock, empties the
// lines and updates the customer.
void BM_BareSellTenLines(benchmark::State& state)
{
    try {
        Bare db(databaseFile());
        linesOnConnection(db);
        const std::vector<Product> products = someProducts(db, kLines);
        Snapshot snap(db, products);
        // The same middle customer as Snapshot keeps. A missing last date is read as an empty
        // text, which sorts before any date.
        Stmt customer(db, "SELECT rowid, Gono, Name, Outpay, BonusJanPay, Incount, coalesce(LastDate, '') FROM Gomast "
                          "ORDER BY rowid LIMIT 1 OFFSET (SELECT count(*) FROM Gomast) / 2");
        customer.row();
        const qint64 rowId = sqlite3_column_int64(customer, 0);
        const std::string gono = reinterpret_cast<const char*>(sqlite3_column_text(customer, 1));
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(customer, 2));
        // Kept in memory and carried from one sale to the next, so the timed part never reads the
        // customer again.
        double outpay = sqlite3_column_double(customer, 3), bonus = sqlite3_column_double(customer, 4);
        double incount = sqlite3_column_double(customer, 5);
        std::string last = reinterpret_cast<const char*>(sqlite3_column_text(customer, 6));
        customer.done();
        Stmt rate(db, "SELECT CashSale FROM Setup");
        // A percentage, or 0 when Setup has no row.
        const double r = rate.row() ? sqlite3_column_double(rate, 0) : 0;
        rate.done();
        Stmt line(db, kLineInsert), lines(db, kLinesRead);
        // MiPay is a literal 0 and takes no marker, so BonusPoint is marker 14, not 15.
        Stmt ins(db, "INSERT INTO SangpumOut (Gono, Name, Ggubun, GDate, GMonth, SangpumCode, Barcode, SangpumName, "
                     "Su, Danga, PayGubun, OutPay, InPay, MiPay, BonusPoint, Damdang, Bigo) "
                     "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,0,?,'','')");
        Stmt jaego(db, "UPDATE Sangpum SET Jaego = Jaego - ? WHERE SangpumCode = ?");
        Stmt empty(db, "DELETE FROM SangpumInTmp");
        Stmt update(db, "UPDATE Gomast SET Outpay = ?, BonusJanPay = ?, Incount = ?, LastDate = ? WHERE rowid = ?");
        // Prepared like the rest, so no SQL is parsed inside the timed part.
        Stmt begin(db, "BEGIN"), commit(db, "COMMIT");
        BareLog log(db);
        const std::string added = QStringLiteral("신규").toStdString(), changed = QStringLiteral("수정").toStdString();
        // The month is the first seven characters: "2025-12-31" gives "2025-12".
        const std::string date = kDate.toStdString(), month = date.substr(0, 7), kind = sales::kCash.toStdString(),
                          sale = QStringLiteral("판매").toStdString();
        long commits = 0;
        for (auto _ : state) {
            bareLines(line, products, true);
            // Set after the lines are written, so their own commits are not counted.
            sqlite3_commit_hook(db, countCommit, &commits);
            const auto t0 = Steady::now();
            begin.row();
            begin.done();
            double total = 0;
            while (lines.row()) {
                const double amount = sqlite3_column_double(lines, 5);
                const int su = sqlite3_column_int(lines, 3);
                sqlite3_bind_text(ins, 1, gono.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(ins, 2, name.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(ins, 3, sale.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(ins, 4, date.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(ins, 5, month.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int64(ins, 6, sqlite3_column_int64(lines, 0));
                // Copied, because the pointer belongs to the current row of the read and dies at
                // its next step.
                sqlite3_bind_text(ins, 7, reinterpret_cast<const char*>(sqlite3_column_text(lines, 1)), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ins, 8, reinterpret_cast<const char*>(sqlite3_column_text(lines, 2)), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(ins, 9, su);
                sqlite3_bind_double(ins, 10, sqlite3_column_double(lines, 4));
                sqlite3_bind_text(ins, 11, kind.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_double(ins, 12, amount);
                sqlite3_bind_double(ins, 13, amount);
                // The rate is a percentage: 3000 at a rate of 5 gives 150 points.
                sqlite3_bind_double(ins, 14, amount * r / 100);
                ins.row();
                ins.done();
                // Tested here as well as in row(), since the long text would otherwise be built
                // before the call could turn back.
                if (log.on) {
                    // Read before the log row goes in, because that insert changes the last rowid.
                    const std::string no = std::to_string(sqlite3_last_insert_rowid(db));
                    const std::string code = std::to_string(sqlite3_column_int64(lines, 0));
                    log.row("SangpumOut", added, "{\"No\":" + no + "}", gono,
                            "{\"No\":[null," + no + "],\"Gono\":[null,\"" + gono + "\"],\"Name\":[null,\"" + name
                                + "\"],\"Ggubun\":[null,\"" + sale + "\"],\"GDate\":[null,\"" + date
                                + "\"],\"GMonth\":[null,\"" + month + "\"],\"SangpumCode\":[null," + code
                                + "],\"Barcode\":[null,\"" + reinterpret_cast<const char*>(sqlite3_column_text(lines, 1))
                                + "\"],\"SangpumName\":[null,\"" + reinterpret_cast<const char*>(sqlite3_column_text(lines, 2))
                                + "\"],\"Su\":[null," + std::to_string(su) + "],\"Danga\":[null,"
                                + num(sqlite3_column_double(lines, 4)) + "],\"PayGubun\":[null,\"" + kind
                                + "\"],\"OutPay\":[null," + num(amount) + "],\"InPay\":[null," + num(amount)
                                + "],\"MiPay\":[null,0.0],\"BonusPoint\":[null," + num(amount * r / 100)
                                + "],\"Damdang\":[null,\"\"],\"Bigo\":[null,\"\"]}");
                }
                sqlite3_bind_int(jaego, 1, su);
                sqlite3_bind_int64(jaego, 2, sqlite3_column_int64(lines, 0));
                jaego.row();
                jaego.done();
                if (log.on) {
                    const std::string code = std::to_string(sqlite3_column_int64(lines, 0));
                    // Counts from 1000, so two sold are logged as [1000,998]; no extra read of the
                    // stock enters the timed part.
                    log.row("Sangpum", changed, "{\"SangpumCode\":" + code + "}", std::string(),
                            "{\"Jaego\":[" + num(1000) + "," + num(1000 - su) + "]}");
                }
                total += amount;
            }
            // The read is ended before the table it walks over is emptied.
            lines.done();
            empty.row();
            empty.done();
            outpay += total;
            bonus += total * r / 100;
            // Dates compare as text. The first sale of the day counts a visit and moves the date;
            // later sales find the two equal and change the amounts alone.
            if (last < date) {
                incount += 1;
                last = date;
            }
            sqlite3_bind_double(update, 1, outpay);
            sqlite3_bind_double(update, 2, bonus);
            sqlite3_bind_double(update, 3, incount);
            sqlite3_bind_text(update, 4, last.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(update, 5, rowId);
            update.row();
            update.done();
            // The old figures are worked back from the new ones, as the variables already hold the
            // sums after the sale.
            log.row("Gomast", changed, "{\"No\":" + std::to_string(rowId) + "}", gono,
                    "{\"Outpay\":[" + num(outpay - total) + "," + num(outpay) + "],\"BonusJanPay\":["
                        + num(bonus - total * r / 100) + "," + num(bonus) + "]}");
            // The hook fires here, once per sale, which is the count the program's side is held
            // against.
            commit.row();
            commit.done();
            const auto t1 = Steady::now();
            sqlite3_commit_hook(db, nullptr, nullptr);
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        }
        state.counters["commits_per_apply"] = benchmark::Counter(double(commits), benchmark::Counter::kAvgIterations);
        // The last transaction is committed by now, so the connection restore() opens can write.
        snap.restore();
    } catch (const std::exception& e) {
        skip(state, e);
    }
}

// The stock-in in plain SQLite, built like the bare sale: one timed transaction adds the receipt
// rows, raises the vendor's figures, then the stock, and empties the lines.
void BM_BareStockInTenLines(benchmark::State& state)
{
    try {
        Bare db(databaseFile());
        linesOnConnection(db);
        const std::vector<Product> products = someProducts(db, kLines);
        Snapshot snap(db, products);
        // The first vendor by rowid, the one whose figures the snapshot keeps.
        Stmt vendor(db, "SELECT rowid, Code, Sangho, InPay, JanPay FROM Company ORDER BY rowid LIMIT 1");
        if (!vendor.row())
            throw std::runtime_error("no vendor");
        const qint64 rowId = sqlite3_column_int64(vendor, 0);
        const qint64 code = sqlite3_column_int64(vendor, 1);
        const std::string sangho = reinterpret_cast<const char*>(sqlite3_column_text(vendor, 2));
        // Running figures again: each receipt adds to what the one before it left.
        double inPay = sqlite3_column_double(vendor, 3), janPay = sqlite3_column_double(vendor, 4);
        vendor.done();
        Stmt line(db, kLineInsert), lines(db, kLinesRead);
        Stmt ins(db, "INSERT INTO SangpumIn (Ggubun, GDate, GMonth, Companycode, CompanyName, SangpumCode, BarCode, "
                     "SangpumName, Su, Danga, SumPay, Bigo) VALUES (?,?,?,?,?,?,?,?,?,?,?,'')");
        Stmt jaego(db, "UPDATE Sangpum SET Jaego = Jaego + ? WHERE SangpumCode = ?");
        Stmt empty(db, "DELETE FROM SangpumInTmp");
        Stmt update(db, "UPDATE Company SET InPay = ?, JanPay = ? WHERE rowid = ?");
        Stmt begin(db, "BEGIN"), commit(db, "COMMIT");
        BareLog log(db);
        const std::string added = QStringLiteral("신규").toStdString(), changed = QStringLiteral("수정").toStdString();
        const std::string date = kDate.toStdString(), month = date.substr(0, 7),
                          kind = QStringLiteral("매입").toStdString();
        long commits = 0;
        for (auto _ : state) {
            bareLines(line, products, false);
            sqlite3_commit_hook(db, countCommit, &commits);
            const auto t0 = Steady::now();
            begin.row();
            begin.done();
            double total = 0;
            // Code and quantity are set aside during the read, because the stock is written after
            // the read has ended.
            std::vector<std::pair<qint64, int>> moves;
            while (lines.row()) {
                const double amount = sqlite3_column_double(lines, 5);
                total += amount;
                moves.emplace_back(sqlite3_column_int64(lines, 0), sqlite3_column_int(lines, 3));
                sqlite3_bind_text(ins, 1, kind.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(ins, 2, date.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(ins, 3, month.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int64(ins, 4, code);
                sqlite3_bind_text(ins, 5, sangho.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int64(ins, 6, sqlite3_column_int64(lines, 0));
                sqlite3_bind_text(ins, 7, reinterpret_cast<const char*>(sqlite3_column_text(lines, 1)), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ins, 8, reinterpret_cast<const char*>(sqlite3_column_text(lines, 2)), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(ins, 9, sqlite3_column_int(lines, 3));
                sqlite3_bind_double(ins, 10, sqlite3_column_double(lines, 4));
                sqlite3_bind_double(ins, 11, amount);
                ins.row();
                ins.done();
                if (log.on) {
                    const std::string no = std::to_string(sqlite3_last_insert_rowid(db));
                    log.row("SangpumIn", added, "{\"No\":" + no + "}", std::string(),
                            "{\"No\":[null," + no + "],\"Ggubun\":[null,\"" + kind + "\"],\"GDate\":[null,\"" + date
                                + "\"],\"GMonth\":[null,\"" + month + "\"],\"Companycode\":[null," + std::to_string(code)
                                + "],\"CompanyName\":[null,\"" + sangho + "\"],\"SangpumCode\":[null,"
                                + std::to_string(sqlite3_column_int64(lines, 0)) + "],\"BarCode\":[null,\""
                                + reinterpret_cast<const char*>(sqlite3_column_text(lines, 1)) + "\"],\"SangpumName\":[null,\""
                                + reinterpret_cast<const char*>(sqlite3_column_text(lines, 2)) + "\"],\"Su\":[null,"
                                + std::to_string(sqlite3_column_int(lines, 3)) + "],\"Danga\":[null,"
                                + num(sqlite3_column_double(lines, 4)) + "],\"SumPay\":[null," + num(amount)
                                + "],\"Bigo\":[null,\"\"]}");
                }
            }
            lines.done();
            // Both figures rise by the full sum of the receipt: a total of 50,000 adds 50,000 to
            // each.
            inPay += total;
            janPay += total;
            sqlite3_bind_double(update, 1, inPay);
            sqlite3_bind_double(update, 2, janPay);
            sqlite3_bind_int64(update, 3, rowId);
            update.row();
            update.done();
            log.row("Company", changed, "{\"Code\":" + std::to_string(code) + "}", std::string(),
                    "{\"InPay\":[" + num(inPay - total) + "," + num(inPay) + "],\"JanPay\":[" + num(janPay - total) + ","
                        + num(janPay) + "]}");
            for (const auto& [product, su] : moves) {
                sqlite3_bind_int(jaego, 1, su);
                sqlite3_bind_int64(jaego, 2, product);
                jaego.row();
                jaego.done();
                // The counterpart of the sale's entry: two received are logged as [1000,1002].
                log.row("Sangpum", changed, "{\"SangpumCode\":" + std::to_string(product) + "}", std::string(),
                        "{\"Jaego\":[" + num(1000) + "," + num(1000 + su) + "]}");
            }
            empty.row();
            empty.done();
            commit.row();
            commit.done();
            const auto t1 = Steady::now();
            sqlite3_commit_hook(db, nullptr, nullptr);
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        }
        state.counters["commits_per_apply"] = benchmark::Counter(double(commits), benchmark::Counter::kAvgIterations);
        snap.restore();
    } catch (const std::exception& e) {
        skip(state, e);
    }
}

// Manual time takes the figure from SetIterationTime, leaving the setup out. The iteration count
// is fixed, so the library does not add runs of its own to fill a minimum time.
BENCHMARK(BM_ScanAddsLine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true);
// A repetition calls the function anew, with its own snapshot and restore, so the seven start from
// the same stock and customer.
BENCHMARK(BM_SellTenLines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareSellTenLines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_StockInTenLines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareStockInTenLines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(7)->ReportAggregatesOnly(true);

// The console table, then each figure beside its reference and target.
class Summary : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class prints the usual table first; the figures are gathered from the same
        // runs.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // Failed runs and the other aggregates are passed over, which leaves one median per
            // benchmark.
            if (r.error_occurred || !(r.run_type == Run::RT_Aggregate && r.aggregate_name == "median"))
                continue;
            // Keyed by the function's name alone, without the iteration and repetition parts that
            // the full name carries.
            Figure& f = m_figures[r.run_name.function_name];
            // The multiplier is units per second, so the division gives seconds and 1e3 makes
            // milliseconds: 2500 us / 1e6 * 1e3 is 2.5.
            f.ms = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
            f.valid = true;
            for (const auto& c : r.counters)
                f.counters[c.first] = c.second.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        char line[240];
        // Looking up a benchmark that was filtered out makes an empty entry whose valid flag is
        // false, so its line is left out.
        const Figure& scan = m_figures["BM_ScanAddsLine"];
        if (scan.valid) {
            std::snprintf(line, sizeof line, "\n  scanned barcode adds its line: %.3f ms median (target <= 5 ms: %s)\n",
                          scan.ms, scan.ms <= 5 ? "met" : "MISSED");
            out << line;
        }
        // The program's benchmark comes first and its bare reference second.
        const std::pair<const char*, const char*> pairs[][1] = {{{"BM_SellTenLines", "BM_BareSellTenLines"}},
                                                                {{"BM_StockInTenLines", "BM_BareStockInTenLines"}}};
        for (const auto& p : pairs) {
            const Figure& s = m_figures[p[0].first];
            // This lookup may add an entry, but a std::map keeps its elements in place, so the
            // reference taken above still holds.
            const Figure& b = m_figures[p[0].second];
            // A ratio needs both sides, so running one of them alone prints nothing here.
            if (!s.valid || !b.valid)
                continue;
            const double ratio = b.ms > 0 ? s.ms / b.ms : 0;
            // The + 3 skips "BM_" in the printed name. A commit count of -1 means the run carried
            // no such counter. With 3.0 ms against 2.4 ms the ratio is 1.25 and the target is met.
            std::snprintf(line, sizeof line, "  %-20s %8.3f ms  bare %8.3f ms  %5.2fx (<= 1.5x %s)  commits %.2f (bare %.2f)\n",
                          p[0].first + 3, s.ms, b.ms, ratio, ratio <= 1.5 ? "met" : "MISSED",
                          s.counters.count("commits_per_apply") ? s.counters.at("commits_per_apply") : -1.0,
                          b.counters.count("commits_per_apply") ? b.counters.at("commits_per_apply") : -1.0);
            out << line;
        }
        out.flush();
    }

private:
    struct Figure {
        // Stays false until a median arrives, which tells a benchmark that did not run from one
        // that took 0 ms.
        bool valid = false;
        double ms = 0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Figure> m_figures;
};

} // namespace

int main(int argc, char** argv)
{
    // Takes the library's own flags out of the arguments; what is left over and looks unknown ends
    // the program below.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    // Declared out here to last until main returns, since a QTemporaryDir deletes its folder when
    // destroyed.
    std::unique_ptr<QTemporaryDir> tmp;
    try {
        // Must be done before the benchmarks run, as they build the database path from it.
        g_dataDir = shopgen::benchShop(tmp);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_goods: no shop to run on: %s\n", e.what());
        return 1;
    }
    // Colour codes go to a terminal only, so output sent to a file or pipe stays plain text.
    Summary reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                           : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Missed targets show in the printed lines and do not change the exit code.
    return 0;
}
