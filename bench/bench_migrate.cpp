// A shop's history from another program: the large bench shop written out
// as Paradox tables with our own names, then migrated into an empty shop
// (scan and check of every file, the dry run, and the migration's one
// transaction with the checks after it), beside a bare read of the same
// .DB files with pxlib (every record fetched and its values decoded; no
// checks, no blobs, nothing written). Runs alternate; medians and their
// ratio are printed. After the runs, every table of the last migrated shop
// is compared with the original, row by row.
#include "ParadoxShop.h"
#include "base/Clock.h"
#include "base/ProgramDir.h"
#include "cashbook/CashBook.h"
#include "customers/YearlyRefresh.h"
#include "dataio/Migration.h"
#include "shopgen.h"
#include "store/CreateDB.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
// pxlib's header declares its functions without C linkage for C++.
extern "C" {
#include <paradox.h>
}
#include <sys/resource.h>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void quiet(pxdoc_t*, int, const char*, void*) {}

// Processor time of this process: on a shared, busy machine it says more
// than the wall clock.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// pxlib over every .DB: open, fetch each record's values, free them.
qint64 pxlibRead(const QString& dir)
{
    qint64 rows = 0;
    for (const QString& path : paradox::tableFiles(dir)) {
        pxdoc_t* px = PX_new2(quiet, nullptr, nullptr, nullptr);
        if (PX_open_file(px, QFile::encodeName(path).constData()) < 0)
            throw store::Error(QStringLiteral("pxlib cannot open ") + path);
        const int n = PX_get_num_records(px);
        const int fields = PX_get_num_fields(px);
        pxfield_t* f = PX_get_fields(px);
        for (int r = 0; r < n; ++r) {
            pxval_t** v = PX_retrieve_record(px, r);
            if (!v)
                continue;
            for (int i = 0; i < fields; ++i) {
                if ((f[i].px_ftype == pxfAlpha || f[i].px_ftype == pxfMemoBLOb || f[i].px_ftype == pxfBLOb
                     || f[i].px_ftype == pxfGraphic)
                    && !v[i]->isnull && v[i]->value.str.val)
                    px->free(px, v[i]->value.str.val);
                px->free(px, v[i]);
            }
            px->free(px, v);
            ++rows;
        }
        PX_close(px);
        PX_delete(px);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int runs = qEnvironmentVariableIntValue("VETLY_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("VETLY_BENCH_RUNS") : 3;
    try {
        Clock::pin(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
        std::unique_ptr<QTemporaryDir> keep;
        const QString shopData = shopgen::benchShop(keep);
        QTemporaryDir scratch;
        const QString paradoxDir = QDir(scratch.path()).filePath(QStringLiteral("paradox"));
        QDir().mkpath(paradoxDir);
        const QStringList tables = migration::targetTables();
        QHash<QString, QStringList> before;
        {
            // The original as a migration leaves it: this year's dates and
            // the cash book's balances as the program computes them.
            ProgramDir::set(QDir(shopData).filePath(QStringLiteral("..")));
            TDm original(shopData);
            Dm = &original;
            QElapsedTimer t;
            t.start();
            qint64 rows = 0;
            for (const auto& r : paradoxtest::writeShopAsParadox(*original.db(), paradoxDir, tables))
                rows += r.second;
            out << "written as Paradox tables: " << rows << " rows in " << t.elapsed() << " ms" << Qt::endl;
            // Undone afterwards: the bench shop stays as generated for the others.
            store::Transaction tx(*original.db());
            birthdays::refreshYear(Clock::today());
            cashbook::recalculate();
            for (const QString& name : tables)
                before.insert(name, paradoxtest::tableRows(*original.db(), name));
            tx.rollback();
            Dm = nullptr;
        }

        std::vector<double> ours, whole, bare;   // ours: scan and migrate; whole: with the dry run
        std::vector<double> oursCpu, bareCpu;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer t;
            t.start();
            const double cpu = cpuMs();
            const qint64 read = pxlibRead(paradoxDir);
            bare.push_back(t.nsecsElapsed() / 1e6);
            bareCpu.push_back(cpuMs() - cpu);

            const QString home = QDir(scratch.path()).filePath(QStringLiteral("shop%1").arg(run));
            QDir().mkpath(home);
            ProgramDir::set(home);
            const auto made = store::CreateDB::run();
            if (!made.ok)
                throw store::Error(made.message);
            TDm dm(made.dataDir);
            Dm = &dm;
            t.restart();
            const double c0 = cpuMs();
            const migration::Source source = migration::scan(paradoxDir);
            const migration::Mapping mapping = migration::suggest(source);
            const double scanMs = t.nsecsElapsed() / 1e6, c1 = cpuMs();
            const migration::Report dry = migration::dryRun(source, mapping);
            const double dryMs = t.nsecsElapsed() / 1e6 - scanMs, c2 = cpuMs();
            const migration::Report r = migration::migrate(source, mapping);
            const double all = t.nsecsElapsed() / 1e6, c3 = cpuMs();
            ours.push_back(all - dryMs);
            whole.push_back(all);
            oursCpu.push_back((c1 - c0) + (c3 - c2));
            out << QStringLiteral("run %1: scan and migrate %2 ms (cpu %3 ms), dry run %4 ms, %5 rows, %6 problems; "
                                  "pxlib read %7 ms (cpu %8 ms), %9 rows")
                       .arg(run + 1)
                       .arg(ours.back(), 0, 'f', 0)
                       .arg(oursCpu.back(), 0, 'f', 0)
                       .arg(dryMs, 0, 'f', 0)
                       .arg(r.rowsToWrite())
                       .arg(r.problemCount() + dry.problemCount())
                       .arg(bare.back(), 0, 'f', 0)
                       .arg(bareCpu.back(), 0, 'f', 0)
                       .arg(read)
                << Qt::endl;
            if (run + 1 == runs) {
                int equal = 0, differ = 0;
                for (const QString& name : tables) {
                    const QStringList after = paradoxtest::tableRows(*dm.db(), name);
                    if (after == before[name])
                        ++equal;
                    else {
                        ++differ;
                        out << "  differs: " << name << " (" << after.size() << " rows, " << before[name].size() << " before)" << Qt::endl;
                    }
                }
                out << "round trip: " << equal << " tables equal, " << differ << " differ" << Qt::endl;
            }
            Dm = nullptr;
        }
        const double a = median(ours), b = median(bare);
        out << QStringLiteral("median: scan and migrate %1 ms (with the dry run %2 ms), pxlib bare read %3 ms, ratio %4; "
                              "cpu %5 ms / %6 ms, ratio %7")
                   .arg(a, 0, 'f', 0)
                   .arg(median(whole), 0, 'f', 0)
                   .arg(b, 0, 'f', 0)
                   .arg(a / b, 0, 'f', 1)
                   .arg(median(oursCpu), 0, 'f', 0)
                   .arg(median(bareCpu), 0, 'f', 0)
                   .arg(median(oursCpu) / median(bareCpu), 0, 'f', 1)
            << Qt::endl;
    } catch (const store::Error& e) {
        QTextStream(stderr) << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
