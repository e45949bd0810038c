// The change log's viewer over a log of 500,000 rows (five years, a row
// every five minutes): listing the default week and the whole log, then
// reading a screenful of rows in words at the top and in the middle, as the
// grid does, and the accounts and tables for the screen's choices; medians of five. Beside the listing, the bare SELECT of the same
// row numbers, timed in the same run. Not a test: nothing is asserted.
#include "dataio/AuditLog.h"
#include "store/Audit.h"
#include "store/Database.h"
#include "store/Error.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

double medianMs(int runs, const std::function<void()>& fn)
{
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.restart();
        fn();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    try {
        QTemporaryDir dir;
        store::Database db(dir.filePath("Vetly.sqlite"));
        store::audit::install(db);
        QElapsedTimer t;
        t.start();
        db.exec(QStringLiteral(
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 500000) "
            "INSERT INTO Audit (At, Account, TableName, Action, RowKey, Gono, Changes) "
            "SELECT strftime('%Y-%m-%d %H:%M:%S', '2020-01-01', '+' || (i * 300) || ' seconds'), "
            "CASE i % 3 WHEN 0 THEN '마스터' WHEN 1 THEN '김관리' ELSE '박직원' END, "
            "CASE i % 4 WHEN 0 THEN 'Gomast' WHEN 1 THEN 'Inout' WHEN 2 THEN 'Pet' ELSE 'SangpumOut' END, "
            "'수정', json_object('No', i), printf('%05d', i % 1000), "
            "json_object('Name', json_array('김하나', '김한나'), 'OutPay', json_array(i * 10.5, i * 10.5 + 1000)) FROM c"));
        out << "log of 500,000 rows written in " << t.elapsed() << " ms" << Qt::endl;

        auditlog::LogSet log(&db);
        const auditlog::Filter week{"2024-09-01", "2024-09-07", {}, {}, {}};
        const auditlog::Filter all{"2020-01-01", "2024-12-31", {}, {}, {}};
        const auditlog::Filter customer{"2020-01-01", "2024-12-31", {}, {}, "00042"};
        auto screenful = [&](int first) {
            for (int r = first; r < first + 40; ++r)
                for (int c = 0; c < auditlog::LogSet::ColumnCount; ++c)
                    log.valueAt(r, c);
        };
        out << "list a week:              " << medianMs(5, [&] { log.open(week); }) << " ms, " << log.recordCount() << " rows" << Qt::endl;
        out << "list one customer:        " << medianMs(5, [&] { log.open(customer); }) << " ms, " << log.recordCount() << " rows" << Qt::endl;
        out << "list the whole log:       " << medianMs(5, [&] { log.open(all); }) << " ms, " << log.recordCount() << " rows" << Qt::endl;
        out << "bare SELECT of its rows:  " << medianMs(5, [&] {
            QSqlQuery q = db.prepare(QStringLiteral("SELECT No FROM Audit WHERE At >= '2020-01-01' AND At < '2025-01-01' ORDER BY No DESC"));
            q.setForwardOnly(true);
            q.exec();
            while (q.next())
                q.value(0);
        }) << " ms" << Qt::endl;
        out << "the screen's choices:     " << medianMs(5, [&] { auditlog::accounts(db); auditlog::tables(db); }) << " ms" << Qt::endl;
        // Each run on rows not read before, so every one reads its page.
        log.open(all);
        int run = 0;
        out << "40 rows in words, top:    " << medianMs(5, [&] { screenful(1000 * run++); }) << " ms" << Qt::endl;
        run = 0;
        out << "40 rows in words, middle: " << medianMs(5, [&] { screenful(250000 + 1000 * run++); }) << " ms" << Qt::endl;
    } catch (const store::Error& e) {
        out << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
