// Applying a sale on a shop of real size, as the counter waits for it: a
// grooming sale (one row) and a two-item clinic visit (two rows and the
// scratch table emptied), each with the customer's totals, in one
// transaction through the settlement rule. Beside each, a bare sqlite3
// transaction doing the same INSERTs, DELETE and UPDATE on the same file with
// the same pragmas, so the ratio says what the rule and the store add.
#include "BareSqlite.h"
#include "shopgen.h"
#include "sales/Settlement.h"
#include "store/CreateDB.h"
#include "store/Error.h"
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

// Compares applying a sale through the settlement rule with the same work in plain SQL. main gets
// a shop and keeps its path here; the four benchmarks open it one after another, two through a
// Counter and two through a Bare connection. Each notes the highest row ids and the customer's
// figures, applies its sale repeatedly while timing and counting commits, and puts the shop back
// with restore, so the next one starts from the same data. Summary collects the figures as they
// are reported and prints the pairs at the end.
QString g_dataDir;   // the shop every benchmark runs on

// The bare connections open the file by this path, in the same data directory the data module is
// given.
std::string databaseFile() { return store::CreateDB::databasePath(g_dataDir).toUtf8().toStdString(); }

using bare::Bare;
using bare::Stmt;
using Steady = std::chrono::steady_clock;

// Called by SQLite at each commit on the connection it is set on. The pointer is the long given
// with the hook. A result other than 0 would turn the commit into a rollback.
int countCommit(void* counter)
{
    ++*static_cast<long*>(counter);
    return 0;   // let it commit
}

// The sale both sides apply: a full grooming by card, and two clinic items.
const QString kSaleDate = QStringLiteral("2025-12-31");
const QString kPet = QString::fromUtf8("초코");
const QString kStaff = QString::fromUtf8("박호수");
const QString kStyle = QString::fromUtf8("전체미용");
constexpr double kGroomingPay = 45000;
struct Item {
    int code;
    const char* name;
    double amount;
};
// Together 34825.5; the half makes the totals carry a fraction.
const Item kItems[] = {{1, "종합백신", 25000}, {8, "내부구충", 9825.5}};

// The mark restore deletes above. If the highest row id is 500, the 20 groomings get 501 to 520,
// and "rowid > 500" removes just those. An empty table gives 0, so everything added to it goes.
qint64 maxRowId(sqlite3* db, const char* table)
{
    Stmt q(db, std::string("SELECT coalesce(max(rowid), 0) FROM \"") + table + "\"");
    return q.row() ? sqlite3_column_int64(q, 0) : 0;
}

// A customer in the middle of the list, with an everyday history, and its
// totals as they were, to put back when a benchmark is done.
struct Customer {
    qint64 rowId = 0;
    std::string gono, name;
    double outpay = 0, mipay = 0, bonus = 0, incount = 0;
    std::string lastDate;
};

// Chosen by row id, so both sides work on the same customer as long as none is added or removed.
// Of five customers the offset is 2, the third. A missing LastDate is read as an empty string,
// since a null pointer can't be made into a std::string. Throws when the table is empty.
Customer middleCustomer(sqlite3* db)
{
    Stmt q(db, "SELECT rowid, Gono, Name, Outpay, MiPay, BonusJanPay, Incount, coalesce(LastDate, '') FROM Gomast "
               "ORDER BY rowid LIMIT 1 OFFSET (SELECT count(*) FROM Gomast) / 2");
    if (!q.row())
        throw std::runtime_error("no customers");
    Customer c;
    c.rowId = sqlite3_column_int64(q, 0);
    c.gono = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
    c.name = reinterpret_cast<const char*>(sqlite3_column_text(q, 2));
    c.outpay = sqlite3_column_double(q, 3);
    c.mipay = sqlite3_column_double(q, 4);
    c.bonus = sqlite3_column_double(q, 5);
    c.incount = sqlite3_column_double(q, 6);
    c.lastDate = reinterpret_cast<const char*>(sqlite3_column_text(q, 7));
    return c;
}

// Leaves the shop as it was for the next repetition and the next run: the
// rows added, the change log's rows for them, the customer's figures.
void restore(const Customer& c, const char* table, qint64 lastRowId, qint64 lastLogRow)
{
    // A connection of its own, so it doesn't depend on the one that was measured. It must be
    // called with no transaction left open on the shop, or its writes would be locked out.
    Bare db(databaseFile());
    Stmt undo(db, std::string("DELETE FROM \"") + table + "\" WHERE rowid > ?");
    sqlite3_bind_int64(undo, 1, lastRowId);
    undo.row();
    Stmt undoLog(db, "DELETE FROM Audit WHERE rowid > ?");
    sqlite3_bind_int64(undoLog, 1, lastLogRow);
    undoLog.row();
    Stmt back(db, "UPDATE Gomast SET Outpay = ?, MiPay = ?, BonusJanPay = ?, Incount = ?, LastDate = ? WHERE rowid = ?");
    sqlite3_bind_double(back, 1, c.outpay);
    sqlite3_bind_double(back, 2, c.mipay);
    sqlite3_bind_double(back, 3, c.bonus);
    sqlite3_bind_double(back, 4, c.incount);
    sqlite3_bind_text(back, 5, c.lastDate.c_str(), int(c.lastDate.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(back, 6, c.rowId);
    back.row();
    db.exec("DELETE FROM \"Clinictmp\"");
}

// A percentage: callers multiply by it and divide by 100. Without a Setup row it is 0, and the
// sale earns no points.
double rateOf(sqlite3* db, const char* field)
{
    Stmt q(db, std::string("SELECT \"") + field + "\" FROM Setup");
    return q.row() ? sqlite3_column_double(q, 0) : 0;
}

// Marks the benchmark as failed in the report; Summary passes over such runs, and the remaining
// benchmarks still go ahead.
void skip(benchmark::State& state, const std::exception& e) { state.SkipWithError(e.what()); }

// ---- through the rule ----------------------------------------------------------

// The data module open on the shop, the customer current, the rule's global
// data module set, and commits counted on its connection.
struct Counter {
    std::unique_ptr<TDm> dm;
    Customer customer;
    long commits = 0;

    Counter()
    {
        {
            Bare db(databaseFile());
            // The reading connection is closed with this block, before the data module opens the
            // same file.
            customer = middleCustomer(db);
        }
        dm = std::make_unique<TDm>(g_dataDir);
        Dm = dm.get();
        // Puts the customer table's cursor on the customer. settle and settleLines are given the
        // table, not a key, so it is the current record that counts.
        if (!dm->DbGomast->locate(QStringLiteral("Gono"), QString::fromStdString(customer.gono)))
            throw std::runtime_error("customer not found by the cursor");
    }
    // The body runs before the members are destroyed, so the global never points at a data module
    // that is gone.
    ~Counter() { Dm = nullptr; }
    // Switched on just around the timed call. Saves made while preparing a sale commit too, and
    // would otherwise be counted as part of applying it.
    void count(bool on) { sqlite3_commit_hook(dm->db()->handle(), on ? countCommit : nullptr, &commits); }
};

void BM_SettleGrooming(benchmark::State& state)
{
    try {
        Counter c;
        // Both marks are taken before the first sale; later they would include rows that have to
        // go.
        const qint64 lastBefore = maxRowId(c.dm->db()->handle(), "Inout");
        const qint64 logBefore = maxRowId(c.dm->db()->handle(), "Audit");
        store::Table* row = c.dm->DbInout;
        sales::Sale sale;
        sale.service = sales::Service::Grooming;
        sale.payGubun = sales::kCard;
        sale.saleDate = kSaleDate;
        // Charged and received are the same amount, so the sale is paid in full, as the bare side
        // writes it.
        sale.outPay = sale.inPay = kGroomingPay;
        for (auto _ : state) {
            // What the customer screen and the dialog put in before apply.
            row->append();
            // The row is filled but not posted here; settle receives it still being added, so
            // saving it falls inside the timed call.
            row->fieldByName(QStringLiteral("Gono")).setAsString(QString::fromStdString(c.customer.gono));
            row->fieldByName(QStringLiteral("Name")).setAsString(QString::fromStdString(c.customer.name));
            row->fieldByName(QStringLiteral("PetName")).setAsString(kPet);
            row->fieldByName(QStringLiteral("Code")).setAsInteger(4);
            row->fieldByName(QStringLiteral("SiSulName")).setAsString(kStyle);
            row->fieldByName(QStringLiteral("Damdang")).setAsString(kStaff);
            c.count(true);
            const auto t0 = Steady::now();
            sales::settle(sale, row, c.dm->DbGomast);
            const auto t1 = Steady::now();
            c.count(false);
            // Manual timing takes seconds. The filling above is left out because it lies outside
            // t0 and t1.
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        }
        // The average divides by the iterations: 20 commits in 20 applies show as 1.
        state.counters["commits_per_apply"] = benchmark::Counter(double(c.commits), benchmark::Counter::kAvgIterations);
        // The order matters: first the global lets go, then the data module closes, and only then
        // does restore write through its own connection.
        Dm = nullptr;
        c.dm.reset();
        restore(c.customer, "Inout", lastBefore, logBefore);
    } catch (const std::exception& e) {
        skip(state, e);
    }
}

void BM_SettleClinic(benchmark::State& state)
{
    try {
        Counter c;
        const qint64 lastBefore = maxRowId(c.dm->db()->handle(), "Clinic");
        const qint64 logBefore = maxRowId(c.dm->db()->handle(), "Audit");
        store::Table* tmp = c.dm->DbClinictmp;
        sales::Lines lines;
        lines.service = sales::Service::Clinic;
        lines.payGubun = sales::kCard;
        lines.saleDate = kSaleDate;
        // Carries what the rule can't know from a scratch line into the history row: code and item
        // name come from the line, pet and staff are the same for both items. The amount is not
        // set here.
        lines.fill = [](store::Table* line, store::Table* row) {
            row->fieldByName(QStringLiteral("Code")).setAsInteger(line->fieldByName(QStringLiteral("Code")).asInteger());
            row->fieldByName(QStringLiteral("ClinicName")).setAsString(line->fieldByName(QStringLiteral("ClinicName")).asString());
            row->fieldByName(QStringLiteral("PetName")).setAsString(kPet);
            row->fieldByName(QStringLiteral("Damdang")).setAsString(kStaff);
        };
        for (auto _ : state) {
            // The dialog's lines, each saved as it is picked.
            for (const Item& i : kItems) {
                tmp->append();
                tmp->fieldByName(QStringLiteral("Code")).setAsInteger(i.code);
                tmp->fieldByName(QStringLiteral("ClinicName")).setAsString(QString::fromUtf8(i.name));
                tmp->fieldByName(QStringLiteral("OutPay")).setAsFloat(i.amount);
                tmp->post();
            }
            // Hooked after the lines are posted, so their commits stay out of the figure.
            c.count(true);
            const auto t0 = Steady::now();
            sales::settleLines(lines, tmp, c.dm->DbClinic, c.dm->DbGomast);
            const auto t1 = Steady::now();
            c.count(false);
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        }
        state.counters["commits_per_apply"] = benchmark::Counter(double(c.commits), benchmark::Counter::kAvgIterations);
        Dm = nullptr;
        c.dm.reset();
        restore(c.customer, "Clinic", lastBefore, logBefore);
    } catch (const std::exception& e) {
        skip(state, e);
    }
}

// ---- bare sqlite3 --------------------------------------------------------------

// The customer's totals moved and the visit rule, as one UPDATE.
struct BareCustomer {
    Customer c;
    explicit BareCustomer(sqlite3* db) : c(middleCustomer(db)) {}
    // The running figures are kept in memory and written as absolute values, so the transaction
    // needs no SELECT for them. They must therefore match the row, and nothing else may change it
    // in between.
    void move(Stmt& update, double outpay, double mipay, double bonus, const std::string& date)
    {
        c.outpay += outpay;
        c.mipay += mipay;
        c.bonus += bonus;
        // Dates as yyyy-mm-dd compare correctly as text, and an empty one comes before them all.
        // With a last visit on 2025-12-30 the first apply adds a visit and sets 2025-12-31; the
        // other 19 find the same date and add none.
        if (c.lastDate < date) {
            c.incount += 1;
            c.lastDate = date;
        }
        sqlite3_bind_double(update, 1, c.outpay);
        sqlite3_bind_double(update, 2, c.mipay);
        sqlite3_bind_double(update, 3, c.bonus);
        sqlite3_bind_double(update, 4, c.incount);
        sqlite3_bind_text(update, 5, c.lastDate.c_str(), int(c.lastDate.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 6, c.rowId);
        update.row();
        // Ends the execution so that the same prepared statement can be bound again for the next
        // sale.
        update.done();
    }
};

// The order of the parameters is the one move binds: four figures, the date, then the row id.
const char* const kUpdateCustomer =
    "UPDATE Gomast SET Outpay = ?, MiPay = ?, BonusJanPay = ?, Incount = ?, LastDate = ? WHERE rowid = ?";
// A printf pattern, not finished SQL: the %s is the name column, which differs between the history
// tables. It makes 15 columns for 15 parameters; bindRow binds by position, so a change here needs
// one there.
const char* const kHistoryColumns =
    "(Gono, Name, PetName, GDate, GTime, GWeek, GMonth, Code, %s, PayGubun, OutPay, InPay, MiPay, BonusPoint, Damdang) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

std::string insertInto(const char* table, const char* nameColumn)
{
    // Large enough for the pattern with the short names used here. A longer text would be cut off
    // and leave broken SQL.
    char columns[400];
    std::snprintf(columns, sizeof columns, kHistoryColumns, nameColumn);
    return std::string("INSERT INTO \"") + table + "\" " + columns;
}

// One history row's values, bound in the column order above.
void bindRow(Stmt& ins, const Customer& c, int code, const std::string& name, double amount, double points)
{
    // Converted once, on the first call, so that later rows spend no time on it. The month is the
    // first seven characters, "2025-12".
    static const std::string date = kSaleDate.toStdString(), month = date.substr(0, 7), time = "14:30",
                             week = QString::fromUtf8("수").toStdString(), pet = kPet.toStdString(),
                             kind = sales::kCard.toStdString(), staff = kStaff.toStdString();
    // SQLITE_STATIC makes no copy: the strings must stay unchanged until the row is executed
    // below. The statics do, and the callers keep gono, name and the item name alive through the
    // call.
    auto text = [&ins](int i, const std::string& s) { sqlite3_bind_text(ins, i, s.c_str(), int(s.size()), SQLITE_STATIC); };
    text(1, c.gono);
    text(2, c.name);
    text(3, pet);
    text(4, date);
    text(5, time);
    text(6, week);
    text(7, month);
    sqlite3_bind_int(ins, 8, code);
    text(9, name);
    text(10, kind);
    sqlite3_bind_double(ins, 11, amount);
    // The same amount as charged and as received, with 0 unpaid after it.
    sqlite3_bind_double(ins, 12, amount);
    sqlite3_bind_double(ins, 13, 0);
    sqlite3_bind_double(ins, 14, points);
    text(15, staff);
    ins.row();
    ins.done();
}

void BM_BareGrooming(benchmark::State& state)
{
    try {
        Bare db(databaseFile());
        const qint64 lastBefore = maxRowId(db, "Inout");
        const qint64 logBefore = maxRowId(db, "Audit");
        BareCustomer customer(db);
        // A copy, because move changes customer.c with each sale and restore needs the figures
        // from before the first.
        const Customer before = customer.c;
        const double rate = rateOf(db, "CreditSisul");
        // Prepared once ahead of the loop, so the timing covers execution alone.
        Stmt ins(db, insertInto("Inout", "SiSulName"));
        Stmt update(db, kUpdateCustomer);
        Stmt begin(db, "BEGIN"), commit(db, "COMMIT");
        const std::string style = kStyle.toStdString(), date = kSaleDate.toStdString();
        long commits = 0;
        // Can stay on for the whole loop, unlike on the clinic side: nothing but the timed
        // transaction commits here.
        sqlite3_commit_hook(db, countCommit, &commits);
        for (auto _ : state) {
            const auto t0 = Steady::now();
            begin.row();
            begin.done();
            // At a rate of 2 the 45,000 would earn 900 points. The row and the customer's total
            // get the same number.
            const double points = kGroomingPay * rate / 100;
            bindRow(ins, customer.c, 4, style, kGroomingPay, points);
            customer.move(update, kGroomingPay, 0, points, date);
            commit.row();
            commit.done();
            const auto t1 = Steady::now();
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        }
        sqlite3_commit_hook(db, nullptr, nullptr);
        state.counters["commits_per_apply"] = benchmark::Counter(double(commits), benchmark::Counter::kAvgIterations);
        restore(before, "Inout", lastBefore, logBefore);
    } catch (const std::exception& e) {
        skip(state, e);
    }
}

void BM_BareClinic(benchmark::State& state)
{
    try {
        Bare db(databaseFile());
        const qint64 lastBefore = maxRowId(db, "Clinic");
        const qint64 logBefore = maxRowId(db, "Audit");
        BareCustomer customer(db);
        const Customer before = customer.c;
        const double rate = rateOf(db, "CreditClinic");
        // Run outside a transaction, so each line is committed by itself, before the clock starts.
        Stmt line(db, "INSERT INTO \"Clinictmp\" (Code, ClinicName, OutPay) VALUES (?, ?, ?)");
        Stmt lines(db, "SELECT Code, ClinicName, OutPay FROM \"Clinictmp\" ORDER BY rowid");
        Stmt ins(db, insertInto("Clinic", "ClinicName"));
        Stmt empty(db, "DELETE FROM \"Clinictmp\"");
        Stmt update(db, kUpdateCustomer);
        Stmt begin(db, "BEGIN"), commit(db, "COMMIT");
        const std::string date = kSaleDate.toStdString();
        long commits = 0;
        std::string name;
        for (auto _ : state) {
            // The dialog's lines, each saved as it is picked.
            for (const Item& i : kItems) {
                sqlite3_bind_int(line, 1, i.code);
                sqlite3_bind_text(line, 2, i.name, -1, SQLITE_STATIC);
                sqlite3_bind_double(line, 3, i.amount);
                line.row();
                line.done();
            }
            // Set anew in each pass, after the two lines are saved, and taken off once the
            // transaction is through.
            sqlite3_commit_hook(db, countCommit, &commits);
            const auto t0 = Steady::now();
            begin.row();
            begin.done();
            double total = 0;
            while (lines.row()) {
                const double amount = sqlite3_column_double(lines, 2);
                // Copied because SQLite's pointer is good only until the next step, while bindRow
                // binds without copying. The string lives outside the loop, so it can reuse its
                // memory.
                name = reinterpret_cast<const char*>(sqlite3_column_text(lines, 1));
                bindRow(ins, customer.c, sqlite3_column_int(lines, 0), name, amount, amount * rate / 100);
                total += amount;
            }
            // The reading is finished before the table it reads from is emptied.
            lines.done();
            empty.row();
            empty.done();
            // One UPDATE for both rows: 34825.5 in all, with points worked out on the sum, which
            // comes to the points of the two rows together.
            customer.move(update, total, 0, total * rate / 100, date);
            commit.row();
            commit.done();
            const auto t1 = Steady::now();
            sqlite3_commit_hook(db, nullptr, nullptr);
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        }
        state.counters["commits_per_apply"] = benchmark::Counter(double(commits), benchmark::Counter::kAvgIterations);
        restore(before, "Clinic", lastBefore, logBefore);
    } catch (const std::exception& e) {
        skip(state, e);
    }
}

// Each repetition is 20 applies; the median of the repetitions is the figure.
// Only the apply is timed (manual time, real clock): a commit waits on the disk.
BENCHMARK(BM_SettleGrooming)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)->Repetitions(9)->ReportAggregatesOnly(true);
// Registered right after its counterpart, so the two run close together. Fixed iterations give
// both sides the same number of applies, and nine repetitions have a true middle.
BENCHMARK(BM_BareGrooming)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SettleClinic)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareClinic)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)->Repetitions(9)->ReportAggregatesOnly(true);

// The console table as usual, then each sale beside its bare reference with
// the ratio, the target and the commits per apply.
class Summary : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    // Picks one figure for each benchmark. A median takes precedence; a single run counts only
    // while no median has been seen, which still gives a result when there is just one repetition.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration;
            // Creates an empty figure on first sight; it stays invalid until a time is stored.
            Figure& f = m_figures[r.run_name.function_name];
            if (!median && !(single && !f.median))
                continue;
            // Brought to milliseconds whatever the unit: the multiplier is units per second, so
            // 12.5 ms is divided by 1000 and multiplied by 1000 again, and 12500 us gives 12.5
            // too.
            f.ms = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
            f.median = median;
            f.valid = true;
            for (const auto& c : r.counters)
                f.counters[c.first] = c.second.value;
        }
    }

    // Prints the comparison after the last benchmark, when both halves of a pair can be there.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        struct Pair {
            const char* what;
            // These two must be the function names exactly; they are the keys ReportRuns stores
            // under.
            const char* rule;
            const char* bare;
        };
        const Pair pairs[] = {{"grooming sale", "BM_SettleGrooming", "BM_BareGrooming"},
                              {"two-item clinic sale", "BM_SettleClinic", "BM_BareClinic"}};
        constexpr double kTargetRatio = 1.5;
        char line[240];
        out << "\nsettlement against bare sqlite3 (medians per apply, real time)\n";
        std::snprintf(line, sizeof line, "  %-22s %12s %12s %8s   %-12s %s\n", "", "rule", "bare", "ratio", "target",
                      "commits/apply (bare)");
        out << line;
        for (const Pair& p : pairs) {
            const Figure& s = m_figures[p.rule];
            const Figure& b = m_figures[p.bare];
            // A benchmark that was filtered out or failed has no valid figure, and its line is
            // dropped. If just the bare half is missing, the line stays with dashes.
            if (!s.valid)
                continue;
            char bare[32] = "-", ratio[32] = "-", target[48] = "-", commits[48] = "-";
            if (b.valid) {
                // 3.0 ms against 2.4 is 1.25x and met. The check uses the unrounded ratio, so
                // 1.504 prints as 1.50x and still says MISSED.
                const double r = b.ms > 0 ? s.ms / b.ms : 0.0;
                std::snprintf(bare, sizeof bare, "%.3f ms", b.ms);
                std::snprintf(ratio, sizeof ratio, "%.2fx", r);
                std::snprintf(target, sizeof target, "<= %.1fx %s", kTargetRatio, r <= kTargetRatio ? "met" : "MISSED");
            }
            if (s.counters.count("commits_per_apply"))
                std::snprintf(commits, sizeof commits, "%.2f (%.2f)", s.counters.at("commits_per_apply"),
                              b.valid && b.counters.count("commits_per_apply") ? b.counters.at("commits_per_apply") : 0.0);
            std::snprintf(line, sizeof line, "  %-22s %9.3f ms %12s %8s   %-12s %s\n", p.what, s.ms, bare, ratio, target,
                          commits);
            out << line;
        }
        out.flush();
    }

private:
    // median tells where ms came from, so that a single run can't replace it; valid separates a
    // measured figure from one the map made on lookup.
    struct Figure {
        bool valid = false;
        bool median = false;
        double ms = 0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Figure> m_figures;
};

} // namespace

int main(int argc, char** argv)
{
    // Takes its own options out of argv first; what is left over counts as a mistake and stops the
    // program before a shop is made.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);   // the SQL driver plugin wants one

    // Declared out here so that a temporary shop lasts until all benchmarks have run.
    std::unique_ptr<QTemporaryDir> tmp;
    try {
        g_dataDir = shopgen::benchShop(tmp);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_sales: no shop to run on: %s\n", e.what());
        return 1;
    }

    // Colours only on a terminal, so that output sent to a file has no control codes.
    Summary reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                           : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
