// The main window's "오늘" panel and the analysis screen's twenty-year
// monthly chart on the large shop: the panel read and filled on a busy day,
// the chart's figures taken from the summary's rows, the chart built and
// painted once. Medians printed beside their targets.
#include "analysis/DailySummary.h"
#include "analysis/SalesChart.h"
#include "analysis/Today.h"
#include "analysis/ui/uSalesChart.h"
#include "base/Clock.h"
#include "frame/uToday.h"
#include "shopgen.h"
#include "store/Database.h"
#include "store/uDm.h"
#include <QApplication>
#include <QChart>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Takes its own copy, so sorting leaves the caller's list in run order. It needs at least one
// value: with an odd count such as nine runs it returns the fifth smallest, with an even count the
// mean of the two middle ones.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Elapsed time of one call in milliseconds, from nanoseconds, so figures below one millisecond
// keep their fraction. What fn returns is dropped; results leave through the variables it
// captures.
template <class F>
double ms(F fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    // Qt chooses its platform plugin while QApplication is constructed, so this has to come first;
    // offscreen lets widgets and charts paint without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared before dm, so it is destroyed after it: a temporary directory held here outlives
    // the data module working in it.
    std::unique_ptr<QTemporaryDir> tmp;
    const QString dataDir = shopgen::benchShop(tmp);
    TDm dm(dataDir);
    Dm = &dm;
    // A weekday in the shop's last busy year.
    Clock::pin(QDateTime(QDate(2025, 6, 16), QTime(11, 0)));
    store::Database& db = *dm.db();
    constexpr int kRuns = 9;

    // This read and the refresh below run once untimed, which keeps first-use costs out of the
    // medians.
    analysis::TodayReport seen = analysis::todayReport(db, Clock::today());
    std::vector<double> report, panel;
    TFrmToday w;
    w.resize(360, 900);
    w.refresh(true);
    for (int i = 0; i < kRuns; ++i) {
        report.push_back(ms([&] { seen = analysis::todayReport(db, Clock::today()); }));
        panel.push_back(ms([&] { w.refresh(true); }));
    }
    std::printf("today panel on %s: sales %.1f, %lld reservations, %lld birthdays/anniversaries, %lld guests due, "
                "%lld products short, %d customers owing %.0f\n",
                qPrintable(Clock::todayText()), seen.sales.total, qlonglong(seen.reservations.size()),
                qlonglong(seen.greetings.size()), qlonglong(seen.dueOut.size()), qlonglong(seen.lowStock.size()),
                seen.owingCustomers, seen.owing);
    std::printf("  figures read (median of %d): %.1f ms\n", kRuns, median(report));
    std::printf("  panel refreshed, figures and lines (median of %d): %.1f ms (target < 150)\n", kRuns, median(panel));

    const QString from = QStringLiteral("2006-01-01"), to = QStringLiteral("2025-12-31");
    // Has to run before the timed loop, where result(db) reads back the rows of this summary.
    analysis::DailySummary(dm).run(from, to);
    std::vector<double> chart, computed;
    int buckets = 0;
    for (int i = 0; i < kRuns; ++i) {
        chart.push_back(ms([&] {
            const auto days = analysis::DailySummary::result(db);
            const auto data = analysis::servicesChart(days, QDate(2006, 1, 1), QDate(2025, 12, 31));
            const auto pays = analysis::paymentsChart(days, QDate(2006, 1, 1), QDate(2025, 12, 31));
            buckets = int(data.labels.size());
            std::unique_ptr<QChart> a(salescharts::servicesChart(data)), b(salescharts::paymentsChart(pays));
            QImage img(1100, 700, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            // paint is handed a function that builds a chart, not one of the two charts built
            // above.
            salescharts::paint([&] { return salescharts::servicesChart(data); }, p, QRectF(0, 0, 1100 * 12, 350 * 12));
        }));
        computed.push_back(ms([&] { analysis::DailySummary::compute(db, from, to); }));
    }
    std::printf("twenty-year chart: %d monthly buckets\n", buckets);
    std::printf("  from the summary's rows to a painted chart (median of %d): %.1f ms (target < 300)\n", kRuns,
                median(chart));
    std::printf("  the twenty years' summary merged in memory (median of %d): %.1f ms\n", kRuns, median(computed));
    // dm is a local of main, so the global pointer is cleared before dm goes out of scope.
    Dm = nullptr;
    return 0;
}
