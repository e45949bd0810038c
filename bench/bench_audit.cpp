// What the change log costs a post on a shop of real size: a new history
// row and a change of two customer figures, each posted through the data
// module's tables with the log on and off, alternating so drift in the
// machine hits both alike. Once with a commit per post (what the counter
// does) and once inside one open transaction (the processor's share alone).
#include "shopgen.h"
#include "store/Audit.h"
#include "store/Database.h"
#include "store/uDm.h"
#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Takes its own copy, so sorting leaves the caller's samples in order. The list must not be empty.
// An even count gives the upper of the two middle values: for 1, 2, 3, 4 it returns 3.
double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Case {
    const char* name;
    // True puts all n posts in one transaction that is rolled back afterwards; false leaves each
    // post to commit by itself.
    bool inTransaction;
    bool history;   // a new Inout row; otherwise a Gomast change
};

// Microseconds per post, one repetition of n posts.
double run(TDm& dm, const Case& c, int n)
{
    store::Database& db = *dm.db();
    store::Table* inout = dm.DbInout;
    store::Table* gomast = dm.DbGomast;
    // Both values come from whichever Gomast row is current, so the caller has to position the
    // table first. Reading them here keeps the lookups out of the timed loop.
    const QString gono = gomast->fieldByName(QStringLiteral("Gono")).asString();
    const QString name = gomast->fieldByName(QStringLiteral("Name")).asString();
    std::unique_ptr<store::Transaction> tx;
    if (c.inTransaction)
        tx = std::make_unique<store::Transaction>(db);
    // The clock starts after the transaction is opened and is read before the rollback, so neither
    // is part of the figure.
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        if (c.history) {
            inout->append();
            inout->fieldByName(QStringLiteral("Gono")).setAsString(gono);
            inout->fieldByName(QStringLiteral("Name")).setAsString(name);
            inout->fieldByName(QStringLiteral("GDate")).setAsString(QStringLiteral("2025-12-31"));
            inout->fieldByName(QStringLiteral("SiSulName")).setAsString(QStringLiteral("전체 미용 (대형견)"));
            inout->fieldByName(QStringLiteral("PayGubun")).setAsString(QStringLiteral("신용카드"));
            inout->fieldByName(QStringLiteral("OutPay")).setAsFloat(45000);
            inout->fieldByName(QStringLiteral("InPay")).setAsFloat(45000);
            inout->fieldByName(QStringLiteral("BonusPoint")).setAsFloat(1125.025);
            inout->fieldByName(QStringLiteral("Damdang")).setAsString(QStringLiteral("박호수"));
            inout->post();
        } else {
            gomast->edit();
            // Adding to the current value makes every post a real change: from 10000 the posts
            // write 11001, 12002 and so on. A constant would change nothing from the second post
            // on.
            gomast->fieldByName(QStringLiteral("Outpay")).setAsFloat(gomast->fieldByName(QStringLiteral("Outpay")).asFloat() + 1001);
            gomast->fieldByName(QStringLiteral("BonusJanPay"))
                .setAsFloat(gomast->fieldByName(QStringLiteral("BonusJanPay")).asFloat() + 25.025);
            gomast->post();
        }
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / n;
    if (tx)
        tx->rollback();
    return us;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Declared outside the try block, so a temporary folder held here outlives the TDm that has
    // its files open.
    std::unique_ptr<QTemporaryDir> tmp;
    QString dataDir;
    try {
        dataDir = shopgen::benchShop(tmp);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_audit: no shop to run on: %s\n", e.what());
        return 1;
    }
    // An unset, non-numeric or non-positive setting falls back to 9, so there is always at least
    // one sample for the median.
    const int reps = qEnvironmentVariableIntValue("VETLY_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("VETLY_BENCH_RUNS") : 9;
    try {
        TDm dm(dataDir);
        store::Database& db = *dm.db();
        // Picks the customer that every case reads or changes: with 1000 records, record 500.
        dm.DbGomast->setRecNo(dm.DbGomast->recordCount() / 2);
        // Keeps the two figures the customer change overwrites, read before the first run so they
        // can be put back at the end.
        const QVariantList gomastBefore = [&] {
            QVariantList v;
            for (const char* f : {"Outpay", "BonusJanPay"})
                v << dm.DbGomast->fieldByName(QString::fromLatin1(f)).asFloat();
            return v;
        }();
        const qint64 gomastNo = dm.DbGomast->fieldByName(QStringLiteral("No")).asInteger();
        qint64 inoutMark = 0, auditMark = 0;
        {
            // Notes the highest rowid in each table before anything is posted; rows above these
            // marks are later taken as the benchmark's own. An empty table has no maximum, so
            // ifnull makes its mark 0 and the cleanup then clears all of it.
            QSqlQuery q = db.prepare(QStringLiteral("SELECT (SELECT ifnull(max(rowid), 0) FROM Inout), (SELECT ifnull(max(rowid), 0) FROM Audit)"));
            q.exec();
            q.next();
            inoutMark = q.value(0).toLongLong();
            auditMark = q.value(1).toLongLong();
        }
        const Case cases[] = {{"new history row, commit per post", false, true},
                              {"customer change, commit per post", false, false},
                              {"new history row, in a transaction", true, true},
                              {"customer change, in a transaction", true, false}};
        std::printf("%-36s %12s %12s %8s\n", "post", "plain µs", "logged µs", "ratio");
        for (const Case& c : cases) {
            // Posts that each commit are run in smaller numbers. The result is divided by n, so
            // the two sizes still compare per post.
            const int n = c.inTransaction ? 400 : 40;
            std::vector<double> plain, logged;
            for (int r = 0; r < reps; ++r) {
                // The previous repetition ended with the log installed, so it has to come off
                // before the plain run.
                store::audit::uninstall(db);
                plain.push_back(run(dm, c, n));
                store::audit::install(db);
                logged.push_back(run(dm, c, n));
            }
            // The ratio is logged over plain: medians of 200 and 250 µs print as 1.25x.
            const double p = medianOf(plain), l = medianOf(logged);
            std::printf("%-36s %12.1f %12.1f %7.2fx\n", c.name, p, l, l / p);
        }
        // The shop as it was, for the next run and the other benchmarks.
        store::audit::uninstall(db);
        // With a mark of 5000, rows 5001 and up go and the shop's own rows stay.
        db.exec(QStringLiteral("DELETE FROM Inout WHERE rowid > ?"), {inoutMark});
        db.exec(QStringLiteral("DELETE FROM Audit WHERE rowid > ?"), {auditMark});
        // The change was made in place, so no rowid mark can undo it; the saved figures are
        // written back to that one customer by No.
        db.exec(QStringLiteral("UPDATE Gomast SET Outpay = ?, BonusJanPay = ? WHERE No = ?"),
                {gomastBefore[0], gomastBefore[1], gomastNo});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_audit: %s\n", e.what());
        return 1;
    }
    return 0;
}
