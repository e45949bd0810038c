// The analysis list's exports over the large shop's goods lines (kind 7 over
// the whole twenty years, about 100,000 rows): the spreadsheet written row by
// row, and the text file; medians of three. Not a test: nothing is asserted.
#include "analysis/Export.h"
#include "shopgen.h"
#include "store/Error.h"
#include "store/Query.h"
#include "store/uDm.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    try {
        std::unique_ptr<QTemporaryDir> tmp;
        const QString dataDir = shopgen::benchShop(tmp);
        TDm dm(dataDir);
        Dm = &dm;
        store::Query* q = Dm->QrAnalyze;
        QElapsedTimer t;
        t.start();
        q->setSql("SELECT * FROM SangpumOut WHERE GDate >= :a AND GDate <= :b ORDER BY GDate");
        q->setParam("a", "2000-01-01");
        q->setParam("b", "2099-12-31");
        q->open();
        out << "query: " << q->recordCount() << " rows, " << t.elapsed() << " ms" << Qt::endl;

        // The columns the screen shows for kind 7: every field but No and GMonth.
        QVector<analysis::ExportColumn> columns;
        QVector<int> fields;
        for (int i = 0; i < q->fieldCount(); ++i) {
            fields << i;
            const QString name = q->fieldInfo(i).name;
            if (name.compare("No", Qt::CaseInsensitive) && name.compare("GMonth", Qt::CaseInsensitive))
                columns.append({i, 80});
        }
        QTemporaryDir dir(QFileInfo(dataDir).absolutePath() + "/bench-export-XXXXXX");
        const QString xlsx = dir.filePath("goods.xlsx"), text = dir.filePath("goods.txt");
        std::vector<double> xlsxMs, textMs;
        for (int i = 0; i < 3; ++i) {
            t.restart();
            analysis::writeXlsx(xlsx, *q, columns);
            xlsxMs.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            analysis::writeText(text, *q, fields);
            textMs.push_back(t.nsecsElapsed() / 1e6);
        }
        out << "xlsx: " << columns.size() << " columns, " << QFileInfo(xlsx).size() / 1024 << " KB, median "
            << qRound(median(xlsxMs)) << " ms (target < 5,000)" << Qt::endl;
        out << "text: " << fields.size() << " fields, " << QFileInfo(text).size() / 1024 << " KB, median "
            << qRound(median(textMs)) << " ms" << Qt::endl;
        Dm = nullptr;
    } catch (const store::Error& e) {
        out << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
