// Backup and restore of the large shop, each set beside the standard tools
// doing the plain part of the same work on the same files: "zip -6 -j" for
// the backup, "unzip -o" for the restore. Runs alternate so both sides see
// the same disk and cache (which side goes first changes every run);
// medians, their ratio and the target are printed, with the machine's load
// before and after, since a shared machine's figures mean little without it.
//
// What our side does on top of the tools: the backup takes a consistent
// snapshot of the open database, reads the finished archive back entry by
// entry and flushes it to disk before it takes its name; the restore checks
// every entry's name and size, flushes the extracted files, checks the
// database (quick check, every table and field), swaps the files in and
// reopens every table. The restore's three steps are timed apart too.
#include "maintenance/BackupJob.h"
#include "maintenance/RestoreJob.h"
#include "shopgen.h"
#include "store/CreateDB.h"
#include "store/uDm.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <sys/resource.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Times {
    double wall, cpu;   // ms
};

double cpuMs(int who)
{
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Wall time, and the processor time of this process and of the tools it
// waited for: on a busy machine the second says more.
Times timed(const std::function<void()>& fn)
{
    const double self = cpuMs(RUSAGE_SELF), children = cpuMs(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    fn();
    const double wall = t.nsecsElapsed() / 1e6;
    return {wall, cpuMs(RUSAGE_SELF) - self + cpuMs(RUSAGE_CHILDREN) - children};
}

void tool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(qPrintable(program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError())));
}

struct Row {
    const char* name;
    std::vector<Times> ours, theirs;
    void add(const Times& a, const Times& b)
    {
        ours.push_back(a);
        theirs.push_back(b);
    }
};

double med(const std::vector<Times>& v, double Times::*m)
{
    std::vector<double> x;
    for (const Times& t : v)
        x.push_back(t.*m);
    return median(x);
}

void print(const Row& r, const char* reference, double target)
{
    for (auto [what, m] : {std::pair{"wall", &Times::wall}, std::pair{"cpu", &Times::cpu}}) {
        const double a = med(r.ours, m), b = med(r.theirs, m);
        std::printf("%-8s %-4s  vetly %7.0f ms   %-10s %7.0f ms   ratio %.2f", r.name, what, a, reference, b, a / b);
        if (m == &Times::wall)
            std::printf("   target <= %.1f %s", target, a / b <= target ? "met" : "missed");
        std::printf("   (median of %zu)\n", r.ours.size());
    }
}

// The load average as uptime shows it.
QString load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = qEnvironmentVariableIntValue("VETLY_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("VETLY_BENCH_RUNS") : 5;
    try {
        // The shop: generated, or reused from VETLY_BENCH_SHOP; either way
        // copied into a scratch folder, since a restore rewrites it.
        std::unique_ptr<QTemporaryDir> generated;
        QString sourceData;
        const QString reuse = qEnvironmentVariable("VETLY_BENCH_SHOP");
        if (!reuse.isEmpty())
            sourceData = shopgen::existingShop(reuse);
        if (sourceData.isEmpty()) {
            QString home = reuse;
            if (home.isEmpty()) {
                generated = std::make_unique<QTemporaryDir>();
                home = generated->path();
            } else {
                QDir().mkpath(home);
            }
            sourceData = shopgen::generate(home).dataDir;
        }
        QTemporaryDir scratch;
        if (!scratch.isValid())
            throw std::runtime_error("cannot create a scratch folder");
        const QDir root(scratch.path());
        root.mkpath(QStringLiteral("Data"));
        root.mkpath(QStringLiteral("Backup"));
        root.mkpath(QStringLiteral("unzipped"));
        const QString data = root.filePath(QStringLiteral("Data"));
        const QString folder = root.filePath(QStringLiteral("Backup"));
        QStringList files;
        for (const QFileInfo& f : QDir(sourceData).entryInfoList(QDir::Files)) {
            if (!QFile::copy(f.absoluteFilePath(), QDir(data).filePath(f.fileName())))
                throw std::runtime_error("cannot copy the shop");
            files << QDir(data).filePath(f.fileName());
        }
        std::fprintf(stderr, "shop: %s, %.1f MB in %lld file(s)\n", qPrintable(data),
                     QFileInfo(store::CreateDB::databasePath(data)).size() / 1048576.0, qlonglong(files.size()));

        TDm dm(data);
        Row backup{"backup", {}, {}}, restore{"restore", {}, {}};
        std::vector<Times> inspected, extracted, installed;
        const QString loadBefore = load();
        const QString theirZip = root.filePath(QStringLiteral("zip-6.zip"));
        QString ourZip;
        for (int i = 0; i < runs; ++i) {
            QFile::remove(theirZip);
            if (!ourZip.isEmpty())
                QFile::remove(ourZip);
            backup::Result r;
            auto bare = [&] { return timed([&] { tool(QStringLiteral("zip"), QStringList{"-q", "-6", "-j", theirZip} + files); }); };
            const Times first = i % 2 ? bare() : Times{};
            const Times ours = timed([&] { r = backup::make(*dm.db(), data, folder, QString()); });
            if (!r.ok)
                throw std::runtime_error(qPrintable(r.message));
            ourZip = r.archivePath;
            backup.add(ours, i % 2 ? first : bare());
        }
        std::fprintf(stderr, "archive: %.1f MB (zip -6: %.1f MB)\n", QFileInfo(ourZip).size() / 1048576.0,
                     QFileInfo(theirZip).size() / 1048576.0);
        for (int i = 0; i < runs; ++i) {
            auto bare = [&] {
                return timed([&] {
                    tool(QStringLiteral("unzip"), {"-q", "-o", ourZip, "-d", root.filePath(QStringLiteral("unzipped"))});
                });
            };
            const Times first = i % 2 ? bare() : Times{};
            std::unique_ptr<restore::Job> job;
            Times steps[3];
            const Times ours = timed([&] {
                job = std::make_unique<restore::Job>(dm, ourZip);
                steps[0] = timed([&] {
                    if (!job->inspect())
                        throw std::runtime_error(qPrintable(job->message()));
                });
                steps[1] = timed([&] {
                    if (!job->extract())
                        throw std::runtime_error(qPrintable(job->message()));
                });
                steps[2] = timed([&] {
                    if (!job->install())
                        throw std::runtime_error(qPrintable(job->message()));
                });
                job.reset();
            });
            inspected.push_back(steps[0]);
            extracted.push_back(steps[1]);
            installed.push_back(steps[2]);
            restore.add(ours, i % 2 ? first : bare());
        }
        print(backup, "zip -6 -j", 0.6);
        print(restore, "unzip -o", 1.1);
        std::printf("restore steps (wall/cpu): inspect %.0f/%.0f ms, extract and check %.0f/%.0f ms, install %.0f/%.0f ms\n",
                    med(inspected, &Times::wall), med(inspected, &Times::cpu), med(extracted, &Times::wall),
                    med(extracted, &Times::cpu), med(installed, &Times::wall), med(installed, &Times::cpu));
        std::printf("load average: %s before, %s after; %d processor(s)\n", qPrintable(loadBefore), qPrintable(load()),
                    QThread::idealThreadCount());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_backup: %s\n", e.what());
        return 1;
    }
    return 0;
}
