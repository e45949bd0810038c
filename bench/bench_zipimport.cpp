// Filling the postal directory from a text file of 50,000 rows, the size of
// a national directory: read, decode, check every line and replace the
// table in one transaction. The same rows put in with bare sqlite3 calls
// (one transaction, one prepared INSERT) are the reference.
#include "base/CodePage.h"
#include "base/ProgramDir.h"
#include "settings/ZipImport.h"
#include "store/CreateDB.h"
#include "store/Database.h"
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Shared by the generator, the check in importFile and the reported counter, so the three agree on
// what a whole file is.
constexpr int kRows = 50000;

// These paths are filled in by main before the benchmarks run; each benchmark function reads them
// from here.
QString g_dataDir;
QString g_utf8File;
QString g_cp949File;

// A made-up directory: provinces, districts and towns in Korean, with
// villages, islands and bulk addressees on some rows.
QByteArray directoryText()
{
    // The moduli used below, 16, 9 and 10, are the lengths of these three lists; a name added or
    // removed needs its modulus changed too.
    const char* sido[] = {"서울", "부산", "대구", "인천", "광주", "대전", "울산", "경기", "강원", "충북", "충남",
                          "전북", "전남", "경북", "경남", "제주"};
    const char* gu[] = {"중구", "동구", "서구", "남구", "북구", "강남구", "수원시 팔달구", "청주시 상당구", "옹진군"};
    const char* dong[] = {"역삼", "삼성", "가락", "논현", "신사", "대치", "도곡", "개포", "일원", "수서"};
    QString out;
    out.reserve(kRows * 60);
    // Every field is worked out from i alone, so each run writes the same text. Row 123 becomes
    // 100123|전북|수원시 팔달구|논현4동|개포리|124~153||논현빌딩: 123 divides by 3 and by 41, which gives it a
    // village and a bulk addressee, but not by 97, so the island stays empty.
    for (int i = 0; i < kRows; ++i) {
        const QString ri = i % 3 == 0 ? QStringLiteral("%1리").arg(QString::fromUtf8(dong[(i / 7) % 10])) : QString();
        const QString iland = i % 97 == 0 ? QStringLiteral("굴업도") : QString();
        const QString bulk = i % 41 == 0 ? QStringLiteral("%1빌딩").arg(QString::fromUtf8(dong[i % 10])) : QString();
        // Each arg() call fills the lowest-numbered marker still left, so the calls must stay in
        // marker order. Ten markers make eight fields, since town name and number share one, as do
        // the two ends of the lot range.
        out += QStringLiteral("%1|%2|%3|%4%5동|%6|%7~%8|%9|%10\n")
                   .arg(QString::number(100000 + i))
                   .arg(QString::fromUtf8(sido[i % 16]))
                   .arg(QString::fromUtf8(gu[i % 9]))
                   .arg(QString::fromUtf8(dong[i % 10]))
                   .arg((i / 10) % 9 + 1)
                   .arg(ri)
                   .arg(i % 900 + 1)
                   .arg(i % 900 + 30)
                   .arg(iland)
                   .arg(bulk);
    }
    return out.toUtf8();
}

// A short write throws as well as a failed open, so a truncated file ends in main's handler and is
// not measured.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Shared by both encodings: readFile is not told which one the file has. The database is opened
// before the timed loop, so a pass covers reading, parsing and replacing.
void importFile(benchmark::State& state, const QString& file)
{
    store::Database db(store::CreateDB::databasePath(g_dataDir));
    for (auto _ : state) {
        zipimport::Parsed p;
        QString why;
        // A lost row or a single rejected line stops the benchmark, because a time for fewer rows
        // would not compare with the reference.
        if (!zipimport::readFile(file, &p, &why) || p.rows.size() != kRows || !p.bad.isEmpty()) {
            state.SkipWithError("the generated file did not read back whole");
            return;
        }
        zipimport::replaceAll(db, p.rows);
    }
    state.counters["rows"] = kRows;
}

void BM_ZipImportUtf8(benchmark::State& state) { importFile(state, g_utf8File); }
void BM_ZipImportCp949(benchmark::State& state) { importFile(state, g_cp949File); }

// Reading and checking alone, without the store.
void BM_ZipParse(benchmark::State& state)
{
    // The bytes are loaded before the loop, leaving disk reads out of the parsing time.
    QFile f(g_utf8File);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(zipimport::parse(bytes).rows.size());
}

// The reference: the rows already split, put in with the C API.
void BM_BareReplace(benchmark::State& state)
{
    QFile f(g_utf8File);
    f.open(QIODevice::ReadOnly);
    const zipimport::Parsed p = zipimport::parse(f.readAll());
    // Converting to UTF-8 strings here keeps that work out of the timed loop. The list also owns
    // the bytes that the statement is bound to later.
    std::vector<std::array<std::string, zipimport::kFields>> rows;
    rows.reserve(p.rows.size());
    for (const auto& r : p.rows) {
        std::array<std::string, zipimport::kFields> s;
        for (int i = 0; i < zipimport::kFields; ++i)
            s[i] = r[i].toStdString();
        rows.push_back(std::move(s));
    }
    sqlite3* db = nullptr;
    const std::string file = store::CreateDB::databasePath(g_dataDir).toStdString();
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        state.SkipWithError("cannot open the database");
        return;
    }
    // A rollback journal with full syncing makes each COMMIT below wait for the disk, so the
    // reference includes the cost of a durable commit.
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    // Field i of a parsed row is bound to parameter i + 1, so the column list has to follow the
    // field order of the parser.
    sqlite3_prepare_v2(db,
                       "INSERT INTO Zipcode (Zipcode, Sido, Gugun, Dong, Ri, Bunji, iland, abulk)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &ins, nullptr);
    for (auto _ : state) {
        // The delete belongs to the same transaction as the inserts, so every pass ends with one
        // set of rows instead of adding to the last.
        sqlite3_exec(db, "BEGIN; DELETE FROM Zipcode", nullptr, nullptr, nullptr);
        for (const auto& r : rows) {
            for (int i = 0; i < zipimport::kFields; ++i) {
                // Empty fields are stored as NULL. SQLITE_STATIC means SQLite makes no copy, which
                // holds because rows stays unchanged until the statement is finalized. Both
                // branches bind, so no value carries over from the row before.
                if (r[i].empty())
                    sqlite3_bind_null(ins, i + 1);
                else
                    sqlite3_bind_text(ins, i + 1, r[i].data(), int(r[i].size()), SQLITE_STATIC);
            }
            sqlite3_step(ins);
            // A stepped statement must be reset before its parameters can be bound again for the
            // next row.
            sqlite3_reset(ins);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // sqlite3_close refuses to close a connection that still has an unfinalized statement, so the
    // order matters.
    sqlite3_finalize(ins);
    sqlite3_close(db);
}

// One iteration per repetition, seven repetitions, and only their aggregates printed. Real time is
// used because waiting for the disk in a commit does not show up as CPU time.
template <class F>
void settings(F* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv)
{
    // Initialize removes the flags it knows from argv; whatever is left over is reported as
    // unrecognized and ends the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv); // the SQL driver plugin wants one

    // Where the database lives decides what a commit costs: VETLY_BENCH_DIR
    // puts it on the disk a shop would use.
    std::unique_ptr<QTemporaryDir> tmp;
    QString home = qEnvironmentVariable("VETLY_BENCH_DIR");
    try {
        if (home.isEmpty()) {
            tmp = std::make_unique<QTemporaryDir>();
            if (!tmp->isValid())
                throw std::runtime_error("cannot create a temporary directory");
            home = tmp->path();
        } else if (!QDir().mkpath(home)) {
            throw std::runtime_error("cannot create VETLY_BENCH_DIR");
        }
        // CreateDB::run takes no path, so the program directory has to be set before it.
        ProgramDir::set(home);
        const auto r = store::CreateDB::run();
        if (!r.ok)
            throw std::runtime_error(r.message.toStdString());
        g_dataDir = r.dataDir;
        const QByteArray text = directoryText();
        g_utf8File = QDir(home).filePath(QStringLiteral("zipcode-utf8.txt"));
        g_cp949File = QDir(home).filePath(QStringLiteral("zipcode-949.txt"));
        writeFile(g_utf8File, text);
        // Made from the same text as the UTF-8 file, so the two imports differ in encoding and not
        // in rows.
        writeFile(g_cp949File, codepage::toCp949(QString::fromUtf8(text)));
        std::fprintf(stderr, "postal file: %d rows, %.1f MB; database %s\n", kRows, text.size() / 1048576.0,
                     qPrintable(store::CreateDB::databasePath(g_dataDir)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_zipimport: %s\n", e.what());
        return 1;
    }

    // Registered at run time, once the database and both files exist.
    settings(benchmark::RegisterBenchmark("BM_ZipImportUtf8", BM_ZipImportUtf8));
    settings(benchmark::RegisterBenchmark("BM_ZipImportCp949", BM_ZipImportCp949));
    settings(benchmark::RegisterBenchmark("BM_ZipParse", BM_ZipParse));
    settings(benchmark::RegisterBenchmark("BM_BareReplace", BM_BareReplace));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
