#pragma once
#include <QList>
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
namespace store {
class Database;
}

namespace analysis {

// One day of the summary: its sales by kind of business, what was taken by
// way of payment, and the day's total (the sum of the six kinds).
struct DayTotals {
    QString date;   // "YYYY-MM-DD"
    double pet = 0, goods = 0, grooming = 0, clinic = 0, breeding = 0, hotel = 0;
    double cash = 0, card = 0, owing = 0, points = 0;
    double total = 0;
};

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

    // The same sixteen steps merged in memory, nothing written: the days of
    // from..to that have sales, in date order. Throws store::Error.
    static QList<DayTotals> compute(store::Database& db, const QString& from, const QString& to);
    // The rows of Temp1 as the last run left them, in date order.
    static QList<DayTotals> result(store::Database& db);

    static constexpr int kSteps = 16;

private:
    TDm& m_dm;
};

} // namespace analysis
