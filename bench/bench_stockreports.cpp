// The product management screen's five reports over the whole period of the
// large shop (2,000 products, 100,000 stock movements): the query and layout,
// then the PDF, and the preview (query, layout and its first page painted);
// medians of three runs, the machine's load average beside them; an argument
// picks reports by title. Not a test: nothing is asserted.
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/uPreview.h"
#include "shopgen.h"
#include "stock/ui/uSangpumManagePrint.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The other programs' share of the two cores: the figures follow it.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 2);
}

// Processor time of the whole process (every thread), in ms: on a busy
// machine the wall figures wait for the cores, this does not.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

constexpr double kTargetMs = 4000;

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
        const QString pdf = qEnvironmentVariable("VETLY_BENCH_PDF", dir.filePath("stock.pdf"));
        using K = TFrmSelectPrnSangIpgo::Kind;
        const QList<QPair<K, const char*>> kinds{{K::AllMovements, "기간 거래내역"},
                                                 {K::Purchases, "기간 매입 내역"},
                                                 {K::Returns, "기간 반품 내역"},
                                                 {K::VendorAmounts, "거래처별 거래금액"},
                                                 {K::VendorMovements, "거래처별 거래 내역"}};
        // VETLY_BENCH_PERIOD="YYYY-MM-DD,YYYY-MM-DD" narrows the period (for a
        // run under callgrind); the whole period otherwise.
        const QStringList period = qEnvironmentVariable("VETLY_BENCH_PERIOD", "2000-01-01,2099-12-31").split(',');
        const QString from = period.value(0), to = period.value(1, period.value(0));
        // An argument picks the reports whose title holds it.
        // VETLY_BENCH_RUNS=1 for a single run (under a profiler).
        const int runs = qEnvironmentVariableIsSet("VETLY_BENCH_RUNS") ? qMax(1, qEnvironmentVariableIntValue("VETLY_BENCH_RUNS")) : 3;
        const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
        for (const auto& k : kinds) {
            if (!only.isEmpty() && !QString::fromUtf8(k.second).contains(only))
                continue;
            std::vector<double> layoutMs, pdfMs, totalMs, previewMs, layoutCpu, pdfCpu;
            int pages = 0;
            for (int i = 0; i < runs; ++i) {
                QElapsedTimer t;
                t.start();
                const double cpu0 = cpuMs();
                const report::Document doc = TFrmSelectPrnSangIpgo::document(k.first, from, to);
                const double laid = t.nsecsElapsed() / 1e6;
                const double cpu1 = cpuMs();
                QString error;
                if (!report::writePdf(doc, pdf, &error)) {
                    out << "writePdf: " << error << Qt::endl;
                    return 1;
                }
                const double all = t.nsecsElapsed() / 1e6;
                layoutCpu.push_back(cpu1 - cpu0);
                pdfCpu.push_back(cpuMs() - cpu1);
                layoutMs.push_back(laid);
                pdfMs.push_back(all - laid);
                totalMs.push_back(all);
                pages = doc.pageCount();
            }
            for (int i = 0; i < runs; ++i) {
                QElapsedTimer t;
                t.start();
                TFrmPreview preview(TFrmSelectPrnSangIpgo::document(k.first, from, to));
                preview.show();
                QApplication::processEvents();
                if (preview.renderCount() < 1) {
                    out << "the preview painted no page" << Qt::endl;
                    return 1;
                }
                previewMs.push_back(t.nsecsElapsed() / 1e6);
            }
            out << QString::fromUtf8(k.second).leftJustified(12) << "  " << pages << " pages, PDF "
                << QFileInfo(pdf).size() / 1024 << " KB;  query+layout median " << qRound(median(layoutMs))
                << " ms, writePdf median " << qRound(median(pdfMs)) << " ms, total median " << qRound(median(totalMs))
                << " ms (target < " << kTargetMs << ", ratio " << QString::number(median(totalMs) / kTargetMs, 'f', 2)
                << "); processor time: query+layout " << qRound(median(layoutCpu)) << " ms, writePdf " << qRound(median(pdfCpu))
                << " ms (all threads); preview page 1 median " << qRound(median(previewMs)) << " ms (target < 1000); load "
                << loadAverage() << Qt::endl;
        }
        Dm = nullptr;
    } catch (const store::Error& e) {
        out << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
