// The goods till: finding goods by barcode (typed or scanned) and by name,
// the lines and the keypad, the four payments through the settlement rule
// with the stock they move, and what a failure or closing leaves behind.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "ShopRows.h"
#include "base/IniFile.h"
#include "customers/ui/uCustomer.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "sales/Settlement.h"
#include "sales/ui/uSangpumOut.h"
#include "stock/ui/uGoodsPicker.h"
#include "store/uDm.h"
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <memory>

using namespace store;

// Each test scripts the till with prompts->onDialog, then calls TFrmSangpumOut::execute. The
// handler runs while the till is open, and what the sale left behind is checked once execute
// returns. Handlers that send keys or rely on the focus call activate first; those that only click
// or read do not.
class TstProductSale : public QObject {
    Q_OBJECT
private:
    // Owns everything the other two fields refer to. It is built anew in init and released in
    // cleanup, so no test sees another's rows.
    std::unique_ptr<ScreenFixture> fixture;
    // Borrowed from the fixture, not owned: valid only between init and cleanup.
    ScriptedPrompter* prompts = nullptr;
    // The path that disk() reads through, so checks on sold rows, stock and the customer look at
    // the database file rather than at the till's own tables.
    QString dbFile;

    QString disk(const QString& sql) const { return diskValue(dbFile, sql); }
    // Outpay|MiPay|BonusJanPay|Incount|LastDate
    QString customer() const
    {
        // In SQL, || with a NULL gives NULL, so one empty column would blank the whole text. The
        // customer seeded in init therefore has all five filled.
        return disk("SELECT Outpay || '|' || MiPay || '|' || BonusJanPay || '|' || Incount || '|' || LastDate "
                    "FROM Gomast WHERE Gono = '00001'");
    }
    // code:stock for every product.
    QString stock() const
    {
        // The subquery sorts by its first column before the rows are joined, so the text can be
        // compared as a whole: "1:10.0,2:3.0,3:0.0" as seeded.
        return disk("SELECT group_concat(SangpumCode || ':' || Jaego, ',') FROM (SELECT * FROM Sangpum ORDER BY 1)");
    }
    // code/name/Su/Danga/SumPay of every line in order.
    QString lines() const
    {
        // group_concat over no rows is NULL, which ifnull turns into ''. An empty till therefore
        // compares equal to "". The lines are read through the store's connection, as count does
        // for this table.
        return onConnection("SELECT ifnull(group_concat(SangpumCode || '/' || SangpumName || '/' || Su || '/' || Danga || '/' "
                    "|| SumPay, ','), '') FROM (SELECT * FROM SangpumInTmp ORDER BY No)");
    }
    // The gathered lines are counted on the store's connection and every other table in the file,
    // so a count on SangpumOut shows what was really written.
    int count(const QString& table) const
    {
        const QString sql = QString("SELECT count(*) FROM %1").arg(table);
        return (table == "SangpumInTmp" ? onConnection(sql) : disk(sql)).toInt();
    }

    // As a scanner does it: the digits, then Enter, on the product list.
    static void scan(TFrmSangpumOut& d, const QString& code)
    {
        // The keys go straight to the product list, so it is left with the focus afterwards. A
        // test that then wants the keypad to change a line must call focusLines. An empty code
        // sends Enter alone.
        DbGrid* list = box<DbGrid>(d, "Sangpum");
        list->setFocus();
        QTest::keyClicks(list, code);
        QTest::keyClick(list, Qt::Key_Return);
    }
    // click() on a button does not move the keyboard focus. The list that had the focus before the
    // keys still has it when "수량 입력" or "단가" looks for the line to change.
    static void press(TFrmSangpumOut& d, const QStringList& keys)
    {
        for (const QString& k : keys)
            button(d, k)->click();
    }
    // The current line chosen in the lines list, which keeps the focus.
    static void focusLines(TFrmSangpumOut& d)
    {
        // A failed QCOMPARE here returns only from this helper; the test that called it goes on
        // and may report further failures.
        box<DbGrid>(d, "SangpumInTmp")->setFocus();
        QCOMPARE(d.focusWidget(), box<DbGrid>(d, "SangpumInTmp"));
    }

private Q_SLOTS:
    // The order matters: the fixture comes first because the rows need its database, the refresh
    // follows the inserts, and the customer is located last, among refreshed rows.
    void init()
    {
        fixture = std::make_unique<ScreenFixture>(); // today is 2026-12-15
        prompts = &fixture->prompts;
        dbFile = fixture->dbFile;
        insert("Gomast", {{"Gono", "00001"}, {"Name", "김민지"}, {"Outpay", 100000}, {"MiPay", 5000},
                          {"BonusJanPay", 1000}, {"Incount", 4}, {"LastDate", "2026-12-01"}});
        insert("Damdang", {{"Name", "이수진"}});
        insert("Sangpum", {{"SangpumCode", 1}, {"BarCode", "8800000000015"}, {"SangPumName", "사료 2kg"},
                           {"OutPay", 3000}, {"LastInPay", 2000}, {"Jaego", 10}});
        insert("Sangpum", {{"SangpumCode", 2}, {"BarCode", "8800000000022"}, {"SangPumName", "간식 져키"},
                           {"OutPay", 1234}, {"LastInPay", 800}, {"Jaego", 3}});
        // No test sells this product. Its stock of 0 stays in every stock() text and shows that a
        // sale touches only the goods on its lines.
        insert("Sangpum", {{"SangpumCode", 3}, {"BarCode", "8800000000039"}, {"SangPumName", "목줄"},
                           {"OutPay", 12000}, {"LastInPay", 7000}, {"Jaego", 0}});
        // Rates are percentages: a cash sale of 3,000 earns 60 points, and one by card earns 30.
        Dm->db()->exec("UPDATE Setup SET CashSale = 2, CreditSale = 1", {});
        for (Table* t : Dm->tables())
            t->refresh();
        // The till is opened without naming a customer, so the current row of DbGomast decides who
        // is charged. Without this step the expected totals for 00001 would have no basis.
        QVERIFY(Dm->DbGomast->locate("Gono", "00001", false));
        // The sale result is shared by the whole program and not held by the fixture, so a
        // SaleDone from the test before would otherwise still be set.
        sales::saleResult() = sales::SaleResult();
        // The counter scans: barcode mode, as the last sale left it.
        IniFile ini(fixture->home->file("Vetly.ini"));
        // Section "FindSangpum", key "1": the value 0 is barcode mode and 1 is name mode, the same
        // numbers as the "mode" column further down.
        ini.writeInteger("FindSangpum", "1", 0);
        QVERIFY(ini.save());
    }
    // Releasing here means the old fixture is gone before init builds the next one. Assigning over
    // it in init would build the new one while the old still existed.
    void cleanup() { fixture.reset(); }

    // With the section erased the till falls back to name mode, and closing it writes that mode
    // out as "1", even though nothing was sold or chosen.
    void nameModeWhenNoneIsRemembered()
    {
        IniFile ini(fixture->home->file("Vetly.ini"));
        ini.eraseSection("FindSangpum");
        QVERIFY(ini.save());
        prompts->onDialog<TFrmSangpumOut>([&](TFrmSangpumOut& d) { QVERIFY(d.picker()->byName->isChecked()); });
        TFrmSangpumOut::execute(nullptr);
        // Checks inside a handler count only if the handler ran. The list of opened dialogs proves
        // that the till came up exactly once.
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmSangpumOut"});
        QCOMPARE(IniFile(fixture->home->file("Vetly.ini")).readString("FindSangpum", "1"), QString("1"));
    }

    void scanningAndTheSearchBox_data()
    {
        QTest::addColumn<int>("mode");        // 0 barcode, 1 name
        QTest::addColumn<QStringList>("scans");   // on the product list; "" = Enter alone
        QTest::addColumn<QString>("typed");       // then in the search box, with Enter
        QTest::addColumn<QString>("linesAfter");
        QTest::addColumn<QStringList>("messages");
        const QString none = "등록된 상품이 없습니다.";
        // Scanning does not merge lines: two scans of one barcode give two lines of quantity 1,
        // not one line of quantity 2.
        QTest::newRow("the same barcode twice: two lines")
            << 0 << QStringList{"8800000000015", "8800000000015"} << ""
            << "1/사료 2kg/1/3000.0/3000.0,1/사료 2kg/1/3000.0/3000.0" << QStringList();
        QTest::newRow("an unknown barcode adds nothing")
            << 0 << QStringList{"8800000000099"} << "" << "" << QStringList{none};
        QTest::newRow("typed in the search box")
            << 0 << QStringList() << "8800000000022" << "2/간식 져키/1/1234.0/1234.0" << QStringList();
        // "123" matches no seeded barcode, so the message appears once and no line is added.
        QTest::newRow("unknown in the search box")
            << 0 << QStringList() << "123" << "" << QStringList{none};
        // In name mode scanned characters add nothing; Enter alone adds the
        // current product, which the name search moved to.
        QTest::newRow("name mode: scanned text ignored, Enter adds the found name")
            << 1 << QStringList{"8800000000015", ""} << "" << "2/간식 져키/1/1234.0/1234.0" << QStringList();
    }
    // Each row sets the mode, then scans on the list, then types in the search box. The lines,
    // messages and total are compared while the till is open, since closing it empties the lines.
    void scanningAndTheSearchBox()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, scans);
        QFETCH(QString, typed);
        QFETCH(QString, linesAfter);
        QFETCH(QStringList, messages);
        prompts->onDialog<TFrmSangpumOut>([&](TFrmSangpumOut& d) {
            activate(d);
            (mode == 0 ? d.picker()->byBarcode : d.picker()->byName)->click();
            // "간" is how 간식 져키 begins, so product 2 becomes the current one. The scanned digits
            // that follow must not move it, and Enter then adds it at 1,234.
            if (mode == 1)
                box(d, "Find")->setText("간");
            for (const QString& s : scans)
                scan(d, s);
            if (!typed.isEmpty()) {
                QLineEdit* find = box(d, "Find");
                find->setFocus();
                QTest::keyClicks(find, typed);
                QTest::keyClick(find, Qt::Key_Return);
                // A find empties the box for the next barcode, while an unknown one stays there to
                // be corrected: "8800000000022" leaves "", "123" leaves "123".
                QCOMPARE(find->text(), linesAfter.isEmpty() ? typed : QString());
            }
            QCOMPARE(lines(), linesAfter);
            QCOMPARE(prompts->texts("message"), messages);
            // The shown total must equal the sum of the lines. For no lines sum() is NULL, and
            // ifnull makes it 0.
            QCOMPARE(d.total(), onConnection("SELECT ifnull(sum(SumPay), 0) FROM SangpumInTmp").toDouble());
        });
        TFrmSangpumOut::execute(nullptr);
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmSangpumOut"});
        // Nothing was paid in this test, yet the lines are gone once the till has closed, so the
        // next sale starts empty.
        QCOMPARE(count("SangpumInTmp"), 0);
        // The mode is remembered for the next sale.
        QCOMPARE(IniFile(fixture->home->file("Vetly.ini")).readString("FindSangpum", "1"), QString::number(mode));
    }

    // A return is a sale with a negative quantity: the same rule runs with its signs turned, so
    // stock rises while the customer's total and points fall.
    void aReturnByTheKeypadRaisesTheStock()
    {
        prompts->onDialog<TFrmSangpumOut>([&](TFrmSangpumOut& d) {
            activate(d);
            QCOMPARE(d.windowTitle(), QString("상품판매"));
            QVERIFY(box(d, "Total")->isReadOnly());
            scan(d, "8800000000015");
            focusLines(d);
            // The sign key comes before the digits and sets the sign for what follows: "-" and
            // then "2" reads -2.
            press(d, {"-", "2"});
            QCOMPARE(box<MoneyEdit>(d, "Amount")->value(), -2.0);
            press(d, {"수량 입력"});
            QCOMPARE(lines(), QString("1/사료 2kg/-2/3000.0/-6000.0"));
            QCOMPARE(d.total(), -6000.0);
            // Applying the quantity resets the amount to 0 but not the sign, which the keypad
            // keeps apart from the digits.
            QCOMPARE(box<MoneyEdit>(d, "Amount")->value(), 0.0);
            // The sign stays: the next digits are negative too.
            press(d, {"1", "5"});
            QCOMPARE(box<MoneyEdit>(d, "Amount")->value(), -15.0);
            // Clear removes the digits only. The sign is still -1 afterwards, and a cashier has to
            // change it by its own key or start a new sale.
            press(d, {"Clear"});
            QCOMPARE(d.picker()->keypad.sign(), -1);
            button(d, "현금 결제")->click();
        });
        QCOMPARE(TFrmSangpumOut::execute(nullptr), int(QDialog::Accepted));
        // -2 × 3,000 = -6,000, taken as paid in full, with 2 % of it, -120, as points.
        QCOMPARE(disk("SELECT Ggubun || '|' || SangpumCode || '|' || Su || '|' || OutPay || '|' || InPay || '|' || "
                      "MiPay || '|' || BonusPoint || '|' || PayGubun FROM SangpumOut"),
                 QString("판매|1|-2|-6000.0|-6000.0|0.0|-120.0|현금"));
        // Stock moves by minus the quantity: 10 - (-2) = 12.
        QCOMPARE(stock(), QString("1:12.0,2:3.0,3:0.0"));
        // 100,000 - 6,000 = 94,000 and 1,000 - 120 = 880. A return still counts as a visit, so 4
        // becomes 5 and the last date becomes today.
        QCOMPARE(customer(), QString("94000.0|5000.0|880.0|5.0|2026-12-15"));

        // A new sale starts with the sign positive again.
        prompts->onDialog<TFrmSangpumOut>([&](TFrmSangpumOut& d) {
            press(d, {"2"});
            QCOMPARE(box<MoneyEdit>(d, "Amount")->value(), 2.0);
        });
        TFrmSangpumOut::execute(nullptr);
        // The prompter was not cleared between the two sales, so both openings are listed.
        QCOMPARE(prompts->texts("dialog"), QStringList({"TFrmSangpumOut", "TFrmSangpumOut"}));
    }

    // The quantity and price keys act on a line only while the lines list has the focus; otherwise
    // they give a message and leave the lines alone.
    void keypadNeedsTheLinesListAndAWholeAmount()
    {
        prompts->onDialog<TFrmSangpumOut>([&](TFrmSangpumOut& d) {
            activate(d);
            scan(d, "8800000000022");
            // The product list has the focus: nothing is changed.
            press(d, {"3", "수량 입력"});
            QCOMPARE(prompts->texts("message"),
                     QStringList{"상품을 선택하지 않았습니다.\r\r수량을 입력할 상품을 선택하세요."});
            QCOMPARE(lines(), QString("2/간식 져키/1/1234.0/1234.0"));
            // A letter typed in the amount box does nothing.
            MoneyEdit* amount = box<MoneyEdit>(d, "Amount");
            amount->setFocus();
            // The amount box may still hold the 3 pressed above, so everything is selected and the
            // typed 4 replaces it instead of joining it.
            amount->selectAll();
            QTest::keyClicks(amount, "4x");
            QCOMPARE(amount->text(), QString("4"));
            focusLines(d);
            // "단가" sets the price and leaves the quantity: 1 × 4 = 4 for both the line and the
            // total.
            press(d, {"단가"});
            QCOMPARE(lines(), QString("2/간식 져키/1/4.0/4.0"));
            QCOMPARE(d.total(), 4.0);
        });
        TFrmSangpumOut::execute(nullptr);
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmSangpumOut"});
    }

    // Each kind fills the columns in its own way. Cash at 2 % gives 300 + 123.4 = 423.4 points, so
    // the balance goes from 1,000 to 1,423.4. Outpay rises by 21,170 whatever the kind.
    void paymentKinds_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("rows");    // Su/OutPay/InPay/MiPay/BonusPoint/PayGubun/GDate
        QTest::addColumn<QString>("after");   // Outpay|MiPay|BonusJanPay|Incount|LastDate
        QTest::addColumn<double>("salePoint");
        // Lines: 5 × 사료 2kg (stock 10) and 5 × 간식 져키 (stock 3); total 21,170.
        // Rates: cash 2 %, card 1 %. The customer: 100,000 / 5,000 / 1,000 / 4 / 2026-12-01.
        QTest::newRow("cash dated yesterday: the visit is yesterday")
            << "현금 결제" << "2026-12-14"
            << "5/15000.0/15000.0/0.0/300.0/현금/2026-12-14,5/6170.0/6170.0/0.0/123.4/현금/2026-12-14"
            << "121170.0|5000.0|1423.4|5.0|2026-12-14" << 423.4;
        // Card points are 1 %: 150 + 61.7 = 211.7. The rows keep the typed date, but the visit is
        // counted on today's.
        QTest::newRow("card dated yesterday: the visit is today")
            << "카드 결제" << "2026-12-14"
            << "5/15000.0/15000.0/0.0/150.0/신용카드/2026-12-14,5/6170.0/6170.0/0.0/61.7/신용카드/2026-12-14"
            << "121170.0|5000.0|1211.7|5.0|2026-12-15" << 211.7;
        // Paid with points, a row takes nothing in and leaves nothing owed; its points are minus
        // its price. 1,000 - 21,170 = -20,170, and the sale is not refused for lack of balance.
        QTest::newRow("points, the balance goes below zero")
            << "적립금 결제" << "2026-12-15"
            << "5/15000.0/0.0/0.0/-15000.0/적립금/2026-12-15,5/6170.0/0.0/0.0/-6170.0/적립금/2026-12-15"
            << "121170.0|5000.0|-20170.0|5.0|2026-12-15" << -21170.0;
        // On credit the whole amount is added to what is owed, 5,000 + 21,170 = 26,170, and no
        // points are earned.
        QTest::newRow("on credit")
            << "외상 판매" << "2026-12-15"
            << "5/15000.0/0.0/15000.0/0.0/미수금/2026-12-15,5/6170.0/0.0/6170.0/0.0/미수금/2026-12-15"
            << "121170.0|26170.0|1000.0|5.0|2026-12-15" << 0.0;
    }
    void paymentKinds()
    {
        QFETCH(QString, pressed);
        QFETCH(QString, date);
        QFETCH(QString, rows);
        QFETCH(QString, after);
        QFETCH(double, salePoint);
        // Set on purpose before the till opens: opening it must clear the flag, or a cancelled
        // sale would look like a finished one to whoever reads the result.
        sales::saleResult().SaleDone = true;
        prompts->onDialog<TFrmSangpumOut>([&](TFrmSangpumOut& d) {
            activate(d);
            QVERIFY(!sales::saleResult().SaleDone);
            box<DateEdit>(d, "GDate")->setDateText(date);
            // Index 0 is the one Damdang row seeded in init, 이수진, whose name is expected in the
            // sold rows.
            box<QComboBox>(d, "Damdang")->setCurrentIndex(0);
            for (const char* code : {"8800000000015", "8800000000022"}) {
                scan(d, code);
                focusLines(d);
                // The quantity goes to the current line. Moving to the last one picks the line
                // just scanned, so the second 5 does not land on the first product.
                Dm->DbSangpumIntmp->last();
                press(d, {"5", "수량 입력"});
            }
            // 5 × 3,000 + 5 × 1,234 = 15,000 + 6,170.
            QCOMPARE(d.total(), 21170.0);
            button(d, pressed)->click();
        });
        QCOMPARE(TFrmSangpumOut::execute(nullptr), int(QDialog::Accepted));
        QVERIFY(prompts->texts("message").isEmpty());
        QCOMPARE(disk("SELECT group_concat(Su || '/' || OutPay || '/' || InPay || '/' || MiPay || '/' || BonusPoint "
                      "|| '/' || PayGubun || '/' || GDate, ',') FROM (SELECT * FROM SangpumOut ORDER BY No)"),
                 rows);
        // DISTINCT folds equal rows into one, so a single text as the answer proves that both rows
        // carry the same customer, kind, Damdang and month. date.left(7) is "2026-12".
        QCOMPARE(disk("SELECT group_concat(DISTINCT Gono || '|' || Name || '|' || Ggubun || '|' || Damdang || '|' || "
                      "GMonth) FROM SangpumOut"),
                 QString("00001|김민지|판매|이수진|%1").arg(date.left(7)));
        // Selling 5 of a stock of 3 leaves -2.
        QCOMPARE(stock(), QString("1:5.0,2:-2.0,3:0.0"));
        QCOMPARE(customer(), after);
        QCOMPARE(count("SangpumInTmp"), 0);
        const sales::SaleResult& r = sales::saleResult();
        QVERIFY(r.SaleDone);
        // The leading space is part of the value.
        QCOMPARE(r.SaleKind, QString(" 용품"));
        QCOMPARE(r.SaleAmount, 21170.0);
        QCOMPARE(r.SalePoint, salePoint);
    }

    void unregisteredGoodsChangeNoStock()
    {
        // Registered before the till opens, because this dialog comes up from inside the till's
        // own handler, when its button is clicked.
        prompts->onDialog<TFrmSangpumOutInput2>([&](TFrmSangpumOutInput2& d) {
            activate(d);
            box(d, "SangpumName")->setText("수제 간식");
            QLineEdit* price = box(d, "Danga");
            price->setFocus();
            // The typed price has to replace what the box holds, so the text is selected first.
            // The quantity below is treated the same way.
            price->selectAll();
            QTest::keyClicks(price, "1500");
            QTest::keyClick(price, Qt::Key_Return);   // leaves it for the quantity
            // The quantity starts at 1, so the sum is already 1,500 before a quantity is typed;
            // with 2 it becomes 3,000.
            QCOMPARE(box<MoneyEdit>(d, "SumPay")->value(), 1500.0);
            QLineEdit* quantity = box(d, "Su");
            QCOMPARE(d.focusWidget(), quantity);
            quantity->selectAll();
            QTest::keyClicks(quantity, "2");
            QTest::keyClick(quantity, Qt::Key_Return);
            QCOMPARE(box<MoneyEdit>(d, "SumPay")->value(), 3000.0);
            button(d, "적  용")->click();
        });
        prompts->onDialog<TFrmSangpumOut>([&](TFrmSangpumOut& d) {
            activate(d);
            button(d, "미등록 상품")->click();
            // Goods outside the product table get code 0, which no product has. That is why the
            // sale finds no stock to move.
            QCOMPARE(lines(), QString("0/수제 간식/2/1500.0/3000.0"));
            QCOMPARE(d.total(), 3000.0);
            // Cancelled, a second one leaves no line.
            prompts->onDialog<TFrmSangpumOutInput2>([](TFrmSangpumOutInput2& in) { in.reject(); });
            // The handler registered just above now answers for this dialog. The first one would
            // have filled it in again and added a second line.
            button(d, "미등록 상품")->click();
            QCOMPARE(count("SangpumInTmp"), 1);
            button(d, "현금 결제")->click();
        });
        const QString before = stock();
        QCOMPARE(TFrmSangpumOut::execute(nullptr), int(QDialog::Accepted));
        QCOMPARE(disk("SELECT SangpumCode || '|' || SangpumName || '|' || Su || '|' || OutPay FROM SangpumOut"),
                 QString("0|수제 간식|2|3000.0"));
        QCOMPARE(stock(), before);
        // Apart from stock it is an ordinary cash sale: 100,000 + 3,000, and 2 % of 3,000 adds 60
        // points.
        QCOMPARE(customer(), QString("103000.0|5000.0|1060.0|5.0|2026-12-15"));
    }

    // A failure in the middle of the sale (the second product's stock
    // refused) leaves rows, stock, the customer and the lines as they were.
    void aFailureInTheMiddleWritesNothing()
    {
        // Only product 2 is refused; an update of product 1 passes. ABORT undoes just the failing
        // statement, so whatever the sale wrote before it is gone only if the whole transaction is
        // rolled back.
        Dm->db()->exec("CREATE TRIGGER refuse BEFORE UPDATE ON Sangpum WHEN NEW.SangpumCode = 2 "
                       "BEGIN SELECT RAISE(ABORT, 'forced'); END");
        const QString stockBefore = stock();
        const QString customerBefore = customer();
        prompts->onDialog<TFrmSangpumOut>([&](TFrmSangpumOut& d) {
            activate(d);
            scan(d, "8800000000015");
            scan(d, "8800000000022");
            button(d, "카드 결제")->click();
            // One error is shown and the till stays open with its lines, so the cashier can try
            // again without scanning anew.
            QCOMPARE(prompts->texts("error").size(), 1);
            QVERIFY(d.isVisible());
            QCOMPARE(count("SangpumOut"), 0);
            QCOMPARE(stock(), stockBefore);
            QCOMPARE(customer(), customerBefore);
            QCOMPARE(lines(), QString("1/사료 2kg/1/3000.0/3000.0,2/간식 져키/1/1234.0/1234.0"));
            QCOMPARE(d.total(), 4234.0);
            QVERIFY(!sales::saleResult().SaleDone);
            // Put right, the same lines are sold.
            Dm->db()->exec("DROP TRIGGER refuse");
            button(d, "카드 결제")->click();
        });
        QCOMPARE(TFrmSangpumOut::execute(nullptr), int(QDialog::Accepted));
        QCOMPARE(count("SangpumOut"), 2);
        // One of each was sold once. Had the failed attempt left its stock change, product 1 would
        // be at 8.
        QCOMPARE(stock(), QString("1:9.0,2:2.0,3:0.0"));
    }

    // With no lines a payment button acts like a cancel: the till closes as rejected, with no
    // message expected and no visit counted.
    void aPaymentWithNoLinesClosesAndWritesNothing()
    {
        const QString before = customer();
        prompts->onDialog<TFrmSangpumOut>([&](TFrmSangpumOut& d) { button(d, "외상 판매")->click(); });
        QCOMPARE(TFrmSangpumOut::execute(nullptr), int(QDialog::Rejected));
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmSangpumOut"});
        QCOMPARE(count("SangpumOut"), 0);
        QCOMPARE(customer(), before);
        QVERIFY(!sales::saleResult().SaleDone);
    }

    // Esc or the close button with lines gathered asks before dropping them:
    // "no" keeps the till and its lines, "yes" closes it and writes nothing.
    // "판매 취소" is a choice already made and drops them without asking.
    void closingWithLinesAsksFirst()
    {
        const QString before = customer();
        // Visibility has to be read inside the handler, while the till exists, and is kept here
        // for the check after execute.
        bool closed = false;
        prompts->onDialog<TFrmSangpumOut>(
            [&](TFrmSangpumOut& d) {
                activate(d);
                scan(d, "8800000000015");
                scan(d, "8800000000022");
                QCOMPARE(count("SangpumInTmp"), 2);
                DbGrid* lineList = box<DbGrid>(d, "SangpumInTmp");
                // The question comes up while the key or the close is being handled, so its answer
                // has to be laid ready beforehand, one for each attempt.
                prompts->answer(false);
                QTest::keyClick(lineList, Qt::Key_Escape);
                QVERIFY(d.isVisible());
                prompts->answer(false);
                d.close();
                QVERIFY(d.isVisible());
                QCOMPARE(lines(), QString("1/사료 2kg/1/3000.0/3000.0,2/간식 져키/1/1234.0/1234.0"));
                QCOMPARE(d.total(), 4234.0);
                prompts->answer(true);
                QTest::keyClick(lineList, Qt::Key_Escape);
                closed = !d.isVisible();
            },
            ScriptedPrompter::Once);
        QCOMPARE(TFrmSangpumOut::execute(nullptr), int(QDialog::Rejected));
        QVERIFY(closed);
        // Three attempts, three equal questions. Each still speaks of 2 lines, so the two refusals
        // dropped none.
        QCOMPARE(prompts->texts("ask"),
                 QStringList(3, "판매할 상품이 2건 있습니다.\r\r판매를 취소하고 닫으시겠습니까?"));
        QCOMPARE(count("SangpumInTmp"), 0);
        QCOMPARE(count("SangpumOut"), 0);
        QCOMPARE(customer(), before);

        // Empties what was recorded in the first half, so the lists checked below belong to the
        // second sale alone.
        prompts->clear();
        prompts->onDialog<TFrmSangpumOut>([&](TFrmSangpumOut& d) {
            activate(d);
            scan(d, "8800000000015");
            // The button is looked up by its caption, including the spaces around it.
            button(d, "   판매 취소   ")->click();
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(TFrmSangpumOut::execute(nullptr), int(QDialog::Rejected));
        QVERIFY(prompts->texts("ask").isEmpty());
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmSangpumOut"});
        QCOMPARE(count("SangpumInTmp"), 0);
    }

    void theCustomerScreensF2OpensTheTill()
    {
        // Nothing else here would notice if F2 did not open the till, as the checks sit in a
        // handler that would then never run.
        bool opened = false;
        prompts->onDialog<TFrmSangpumOut>([&](TFrmSangpumOut& d) {
            opened = true;
            QCOMPARE(box(d, "Name")->text(), QString("김민지"));
            QCOMPARE(box<MoneyEdit>(d, "BonusJanPay")->value(), 1000.0);
        });
        TFrmCustomer screen;
        // The key goes to the customer list, not to the screen. The till must come up with the
        // customer that init made current.
        QTest::keyClick(screen.customerList(), Qt::Key_F2);
        QVERIFY(opened);
    }
};

// Builds a full QApplication, which the widgets need.
QTEST_MAIN(TstProductSale)
#include "tst_productsale.moc"
