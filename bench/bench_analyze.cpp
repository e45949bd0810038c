// The analysis screen on the large shop: choosing "회원 등록 현황" (every
// customer) and "기간 상품 판매 현황" over the whole twenty years, as the
// user waits for them (the query, its rows read, titles, the grid's columns
// and the saved layout), beside bare sqlite3 running the same SELECT and
// reading every column of every row. Each is timed from a closed list (as
// the screen opens); freeing the rows of the list before is timed apart.
// Runs alternate so both sides see the same cache; medians of 7 and their
// ratio are printed.
#include "BareSqlite.h"
#include "analysis/Analyze.h"
#include "analysis/ui/uAnalyze.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "shopgen.h"
#include "store/Database.h"
#include "store/uDm.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class F>
double ms(F fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

volatile size_t g_sink = 0;

// Every column of every row read, as the query keeps them.
int bareRead(sqlite3* db, const std::string& sql, const char* from = nullptr, const char* to = nullptr)
{
    bare::Stmt s(db, sql);
    if (from) {
        sqlite3_bind_text(s, 1, from, -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, to, -1, SQLITE_STATIC);
    }
    int rows = 0;
    size_t bytes = 0;
    const int cols = sqlite3_column_count(s);
    while (s.row()) {
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_TEXT:
                bytes += std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c))).size();
                break;
            case SQLITE_NULL:
                break;
            default:
                bytes += size_t(sqlite3_column_double(s, c) != 0);
            }
        }
        ++rows;
    }
    g_sink = bytes;
    return rows;
}

void line(const char* what, const std::vector<double>& ours, const std::vector<double>& core,
          const std::vector<double>& bare, int rows, double target)
{
    const double o = median(ours), c = median(core), b = median(bare);
    std::printf("%s: %d rows\n", what, rows);
    std::printf("  screen, kind chosen (median of 7): %7.1f ms   target < %.0f ms\n", o, target);
    std::printf("  query opened and titled (median of 7): %7.1f ms\n", c);
    std::printf("  bare sqlite3, same SELECT (median of 7): %7.1f ms   ratio screen/bare %.2f, query/bare %.2f\n", b,
                o / b, c / b);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::unique_ptr<QTemporaryDir> tmp;
    const QString dataDir = shopgen::benchShop(tmp);
    TDm dm(dataDir);
    Dm = &dm;
    bare::Bare ref(dm.db()->file().toStdString());

    TFrmAnalyze screen;
    screen.date1()->setDateText(QStringLiteral("2006-01-01"));
    screen.date2()->setDateText(QStringLiteral("2025-12-31"));

    auto core = [](int kind) {
        analysis::Request r;
        r.kind = kind;
        r.from = QStringLiteral("2006-01-01");
        r.to = QStringLiteral("2025-12-31");
        analysis::buildQuery(*Dm->QrAnalyze, r);
        Dm->QrAnalyze->open();
        analysis::applyTitles(*Dm->QrAnalyze, kind);
        Dm->DsAnalyze->refreshColumns();
    };

    std::vector<double> ours0, core0, bare0, ours7, core7, bare7, close0, close7;
    int rows0 = 0, rows7 = 0;
    auto closed = [](std::vector<double>& into) { into.push_back(ms([] { Dm->QrAnalyze->close(); })); };
    for (int i = 0; i < 7; ++i) {
        ours0.push_back(ms([&] { screen.kindChosen(0); }));
        rows0 = Dm->QrAnalyze->recordCount();
        closed(close0);
        core0.push_back(ms([&] { core(0); }));
        Dm->QrAnalyze->close();
        bare0.push_back(ms([&] { bareRead(ref, "select * from \"Gomast\" order by \"Gono\", \"No\""); }));

        ours7.push_back(ms([&] { screen.kindChosen(7); }));
        rows7 = Dm->QrAnalyze->recordCount();
        closed(close7);
        core7.push_back(ms([&] { core(7); }));
        Dm->QrAnalyze->close();
        bare7.push_back(ms([&] {
            bareRead(ref,
                     "select * from \"SangpumOut\" where (\"GDate\" >= ?1) and (\"GDate\" <= ?2) order by \"GDate\", \"No\"",
                     "2006-01-01", "2025-12-31");
        }));
    }
    line("회원 등록 현황 (kind 0)", ours0, core0, bare0, rows0, 300);
    line("기간 상품 판매 현황 (kind 7), 2006-01-01 to 2025-12-31", ours7, core7, bare7, rows7, 1000);
    std::printf("freeing a list when the next one runs (median of 7): kind 0 %.1f ms, kind 7 %.1f ms\n",
                median(close0), median(close7));
    Dm = nullptr;
    return 0;
}
