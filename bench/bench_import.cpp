// 20,000 customers from a CSV file into an empty shop, the whole way the
// import screen goes: reading the file, checking every row (mapping
// suggested from the titles), writing in one transaction. Each run gets a
// new empty shop; medians of three. Not a test: nothing is asserted.
#include "base/ProgramDir.h"
#include "dataio/CsvReader.h"
#include "dataio/Import.h"
#include "store/CreateDB.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Times a customer import phase by phase on a generated list. main writes the CSV once, then in
// three runs creates a shop, points the global Dm at it and takes the file through readFile,
// prepare and write, each working on the result of the one before. A single running clock is split
// into the three phases. A store::Error on the way is printed and ends the program with code 1.
constexpr int kCustomers = 20000;

double median(std::vector<double> v)
{
    // The vector is a copy, so sorting leaves the caller's run order alone. Three values give
    // v[1], the middle one; an even count would give the upper of the two middle ones, and an
    // empty list gives 0.
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A list as another program writes it: UTF-8 with a byte-order mark, Korean
// titles, quoted addresses with commas, some customers without a number.
QByteArray customerList()
{
    static const char* const family[] = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임"};
    static const char* const given[] = {"민준", "서연", "도윤", "지우", "하준", "서윤", "은우", "지유", "시우", "하은"};
    QString s = QStringLiteral("고객번호,성명,생일,자택전화,이동전화,자택주소1,매출금액,비고\r\n");
    for (int i = 1; i <= kCustomers; ++i) {
        const QString number = i % 4 == 0 ? QString() : QString::number(i);
        // Each arg() fills the lowest place marker left, so the order of the calls is the order of
        // the columns. Customer 1 comes out as 1, 이민준, 1951-02-02, 02-101-1001, 010-1007-1013 and
        // "1,000". Days stop at 28, so they exist in every month.
        s += QStringLiteral("%1,%2%3,%4-%5-%6,02-%7-%8,010-%9-%10,\"서울 종로구 세종대로 %11, %12동 %13호\",\"%14\",%15\r\n")
                 .arg(number)
                 .arg(QString::fromUtf8(family[i % 10]), QString::fromUtf8(given[(i / 10) % 10]))
                 .arg(1950 + i % 60)
                 .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                 .arg(100 + i % 900)
                 .arg(1000 + i % 9000)
                 .arg(1000 + (i * 7) % 9000)
                 .arg(1000 + (i * 13) % 9000)
                 .arg(i % 300)
                 .arg(100 + i % 20)
                 .arg(100 + i % 1500)
                 .arg(QLocale(QLocale::English).toString((i % 50) * 1000))
                 .arg(QString());
    }
    return "\xEF\xBB\xBF" + s.toUtf8();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    try {
        // Stays null when VETLY_BENCH_DIR names a directory, and the files are then kept;
        // otherwise the directory goes when this pointer does.
        std::unique_ptr<QTemporaryDir> tmp;
        QString root = qEnvironmentVariable("VETLY_BENCH_DIR");
        if (root.isEmpty()) {
            tmp = std::make_unique<QTemporaryDir>();
            root = tmp->path();
        }
        const QString file = QDir(root).filePath(QStringLiteral("customers.csv"));
        {
            // The block ends by closing the file, so all bytes are written out before readFile
            // opens it.
            QDir().mkpath(root);
            QFile f(file);
            const QByteArray bytes = customerList();
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                throw store::Error(QStringLiteral("cannot write ") + file);
            out << "file: " << kCustomers << " customers, " << bytes.size() / 1024 << " KiB" << Qt::endl;
        }
        std::vector<double> reads, checks, writes, totals;
        for (int run = 0; run < 3; ++run) {
            const QString home = QDir(root).filePath(QStringLiteral("shop%1").arg(run));
            // In a kept directory the shop of an earlier run may still be there, and the run needs
            // an empty one.
            QDir(home).removeRecursively();
            QDir().mkpath(home);
            ProgramDir::set(home);
            const auto made = store::CreateDB::run();
            if (!made.ok)
                throw store::Error(made.message);
            TDm dm(made.dataDir);
            Dm = &dm;
            // Started after the shop is made and opened, so neither is timed.
            QElapsedTimer t;
            t.start();
            const dataimport::SourceTable src = csvimport::readFile(file);
            const double read = t.nsecsElapsed() / 1e6;
            const dataimport::Plan plan = dataimport::prepare(
                dataimport::Target::Customers, src, dataimport::suggestMapping(dataimport::Target::Customers, src.header));
            // Elapsed times are cumulative: with 100 ms after reading, 400 after checking and 1000
            // at the end, the phases are 100, 300 and 600.
            const double check = t.nsecsElapsed() / 1e6 - read;
            if (!plan.clean())
                throw store::Error(dataimport::problemText(plan.problems.first()));
            const int n = dataimport::write(plan);
            const double total = t.nsecsElapsed() / 1e6;
            // dm ends with this pass of the loop, so the global must let go of it first.
            Dm = nullptr;
            reads.push_back(read);
            checks.push_back(check);
            writes.push_back(total - read - check);
            totals.push_back(total);
            out << "run " << run + 1 << ": " << n << " rows, read " << qRound(read) << " ms, check "
                << qRound(check) << " ms, write " << qRound(total - read - check) << " ms, total " << qRound(total)
                << " ms" << Qt::endl;
        }
        out << "median: read " << qRound(median(reads)) << " ms, check " << qRound(median(checks)) << " ms, write "
            << qRound(median(writes)) << " ms, total " << qRound(median(totals)) << " ms (target under 10000 ms)"
            << Qt::endl;
    } catch (const store::Error& e) {
        out << "bench_import: " << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
