// The daily sales summary over the large shop's whole twenty years, beside
// bare sqlite3 (the C library, no Qt) running the same sixteen grouped
// statements and writing Temp1 in one transaction on the same file. Runs
// alternate so both sides see the same disk and cache; medians and their
// ratio are printed, and the two Temp1 results are compared.
#include "BareSqlite.h"
#include "analysis/DailySummary.h"
#include "shopgen.h"
#include "store/Database.h"
#include "store/uDm.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Plain ISO text, so string order is date order and both ends are included. The bare statements
// bind these constants, and main passes the same two strings to the program's side, so both cover
// one period.
const char* const kFrom = "2006-01-01";
const char* const kTo = "2025-12-31";

// Takes a copy, so sorting leaves the caller's runs in order. An even count gives the mean of the
// middle two: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and returns 2.5. The list must hold at least one
// value.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Nanoseconds are divided down so that fractions of a millisecond survive: 1,500,000 ns gives 1.5.
template <class F>
double ms(F fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

// The sixteen steps as one would type them into sqlite3: ?1 and ?2 are the
// period's first and last day.
#define RANGE(d) " WHERE " d " >= ?1 AND " d " <= ?2 AND " d " <> '' "
// An upsert that adds into a day's row. If Pet cash makes a day with PetPay 100 and the card step
// then finds 50, the conflict branch leaves PetPay 150 and TotalPay 150. It relies on Gdate being
// unique in Temp1. COALESCE is needed because a column no earlier step wrote may be NULL, and NULL
// plus a number is NULL. The arguments are pasted into the text, so they must be string literals.
#define CASH_CARD(table, d, amount, column, kind, paid)                                                                \
    "INSERT INTO Temp1 (Gdate, " column ", " paid ", MisuPay, TotalPay) SELECT " d ", COALESCE(SUM(" amount "), 0), " \
    "COALESCE(SUM(InPay), 0), COALESCE(SUM(MiPay), 0), COALESCE(SUM(" amount "), 0) FROM " table RANGE(d)            \
    "AND PayGubun = '" kind "' GROUP BY " d " ON CONFLICT (Gdate) DO UPDATE SET " column " = COALESCE(Temp1." column \
    ", 0) + excluded." column ", " paid " = COALESCE(Temp1." paid ", 0) + excluded." paid ", MisuPay = "             \
    "COALESCE(Temp1.MisuPay, 0) + excluded.MisuPay, TotalPay = COALESCE(Temp1.TotalPay, 0) + excluded.TotalPay"
#define CASH(table, d, amount, column) CASH_CARD(table, d, amount, column, "현금", "CashPay")
#define CARD(table, d, amount, column) CASH_CARD(table, d, amount, column, "신용카드", "CreditPay")
// No column for money received here: the amount goes to the table's own column and TotalPay, and
// MiPay to MisuPay.
#define OWING(table, column)                                                                                           \
    "INSERT INTO Temp1 (Gdate, " column ", MisuPay, TotalPay) SELECT GDate, COALESCE(SUM(OutPay), 0), "               \
    "COALESCE(SUM(MiPay), 0), COALESCE(SUM(OutPay), 0) FROM " table RANGE("GDate")                                     \
    "AND PayGubun = '미수금' GROUP BY GDate ON CONFLICT (Gdate) DO UPDATE SET " column " = COALESCE(Temp1." column      \
    ", 0) + excluded." column ", MisuPay = COALESCE(Temp1.MisuPay, 0) + excluded.MisuPay, "                            \
    "TotalPay = COALESCE(Temp1.TotalPay, 0) + excluded.TotalPay"
// Takes just the rows with a negative BonusPoint and flips the sign, so -300 adds 300 to PointPay.
#define POINTS(table, column)                                                                                          \
    "INSERT INTO Temp1 (Gdate, " column ", PointPay, TotalPay) SELECT GDate, COALESCE(SUM(OutPay), 0), "              \
    "-COALESCE(SUM(BonusPoint), 0), COALESCE(SUM(OutPay), 0) FROM " table RANGE("GDate")                               \
    "AND BonusPoint < 0 AND PayGubun IN ('적립금', '지급') GROUP BY GDate ON CONFLICT (Gdate) DO UPDATE SET " column     \
    " = COALESCE(Temp1." column ", 0) + excluded." column ", PointPay = COALESCE(Temp1.PointPay, 0) + "               \
    "excluded.PointPay, TotalPay = COALESCE(Temp1.TotalPay, 0) + excluded.TotalPay"

// The steps add to one another, so they need Temp1 emptied first. Cross is an SQL keyword, hence
// the quotes around that table name.
const char* const kSteps[] = {
    CASH("Pet", "SalesDay", "SalesPay", "PetPay"),
    CARD("Pet", "SalesDay", "SalesPay", "PetPay"),
    CASH("SangpumOut", "GDate", "OutPay", "SangpumPay"),
    CARD("SangpumOut", "GDate", "OutPay", "SangpumPay"),
    POINTS("SangpumOut", "SangpumPay"),
    OWING("SangpumOut", "SangpumPay"),
    CASH("Inout", "GDate", "OutPay", "SisulPay"),
    CARD("Inout", "GDate", "OutPay", "SisulPay"),
    POINTS("Inout", "SisulPay"),
    CASH("Clinic", "GDate", "OutPay", "ClinicPay"),
    CARD("Clinic", "GDate", "OutPay", "ClinicPay"),
    OWING("Clinic", "ClinicPay"),
    CASH("\"Cross\"", "GDate", "OutPay", "CrossPay"),
    CARD("\"Cross\"", "GDate", "OutPay", "CrossPay"),
    CASH("InoutChk", "OutTime", "OutPay", "HotelPay"),
    CARD("InoutChk", "OutTime", "OutPay", "HotelPay"),
};

// The DELETE belongs to the same transaction as the sums. Without it a second pass would add to
// the first and double the figures.
void barePass(sqlite3* db)
{
    bare::Stmt(db, "BEGIN").row();
    bare::Stmt(db, "DELETE FROM Temp1").row();
    for (const char* sql : kSteps) {
        bare::Stmt s(db, sql);
        // SQLITE_STATIC makes no copy, which is fine for constants that outlive the statement.
        sqlite3_bind_text(s, 1, kFrom, -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, kTo, -1, SQLITE_STATIC);
        s.row();
    }
    bare::Stmt(db, "COMMIT").row();
}

// Temp1 in a few figures, to see that both sides wrote the same.
std::string fingerprint(sqlite3* db)
{
    // total() gives 0.0 where sum() would give NULL, so the two counts at the end are there to
    // tell a NULL column value from a zero.
    bare::Stmt s(db, "SELECT count(*), min(Gdate), max(Gdate), total(PetPay), total(SangpumPay), total(SisulPay), "
                     "total(ClinicPay), total(CrossPay), total(HotelPay), total(CashPay), total(CreditPay), "
                     "total(MisuPay), total(PointPay), total(TotalPay), count(PetPay), count(PointPay) FROM Temp1");
    s.row();
    std::string out;
    char buf[64];
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
        // Two decimals hide the tiny differences that adding floating-point amounts in another
        // order can leave.
        if (sqlite3_column_type(s, i) == SQLITE_FLOAT)
            std::snprintf(buf, sizeof buf, "%.2f", sqlite3_column_double(s, i));
        else
            std::snprintf(buf, sizeof buf, "%s", reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
        out += (i ? " " : "") + std::string(buf);
    }
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<QTemporaryDir> tmp;
    const QString dataDir = shopgen::benchShop(tmp);
    TDm dm(dataDir);
    Dm = &dm;
    // A second connection to the same file, so the fingerprint reads what the program's side has
    // committed.
    bare::Bare ref(dm.db()->file().toStdString());
    analysis::DailySummary summary(dm);
    const QString from = QString::fromLatin1(kFrom), to = QString::fromLatin1(kTo);

    // Once each untimed, for the cache and to compare what they write.
    summary.run(from, to);
    const std::string oursWrote = fingerprint(ref);
    barePass(ref);
    const std::string bareWrote = fingerprint(ref);

    // An odd count, so the median is a run that took place: the fourth of seven.
    constexpr int kRuns = 7;
    std::vector<double> ours, theirs;
    for (int i = 0; i < kRuns; ++i) {
        ours.push_back(ms([&] { summary.run(from, to); }));
        theirs.push_back(ms([&] { barePass(ref); }));
    }
    const double o = median(ours), t = median(theirs);
    std::printf("daily summary %s .. %s\n", kFrom, kTo);
    std::printf("  Temp1 (rows, first, last, column totals): %s\n", oursWrote.c_str());
    std::printf("  bare sqlite3 wrote the same: %s\n", oursWrote == bareWrote ? "yes" : "NO");
    std::printf("  DailySummary::run (median of %d): %.1f ms\n", kRuns, o);
    std::printf("  bare sqlite3, same 16 statements (median of %d): %.1f ms\n", kRuns, t);
    std::printf("  ratio %.2f (target <= 1.2)\n", o / t);
    Dm = nullptr;
    // The exit code follows the comparison of the two results; a missed ratio is just printed.
    return oursWrote == bareWrote ? 0 : 1;
}
