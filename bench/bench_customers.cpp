// The customer work a user waits for on a shop of real size. The yearly
// refresh of birthdays and ages runs over every customer through the data
// module's cursor, as the dialog runs it; beside it the same rule with bare
// sqlite3 calls, so the figures say what the cursor costs on top of SQLite.
#include "customers/Birthdays.h"
#include "customers/YearlyRefresh.h"
#include "shopgen.h"
#include "store/CreateDB.h"
#include "store/uDm.h"
#include "BareSqlite.h"
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <unistd.h>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

QString g_dataDir;   // the shop every benchmark runs on

std::string databaseFile() { return store::CreateDB::databasePath(g_dataDir).toUtf8().toStdString(); }

using bare::Bare;
using bare::Stmt;
using bare::fail;

int countCommit(void* counter)
{
    ++*static_cast<long*>(counter);
    return 0;
}

QString text(sqlite3_stmt* s, int col)
{
    const unsigned char* t = sqlite3_column_text(s, col);
    return t ? QString::fromUtf8(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s, col)) : QString();
}

void bindText(sqlite3_stmt* s, int i, const QByteArray& utf8)
{
    sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Each refresh writes every customer's dates for a year no run has used, so
// every repetition changes every row, as the first refresh of a new year
// does. The shop's own dates are put back afterwards.
class KeepDates {
public:
    KeepDates()
    {
        Bare db(databaseFile());
        db.exec("DROP TABLE IF EXISTS bench_kept_dates");
        db.exec("CREATE TABLE bench_kept_dates AS SELECT rowid AS id, ybirthDay, Nai, yMarryday FROM Gomast");
    }
    ~KeepDates()
    {
        try {
            Bare db(databaseFile());
            db.exec("UPDATE Gomast SET (ybirthDay, Nai, yMarryday) = (SELECT k.ybirthDay, k.Nai, k.yMarryday "
                    "FROM bench_kept_dates k WHERE k.id = Gomast.rowid)");
            db.exec("DROP TABLE bench_kept_dates");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "could not put the shop's dates back: %s\n", e.what());
        }
    }
};

// ---- the refresh as the dialog runs it ---------------------------------------------

void BM_YearlyRefresh(benchmark::State& state)
{
    static int year = 2030;
    try {
        KeepDates keep;
        TDm dm(g_dataDir);
        Dm = &dm;
        long commits = 0, repaints = 0;
        sqlite3_commit_hook(dm.db()->handle(), countCommit, &commits);
        for (auto _ : state) {
            // The dialog's bar: a value per row, the event loop every 100 rows.
            const int rows = birthdays::refreshYear(QDate(year++, 6, 1), [&](int done, int total) {
                if (done % 100 == 0 || done == total) {
                    QCoreApplication::processEvents();
                    ++repaints;
                }
            });
            state.counters["rows"] = rows;
        }
        sqlite3_commit_hook(dm.db()->handle(), nullptr, nullptr);
        Dm = nullptr;
        state.counters["commits_per_op"] = benchmark::Counter(double(commits), benchmark::Counter::kAvgIterations);
        state.counters["repaints_per_op"] = benchmark::Counter(double(repaints), benchmark::Counter::kAvgIterations);
    } catch (const std::exception& e) {
        Dm = nullptr;
        state.SkipWithError(e.what());
    }
}

// The same rule with one SELECT over the customers and one prepared UPDATE
// per changed row in one transaction: the floor the cursor can reach.
void BM_BareYearlyRefresh(benchmark::State& state)
{
    static int year = 2060;
    const QString blank = QStringLiteral("    -  -");
    try {
        KeepDates keep;
        Bare db(databaseFile());
        for (auto _ : state) {
            const int y = year++;
            db.exec("BEGIN");
            Stmt read(db, "SELECT rowid, BirthDay, bEm, ybirthDay, Nai, MarryDay, mEm, yMarryday FROM Gomast ORDER BY rowid");
            Stmt write(db, "UPDATE Gomast SET ybirthDay = ?, Nai = ?, yMarryday = ? WHERE rowid = ?");
            int rows = 0;
            while (read.row()) {
                ++rows;
                const QString birth = text(read, 1), marry = text(read, 5);
                QString yBirth = text(read, 3), yMarry = text(read, 7);
                int nai = sqlite3_column_int(read, 4);
                bool changed = false;
                if (!birth.isEmpty() && birth != blank) {
                    const birthdays::YearDate r = birthdays::resolveThisYear(birth, text(read, 2), y);
                    if (r.kind != birthdays::YearDate::Failed) {
                        if (r.kind == birthdays::YearDate::Set && r.date != yBirth) {
                            yBirth = r.date;
                            changed = true;
                        }
                        if (const auto age = birthdays::koreanAge(birth, y); age && *age != nai) {
                            nai = *age;
                            changed = true;
                        }
                    }
                }
                if (!marry.isEmpty() && marry != blank) {
                    const birthdays::YearDate r = birthdays::resolveThisYear(marry, text(read, 6), y);
                    if (r.kind == birthdays::YearDate::Set && r.date != yMarry) {
                        yMarry = r.date;
                        changed = true;
                    }
                }
                if (!changed)
                    continue;
                bindText(write, 1, yBirth.toUtf8());
                sqlite3_bind_int(write, 2, nai);
                if (yMarry.isNull())
                    sqlite3_bind_null(write, 3);
                else
                    bindText(write, 3, yMarry.toUtf8());
                sqlite3_bind_int64(write, 4, sqlite3_column_int64(read, 0));
                write.row();
                write.done();
            }
            read.done();
            db.exec("COMMIT");
            state.counters["rows"] = rows;
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// Each repetition is one refresh of the whole shop; the median of them is the
// figure. Real time, since the commit waits on the disk.
BENCHMARK(BM_YearlyRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareYearlyRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// The console table, then the refresh beside its bare reference.
class Summary : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Aggregate || r.aggregate_name != "median")
                continue;
            const double ms = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
            if (r.run_name.function_name == "BM_YearlyRefresh")
                m_store = ms;
            else if (r.run_name.function_name == "BM_BareYearlyRefresh")
                m_bare = ms;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (m_store < 0)
            return;
        constexpr double kTargetMs = 10000;
        char line[200];
        std::snprintf(line, sizeof line, "\nyearly refresh of every customer (median, real time): %.0f ms", m_store);
        GetOutputStream() << line;
        if (m_bare > 0) {
            std::snprintf(line, sizeof line, ", bare sqlite3 %.0f ms, ratio %.2fx", m_bare, m_store / m_bare);
            GetOutputStream() << line;
        }
        std::snprintf(line, sizeof line, "; target < %.0f ms: %s\n", kTargetMs, m_store < kTargetMs ? "met" : "MISSED");
        GetOutputStream() << line;
        GetOutputStream().flush();
    }

private:
    double m_store = -1;
    double m_bare = -1;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);   // the SQL driver plugin wants one

    std::unique_ptr<QTemporaryDir> tmp;
    try {
        g_dataDir = shopgen::benchShop(tmp);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_customers: no shop to run on: %s\n", e.what());
        return 1;
    }

    Summary reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                           : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
