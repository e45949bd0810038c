// The cash book's three printed reports: what each lists, its counts and
// sums, group numbering, the carry row of a deleted period, an empty period,
// and the period check of the print dialog; one report read back from a PDF.
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "cashbook/CashBook.h"
#include "cashbook/ui/uAccountPrint.h"
#include "platform/Inputs.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/uPreview.h"
#include "store/uDm.h"
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace store;
using Kind = TFrmAccountPrint::Kind;

// Builds a small cash book, turns its October into a carry row, and checks the reports through the
// list of texts in the document they produce. Texts are compared as whole list entries, and a
// slice of neighbouring entries stands for one printed line, so the order of the cells is checked
// as well. The report tests share the book from init() and only read it. The dialog test goes
// through the scripted prompter, and the last test writes a PDF and has pdftotext read it.
class TstAccountReports : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    // Points into the fixture, so it is good only from init() until cleanup() resets the fixture.
    ScriptedPrompter* prompts = nullptr;

    void account(const QString& code, const QString& name)
    {
        Table* g = Dm->DbGaejung;
        g->append();
        g->fieldByName("GaejungCode").setAsString(code);
        g->fieldByName("GaejungName").setAsString(name);
        g->post();
    }
    void row(const QString& date, const QString& code, const QString& name, const QString& text, double in, double out)
    {
        Table* a = Dm->DbAccount;
        a->append();
        a->fieldByName("GaejungCode").setAsString(code);
        a->fieldByName("GaejungName").setAsString(name);
        a->fieldByName("InOutText").setAsString(text);
        a->fieldByName("Inpay").setAsFloat(in);
        a->fieldByName("Outpay").setAsFloat(out);
        // No post() here: saveRow() takes the date and stores the appended row itself.
        cashbook::saveRow(a, date);
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        prompts = &fixture->prompts;
        account("0001", "매출입금");
        account("0002", "임대료");
        // The only October row, which deletePeriod() below replaces with a carry row of 700.
        row("2026-10-30", "0001", "매출입금", "지난달 매출", 700, 0);
        row("2026-11-02", "0001", "매출입금", "미용 매출", 1234567, 0);
        row("2026-11-05", "0002", "임대료", "11월 임대료", 0, 2500000);
        // The fraction brings rounding into play: the balance runs 700, 1,235,267, -1,264,733,
        // -1,264,707.975, and the last is printed as -1,264,708.
        row("2026-11-20", "0001", "매출입금", "호텔 매출", 25.025, 0);
        // A period deleted before: its carry row has the code no account has.
        cashbook::deletePeriod("2026-10-01", "2026-10-31");
        // Must come after the deletion: the carry row is written without a balance, and the
        // November balances have to run on from its 700.
        cashbook::recalculate();
    }
    void cleanup() { fixture.reset(); }

    void byDay()
    {
        const report::Document d = TFrmAccountPrint::document(TFrmAccountPrint::ByDay, "2026-10-01", "2026-11-30");
        const QStringList t = texts(d);
        QCOMPARE(d.pageMm, QSizeF(210, 297));
        for (const char* s : {"현 금   출 납 부", "담당", "과장", "부장", "사장", "년월일", "계정코드", "잔금"})
            QVERIFY2(t.contains(QString::fromUtf8(s)), s);
        // The carry row is listed, as it is in the book.
        const int carry = t.indexOf("자료삭제");
        QVERIFY(carry > 0);
        // carry is the place of the name cell, so starting two entries earlier takes in date and
        // code; after the name come the deleted period, income and expense.
        QCOMPARE(t.mid(carry - 2, 6), (QStringList{"2026-10-31", "0000", "자료삭제", "2026-10-01~2026-10-31", "700", "0"}));
        QVERIFY(t.contains("1,234,567"));
        QVERIFY(t.contains("-1,264,733"));  // the balance after the rent, as stored
        QVERIFY(t.contains("-1,264,708"));  // the last one
        QVERIFY(t.contains("총 4 건"));
        // 700 + 1,234,567 + 25.025 = 1,235,292.025, printed without the fraction. The carry row
        // counts in the sums and among the four rows.
        QVERIFY(t.contains("수입합계: 1,235,292"));
        QVERIFY(t.contains("지출합계: 2,500,000"));
        QVERIFY(t.contains("잔금합계: -1,264,708"));
    }

    void totalsByAccount()
    {
        const QStringList t = texts(TFrmAccountPrint::document(TFrmAccountPrint::TotalsByAccount, "2026-10-01", "2026-11-30"));
        QVERIFY(t.contains("계정별 합계"));
        // Five entries make one line: code, name, income, expense, and income less expense. The
        // carry row gets a line here although no account has its code.
        QCOMPARE(t.mid(t.indexOf("0000"), 5), (QStringList{"0000", "자료삭제", "700", "0", "700"}));
        QCOMPARE(t.mid(t.indexOf("0001"), 5), (QStringList{"0001", "매출입금", "1,234,592", "0", "1,234,592"}));
        QCOMPARE(t.mid(t.indexOf("0002"), 5), (QStringList{"0002", "임대료", "0", "2,500,000", "-2,500,000"}));
        QVERIFY(t.contains("총 3 건입니다."));
        QVERIFY(t.contains("-1,264,708"));
    }

    void ledgerByAccount()
    {
        const QStringList t = texts(TFrmAccountPrint::document(TFrmAccountPrint::LedgerByAccount, "2026-10-01", "2026-11-30"));
        QVERIFY(t.contains("계정별 원장"));
        QVERIFY(!t.contains("자료삭제"));  // no account has the carry row's code
        // Two groups, each numbered from 1, with its own count and sums.
        QCOMPARE(t.count("계정코드:"), 2);
        const int first = t.indexOf("매출입금");
        const int second = t.indexOf("임대료");
        QVERIFY(first < second);
        // indexOf() on a list matches whole entries, so "1" finds the row number and not the start
        // of "1,234,567". Searching from the group's name skips whatever is printed before it.
        QCOMPARE(t.mid(t.indexOf("1", first), 5), (QStringList{"1", "2026-11-02", "미용 매출", "1,234,567", "0"}));
        QCOMPARE(t.mid(t.indexOf("2", first), 5), (QStringList{"2", "2026-11-20", "호텔 매출", "25", "0"}));
        QVERIFY(t.indexOf(" 총 2 건 입니다.") < second);
        QCOMPARE(t.mid(t.indexOf("1", second), 2), (QStringList{"1", "2026-11-05"}));
        QVERIFY(t.indexOf(" 총 1 건 입니다.") > second);
        QVERIFY(t.contains("1,234,592"));   // the group's income, "##,###,##0"
        // 2 + 1 rows. The carry row is in no group, so this total is 3 where the daily report has
        // 4.
        QVERIFY(t.contains("총 3 건 입니다."));
    }

    void emptyPeriod_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("by day") << int(TFrmAccountPrint::ByDay)
                                << QStringList{"현 금   출 납 부", "총 0 건", "수입합계: 0", "잔금합계: 0"};
        QTest::newRow("totals") << int(TFrmAccountPrint::TotalsByAccount) << QStringList{"계정별 합계", "총 0 건입니다."};
        QTest::newRow("ledger") << int(TFrmAccountPrint::LedgerByAccount) << QStringList{"계정별 원장", "총 0 건 입니다."};
    }
    void emptyPeriod()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        const report::Document d = TFrmAccountPrint::document(Kind(kind), "2020-01-01", "2020-12-31");
        // With nothing to list there is still one page, with the title and zero counts.
        QCOMPARE(d.pageCount(), 1);
        const QStringList t = texts(d);
        for (const QString& s : expected)
            QVERIFY2(t.contains(s), qPrintable(s));
        // Building a report must not leave the data module's query open.
        QVERIFY(!Dm->QrTotal->active());
    }

    void periodMustBeFull_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("shown");
        QTest::newRow("two-digit year") << "26-11-01" << "2026-11-30" << false;
        QTest::newRow("blank") << "" << "" << false;
        QTest::newRow("full") << "2026-11-01" << "2026-11-30" << true;
    }
    void periodMustBeFull()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, shown);
        TFrmAccountPrint dlg("2026-11-01", "2026-11-30");
        QCOMPARE(dlg.fromBox()->dateText(), QString("2026-11-01"));
        dlg.fromBox()->setDateText(from);
        dlg.toBox()->setDateText(to);
        int pages = 0;
        // Registered before the click, since printClicked() is what opens the preview. The page
        // text has the form "1 / 3", where value(1) is the page total; pages stays 0 if no preview
        // opens.
        prompts->onDialog<TFrmPreview>([&](TFrmPreview& p) { pages = p.pageText().split(" / ").value(1).toInt(); });
        dlg.printClicked();
        // The preview and the message exclude each other: a full period gives the first, a bad one
        // the second.
        QCOMPARE(prompts->texts("dialog").contains("TFrmPreview"), shown);
        QCOMPARE(prompts->texts("message").contains("기간을 설정하세요..."), !shown);
        QCOMPARE(pages > 0, shown);
    }

    void pdfReadsBack()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext is not installed");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("cash.pdf");
        QString error;
        QVERIFY2(report::writePdf(TFrmAccountPrint::document(TFrmAccountPrint::LedgerByAccount, "2026-11-01", "2026-11-30"),
                                  pdf, &error),
                 qPrintable(error));
        QProcess p;
        // The last "-" sends the text to standard output. The temporary directory must live until
        // then, as it takes the PDF with it when it goes.
        p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // Here contains() looks for a substring of the page text, not a whole entry, so the
        // spacing that -layout puts between cells does not matter.
        for (const char* s : {"계정별 원장", "계정코드:", "매출입금", "미용 매출", "1,234,567", "소계", "총 2 건 입니다.",
                              "수입소계", "총계", "수입합계", "2,500,000"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    }
};

// The dialog test creates widgets, so the guiless main would not do.
QTEST_MAIN(TstAccountReports)
#include "tst_account_reports.moc"
