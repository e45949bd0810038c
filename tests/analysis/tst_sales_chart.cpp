// The sales charts of the analysis screen and the main window's "오늘"
// panel: what they show against the daily summary's own cells, the goods
// list's best sellers, the printed chart read back from its PDF, and the
// panel's lists, clicks and hidden amounts.
#include "ScreenFixture.h"
#include "analysis/DailySummary.h"
#include "analysis/ui/uAnalyze.h"
#include "analysis/ui/uSalesChart.h"
#include "base/Clock.h"
#include "base/IniFile.h"
#include "base/Login.h"
#include "base/ProgramDir.h"
#include "frame/uMain.h"
#include "frame/uToday.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "platform/report/Render.h"
#include "store/Query.h"
#include "store/uDm.h"
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QLabel>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QProcess>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

using store::Query;

namespace {

// Runs one writing statement through the shared query Dm->QrTotal. The values are bound by
// position as p0, p1 and so on, so a statement that names :p2 twice still needs that value only
// once.
void exec(const QString& sql, const QVariantList& values = {})
{
    Query* q = Dm->QrTotal;
    q->setSql(sql);
    // The parameter names count from 0: the third value in the list is :p2.
    for (int i = 0; i < values.size(); ++i)
        q->setParam(QStringLiteral("p%1").arg(i), values[i]);
    q->execSql();
}

// Gives the bar sets of the first bar series in the chart, in the order the series holds them. The
// cast to the abstract bar type lets stacked and horizontal bars through and passes over a line
// series. A chart without bars gives an empty list, so callers compare the size before they index.
QList<QBarSet*> barSets(QChart* c)
{
    for (QAbstractSeries* s : c->series())
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(s))
            return bars->barSets();
    return {};
}

// Reads a PDF back as text by running pdftotext with "-" as its output, which sends the text to
// standard output. An empty string means that the tool did not start or did not finish in 30
// seconds.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable("pdftotext"), {pdf, "-"});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Each test starts from a new fixture and a logged-in master. The expected figures come from two
// sides: the cells of the grid or summary that the chart is made from, and sums worked out by hand
// from the rows a test inserts.
class TstSalesChart : public QObject {
    Q_OBJECT
private:
    // Owns the surroundings of one test. It is held by pointer so that a test can replace it with
    // one pinned to another day.
    std::unique_ptr<ScreenFixture> fixture;
    // Not owned: it points into the fixture that init made.
    ScriptedPrompter* prompts = nullptr;

    // Two days of December 2026 (the pinned today is 12-15) across every kind of business.
    void sales()
    {
        // These rows are the 시술 amounts of the daily summary: 45,000.5 on 12-15 is what the tip
        // text is checked with later. The halves show whether an amount was cut to a whole number
        // on the way.
        exec("INSERT INTO Inout (Gono, Name, GDate, PayGubun, OutPay, InPay, MiPay, BonusPoint) VALUES "
             "('00001', '김철수', '2026-12-14', '현금', 30000, 20000, 10000, 300), "
             "('00002', '이영희', '2026-12-15', '신용카드', 45000.5, 45000.5, 0, 900)");
        // Three cases in one table: a card sale, a sale paid with points, and a row without a
        // product that only brings in 20,000. The last one adds to the cash of 12-15 but not to
        // its sales total, because its OutPay is 0.
        exec("INSERT INTO SangpumOut (Gono, Name, GDate, PayGubun, SangpumCode, SangpumName, OutPay, InPay, MiPay, BonusPoint) "
             "VALUES ('00001', '김철수', '2026-12-14', '신용카드', 7, '강아지 사료 2kg', 10000.5, 10000.5, 0, 100), "
             "('00002', '이영희', '2026-12-15', '적립금', 3, '고양이 모래', 5000, 0, 0, -5000), "
             "('00002', '이영희', '2026-12-15', '현금', NULL, '', 0, 20000, 0, 0)");
        // Only part is paid: the sales total takes the full 500,000, cash takes 300,000 and the
        // receivable takes 200,000.
        exec("INSERT INTO Pet (Gono, Name, PetName, SalesDay, PayGubun, SalesPay, InPay, MiPay) "
             "VALUES ('00003', '박민수', '초코', '2026-12-15', '현금', 500000, 300000, 200000)");
        // The stay begins before the charted range and ends on 12-15. Its 90,000 belongs to the
        // day of leaving, so it is part of that day's total.
        exec("INSERT INTO InoutChk (Gono, Name, InTime, OutTime, PayGubun, OutPay, InPay, MiPay) "
             "VALUES ('00001', '김철수', '2026-12-12', '2026-12-15', '현금', 90000, 90000, 0)");
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        prompts = &fixture->prompts;
        // The master level sees amounts, so tests that are not about levels need no login of their
        // own.
        login::current() = {true, QStringLiteral("마스터"), login::kMaster};
    }
    void cleanup()
    {
        // The login is global state and not part of the fixture. Left set, it would carry over to
        // whatever runs next.
        login::current() = {};
        fixture.reset();
    }

    // "그래프" after the daily summary: one bar per day and kind of
    // business, the total as a line, the payments beside; each the grid's cell.
    void dailySummaryChartsShowTheGridCells()
    {
        sales();
        TFrmAnalyze w;
        w.date1()->setDateText("2026-12-14");
        w.date2()->setDateText("2026-12-15");
        // Choosing the kind fills Dm->QrAnalyze, which the chart and the checks below both read.
        // The dates have to be set first.
        w.kindChosen(11);
        QCOMPARE(w.countLabel()->text(), QString("2"));
        bool shown = false;
        // The handler has to be registered before the click that opens the dialog. The checks
        // inside run only if the dialog appears, so the flag is tested afterwards; without it a
        // missing dialog would pass unnoticed.
        prompts->onDialog<TFrmSalesChart>([&](TFrmSalesChart& d) {
            shown = true;
            QCOMPARE(d.charts().size(), 2);
            const QList<QBarSet*> kinds = barSets(d.charts()[0]);
            QCOMPARE(kinds.size(), 6);
            QCOMPARE(kinds[0]->label(), QString("동물분양"));
            QCOMPARE(kinds[0]->count(), 2);
            const Query* q = Dm->QrAnalyze;
            // Reads a cell of the summary's own dataset by row and field name, so the bars are
            // compared with what the grid shows and not with a second calculation.
            auto cell = [q](int row, const char* f) { return const_cast<Query*>(q)->valueAt(row, q->fieldIndex(f)).toDouble(); };
            // The order must be that of the chart's bar sets, because kinds[k] is compared with
            // fields[k]: set 0, 동물분양, goes with PetPay.
            const char* fields[] = {"PetPay", "SangpumPay", "SisulPay", "ClinicPay", "CrossPay", "HotelPay"};
            for (int r = 0; r < 2; ++r) {
                for (int k = 0; k < 6; ++k)
                    QCOMPARE(kinds[k]->at(r), cell(r, fields[k]));
            }
            // The total is a line in the same chart as the bars, so it has to be picked out of the
            // series by type.
            QLineSeries* total = nullptr;
            for (QAbstractSeries* s : d.charts()[0]->series())
                if (auto* l = qobject_cast<QLineSeries*>(s))
                    total = l;
            QVERIFY(total);
            QCOMPARE(total->at(0).y(), cell(0, "TotalPay"));
            QCOMPARE(total->at(1).y(), cell(1, "TotalPay"));
            // The same total by hand, so that an error shared by the grid and the chart still
            // shows: 45,000.5 + 5,000 + 500,000 + 90,000 = 640,000.5. The 20,000 received for an
            // old debt is left out.
            QCOMPARE(total->at(1).y(), 45000.5 + 5000 + 500000 + 90000);
            const QList<QBarSet*> pays = barSets(d.charts()[1]);
            QCOMPARE(pays.size(), 3);
            // The sets are cash, card and receivable in that order. Each is checked on a day for
            // which money of that sort was inserted, so a match of two zeros cannot hide a mix-up.
            QCOMPARE(pays[0]->at(1), cell(1, "CashPay"));
            QCOMPARE(pays[1]->at(0), cell(0, "CreditPay"));
            QCOMPARE(pays[2]->at(1), cell(1, "MisuPay"));
            // The tip is the day and the kind on one line, then the amount with separators and its
            // half won kept.
            QCOMPARE(salescharts::tipText("12-15", "시술", kinds[2]->at(1)), QString("12-15  시술\n45,000.5원"));
        });
        w.chartClicked();
        QVERIFY(shown);
    }

    // The goods list's ten best sellers by amount, largest on top; the rows
    // of a receivable paid carry no product and stay out.
    void goodsSalesTopTen()
    {
        // Twelve products at 1,000.5 times their number, from 1,000.5 up to 12,006, give two more
        // than the chart has room for. The number is padded to two digits, so the names run from
        // 상품 01 to 상품 12.
        for (int i = 1; i <= 12; ++i)
            exec("INSERT INTO SangpumOut (Gono, Name, GDate, PayGubun, SangpumCode, SangpumName, Su, OutPay, InPay) "
                 "VALUES ('00001', '김철수', '2026-12-10', '현금', :p0, :p1, 1, :p2, :p2)",
                 {i, QString("상품 %1").arg(i, 2, 10, QChar('0')), i * 1000.5});
        // Sold twice: together it is the best seller.
        exec("INSERT INTO SangpumOut (Gono, Name, GDate, PayGubun, SangpumCode, SangpumName, Su, OutPay, InPay) "
             "VALUES ('00002', '이영희', '2026-12-11', '현금', 1, '상품 01', 1, 20000, 20000)");
        // With no product code and an InPay of 99,999, this row would come out on top if the
        // ranking went by money received or let nameless rows in.
        exec("INSERT INTO SangpumOut (Gono, Name, GDate, PayGubun, OutPay, InPay) "
             "VALUES ('00002', '이영희', '2026-12-11', '현금', 0, 99999)");
        TFrmAnalyze w;
        w.date1()->setDateText("2026-12-01");
        w.kindChosen(7);
        // The ranking is made from the rows now in QrAnalyze, so the kind has to be chosen first.
        const auto top = analysis::topProducts(*Dm->QrAnalyze, 10);
        QCOMPARE(top.size(), 10);
        QCOMPARE(top[0].first, QString("상품 01"));
        // Product 01 adds up over two receipts and two customers: 1,000.5 + 20,000 = 21,000.5.
        // Without grouping it would stand at 20,000, with its smaller sale as a separate entry.
        QCOMPARE(top[0].second, 21000.5);
        QCOMPARE(top[1].first, QString("상품 12"));
        // After 01 come 12, 11 and so on down, which makes 04 the tenth; 02 and 03 drop out.
        QCOMPARE(top[9].first, QString("상품 04"));
        bool shown = false;
        prompts->onDialog<TFrmSalesChart>([&](TFrmSalesChart& d) {
            shown = true;
            QCOMPARE(d.charts().size(), 1);
            const QList<QBarSet*> sets = barSets(d.charts()[0]);
            QCOMPARE(sets.size(), 1);
            QCOMPARE(sets[0]->count(), 10);
            QCOMPARE(sets[0]->at(9), 21000.5);   // drawn bottom up
            // The bars lie flat, so the product names are on the vertical axis. Its last category
            // is the top one and has to name the same product as the last bar.
            auto* axis = qobject_cast<QBarCategoryAxis*>(d.charts()[0]->axes(Qt::Vertical).first());
            QVERIFY(axis);
            QCOMPARE(axis->categories().last(), QString("상품 01 (21,000.5)"));
        });
        w.chartClicked();
        QVERIFY(shown);
        // Another kind has no chart: told, nothing shown.
        shown = false;
        // The handler from above is still the one that sets the flag, so a dialog opened by
        // mistake would turn it true again.
        w.kindChosen(0);
        w.chartClicked();
        QVERIFY(!shown);
        QCOMPARE(prompts->last(), QString("그래프는 일별 매출 현황과 기간 상품 판매 현황에서 볼 수 있습니다."));
    }

    // Printed through the report engine as drawings: the PDF holds the
    // titles, the legend, the day labels and amounts with separators as text.
    void printedChartReadsBack()
    {
        // The text can be checked only with this tool, so a machine without it skips the test
        // instead of failing it.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext is not installed");
        sales();
        // The summary takes its range as text and the chart data takes it as dates. Both must name
        // the same two days.
        const QDate from(2026, 12, 14), to(2026, 12, 15);
        // Computed straight from the database, so this test needs no analysis screen.
        const auto days = analysis::DailySummary::compute(*Dm->db(), "2026-12-14", "2026-12-15");
        const auto services = analysis::servicesChart(days, from, to);
        const auto payments = analysis::paymentsChart(days, from, to);
        // The dialog is given functions that make the charts, not finished charts. Each function
        // holds its own copy of the data and does not depend on the locals here staying alive.
        TFrmSalesChart d("일별 매출 현황", "기간: 2026-12-14 ~ 2026-12-15",
                         {[services] { return salescharts::servicesChart(services); },
                          [payments] { return salescharts::paymentsChart(payments); }});
        const report::Document doc = d.document();
        QCOMPARE(doc.pageCount(), 1);
        // The charts go into the page as drawing items, which is what lets their labels come back
        // out of the PDF as text; a bitmap would have none to read.
        QCOMPARE(doc.pages[0].items.last().kind, report::Item::Drawing);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("chart.pdf");
        QVERIFY(report::writePdf(doc, pdf));
        const QString text = pdfText(pdf);
        // No inserted amount is 600,000, so that text has to come from the scale of the value
        // axis, which runs up towards the total of 640,000.5.
        for (const char* s : {"일별 매출 현황", "기간: 2026-12-14 ~ 2026-12-15", "업무별 매출", "결제 방법별", "동물분양",
                              "상품판매", "매출합계", "현금", "카드", "미수", "12-14", "12-15", "600,000"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        // Saved as PNG: the page as a picture.
        const QString png = dir.filePath("chart.png");
        // The file name has to be waiting before the click, because the save prompt takes its
        // answer from the scripted prompter.
        prompts->answer(png);
        d.pngClicked();
        QImage img(png);
        QVERIFY(!img.isNull());
        // The saved picture keeps the page's landscape shape.
        QVERIFY(img.width() > img.height());
    }

    // The panel: today's sales as the summary counts them, the day's
    // reservations by time, birthdays of the next seven days, guests due
    // out, products short and what is owed.
    void todayPanelShowsTheDay()
    {
        sales();
        // The later time is inserted first, so the expected order shows that the list is sorted.
        // The booking of 12-16 must not appear.
        exec("INSERT INTO Yeyak (gono, gName, YDate, YTime, Bigo) VALUES "
             "('00002', '이영희', '2026-12-15', '14:00', '목욕 미용'), ('00001', '김철수', '2026-12-15', '09:30', '예방 접종'), "
             "('00003', '박민수', '2026-12-16', '10:00', '호텔 입실')");
        // The seven days include today, 12-15 to 12-21. So 12-21 is the last day in, 12-22 is just
        // out and 12-14 is already past. The wedding day of 이영희 on 12-15 still brings her in. The
        // debts add up to 10,000 + 200,000.5 over two customers.
        exec("INSERT INTO Gomast (Gono, Name, ybirthDay, yMarryday, MiPay) VALUES "
             "('00001', '김철수', '2026-12-21', '', 10000), ('00002', '이영희', '2026-12-22', '2026-12-15', 0), "
             "('00003', '박민수', '2026-12-14', '', 200000.5)");
        // One guest is due out today, one was due two days ago and one stays until 12-18. The
        // overdue guest must stay on the list, and comes first.
        exec("INSERT INTO Hotel (Gono, Name, PetName, InTime, OutTime) VALUES "
             "('00001', '김철수', '뽀삐', '2026-12-10', '2026-12-15'), ('00002', '이영희', '나비', '2026-12-10', '2026-12-13'), "
             "('00003', '박민수', '초코', '2026-12-14', '2026-12-18')");
        // Short means less in stock than the wanted amount: 2 of 5 and 0 of 0.5 are listed, 10 of
        // 5 is not. The 0.5 shows that fractions count.
        exec("INSERT INTO Sangpum (SangpumCode, SangPumName, Jaego, Jukjung) VALUES "
             "(1, '강아지 사료 2kg', 2, 5), (2, '고양이 모래', 10, 5), (3, '간식', 0, 0.5)");
        TFrmToday panel;
        panel.refresh(true);
        const analysis::TodayReport& r = panel.report();
        // The panel must agree with the summary computed for today alone, which is why both ends
        // of the range are the same day.
        const auto summary = analysis::DailySummary::compute(*Dm->db(), "2026-12-15", "2026-12-15");
        QCOMPARE(summary.size(), 1);
        QCOMPARE(r.sales.total, summary[0].total);
        QCOMPARE(r.sales.total, 640000.5);
        QCOMPARE(r.sales.cash, summary[0].cash);
        // Cash is the paid part of the puppy, the old debt paid back and the hotel stay: 410,000
        // in all.
        QCOMPARE(r.sales.cash, 300000.0 + 20000 + 90000);
        QCOMPARE(r.sales.card, 45000.5);
        // The sale paid with 적립금 counts as points and must not turn up under cash or card.
        QCOMPARE(r.sales.points, 5000.0);
        // lines() gives the rows under one heading, with a tab between the left and the right
        // column.
        QCOMPARE(panel.lines("오늘 예약"), (QStringList{"09:30  김철수\t예방 접종", "14:00  이영희\t목욕 미용"}));
        QCOMPARE(panel.lines("생일·기념일 (7일 안)"),
                 (QStringList{"12-15(화)  이영희\t기념일", "12-21(월)  김철수\t생일"}));
        QCOMPARE(panel.lines("호텔 퇴실 예정"), (QStringList{"이영희  나비\t2026-12-13 지남", "김철수  뽀삐\t오늘"}));
        QCOMPARE(panel.lines("적정재고 미달"), (QStringList{"강아지 사료 2kg\t2 / 5", "간식\t0 / 0.5"}));
        QCOMPARE(panel.lines("미수금"), QStringList{"고객 2명\t210,000.5원"});
        QVERIFY(panel.lines("오늘 매출").contains("매출합계\t640,000.5원"));

        // A click and Enter open the line's screen.
        QList<QPair<int, QString>> opened;
        // The panel hands the opening of screens to this callback. The test puts a recorder in its
        // place, so the target and the customer number can be checked without a main window.
        panel.open = [&](TFrmToday::Target t, const QString& gono) { opened << qMakePair(int(t), gono); };
        // The rows sit below their section headings, so the search has to be recursive. value(0)
        // gives null instead of failing when nothing is found.
        QTreeWidgetItem* reservation = panel.tree()->findItems("09:30  김철수", Qt::MatchExactly | Qt::MatchRecursive).value(0);
        QVERIFY(reservation);
        panel.activate(reservation);
        QTreeWidgetItem* birthday = panel.tree()->findItems("12-21(월)  김철수", Qt::MatchExactly | Qt::MatchRecursive).value(0);
        // The Enter key acts on the current row, so the row has to be made current first.
        panel.tree()->setCurrentItem(birthday);
        QTest::keyClick(panel.tree(), Qt::Key_Return);
        // Both rows belong to customer 00001; only the target tells the reservation from the
        // customer card.
        QCOMPARE(opened, (QList<QPair<int, QString>>{{int(TFrmToday::Reservation), "00001"}, {int(TFrmToday::Customer), "00001"}}));

        // Without money: no sales, no owing, the lists stay.
        panel.refresh(false);
        QVERIFY(panel.lines("오늘 매출").isEmpty());
        QVERIFY(panel.lines("미수금").isEmpty());
        QCOMPARE(panel.lines("오늘 예약").size(), 2);
    }

    // Across the year's end: next year's dates of the stored birthdays.
    void todayBirthdaysIntoJanuary()
    {
        // The old fixture has to go before the new one is built. A plain assignment would
        // construct the second while the first still exists and tear the first down afterwards.
        fixture.reset();
        fixture = std::make_unique<ScreenFixture>(QDateTime(QDate(2026, 12, 29), QTime(10, 0)));
        // From 12-29 the seven days end on 2027-01-04. The stored 2026-01-02 therefore counts as
        // 2027-01-02 and is in, while 01-05 is one day too late.
        exec("INSERT INTO Gomast (Gono, Name, BirthDay, bEm, ybirthDay) VALUES "
             "('00001', '김철수', '1980-01-02', '양', '2026-01-02'), ('00002', '이영희', '1985-01-05', '양', '2026-01-05'), "
             "('00003', '박민수', '1990-12-30', '양', '2026-12-30')");
        const analysis::TodayReport r = analysis::todayReport(*Dm->db(), Clock::today());
        QStringList got;
        for (const auto& g : r.greetings)
            got << g.date + " " + g.name;
        // Ordered by the coming date and not by customer number: 박민수, the last one inserted, comes
        // first.
        QCOMPARE(got, (QStringList{"2026-12-30 박민수", "2027-01-02 김철수"}));
    }

    // The restricted level sees no amounts unless the shop allows it.
    void restrictedLevelAndTheMoney()
    {
        login::current() = {true, QStringLiteral("직원"), login::kRestricted};
        // Nothing has been written to the setting yet, so this is the default: amounts are hidden.
        QVERIFY(!TFrmMain::todayShowsMoney());
        IniFile ini(ProgramDir::file("Vetly.ini"));
        ini.writeString("Today", "ShowMoneyToRestricted", "1");
        ini.save();
        QVERIFY(TFrmMain::todayShowsMoney());
        login::current() = {true, QStringLiteral("마스터"), login::kMaster};
        // The setting concerns the restricted level only: a master sees the amounts even when it
        // is 0.
        ini.writeString("Today", "ShowMoneyToRestricted", "0");
        ini.save();
        QVERIFY(TFrmMain::todayShowsMoney());
    }
};

// Widgets and charts need a full application object, which this form of main creates.
QTEST_MAIN(TstSalesChart)
#include "tst_sales_chart.moc"
