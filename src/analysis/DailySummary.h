#pragma once
#include <QString>
#include <functional>

class TDm;

namespace store {
class Query;
}

// The daily sales summary: one row per day of a period in the work table
// Temp1, with the day's sales by kind of business (animal sales, goods,
// grooming, clinic, breeding, hotel), by way of payment (cash, card, owing,
// points) and the day's total, read from the history rows as the settlement
// rule writes them.
namespace analysis {

class DailySummary {
public:
    // Works on the data module (not only its connection) so that its open
    // Temp1 table shows the new rows once a run is saved.
    explicit DailySummary(TDm& dm);

    // Empties Temp1 and fills it from the rows dated from..to ("YYYY-MM-DD",
    // both included) in sixteen grouped steps, each merged into Temp1 by
    // date; a column no step touches for a date stays NULL. Everything is
    // written in one transaction: a failure (or an exception thrown by
    // progress) leaves Temp1 as it was. progress(step, 16) follows each step.
    // Throws store::Error.
    void run(const QString& from, const QString& to, const std::function<void(int step, int total)>& progress = {});

    // Opens "select * from Temp1" in date order into q with the summary's
    // column titles.
    static void openResult(store::Query& q);

    static constexpr int kSteps = 16;

private:
    TDm& m_dm;
};

} // namespace analysis
