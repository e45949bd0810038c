// The product management screen: its five reports (what each lists, its
// totals, the period, the vendor amounts' work table), taking back a deleted
// movement or vendor, and the screen's messages, keys and layout.
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/uPreview.h"
#include "stock/StockManage.h"
#include "stock/ui/uSangpumManage.h"
#include "stock/ui/uSangpumManagePrint.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace store;
using Kind = TFrmSelectPrnSangIpgo::Kind;

namespace {

const QString kFrom = "2026-12-01";
const QString kTo = "2026-12-31";

} // namespace

// Each test runs on rows that init() puts in anew. The report tests call
// TFrmSelectPrnSangIpgo::document() and read the printed cells as a flat list of texts, so a row
// is checked by finding one cell and taking its neighbours. The later tests drive TFrmSangpumIO
// and the report dialog, with ScriptedPrompter standing in for the user.
class TstStockReports : public QObject {
    Q_OBJECT
private:
    // Owns the screen environment of one test. prompts points into it, so that pointer holds from
    // init() until cleanup() resets the fixture.
    std::unique_ptr<ScreenFixture> fixture;
    ScriptedPrompter* prompts = nullptr;

    // The account figures are given, not summed from the movements, so the caller must keep the
    // two in step. Vendor 1's 15,000 is 3 x 1,000 from November plus 10 x 1,200 from December. The
    // fax is the telephone number with a 9 added, which lets a test tell the two printed cells
    // apart.
    void vendor(int code, const QString& name, const QString& tel, double in, double ban, double out)
    {
        Table* c = Dm->DbCompany;
        c->append();
        c->fieldByName("Code").setAsInteger(code);
        c->fieldByName("Sangho").setAsString(name);
        c->fieldByName("Tel").setAsString(tel);
        c->fieldByName("Fax").setAsString(tel.isEmpty() ? QString() : tel + "9");
        c->fieldByName("InPay").setAsFloat(in);
        c->fieldByName("BanPay").setAsFloat(ban);
        c->fieldByName("OutPay").setAsFloat(out);
        // The balance is purchases less returns less payments: 15,000 - 2,400 - 5,000 = 7,600 for
        // vendor 1. The deletion tests expect the same relation to hold afterwards.
        c->fieldByName("JanPay").setAsFloat(in - ban - out);
        c->post();
    }
    void product(int code, const QString& name, double stock)
    {
        Table* s = Dm->DbSangpum;
        s->append();
        s->fieldByName("SangpumCode").setAsInteger(code);
        s->fieldByName("SangPumName").setAsString(name);
        s->fieldByName("Jaego").setAsFloat(stock);
        s->post();
    }
    // Written straight to the table, so the rows of every vendor are there
    // whichever vendor the data module stands on.
    void movement(int vendor, const QString& vendorName, const QString& kind, const QString& date, int code,
                  const QString& name, int su, double danga)
    {
        // For a payment the danga argument carries the amount paid: 5,000 goes into SumPay while
        // Su and Danga are stored as 0. For the other kinds SumPay is quantity times price, so 10
        // at 1,200 gives 12,000.
        const double pay = kind == "결재" ? danga : su * danga;
        Dm->db()->exec("INSERT INTO SangpumIn (Ggubun, GDate, GMonth, Companycode, CompanyName, SangpumCode, "
                       "SangpumName, Su, Danga, SumPay) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {kind, date, date.left(7), vendor, vendorName, code, name, kind == "결재" ? 0 : su,
                        kind == "결재" ? 0.0 : danga, pay});
    }
    // Makes the vendor current and then reloads DbSangpumIn, after which its record count is that
    // vendor's own: 4 rows for vendor 1, 2 for vendor 3. Tests call it again after a deletion so
    // that the account fields and the rows are read afresh.
    void atVendor(int code)
    {
        QVERIFY(Dm->DbCompany->locate("Code", code));
        Dm->DbSangpumIn->refresh();
    }
    double vendorField(const char* f) const { return Dm->DbCompany->fieldByName(f).asFloat(); }
    // Asks the database by product code, so the answer does not depend on the row DbSangpum stands
    // on. -999 means there is no such product; 0 or a small negative would not do, because a
    // deletion can bring the stock to -2.
    double stockOf(int code) const
    {
        QSqlQuery q = Dm->db()->prepare("SELECT Jaego FROM Sangpum WHERE SangpumCode = ?");
        q.addBindValue(code);
        q.exec();
        return q.next() ? q.value(0).toDouble() : -999;
    }

private Q_SLOTS:
    // The order of the movement() calls matters: the period reports are expected to list the rows
    // in the order they were stored. The dates also matter, since the first and last day of
    // December each have a purchase and November has rows that must stay out.
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        prompts = &fixture->prompts;
        product(1, "강아지 사료 2kg", 8);
        product(2, "고양이 모래", 5);
        // Vendor 1: bought 10 at 1,200, returned 2, paid 5,000 in December; bought before.
        vendor(1, "한빛사료", "02-111-2222", 15000, 2400, 5000);
        movement(1, "한빛사료", "매입", "2026-11-20", 2, "고양이 모래", 3, 1000);
        movement(1, "한빛사료", "매입", "2026-12-01", 1, "강아지 사료 2kg", 10, 1200);
        movement(1, "한빛사료", "반품", "2026-12-05", 1, "강아지 사료 2kg", 2, 1200);
        movement(1, "한빛사료", "결재", "2026-12-07", 0, "", 0, 5000);
        // Vendor 2: a name with quote marks, bought on the last day of the period.
        vendor(2, "O'Neil \"펫\"", "", 7000, 0, 0);
        movement(2, "O'Neil \"펫\"", "매입", "2026-12-31", 2, "고양이 모래", 7, 1000);
        // Vendor 3: bought in November, only returned in December.
        vendor(3, "반품만상사", "031-333-4444", 4000, 1500, 0);
        movement(3, "반품만상사", "매입", "2026-11-02", 2, "고양이 모래", 4, 1000);
        movement(3, "반품만상사", "반품", "2026-12-03", 2, "고양이 모래", 1, 1500);
        // The movements were inserted by plain SQL, behind the back of the table objects, so
        // DbSangpumIn has to be reloaded before a test uses it.
        Dm->DbCompany->first();
        Dm->DbSangpumIn->refresh();
    }
    void cleanup()
    {
        // The dialog hooks are reached through a static function and so outlive the screen. Some
        // of them capture local variables of the test by reference, and must be gone before the
        // next test opens a screen.
        TFrmSangpumIO::dialogs() = {};
        fixture.reset();
    }

    void periodLists_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("kinds");   // the kind of every line, in order
        QTest::addColumn<QString>("total");
        // Totals add the amounts without regard to kind: 12,000 + 2,400 + 5,000 + 7,000 + 1,500 =
        // 27,900. Returns and payments are not subtracted.
        QTest::newRow("all") << int(Kind::AllMovements) << "기간 거래내역 출력"
                             << QStringList{"매입", "반품", "결재", "매입", "반품"} << "27,900";
        // 12,000 from the first day plus 7,000 from the last day, which shows that both ends of
        // the period are included.
        QTest::newRow("purchases") << int(Kind::Purchases) << "기간 매입 내역 출력" << QStringList{"매입", "매입"}
                                   << "19,000";
        // 2,400 of vendor 1 plus 1,500 of vendor 3. A vendor with nothing but returns in the
        // period still counts here, unlike in the vendor amounts report.
        QTest::newRow("returns") << int(Kind::Returns) << "기간 반품 내역 출력" << QStringList{"반품", "반품"} << "3,900";
    }
    void periodLists()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, kinds);
        QFETCH(QString, total);
        const report::Document d = TFrmSelectPrnSangIpgo::document(Kind(kind), kFrom, kTo);
        const QStringList t = texts(d);
        QCOMPARE(t.first(), title);
        for (const char* s : {"거래일", "구 분", "거래처", "상품코드", "상품명", "단   가", "수  량", "금  액"})
            QVERIFY2(t.contains(QString::fromUtf8(s)), s);
        QStringList lineKinds;
        // A cell that starts with a date opens a line, and the cell after it is the kind. A
        // heading that puts words before its date does not match.
        for (int i = 0; i < t.size(); ++i)
            if (t[i].startsWith("2026-"))
                lineKinds << t.value(i + 1);
        QCOMPARE(lineKinds, kinds);   // November's rows are outside the period; stored order
        QCOMPARE(t.mid(t.indexOf("합계"), 2), (QStringList{"합계", total}));
        if (kind == Kind::Purchases)
            QCOMPARE(t.mid(t.indexOf("2026-12-01"), 8),
                     (QStringList{"2026-12-01", "매입", "한빛사료", "1", "강아지 사료 2kg", "1,200", "10", "12,000"}));
        // Building the document must leave the shared QrTotal query closed.
        QVERIFY(!Dm->QrTotal->active());
    }

    void emptyPeriodListsTotalZero_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("all") << int(Kind::AllMovements);
        QTest::newRow("purchases") << int(Kind::Purchases);
        QTest::newRow("returns") << int(Kind::Returns);
        QTest::newRow("vendor amounts") << int(Kind::VendorAmounts);
    }
    // A period without movements still gives one page with a total line. If that line were
    // missing, indexOf() would return -1 and value(0) would be the title, so the comparison with
    // "0" would fail instead of passing by chance.
    void emptyPeriodListsTotalZero()
    {
        QFETCH(int, kind);
        const report::Document d = TFrmSelectPrnSangIpgo::document(Kind(kind), "2020-01-01", "2020-01-31");
        QCOMPARE(d.pageCount(), 1);
        const QStringList t = texts(d);
        QCOMPARE(t.value(t.indexOf("합계") + 1), QString("0"));
        QVERIFY(!t.contains("한빛사료"));
    }

    void vendorAmountsLeaveOutReturnsOnly()
    {
        // A work table left by an older layout is replaced, not appended to.
        Dm->db()->exec("CREATE TABLE Temp (Code NUMERIC PRIMARY KEY, Other TEXT)");
        Dm->db()->exec("INSERT INTO Temp VALUES (9, 'old')");
        // The first run meets a Temp table with foreign columns, the second meets the one the
        // first run may have left. Equal figures both times show that amounts do not pile up from
        // run to run.
        for (int run = 0; run < 2; ++run) {
            const QStringList t = texts(TFrmSelectPrnSangIpgo::document(Kind::VendorAmounts, kFrom, kTo));
            QCOMPARE(t.first(), QString("거래처별 거래금액 출력"));
            QVERIFY(t.contains("기간: 2026-12-01 ~ 2026-12-31"));
            for (const char* s : {"거래처 코드", "거래처명", "입고금액", "반품금액"})
                QVERIFY2(t.contains(QString::fromUtf8(s)), s);
            // The search finds the name, and one step back is the vendor code, so four cells cover
            // the whole row. Vendor 1's November purchase of 3,000 is not in the 12,000.
            QCOMPARE(t.mid(t.indexOf("한빛사료") - 1, 4), (QStringList{"1", "한빛사료", "12,000", "2,400"}));
            // The quote marks in this name must come through the work table unchanged. With no
            // returns in the period the last cell is "0", not blank.
            QCOMPARE(t.mid(t.indexOf("O'Neil \"펫\"") - 1, 4), (QStringList{"2", "O'Neil \"펫\"", "7,000", "0"}));
            QVERIFY(!t.contains("반품만상사"));   // returns only in the period
            QVERIFY(!t.contains("old"));
            // The return total is 2,400, not the 3,900 of the returns list, because the 1,500 of
            // the vendor left out is missing from the total as well.
            QCOMPARE(t.mid(t.indexOf("합계"), 3), (QStringList{"합계", "19,000", "2,400"}));
        }
    }

    // The period passed in is January 2020, where no movement lies, yet the rows of November and
    // December are expected. This kind prints each vendor's full history.
    void vendorMovementsIgnorePeriod()
    {
        const report::Document d = TFrmSelectPrnSangIpgo::document(Kind::VendorMovements, "2020-01-01", "2020-01-31");
        const QStringList t = texts(d);
        QCOMPARE(t.first(), QString("거래처별 거래 내역 출력"));
        QVERIFY(t.contains("출력일: 2026-12-15"));
        QVERIFY(t.contains("Page 1"));
        // count() matches whole cells, so this counts one heading per vendor and not the title,
        // which merely begins with the same word.
        QCOMPARE(t.count("거래처"), 3);
        // Vendors by code, each with its telephone, fax and its own count.
        const int v1 = t.indexOf("한빛사료"), v2 = t.indexOf("O'Neil \"펫\""), v3 = t.indexOf("반품만상사");
        QVERIFY(v1 < v2 && v2 < v3);
        QCOMPARE(t.mid(v1 + 1, 4), (QStringList{"TEL:", "02-111-2222", "FAX:", "02-111-22229"}));
        QCOMPARE(t.mid(t.indexOf("2026-11-20"), 6), (QStringList{"2026-11-20", "매입", "고양이 모래", "1,000", "3", "3,000"}));
        // The place of each count line between the vendor names shows whose it is: 4 rows for
        // vendor 1, 1 for vendor 2 and 2 for vendor 3. An absent line would give -1 and fail the
        // lower bound.
        QVERIFY(t.indexOf("총 4건 입니다.") > v1 && t.indexOf("총 4건 입니다.") < v2);
        QVERIFY(t.indexOf("총 1건 입니다.") > v2 && t.indexOf("총 1건 입니다.") < v3);
        QVERIFY(t.indexOf("총 2건 입니다.") > v3);
    }

    // Writes the report to a PDF and has pdftotext extract it again, which shows that the Hangul
    // is stored as real text and not just as shapes. Without that program the test is skipped, not
    // failed.
    void pdfReadsBack()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext is not installed");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("stock.pdf");
        QString error;
        QVERIFY2(report::writePdf(TFrmSelectPrnSangIpgo::document(Kind::AllMovements, kFrom, kTo), pdf, &error),
                 qPrintable(error));
        QProcess p;
        // The final "-" sends the text to standard output, and the UTF-8 option has to agree with
        // the fromUtf8() that reads it below.
        p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        for (const char* s : {"기간 거래내역 출력", "거래일", "한빛사료", "강아지 사료 2kg", "O'Neil \"펫\"", "12,000",
                              "합계", "27,900"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    }

    // Deleting a movement takes its effect back by kind (vendor 1 starts at
    // InPay 15,000, BanPay 2,400, OutPay 5,000, JanPay 7,600; product 1 at 8).
    void deleteMovementTakesItBack_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QList<double>>("account");   // InPay, BanPay, OutPay, JanPay
        QTest::addColumn<double>("stock");
        // 15,000 - 12,000 leaves purchases of 3,000, and 3,000 - 2,400 - 5,000 gives a balance of
        // -4,400. Stock goes from 8 to -2: neither figure is held at zero.
        QTest::newRow("purchase") << "2026-12-01" << QList<double>{3000, 2400, 5000, -4400} << -2.0;
        // Taking back a return works the other way: BanPay falls by 2,400 to 0, the balance rises
        // to 10,000 and the 2 pieces return to stock, 8 + 2 = 10.
        QTest::newRow("return") << "2026-12-05" << QList<double>{15000, 0, 5000, 10000} << 10.0;
        // A payment has no goods, so the balance rises by 5,000 to 12,600 and the stock stays at
        // 8.
        QTest::newRow("payment") << "2026-12-07" << QList<double>{15000, 2400, 0, 12600} << 8.0;
    }
    // deleteMovement() takes no argument and works on the row DbSangpumIn stands on, so the vendor
    // and then the date must be located first. Each of vendor 1's dates occurs once, which makes
    // the choice exact.
    void deleteMovementTakesItBack()
    {
        QFETCH(QString, date);
        QFETCH(QList<double>, account);
        QFETCH(double, stock);
        atVendor(1);
        QVERIFY(Dm->DbSangpumIn->locate("GDate", date));
        stock::deleteMovement();
        atVendor(1);
        QCOMPARE((QList<double>{vendorField("InPay"), vendorField("BanPay"), vendorField("OutPay"), vendorField("JanPay")}),
                 account);
        QCOMPARE(stockOf(1), stock);
        QCOMPARE(Dm->DbSangpumIn->recordCount(), 3);
        QVERIFY(!Dm->DbSangpumIn->locate("GDate", date));
    }

    // With the product gone there is no stock to correct, but the purchase must still leave the
    // vendor's account. Product 2's stock is checked to show that the change does not land on
    // another product.
    void deleteMovementOfDeletedProductMovesOnlyTheAccount()
    {
        QVERIFY(Dm->DbSangpum->locate("SangpumCode", 1));
        Dm->DbSangpum->deleteRecord();
        atVendor(1);
        QVERIFY(Dm->DbSangpumIn->locate("GDate", "2026-12-01"));
        stock::deleteMovement();
        atVendor(1);
        QCOMPARE(vendorField("InPay"), 3000.0);
        QCOMPARE(vendorField("JanPay"), -4400.0);
        QCOMPARE(stockOf(2), 5.0);
    }

    // The deletion is all or nothing: when one step fails, store::Error reaches the caller and
    // account, stock and row count must read as before. The trigger makes the database itself
    // refuse the row's removal.
    void deleteMovementFailureLeavesAllAsItWas()
    {
        // The row's own delete fails after the account and stock moved.
        Dm->db()->exec("CREATE TRIGGER NoDelete BEFORE DELETE ON SangpumIn BEGIN SELECT RAISE(ABORT, 'refused'); END");
        atVendor(1);
        QVERIFY(Dm->DbSangpumIn->locate("GDate", "2026-12-01"));
        bool refused = false;
        try {
            stock::deleteMovement();
        } catch (const store::Error&) {
            refused = true;
        }
        QVERIFY(refused);
        atVendor(1);
        QCOMPARE(vendorField("InPay"), 15000.0);
        QCOMPARE(vendorField("JanPay"), 7600.0);
        QCOMPARE(stockOf(1), 8.0);
        QCOMPARE(Dm->DbSangpumIn->recordCount(), 4);
    }

    // Removing a vendor takes its movements along but does not reverse them. The goods are still
    // on the shelf, so the stock must not change as it does in deleteMovement().
    void deleteVendorKeepsStock()
    {
        atVendor(1);
        stock::deleteVendor();
        QVERIFY(!Dm->DbCompany->locate("Code", 1));
        QSqlQuery q = Dm->db()->prepare("SELECT COUNT(*) FROM SangpumIn WHERE Companycode = 1");
        q.exec();
        q.next();
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(stockOf(1), 8.0);
        QCOMPARE(stockOf(2), 5.0);
        atVendor(3);
        QCOMPARE(Dm->DbSangpumIn->recordCount(), 2);   // other vendors keep theirs
    }

    // The screen: with no vendor, each action that needs one says so.
    void noVendorMessages_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("message");
        QTest::newRow("수정3") << "editClicked" << "등록된 거처가 없습니다.";
        QTest::newRow("입고") << "stockInClicked" << "거래처을 등록 하신후 입고을 하세요";
        QTest::newRow("결제5") << "payClicked" << "등록된 거래처가 없습니다.";
    }
    // Fills all four dialog hooks with the same marker, so that opening any one of them would be
    // noticed. The slots are called by name, which lets one test body serve three buttons.
    void noVendorMessages()
    {
        QFETCH(QString, slot);
        QFETCH(QString, message);
        Dm->db()->exec("DELETE FROM Company");
        Dm->DbCompany->refresh();
        bool opened = false;
        auto open = [&opened](QWidget*) { opened = true; };
        TFrmSangpumIO::dialogs() = {open, open, open, open};
        TFrmSangpumIO screen;
        QVERIFY(QMetaObject::invokeMethod(&screen, slot.toLatin1()));
        QCOMPARE(prompts->texts("message"), QStringList{message});
        QVERIFY(!opened);
    }

    // One delete button serves both lists, and the active list decides what goes and which
    // question is asked. Answering no leaves the row, and the next click asks again, hence two
    // equal questions in the record.
    void deleteActsOnTheActiveList()
    {
        TFrmSangpumIO screen;
        atVendor(1);
        screen.setActiveList(screen.movementList());
        QVERIFY(Dm->DbSangpumIn->locate("GDate", "2026-12-07"));
        prompts->answer(false);
        screen.deleteClicked();
        QCOMPARE(Dm->DbSangpumIn->recordCount(), 4);   // answered no
        prompts->answer(true);
        screen.deleteClicked();
        QCOMPARE(prompts->texts("ask"), (QStringList{"거래내역을 삭제 하시겠습니까?", "거래내역을 삭제 하시겠습니까?"}));
        QCOMPARE(Dm->DbSangpumIn->recordCount(), 3);
        // Vendor 1's payment of 5,000 is taken back: 7,600 + 5,000.
        QCOMPARE(vendorField("JanPay"), 12600.0);

        screen.setActiveList(screen.vendorList());
        prompts->answer(true);
        screen.deleteClicked();
        QCOMPARE(prompts->last(), QString("거래처을 삭제 하시겠습니까?"));
        QCOMPARE(Dm->DbCompany->recordCount(), 2);
    }

    void keysAndFind()
    {
        int edits = 0, pays = 0;
        // The hooks are given by position: the second is the edit dialog, reached by F3, and the
        // fourth the payment dialog, reached by F5. The keys are sent to different lists to show
        // that they work from either.
        TFrmSangpumIO::dialogs() = {nullptr, [&](QWidget*) { ++edits; }, nullptr, [&](QWidget*) { ++pays; }};
        TFrmSangpumIO screen;
        QTest::keyClick(screen.movementList(), Qt::Key_F3);
        QTest::keyClick(screen.vendorList(), Qt::Key_F5);
        QCOMPARE(edits, 1);
        QCOMPARE(pays, 1);
        prompts->onDialog<TFrmSelectPrnSangIpgo>([](TFrmSelectPrnSangIpgo& d) {
            // The current month; no report chosen: "출  력" shows nothing.
            QCOMPARE(d.fromBox()->dateText(), QString("2026-12-01"));
            QCOMPARE(d.toBox()->dateText(), QString("2026-12-31"));
            d.printClicked();
        });
        QTest::keyClick(screen.vendorList(), Qt::Key_F4);
        // The record holds the report dialog alone, so printing without a chosen report opened no
        // preview.
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmSelectPrnSangIpgo"});

        // The answer is queued before the key press because the search prompt takes it at once.
        // Part of a name is enough: "반품" finds "반품만상사".
        prompts->answer(QString("반품"));
        QTest::keyClick(screen.vendorList(), Qt::Key_Space);
        QCOMPARE(Dm->DbCompany->fieldByName("Sangho").asString(), QString("반품만상사"));
    }

    void movementsTakeTheHeightBelow340()
    {
        TFrmSangpumIO screen;
        screen.resize(1000, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.showNormal();
        screen.resize(1000, 700);
        // The layout settles through the event loop, so the check is retried. It compares with the
        // height the window really got; at 700 the list would be 360 high.
        QTRY_COMPARE(screen.movementList()->height(), screen.height() - 340);
        QVERIFY(screen.movementList()->geometry().bottom() < screen.height());
    }

    void printChosenReportShowsPreview()
    {
        TFrmSelectPrnSangIpgo dlg;
        dlg.fromBox()->setDateText(kFrom);
        dlg.toBox()->setDateText(kTo);
        dlg.choose(Kind::VendorAmounts);
        QString pages;
        // The preview handler must be in place before printing. If no preview opened, pages would
        // stay empty and the comparison would fail.
        prompts->onDialog<TFrmPreview>([&](TFrmPreview& p) { pages = p.pageText(); });
        dlg.printClicked();
        QCOMPARE(pages, QString("1 / 1"));
    }
};

QTEST_MAIN(TstStockReports)
#include "tst_stock_reports.moc"
