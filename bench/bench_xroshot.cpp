// The message window's "발송 명단 읽기" and the batches of a send on the
// largest list the service takes: 10,000 customers of the large shop's
// analysis list, open as the analysis screen leaves it. Each repetition
// reads the recipients (names cleaned, numbers checked) and cuts them into
// batches for a text and for a voice message; the median is printed beside
// the target.
#include "messaging/XroshotRules.h"
#include "shopgen.h"
#include "store/Query.h"
#include "store/uDm.h"
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <unistd.h>
#include <cstdio>
#include <memory>

namespace {

QString g_dataDir;
std::unique_ptr<TDm> g_dm;
int g_rows = 0;
int g_recipients = 0;
int g_textEntries = 0;
int g_batches = 0;

void BM_ReadListAndBatch(benchmark::State& state)
{
    store::Query* q = Dm->QrAnalyze;
    for (auto _ : state) {
        const messaging::RecipientList list = messaging::loadRecipients(messaging::FromAnalysis, *q);
        const messaging::BatchPlan text =
            messaging::buildBatches(list.rows, messaging::MessageKind::Text, messaging::PreferredNumber::Home);
        const messaging::BatchPlan voice =
            messaging::buildBatches(list.rows, messaging::MessageKind::Voice, messaging::PreferredNumber::Home);
        benchmark::DoNotOptimize(text.total + voice.total);
        g_recipients = int(list.rows.size());
        g_textEntries = text.total;
        g_batches = int(text.batches.size());
        if (text.tooMany || voice.tooMany)
            state.SkipWithError("more than the service takes");
    }
}
BENCHMARK(BM_ReadListAndBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);

class Summary : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                m_ms = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (m_ms < 0)
            return;
        constexpr double kTargetMs = 1000;
        char line[300];
        std::snprintf(line, sizeof line,
                      "\n%d rows read, %d recipients, %d text entries in %d batches (median, real time): %.1f ms; "
                      "target < %.0f ms: %s\n",
                      g_rows, g_recipients, g_textEntries, g_batches, m_ms, kTargetMs,
                      m_ms < kTargetMs ? "met" : "MISSED");
        GetOutputStream() << line;
        GetOutputStream().flush();
    }

private:
    double m_ms = -1;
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
        g_dm = std::make_unique<TDm>(g_dataDir);
        Dm = g_dm.get();
        store::Query* q = Dm->QrAnalyze;
        q->setSql(QStringLiteral("SELECT * FROM Gomast ORDER BY Gono LIMIT 10000"));
        q->open();
        g_rows = q->recordCount();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_xroshot: no shop to run on: %s\n", e.what());
        return 1;
    }

    Summary reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                           : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Dm = nullptr;
    g_dm.reset();
    return 0;
}
