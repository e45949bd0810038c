// The cash book's running balances over the large shop's book, beside a bare
// sqlite3 pass doing the same work on the same file: read every row in date
// order, compute the balance, write it, in one transaction. Runs alternate
// so both sides see the same disk and cache; medians and their ratio are
// printed.
//
// Two cases for our side: every balance wrong (a row dated before all others
// was just added, as the bare pass always writes every row) and every
// balance already right (a second press of "계산"), where only the reading
// is left.
#include "BareSqlite.h"
#include "cashbook/CashBook.h"
#include "shopgen.h"
#include "store/Database.h"
#include "store/uDm.h"
#include <QCoreApplication>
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

void barePass(sqlite3* db)
{
    bare::Stmt begin(db, "BEGIN");
    begin.row();
    {
        bare::Stmt sel(db, "SELECT No, Inpay, Outpay FROM Account ORDER BY GDate COLLATE NOCASE, No");
        bare::Stmt upd(db, "UPDATE Account SET Janpay = ? WHERE No = ?");
        double balance = 0;
        while (sel.row()) {
            balance += sqlite3_column_double(sel, 1) - sqlite3_column_double(sel, 2);
            sqlite3_bind_double(upd, 1, balance);
            sqlite3_bind_int64(upd, 2, sqlite3_column_int64(sel, 0));
            upd.row();
            upd.done();
        }
    }
    bare::Stmt commit(db, "COMMIT");
    commit.row();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<QTemporaryDir> tmp;
    const QString dataDir = shopgen::benchShop(tmp);
    TDm dm(dataDir);
    Dm = &dm;
    bare::Bare ref(dm.db()->file().toStdString());

    const int rows = dm.DbAccount->recordCount();
    std::vector<double> ours, oursClean, theirs;
    for (int i = 0; i < 7; ++i) {
        dm.db()->exec(QStringLiteral("UPDATE Account SET Janpay = NULL"));
        ours.push_back(ms([] { cashbook::recalculate(); }));
        oursClean.push_back(ms([] { cashbook::recalculate(); }));
        dm.db()->exec(QStringLiteral("UPDATE Account SET Janpay = NULL"));
        theirs.push_back(ms([&] { barePass(ref); }));
    }
    const double o = median(ours), c = median(oursClean), t = median(theirs);
    std::printf("cash book rows: %d\n", rows);
    std::printf("recalculate, every balance written (median of 7): %.1f ms   target < 500 ms\n", o);
    std::printf("bare sqlite3, the same pass (median of 7):        %.1f ms   ratio %.2f (target <= 2)\n", t, o / t);
    std::printf("recalculate, balances already right (median of 7): %.1f ms\n", c);
    Dm = nullptr;
    return 0;
}
