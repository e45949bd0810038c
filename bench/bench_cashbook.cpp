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
//
// Then the printed cash book by day over the whole period (every row):
// running its query and laying it out, writing the PDF, and the preview
// showing its first page.
#include "BareSqlite.h"
#include "cashbook/CashBook.h"
#include "cashbook/ui/uAccountPrint.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/uPreview.h"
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
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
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

    std::vector<double> layouts, pdfs, previews;
    int pages = 0;
    QTemporaryDir out;
    for (int i = 0; i < 3; ++i) {
        report::Document doc;
        layouts.push_back(ms([&] { doc = TFrmAccountPrint::document(TFrmAccountPrint::ByDay, "0000-01-01", "9999-12-31"); }));
        pages = doc.pageCount();
        pdfs.push_back(ms([&] { report::writePdf(doc, out.filePath(QStringLiteral("cash.pdf"))); }));
        previews.push_back(ms([&] {
            TFrmPreview p(doc);
            p.show();
            QApplication::processEvents();
        }));
    }
    const double l = median(layouts), w = median(pdfs), v = median(previews);
    std::printf("cash book by day, whole period: %d pages\n", pages);
    std::printf("  query and layout (median of 3): %.0f ms\n", l);
    std::printf("  PDF written (median of 3):      %.0f ms   layout + PDF %.1f s, target < 10 s\n", w, (l + w) / 1000);
    std::printf("  preview's first page (median of 3): %.0f ms   target < 1 s\n", v);
    Dm = nullptr;
    return 0;
}
