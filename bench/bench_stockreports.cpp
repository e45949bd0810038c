// The product management screen's five reports over the whole period of the
// large shop (2,000 products, 100,000 stock movements): the query and layout,
// then the PDF; medians of three runs. Not a test: nothing is asserted.
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "shopgen.h"
#include "stock/uSangpumManagePrint.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QApplication>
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    try {
        std::unique_ptr<QTemporaryDir> tmp;
        const QString dataDir = shopgen::benchShop(tmp);
        TDm dm(dataDir);
        Dm = &dm;
        QTemporaryDir dir;
        const QString pdf = dir.filePath("stock.pdf");
        using K = TFrmSelectPrnSangIpgo::Kind;
        const QList<QPair<K, const char*>> kinds{{K::AllMovements, "기간 거래내역"},
                                                 {K::Purchases, "기간 매입 내역"},
                                                 {K::Returns, "기간 반품 내역"},
                                                 {K::VendorAmounts, "거래처별 거래금액"},
                                                 {K::VendorMovements, "거래처별 거래 내역"}};
        for (const auto& k : kinds) {
            std::vector<double> layoutMs, pdfMs, totalMs;
            int pages = 0;
            for (int i = 0; i < 3; ++i) {
                QElapsedTimer t;
                t.start();
                const report::Document doc = TFrmSelectPrnSangIpgo::document(k.first, "2000-01-01", "2099-12-31");
                const double laid = t.nsecsElapsed() / 1e6;
                QString error;
                if (!report::writePdf(doc, pdf, &error)) {
                    out << "writePdf: " << error << Qt::endl;
                    return 1;
                }
                const double all = t.nsecsElapsed() / 1e6;
                layoutMs.push_back(laid);
                pdfMs.push_back(all - laid);
                totalMs.push_back(all);
                pages = doc.pageCount();
            }
            out << QString::fromUtf8(k.second).leftJustified(12) << "  " << pages << " pages, PDF "
                << QFileInfo(pdf).size() / 1024 << " KB;  query+layout median " << qRound(median(layoutMs))
                << " ms, writePdf median " << qRound(median(pdfMs)) << " ms, total median " << qRound(median(totalMs))
                << " ms (target < 10,000)" << Qt::endl;
        }
        Dm = nullptr;
    } catch (const store::Error& e) {
        out << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
