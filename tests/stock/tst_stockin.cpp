// Goods received from and returned to vendors, payments to vendors, the
// vendor's account they move, deleting a movement, and what a failure or
// closing leaves behind.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "ShopRows.h"
#include "base/IniFile.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "platform/report/uPreview.h"
#include "stock/StockIn.h"
#include "stock/StockManage.h"
#include "stock/ui/uBarPrint.h"
#include "stock/ui/uCompany.h"
#include "stock/ui/uGoodsPicker.h"
#include "stock/ui/uSangpumipgo.h"
#include "store/uDm.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <memory>

using namespace store;

// Works the stock-in, payment and vendor dialogs as a user would, by typing and clicking, and then
// compares the rows with whole expected strings. Results are mostly read from the database file by
// disk(); the lines still being gathered are read on the program's own connection.
class TstStockIn : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    // Points into the fixture, so it is valid from init() until cleanup() destroys the fixture.
    ScriptedPrompter* prompts = nullptr;
    QString dbFile;

    QString disk(const QString& sql) const { return diskValue(dbFile, sql); }
    // InPay|BanPay|OutPay|JanPay of vendor 1.
    QString account() const
    {
        // The amounts come back with a decimal, so expected strings need "12000.0", not "12000".
        // In SQL a NULL in one column makes the whole joined value NULL, so a match also proves
        // that all four fields are filled.
        return disk("SELECT InPay || '|' || BanPay || '|' || OutPay || '|' || JanPay FROM Company WHERE Code = 1");
    }
    QString stock() const
    {
        // group_concat over no rows gives NULL, which ifnull turns into an empty string; the test
        // with the deleted product relies on that. The inner query puts the products in order,
        // giving for example "1:15.0,2:0.0".
        return disk("SELECT ifnull(group_concat(SangpumCode || ':' || Jaego, ','), '') "
                    "FROM (SELECT * FROM Sangpum ORDER BY 1)");
    }
    // Ggubun/code/Su/Danga/SumPay of every movement in order.
    QString movements() const
    {
        // Ordered by No, so the string shows the movements in number order. One purchase of 10 at
        // 1,200 reads "매입/1/10/1200.0/12000.0".
        return disk("SELECT ifnull(group_concat(Ggubun || '/' || SangpumCode || '/' || Su || '/' || Danga || '/' || "
                    "SumPay, ','), '') FROM (SELECT * FROM SangpumIn ORDER BY No)");
    }
    int count(const QString& table) const
    {
        const QString sql = QString("SELECT count(*) FROM %1").arg(table);
        // The gathered lines in SangpumInTmp are counted on the program's own connection, the
        // other tables in the file. A test that needs another table of the first sort must call
        // onConnection() itself.
        return (table == "SangpumInTmp" ? onConnection(sql) : disk(sql)).toInt();
    }

    // A line by barcode in the search box, then its quantity by the keypad.
    static void line(TFrmSangpumipgo& d, const QString& barcode, const QString& quantity)
    {
        // Return in the search box adds the product as a line. The quantity is then keyed digit by
        // digit, so "10" is a click on 1 and one on 0, and "수량 입력" applies it.
        QLineEdit* find = box(d, "Find");
        find->setFocus();
        QTest::keyClicks(find, barcode);
        QTest::keyClick(find, Qt::Key_Return);
        box<DbGrid>(d, "SangpumInTmp")->setFocus();
        // The keyed quantity goes to the current line, so the newest one is made current first.
        // Without this step a second call could change the line of the first.
        Dm->DbSangpumIntmp->last();
        for (const QChar c : quantity)
            button(d, QString(c))->click();
        button(d, "수량 입력")->click();
    }
    // Runs the whole dialog for one product. The action is the caption of the button to press, so
    // the same steps serve for receiving and for returning.
    void receive(const QString& action, const QString& barcode, const QString& quantity)
    {
        prompts->onDialog<TFrmSangpumipgo>(
            [&](TFrmSangpumipgo& d) {
                activate(d);
                line(d, barcode, quantity);
                button(d, action)->click();
            },
            ScriptedPrompter::Once);
        QCOMPARE(TFrmSangpumipgo::execute(nullptr), int(QDialog::Accepted));
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>(); // today is 2026-12-15
        prompts = &fixture->prompts;
        dbFile = fixture->dbFile;
        // The account starts at zero, so the sums in the tests come from their own steps alone.
        // The products differ in price, stock and label mark: 1,200, 5 and marked against 700, 0
        // and unmarked.
        insert("Company", {{"Code", 1}, {"Sangho", "한빛펫유통"}, {"InPay", 0}, {"BanPay", 0}, {"OutPay", 0},
                           {"JanPay", 0}});
        insert("Sangpum", {{"SangpumCode", 1}, {"BarCode", "8800000000015"}, {"SangPumName", "사료 2kg"},
                           {"OutPay", 3000}, {"LastInPay", 1200}, {"Jaego", 5}, {"prnstatus", 1}});
        insert("Sangpum", {{"SangpumCode", 2}, {"BarCode", "8800000000022"}, {"SangPumName", "간식 져키"},
                           {"OutPay", 1500}, {"LastInPay", 700}, {"Jaego", 0}, {"prnstatus", 0}});
        // The rows were inserted directly, so the tables must be reloaded before a dialog uses
        // them.
        refreshAll();
        IniFile ini(fixture->home->file("Vetly.ini"));
        // Gives the search setting a known start of 0, so that a later test can see it become 1.
        ini.writeInteger("FindSangpum", "0", 0);
        QVERIFY(ini.save());
    }
    void cleanup() { fixture.reset(); }

    // Received 10 at 1,200, 2 returned, 5,000 paid, the payment deleted.
    void theVendorsAccountFollowsEveryMovement()
    {
        // 10 at 1,200 adds 12,000 to purchases and balance, and the stock goes from 5 to 15.
        receive("상품 입고 처리", "8800000000015", "10");
        QCOMPARE(movements(), QString("매입/1/10/1200.0/12000.0"));
        QCOMPARE(disk("SELECT GDate || '|' || GMonth || '|' || Companycode || '|' || CompanyName FROM SangpumIn"),
                 QString("2026-12-15|2026-12|1|한빛펫유통"));
        QCOMPARE(stock(), QString("1:15.0,2:0.0"));
        QCOMPARE(account(), QString("12000.0|0.0|0.0|12000.0"));
        // The purchase price of the product is not renewed.
        QCOMPARE(disk("SELECT LastInPay FROM Sangpum WHERE SangpumCode = 1"), QString("1200.0"));

        // A return is stored with a positive quantity and amount; its kind tells the direction.
        // Stock falls from 15 to 13, BanPay takes the 2,400 and the balance drops to 9,600.
        receive("상품 반품 처리", "8800000000015", "2");
        QCOMPARE(movements(), QString("매입/1/10/1200.0/12000.0,반품/1/2/1200.0/2400.0"));
        QCOMPARE(stock(), QString("1:13.0,2:0.0"));
        QCOMPARE(account(), QString("12000.0|2400.0|0.0|9600.0"));

        prompts->onDialog<TFrmCompanyOutpay>([&](TFrmCompanyOutpay& d) {
            activate(d);
            QCOMPARE(d.windowTitle(), QString("거래처 결제"));
            QCOMPARE(box(d, "CompanyName")->text(), QString("한빛펫유통"));
            QLineEdit* amount = box(d, "SumPay");
            amount->setFocus();
            amount->selectAll();
            // The letter, the minus sign and the point are dropped and the digits close up to
            // 5000, so the point does not act as a decimal mark.
            QTest::keyClicks(amount, "5a0-0.0");   // only the digits are taken
            QCOMPARE(amount->text(), QString("5000"));
            button(d, "적  용")->click();
        });
        QCOMPARE(TFrmCompanyOutpay::execute(nullptr), int(QDialog::Accepted));
        QCOMPARE(disk("SELECT Ggubun || '|' || Su || '|' || Danga || '|' || SumPay || '|' || GDate FROM SangpumIn "
                      "WHERE Ggubun = '결재'"),
                 QString("결재|0|0.0|5000.0|2026-12-15"));
        // 12,000 - 2,400 - 5,000 = 4,600. The payment leaves InPay and BanPay alone.
        QCOMPARE(account(), QString("12000.0|2400.0|5000.0|4600.0"));

        // deleteMovement() acts on the current row, so the payment has to be located first. Taking
        // it back restores the balance to 9,600 and leaves the two goods movements and the stock
        // as they were.
        QVERIFY(Dm->DbSangpumIn->locate("Ggubun", "결재", false));
        QVERIFY(stock::deleteMovement());
        QCOMPARE(account(), QString("12000.0|2400.0|0.0|9600.0"));
        QCOMPARE(count("SangpumIn"), 2);
        QCOMPARE(stock(), QString("1:13.0,2:0.0"));
    }

    void deletingAMovementTakesItsEffectBack_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("productGone");
        QTest::addColumn<QString>("accountAfter");   // from 12000|2400|5000|4600
        QTest::addColumn<QString>("stockAfter");     // from 1:5.0
        // The row deleted is 3 at 1,000. InPay drops by 3,000 to 9,000, the balance is 9,000 -
        // 2,400 - 5,000 = 1,600, and the stock goes from 5 to 2.
        QTest::newRow("a purchase") << "매입" << false << "9000.0|2400.0|5000.0|1600.0" << "1:2.0";
        // BanPay may go below zero: 2,400 - 3,000 = -600. The balance becomes 12,000 + 600 - 5,000
        // = 7,600 and the stock 5 + 3 = 8.
        QTest::newRow("a return") << "반품" << false << "12000.0|-600.0|5000.0|7600.0" << "1:8.0";
        // This row also has a product and a quantity of 3, yet the stock stays at 5: the kind
        // decides, not the quantity. OutPay falls to 2,000 and the balance rises to 7,600.
        QTest::newRow("a payment") << "결재" << false << "12000.0|2400.0|2000.0|7600.0" << "1:5.0";
        // The account moves as for a normal purchase. No product row is left to correct, and none
        // may be created, so the stock string is empty.
        QTest::newRow("a purchase of a product deleted meanwhile") << "매입" << true << "9000.0|2400.0|5000.0|1600.0"
                                                                   << "";
        QTest::newRow("any other kind: only the row") << "기타" << false << "12000.0|2400.0|5000.0|4600.0" << "1:5.0";
    }
    void deletingAMovementTakesItsEffectBack()
    {
        QFETCH(QString, kind);
        QFETCH(bool, productGone);
        QFETCH(QString, accountAfter);
        QFETCH(QString, stockAfter);
        // Sets the account directly to figures that need not agree with the rows below. The test
        // looks at the change made by one deletion, not at a sum over the movements.
        Dm->db()->exec("UPDATE Company SET InPay = 12000, BanPay = 2400, OutPay = 5000, JanPay = 4600", {});
        Dm->db()->exec("DELETE FROM Sangpum WHERE SangpumCode = 2", {});
        if (productGone)
            Dm->db()->exec("DELETE FROM Sangpum", {});
        insert("SangpumIn", {{"Ggubun", kind}, {"GDate", "2026-12-01"}, {"Companycode", 1}, {"SangpumCode", 1},
                             {"Su", 3}, {"Danga", 1000}, {"SumPay", 3000}});
        // A second movement on another date, which must survive. Its 1,000 would show up in the
        // account if more than the current row were taken back.
        insert("SangpumIn", {{"Ggubun", "매입"}, {"GDate", "2026-12-02"}, {"Companycode", 1}, {"SangpumCode", 1},
                             {"Su", 1}, {"Danga", 1000}, {"SumPay", 1000}});
        refreshAll();
        // Puts the table on the row of December 1, the one the test means to delete.
        Dm->DbSangpumIn->first();
        QVERIFY(stock::deleteMovement());
        QCOMPARE(account(), accountAfter);
        QCOMPARE(stock(), stockAfter);
        QCOMPARE(disk("SELECT group_concat(GDate) FROM SangpumIn"), QString("2026-12-02"));
    }

    // A gathered line copies the purchase price, the sale price and the label mark from its
    // product. Here the dialog is left without a stock-in, so the lines must be gone afterwards
    // and no movement written.
    void linesCarryThePurchasePriceAndTheLabelsFlag()
    {
        prompts->onDialog<TFrmSangpumipgo>([&](TFrmSangpumipgo& d) {
            activate(d);
            QCOMPARE(d.windowTitle(), QString("상품입고"));
            QCOMPARE(box(d, "Sangho")->text(), QString("한빛펫유통"));
            QCOMPARE(d.focusWidget(), box(d, "Find"));
            line(d, "8800000000015", "3");
            line(d, "8800000000022", "4");
            QLineEdit* find = box(d, "Find");
            find->setFocus();
            QTest::keyClicks(find, "8800000000099");
            QTest::keyClick(find, Qt::Key_Return);
            // An unknown barcode gives a message and no line; the next check still finds just the
            // two lines before it.
            QCOMPARE(prompts->texts("message"), QStringList{"등록된 상품이 없습니다."});
            QCOMPARE(onConnection("SELECT group_concat(SangpumCode || '/' || Su || '/' || Danga || '/' || SumPay || '/' || "
                          "SalePay || '/' || prnstatus, ',') FROM (SELECT * FROM SangpumInTmp ORDER BY No)"),
                     QString("1/3/1200.0/3600.0/3000.0/1,2/4/700.0/2800.0/1500.0/0"));
            // 3 x 1,200 + 4 x 700 = 6,400. The Delete key below then removes the newer line,
            // leaving 3,600.
            QCOMPARE(d.total(), 6400.0);
            // No "-" on this keypad.
            for (QPushButton* b : d.findChildren<QPushButton*>())
                QVERIFY(b->text() != "-");
            // The Delete key on the lines removes the current one.
            QTest::keyClick(box<DbGrid>(d, "SangpumInTmp"), Qt::Key_Delete);
            QCOMPARE(d.total(), 3600.0);
            d.picker()->byName->click();
        });
        QCOMPARE(TFrmSangpumipgo::execute(nullptr), int(QDialog::Rejected));
        QCOMPARE(count("SangpumInTmp"), 0);
        QCOMPARE(count("SangpumIn"), 0);
        // The choice of search by name is kept in the settings file even though the stock-in was
        // abandoned.
        QCOMPARE(IniFile(fixture->home->file("Vetly.ini")).readString("FindSangpum", "0"), QString("1"));
    }

    // The trigger refuses product 2 but not product 1, so the failure can come when part of the
    // work is done. Movements, stock and account must then be unchanged, while the dialog stays
    // open with its lines for another try.
    void aFailureInTheMiddleWritesNothing()
    {
        Dm->db()->exec("CREATE TRIGGER refuse BEFORE INSERT ON SangpumIn WHEN NEW.SangpumCode = 2 "
                       "BEGIN SELECT RAISE(ABORT, 'forced'); END");
        const QString stockBefore = stock();
        prompts->onDialog<TFrmSangpumipgo>([&](TFrmSangpumipgo& d) {
            activate(d);
            line(d, "8800000000015", "10");
            line(d, "8800000000022", "2");
            button(d, "상품 입고 처리")->click();
            QCOMPARE(prompts->texts("error").size(), 1);
            QVERIFY(d.isVisible());
            QCOMPARE(count("SangpumIn"), 0);
            QCOMPARE(stock(), stockBefore);
            QCOMPARE(account(), QString("0.0|0.0|0.0|0.0"));
            QCOMPARE(count("SangpumInTmp"), 2);
            QCOMPARE(d.total(), 13400.0);
            Dm->db()->exec("DROP TRIGGER refuse");
            // The second click books the same lines, 12,000 + 1,400 = 13,400. Stock of 15 and 2
            // shows that they were counted once; a leftover from the failed try would give more.
            button(d, "상품 입고 처리")->click();
        });
        QCOMPARE(TFrmSangpumipgo::execute(nullptr), int(QDialog::Accepted));
        QCOMPARE(account(), QString("13400.0|0.0|0.0|13400.0"));
        QCOMPARE(stock(), QString("1:15.0,2:2.0"));
    }

    // All three entries need a vendor. Each returns Rejected after its own message, recorded in
    // the order of the calls, and no dialog is created.
    void withNoVendorNothingOpens()
    {
        Dm->db()->exec("DELETE FROM Company", {});
        refreshAll();
        QCOMPARE(TFrmSangpumipgo::execute(nullptr), int(QDialog::Rejected));
        QCOMPARE(TFrmCompanyOutpay::execute(nullptr), int(QDialog::Rejected));
        QCOMPARE(TFrmCompany::editVendor(nullptr), int(QDialog::Rejected));
        QCOMPARE(prompts->texts("message"), QStringList({"거래처을 등록 하신후 입고을 하세요", "등록된 거래처가 없습니다.",
                                                         "등록된 거처가 없습니다."}));
        QCOMPARE(prompts->texts("dialog"), QStringList());
    }

    void aCancelledPaymentLeavesNoRow()
    {
        prompts->onDialog<TFrmCompanyOutpay>([&](TFrmCompanyOutpay& d) {
            box<MoneyEdit>(d, "SumPay")->setValue(3000);
            button(d, "취  소")->click();
        });
        QCOMPARE(TFrmCompanyOutpay::execute(nullptr), int(QDialog::Rejected));
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmCompanyOutpay"});
        QCOMPARE(count("SangpumIn"), 0);
        // The table must not be left in the middle of an edit, or the abandoned payment could
        // still be written by a later action.
        QVERIFY(!Dm->DbSangpumIn->editing());
        QCOMPARE(account(), QString("0.0|0.0|0.0|0.0"));
    }

    // The codes the shop reaches by itself: vendors added one after another,
    // one in the middle deleted on the product management screen.
    void newVendorsAreNumberedAfterTheHighest()
    {
        QStringList offered;
        // Adds one vendor through the dialog and notes the code offered before the name is typed.
        // The handler is for one dialog, so each call brings its own name.
        auto add = [&](const QString& name) {
            prompts->onDialog<TFrmCompany>(
                [&, name](TFrmCompany& d) {
                    QCOMPARE(d.windowTitle(), QString("거래처 등록"));
                    offered << d.edit("Code")->text();
                    d.edit("Sangho")->setText(name);
                    d.okClicked();
                },
                ScriptedPrompter::Once);
            QCOMPARE(TFrmCompany::addVendor(nullptr), int(QDialog::Accepted));
        };
        add("바른사료");
        add("푸른펫");
        QVERIFY(Dm->DbCompany->locate("Code", 2));
        stock::deleteVendor();
        QCOMPARE(disk("SELECT group_concat(Code, ',') FROM (SELECT Code FROM Company ORDER BY Code)"), QString("1,3"));

        add("새한상사");
        // With 1 already there, the codes offered are 2 and 3. After 2 is deleted the next is 4:
        // the gap is not filled, so a new vendor does not take over a deleted one's number.
        QCOMPARE(offered, QStringList({"2", "3", "4"}));
        QCOMPARE(prompts->texts("dialog"), QStringList(3, "TFrmCompany"));
        // A new vendor's four amounts must be stored as zero. A NULL among them would make the
        // joined string NULL and fail here.
        QCOMPARE(disk("SELECT Code || '|' || Sangho || '|' || InPay || '|' || BanPay || '|' || OutPay || '|' || JanPay "
                      "FROM Company WHERE Code = 4"),
                 QString("4|새한상사|0.0|0.0|0.0|0.0"));
    }

    // Esc or the close button with lines gathered asks before dropping them:
    // "no" keeps the dialog and its lines, "yes" closes it and moves nothing.
    // "입 고  취 소" is a choice already made and drops them without asking.
    void closingWithLinesAsksFirst()
    {
        bool closed = false;
        prompts->onDialog<TFrmSangpumipgo>(
            [&](TFrmSangpumipgo& d) {
                activate(d);
                line(d, "8800000000015", "3");
                line(d, "8800000000022", "2");
                QCOMPARE(count("SangpumInTmp"), 2);
                // The answer has to be queued before the key, because the question comes up while
                // the key is being handled. The three ways tried are Esc in the search box, the
                // close button and Esc in the list.
                prompts->answer(false);
                QTest::keyClick(box(d, "Find"), Qt::Key_Escape);
                QVERIFY(d.isVisible());
                prompts->answer(false);
                d.close();
                QVERIFY(d.isVisible());
                QCOMPARE(count("SangpumInTmp"), 2);
                // 3 x 1,200 + 2 x 700 = 5,000, so the refusals to close left the quantities
                // untouched too.
                QCOMPARE(d.total(), 5000.0);
                prompts->answer(true);
                QTest::keyClick(box<DbGrid>(d, "SangpumInTmp"), Qt::Key_Escape);
                // Noted inside the handler, since once execute() has returned the dialog is over
                // in any case and the check would prove nothing about the key.
                closed = !d.isVisible();
            },
            ScriptedPrompter::Once);
        QCOMPARE(TFrmSangpumipgo::execute(nullptr), int(QDialog::Rejected));
        QVERIFY(closed);
        QCOMPARE(prompts->texts("ask"),
                 QStringList(3, "입고할 상품이 2건 있습니다.\r\r입고를 취소하고 닫으시겠습니까?"));
        QCOMPARE(count("SangpumInTmp"), 0);
        QCOMPARE(movements(), QString());
        QCOMPARE(stock(), QString("1:5.0,2:0.0"));

        // Empties the record of questions, so that the check for none below speaks of the second
        // dialog alone.
        prompts->clear();
        prompts->onDialog<TFrmSangpumipgo>([&](TFrmSangpumipgo& d) {
            activate(d);
            line(d, "8800000000015", "3");
            button(d, "입 고  취 소")->click();
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(TFrmSangpumipgo::execute(nullptr), int(QDialog::Rejected));
        QVERIFY(prompts->texts("ask").isEmpty());
        QCOMPARE(count("SangpumInTmp"), 0);
    }

    // " 바코드 인쇄" opens the label dialog on the lines gathered so far: its
    // sheet holds one label per unit of a line whose product is marked for
    // labels.
    void theLabelsButtonPrintsTheLines()
    {
        int opened = 0;
        QString pages;
        // The handlers of the label dialog and the preview are registered before the stock-in
        // dialog runs, because both open from within it: the button opens the first, whose print
        // button opens the second.
        prompts->onDialog<TFrmBarPrint>([&](TFrmBarPrint& p) {
            ++opened;
            p.printClicked();
        });
        prompts->onDialog<TFrmPreview>([&](TFrmPreview& p) { pages = p.pageText(); });
        prompts->onDialog<TFrmSangpumipgo>([&](TFrmSangpumipgo& d) {
            activate(d);
            QPushButton* labels = button(d, " 바코드 인쇄");
            QVERIFY(labels->isEnabled());
            labels->click();
            // Without lines the button gives a message and the label dialog does not open,
            // although the button itself is enabled.
            QCOMPARE(prompts->texts("message"), QStringList{"인쇄할 상품이 없습니다."});
            QCOMPARE(opened, 0);
            line(d, "8800000000015", "3");
            line(d, "8800000000022", "2");   // not marked for labels
            labels->click();
            QCOMPARE(opened, 1);
            QCOMPARE(pages, QString("1 / 1"));
            // Product 1 has 3 pieces and gives three equal labels. The 2 pieces of product 2 give
            // none, since its mark is 0.
            QCOMPARE(onConnection("SELECT group_concat(Barcode || '|' || SangpumName, ',') "
                                  "FROM (SELECT * FROM Barcode ORDER BY No)"),
                     QString("8800000000015|사료 2kg,8800000000015|사료 2kg,8800000000015|사료 2kg"));
            QCOMPARE(count("SangpumInTmp"), 2);   // the lines stay for the stock-in
        });
        TFrmSangpumipgo::execute(nullptr);
        // The order of the record shows the nesting, and the single label dialog confirms that the
        // first click, with no lines, opened nothing.
        QCOMPARE(prompts->texts("dialog"), QStringList({"TFrmSangpumipgo", "TFrmBarPrint", "TFrmPreview"}));
    }
};

QTEST_MAIN(TstStockIn)
#include "tst_stockin.moc"
