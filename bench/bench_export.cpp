// The analysis list's exports over the large shop's goods lines (kind 7 over
// the whole twenty years, about 100,000 rows): the spreadsheet written row by
// row, and the text file; medians of three. Beside the spreadsheet, the work
// no writer of it can skip: `zip -6` packing the same workbook's unpacked
// files, timed in the same run (the machine is shared, so the ratio says
// more than the figure). Not a test: nothing is asserted.
#include "analysis/Export.h"
#include "shopgen.h"
#include "store/Error.h"
#include "store/Query.h"
#include "store/uDm.h"
#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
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
        // The reference: the same workbook unpacked, then packed again by zip.
        const QString unpacked = dir.filePath("unpacked");
        QProcess::execute("unzip", {"-q", "-o", xlsx, "-d", unpacked});
        std::vector<double> zipMs;
        for (int i = 0; i < 3; ++i) {
            QFile::remove(dir.filePath("again.zip"));
            QProcess zip;
            zip.setWorkingDirectory(unpacked);
            t.restart();
            zip.start("zip", {"-6", "-q", "-r", dir.filePath("again.zip"), "."});
            zip.waitForFinished(-1);
            zipMs.push_back(t.nsecsElapsed() / 1e6);
        }
        out << "xlsx: " << columns.size() << " columns, " << QFileInfo(xlsx).size() / 1024 << " KB, median "
            << qRound(median(xlsxMs)) << " ms (target < 5,000); zip -6 of the same files median "
            << qRound(median(zipMs)) << " ms, ratio " << QString::number(median(xlsxMs) / median(zipMs), 'f', 2)
            << Qt::endl;
        out << "text: " << fields.size() << " fields, " << QFileInfo(text).size() / 1024 << " KB, median "
            << qRound(median(textMs)) << " ms" << Qt::endl;
        Dm = nullptr;
    } catch (const store::Error& e) {
        out << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
