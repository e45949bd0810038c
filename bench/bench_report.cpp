// A cash book by day over a long period: 20,000 lines with two money
// columns and a running balance, a subtotal per day and the totals at the
// end. Times the layout, writing the PDF and opening the preview on its
// first page; prints the medians. Not a test: nothing is asserted.
#include "platform/report/Format.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/uPreview.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <vector>

using namespace report;

namespace {

// Measures how a long cash book report is laid out, written as PDF and shown. cashBook makes the
// rows and define describes the bands once; main then lays the same Report out five times. The
// Document of the last layout is what writePdf and the preview work on, so the layout has to come
// first. A failed PDF or a preview that painted nothing ends the program with code 1 instead of
// giving a figure.
constexpr int kLines = 20000;

QList<QVariantMap> cashBook()
{
    QList<QVariantMap> rows;
    rows.reserve(kLines);
    const QStringList names{"현금매출", "카드매출", "사료 구입", "임대료", "전기요금", "미용 재료"};
    double balance = 0;
    QDate day(2006, 1, 1);
    for (int i = 0; i < kLines; ++i) {
        if (i % 3 == 0)
            day = day.addDays(1);
        const bool in = i % 2 == 0;
        // Even lines are income, odd ones expenses. The first three are 1,000 in, 38,000 out and
        // 75,000 in, so the balance goes 1,000, -37,000, 38,000.
        const double pay = 1000.0 * (1 + (i * 37) % 250);
        balance += in ? pay : -pay;
        rows << QVariantMap{{"GDate", day.toString("yyyy-MM-dd")},
                            {"GaejungCode", QString("%1").arg(100 + i % 6)},
                            {"GaejungName", names[i % 6]},
                            {"InOutText", QString("%1 %2번째 거래").arg(names[i % 6]).arg(i + 1)},
                            {"Inpay", in ? pay : 0.0},
                            {"Outpay", in ? 0.0 : pay},
                            {"Janpay", balance}};
    }
    return rows;
}

void define(Report& r)
{
    // Thousands separated, with a second part for negative amounts: -37,000.
    const QString m = ",0;-,0";
    // A4 is 210 mm wide; less the two margins of 10 that leaves 190, the width the bands below are
    // drawn to.
    r.page(QPageSize::A4, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)).title("현금 출납부");
    r.pageHeader().height(8).expr({0, 0, 80, 6}, [](const Context& c) {
        return formatDateTime(c.printed(), "yyyy-mm-dd hh:nn");
    }).pageNumber({150, 0, 40, 6}, "%1 / %2", Right);
    r.title().height(30).text({0, 0, 190, 12}, "현 금   출 납 부", Center, {18, true});
    // Four approval boxes side by side at 110, 130, 150 and 170, the last ending at the right
    // edge, 190.
    for (int i = 0; i < 4; ++i)
        r.title().box({110.0 + i * 20, 14, 20, 14}).text({110.0 + i * 20, 14, 20, 5},
                                                           QStringList{"담당", "과장", "부장", "사장"}[i], Center, {8});
    // The horizontal positions and widths are those of the detail fields; change both together or
    // the titles no longer stand over their columns.
    r.columnHeader().height(8).box({0, 0, 190, 7})
        .text({1, 0, 22, 7}, "년월일").text({24, 0, 16, 7}, "계정코드").text({41, 0, 25, 7}, "계정명")
        .text({67, 0, 58, 7}, "내용").text({126, 0, 20, 7}, "수입", Right).text({147, 0, 20, 7}, "지출", Right)
        .text({168, 0, 21, 7}, "잔금", Right);
    // Totals are kept under names that the expressions below ask for. The ones here run through
    // the whole report, the next three start again with each day.
    r.count("lines", Reset::Report).sum("in", "Inpay", Reset::Report).sum("out", "Outpay", Reset::Report);
    r.count("dayLines", Reset::Group).sum("dayIn", "Inpay", Reset::Group).sum("dayOut", "Outpay", Reset::Group);
    // Height 0: the header prints nothing but makes GDate the field the rows are grouped by.
    r.groupHeader("GDate").height(0);
    r.detail().height(5.5)
        .field({1, 0, 22, 5}, "GDate", "yyyy-mm-dd", Left, {9})
        .field({24, 0, 16, 5}, "GaejungCode", {}, Left, {9})
        .field({41, 0, 25, 5}, "GaejungName", {}, Left, {9})
        .field({67, 0, 58, 5}, "InOutText", {}, Left, {9})
        .field({126, 0, 20, 5}, "Inpay", m, Right, {9})
        .field({147, 0, 20, 5}, "Outpay", m, Right, {9})
        .field({168, 0, 21, 5}, "Janpay", m, Right, {9});
    // The expressions run during layout, after define has returned, so they hold their own copy of
    // m.
    r.groupFooter().height(6).line({0, 0.2, 190, 0}, 0.1).expr({67, 0.5, 58, 5}, [](const Context& c) {
        return QString("%1 소계 %2건").arg(c.text("GDate"), QString::number(c.count("dayLines")));
    }, Left, {9}).expr({126, 0.5, 20, 5}, [m](const Context& c) { return formatValue(c.sum("dayIn"), m); }, Right, {9})
        .expr({147, 0.5, 20, 5}, [m](const Context& c) { return formatValue(c.sum("dayOut"), m); }, Right, {9});
    r.summary().height(14).box({0, 1, 190, 12}).expr({2, 3, 60, 8}, [](const Context& c) {
        return QString("총 %1 건").arg(formatValue(c.count("lines"), ",0"));
    }).expr({60, 3, 128, 8}, [m](const Context& c) {
        // Income less expenses equals the last line's balance, because the book starts from 0.
        return QString("수입합계: %1  지출합계: %2  잔금합계: %3")
            .arg(formatValue(c.sum("in"), m), formatValue(c.sum("out"), m), formatValue(c.sum("in") - c.sum("out"), m));
    }, Right);
    r.pageFooterOnLastPageOnly(true);
    r.pageFooter().height(6).text({0, 0, 190, 5}, "Vetly", Right, {8});
}

double median(std::vector<double> v)
{
    // Needs at least one value; the odd counts used here, 5 and 3, have a true middle.
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which picks the platform then. A value
    // already set is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QList<QVariantMap> rows = cashBook();
    Report r;
    define(r);

    std::vector<double> layoutMs, pdfMs, previewMs;
    Document doc;
    for (int i = 0; i < 5; ++i) {
        // Made before the clock starts, and new for each layout so that it reads from the first
        // row.
        ListSource src(rows);
        QElapsedTimer t;
        t.start();
        doc = r.layout(src);
        layoutMs.push_back(t.nsecsElapsed() / 1e6);
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath("cash.pdf");
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        QString error;
        if (!writePdf(doc, pdf, &error)) {
            out << "writePdf: " << error << Qt::endl;
            return 1;
        }
        pdfMs.push_back(t.nsecsElapsed() / 1e6);
    }
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        TFrmPreview preview(doc);
        preview.show();
        // Lets the window paint; without it no page would be drawn inside the timed stretch.
        QApplication::processEvents();
        if (preview.renderCount() < 1) {
            out << "the preview painted no page" << Qt::endl;
            return 1;
        }
        previewMs.push_back(t.nsecsElapsed() / 1e6);
    }
    out << kLines << " lines, " << doc.pageCount() << " pages, PDF " << QFileInfo(pdf).size() / 1024 << " KB" << Qt::endl;
    out << "layout           median " << qRound(median(layoutMs)) << " ms" << Qt::endl;
    out << "writePdf         median " << qRound(median(pdfMs)) << " ms" << Qt::endl;
    // The sum of two medians, not a median of sums: layout and PDF are timed in separate loops.
    out << "layout+writePdf  median " << qRound(median(layoutMs) + median(pdfMs)) << " ms (target < 10,000)" << Qt::endl;
    out << "preview page 1   median " << qRound(median(previewMs)) << " ms (target < 1,000)" << Qt::endl;
    return 0;
}
