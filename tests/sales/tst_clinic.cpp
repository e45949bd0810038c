// The clinic visit: lines gathered from the price list, their tools, the
// payment that turns them into Clinic rows and settles the customer once,
// and what closing or a refusal leaves behind.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "ShopRows.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "sales/Settlement.h"
#include "sales/ui/uClinic.h"
#include "store/uDm.h"
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace store;

// Runs the clinic dialog against a database that init() seeds anew for every test and data row. A
// test first queues a handler with prompts->onDialog, then calls TFrmClinic::execute; the handler
// works the dialog while it is open, and the checks after execute look at the dialog result, the
// rows on disk and sales::saleResult(). The current records of the Dm tables are shared with the
// dialog, so moving one beforehand chooses what the dialog opens on. A failing QCOMPARE leaves
// only the function or lambda it stands in, so the rest of the test still runs.
class TstClinic : public QObject {
    Q_OBJECT
private:
    // Rebuilt by init() and released by cleanup(), so no row or prompt carries over from one test
    // to the next.
    std::unique_ptr<ScreenFixture> fixture;
    // Points into the fixture and is not owned here; it is valid only from init() to cleanup().
    ScriptedPrompter* prompts = nullptr;
    QString dbFile;

    // Reads by file path instead of through the Dm tables, so a check sees what was stored and not
    // what a table holds in memory.
    QString disk(const QString& sql) const { return diskValue(dbFile, sql); }
    // In SQLite, || gives NULL as soon as one operand is NULL, so this works only because init()
    // fills all five columns for customer 00001. Numbers come back as reals, for example
    // "100000.0".
    QString customer() const
    {
        return disk("SELECT Outpay || '|' || MiPay || '|' || BonusJanPay || '|' || Incount || '|' || LastDate "
                    "FROM Gomast WHERE Gono = '00001'");
    }
    // Every line on disk in its order: price/note.
    QString lines() const
    {
        // The inner ifnull keeps a line without a note from turning NULL and dropping out of
        // group_concat; the outer one turns an empty table into ''. Two fresh lines read
        // "20000.0/,8000.0/".
        return disk("SELECT ifnull(group_concat(OutPay || '/' || ifnull(Bigo, ''), ','), '') "
                    "FROM (SELECT * FROM Clinictmp ORDER BY No)");
    }
    int count(const QString& table) const { return disk(QString("SELECT count(*) FROM %1").arg(table)).toInt(); }

    // findText gives -1 for an unknown text, which would clear the box without any error; the
    // comparison afterwards catches that.
    static void choose(QDialog& d, const QString& name, const QString& text)
    {
        auto* c = box<QComboBox>(d, name);
        c->setCurrentIndex(c->findText(text));
        QCOMPARE(c->currentText(), text);
    }
    // As a double-click on the item in the price list.
    static void pick(TFrmClinic& d, const QString& item)
    {
        // addItem() is called without an argument, so the current record of the shared price list
        // is what says which item to add. The locate must therefore come first and succeed.
        QVERIFY(Dm->DbClinicStyle->locate("ClinicName", item, false));
        d.addItem();
    }
    // Asks the dialog for its focus widget, not the application, so the check also holds while the
    // window is not active.
    static void focus(QDialog& d, QWidget* w)
    {
        w->setFocus();
        QCOMPARE(d.focusWidget(), w);
    }

private Q_SLOTS:
    // QTest calls this before every test function and every data row. The order matters: the
    // fixture first, then the rows, then the refresh, and last the choice of the current customer.
    void init()
    {
        fixture = std::make_unique<ScreenFixture>(); // today is 2026-12-15, a Tuesday
        prompts = &fixture->prompts;
        dbFile = fixture->dbFile;
        insert("Gomast", {{"Gono", "00001"}, {"Name", "김민지"}, {"Outpay", 100000}, {"MiPay", 5000},
                          {"BonusJanPay", 1000}, {"Incount", 4}, {"LastDate", "2026-12-01"}});
        insert("Gomast", {{"Gono", "00002"}, {"Name", "박철수"}, {"Outpay", 0}, {"MiPay", 0},
                          {"BonusJanPay", 0}, {"Incount", 0}});
        // The other customer's pet goes in first, so a pet list that was not limited to the
        // current customer would begin with 나비.
        insert("Pet", {{"Gono", "00002"}, {"Name", "박철수"}, {"PetName", "나비"}});
        insert("Pet", {{"Gono", "00001"}, {"Name", "김민지"}, {"PetName", "초코"}});
        insert("Pet", {{"Gono", "00001"}, {"Name", "김민지"}, {"PetName", "두부"}});
        insert("Damdang", {{"code", "01"}, {"Name", "이수진"}});
        insert("Damdang", {{"code", "02"}, {"Name", "박민호"}});
        // Kept longer than a history row's Damdang holds (20 bytes here, 10 there).
        insert("Damdang", {{"code", "03"}, {"Name", "남궁민수정아"}});
        insert("ClinicStyle", {{"Code", 1}, {"ClinicName", "예방접종"}, {"OutPay", 20000}});
        insert("ClinicStyle", {{"Code", 2}, {"ClinicName", "검사"}, {"OutPay", 8000}});
        insert("ClinicStyle", {{"Code", 3}, {"ClinicName", "중성화"}, {"OutPay", 150000}});
        insert("ClinicStyle", {{"Code", 4}, {"ClinicName", "상담"}, {"OutPay", 1001}});
        // Both rates are percentages and differ on purpose: 20,000 earns 500 points in cash but
        // 200 by card, so a mix-up of the two shows in the expected points.
        Dm->db()->exec("UPDATE Setup SET CashClinic = 2.5, CreditClinic = 1", {});
        // The rows above were written by SQL, so the tables are read again before anything is
        // located in them.
        for (Table* t : Dm->tables())
            t->refresh();
        // The dialog takes its customer from the current DbGomast record, so each test starts on
        // 00001.
        QVERIFY(Dm->DbGomast->locate("Gono", "00001", false));
        // An UPDATE on an empty Setup table would succeed and change nothing; this proves that the
        // rates really arrived.
        QCOMPARE(Dm->DbSetup->fieldByName("CreditClinic").asFloat(), 1.0);
    }
    // QTest calls this after a failed test too, so the database is released either way. From here
    // until the next init(), prompts points to nothing valid.
    void cleanup() { fixture.reset(); }

    void opensOnTheCurrentCustomer()
    {
        // A line a killed run left behind belongs to nobody's visit.
        insert("Clinictmp", {{"Code", 3}, {"ClinicName", "중성화"}, {"OutPay", 150000}});
        // Makes the table see the leftover line before the dialog opens, so the zero count in the
        // handler is the result of opening it.
        Dm->DbClinictmp->refresh();
        prompts->onDialog<TFrmClinic>([this](TFrmClinic& d) {
            QCOMPARE(count("Clinictmp"), 0);
            QCOMPARE(d.windowTitle(), QString("진  료"));
            QCOMPARE(box(d, "Gono")->text(), QString("00001"));
            QCOMPARE(box(d, "Name")->text(), QString("김민지"));
            QCOMPARE(box<DateEdit>(d, "GDate")->dateText(), QString("2026-12-15"));
            // Only this customer's pets and every staff member, in table order.
            QCOMPARE(items(box<QComboBox>(d, "PetName")), QStringList({"초코", "두부"}));
            QCOMPARE(items(box<QComboBox>(d, "Damdang")), QStringList({"이수진", "박민호", "남궁민수정아"}));
            QVERIFY(box(d, "TotalPay")->isReadOnly());
            QCOMPARE(d.total(), 0.0);
            QCOMPARE(box<MoneyEdit>(d, "OutPay")->displayFormat(), QString(",0.;-,0."));
            for (const char* caption : {"금액 수정", "비고  내용  입력", "현 금", "카 드", "외 상", "취 소"})
                QVERIFY(button(d, caption));
        });
        // The handler presses nothing, so the dialog ends as rejected.
        QCOMPARE(TFrmClinic::execute(nullptr), int(QDialog::Rejected));
        // The checks in the handler count only if it was reached; the recorded prompt list shows
        // that exactly one dialog came up and nothing else.
        QCOMPARE(prompts->texts("dialog"), QStringList({"TFrmClinic"}));
    }

    // The pet chosen on the customer screen is the one treated, and closing
    // the pet list without a choice keeps it; the price list, shared with the
    // price-list screen, opens on its first item, and Home and End move in it.
    void opensOnTheChosenPetAndTheFirstItem()
    {
        QVERIFY(Dm->DbPet->locate("PetName", "두부", false));
        // Leaves the shared price list on its last item, so finding row 0 current later can only
        // come from the dialog's own move to the start.
        Dm->DbClinicStyle->last();
        prompts->onDialog<TFrmClinic>([&](TFrmClinic& d) {
            activate(d);
            auto* pet = box<QComboBox>(d, "PetName");
            QCOMPARE(pet->currentText(), QString("두부"));
            pet->setFocus();
            pet->showPopup();
            // A popup may open and close with a delay, so both states are waited for instead of
            // tested once.
            QTRY_VERIFY(pet->view()->isVisible());
            QTest::keyClick(pet->view(), Qt::Key_Escape);
            QTRY_VERIFY(!pet->view()->isVisible());
            QCOMPARE(pet->currentText(), QString("두부"));

            DbGrid* prices = grid(d, "ClinicStyle");
            QCOMPARE(prices->currentIndex().row(), 0);
            focus(d, prices);
            QTest::keyClick(prices, Qt::Key_End);
            QCOMPARE(Dm->DbClinicStyle->fieldByName("ClinicName").asString(), QString("상담"));
            // Home is proved through the payment: had the list stayed on 상담 after End, Return
            // would have added that item and the Clinic row would not read 예방접종 at 20000.0.
            QTest::keyClick(prices, Qt::Key_Home);
            QTest::keyClick(prices, Qt::Key_Return);
            button(d, "현 금")->click();
        });
        QCOMPARE(TFrmClinic::execute(nullptr), int(QDialog::Accepted));
        QCOMPARE(disk("SELECT PetName || '|' || ClinicName || '|' || OutPay FROM Clinic"), QString("두부|예방접종|20000.0"));
    }

    // Card row traced: 1 % of 20,000 and of 8,000 gives 200 and 80 points, so BonusJanPay goes
    // from 1,000 to 1,280 and Outpay from 100,000 to 128,000. Incount rises from 4 to 5, once for
    // the visit and not once per line.
    void payWritesOneRowPerLineAndSettlesOnce_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QString>("rows");      // Code:ClinicName:OutPay/InPay/MiPay/BonusPoint:PayGubun
        QTest::addColumn<QString>("after");     // Outpay|MiPay|BonusJanPay|Incount|LastDate
        QTest::addColumn<double>("saleAmount");
        QTest::addColumn<double>("salePoint");

        // The customer: Outpay 100,000, owing 5,000, 1,000 points, 4 visits, last 2026-12-01.
        QTest::newRow("card at 1 %") << "카 드" << QStringList{"예방접종", "검사"}
                                     << "1:예방접종:20000.0/20000.0/0.0/200.0:신용카드,"
                                        "2:검사:8000.0/8000.0/0.0/80.0:신용카드"
                                     << "128000.0|5000.0|1280.0|5.0|2026-12-15" << 28000.0 << 280.0;
        // On credit nothing is paid in: the whole 28,000 joins the 5,000 already owed, making
        // 33,000, and no points are earned. The visit and its date still count.
        QTest::newRow("on credit") << "외 상" << QStringList{"예방접종", "검사"}
                                   << "1:예방접종:20000.0/0.0/20000.0/0.0:미수금,"
                                      "2:검사:8000.0/0.0/8000.0/0.0:미수금"
                                   << "128000.0|33000.0|1000.0|5.0|2026-12-15" << 28000.0 << 0.0;
        // 2.5 % of 1,001 is 25.025, kept as it is; the same item may come twice.
        QTest::newRow("cash, a fraction, one item twice")
            << "현 금" << QStringList{"상담", "상담"}
            << "4:상담:1001.0/1001.0/0.0/25.025:현금,4:상담:1001.0/1001.0/0.0/25.025:현금"
            << "102002.0|5000.0|1050.05|5.0|2026-12-15" << 2002.0 << 50.05;
    }
    // Follows one visit from picking items to the settled customer. In the cash row two lines of
    // 25.025 points make 50.05, which takes BonusJanPay from 1,000 to 1,050.05.
    void payWritesOneRowPerLineAndSettlesOnce()
    {
        QFETCH(QString, pressed);
        QFETCH(QStringList, picked);
        QFETCH(QString, rows);
        QFETCH(QString, after);
        QFETCH(double, saleAmount);
        QFETCH(double, salePoint);
        sales::saleResult().SaleDone = true; // left by an earlier sale

        prompts->onDialog<TFrmClinic>([&](TFrmClinic& d) {
            // The flag was set just before execute, so seeing it cleared here means that opening
            // the dialog resets it, before any payment.
            QVERIFY(!sales::saleResult().SaleDone);
            choose(d, "PetName", "두부");
            choose(d, "Damdang", "박민호");
            for (const QString& item : picked)
                pick(d, item);
            QCOMPARE(d.total(), saleAmount);
            // A note on the first line.
            Dm->DbClinictmp->first();
            // The note button works on the line list only while that list has the focus, and
            // click() does not move the focus.
            focus(d, grid(d, "Clinictmp"));
            box(d, "Bigo")->setText("재방문 예정");
            button(d, "비고  내용  입력")->click();
            // The note must change the current line; a count above the number of picked items
            // would mean it had added one.
            QCOMPARE(count("Clinictmp"), picked.size());
            button(d, pressed)->click();
        });
        QCOMPARE(TFrmClinic::execute(nullptr), int(QDialog::Accepted));
        QVERIFY(prompts->texts("message").isEmpty());

        QCOMPARE(disk("SELECT group_concat(Code || ':' || ClinicName || ':' || OutPay || '/' || InPay || '/' || MiPay "
                      "|| '/' || BonusPoint || ':' || PayGubun, ',') FROM (SELECT * FROM Clinic ORDER BY No)"),
                 rows);
        // DISTINCT folds the rows into a single entry only if they agree in all these columns, so
        // one entry proves that every line got the same customer, pet, staff member and date. 화 is
        // the weekday Tuesday.
        QCOMPARE(disk("SELECT group_concat(DISTINCT Gono || '|' || Name || '|' || PetName || '|' || Damdang || '|' || "
                      "GDate || '|' || GMonth || '|' || GWeek) FROM Clinic"),
                 QString("00001|김민지|두부|박민호|2026-12-15|2026-12|화"));
        // The comma at the end belongs to the second row, whose note is empty; the note stayed
        // with the first line on its way into Clinic.
        QCOMPARE(disk("SELECT group_concat(ifnull(Bigo, ''), ',') FROM (SELECT * FROM Clinic ORDER BY No)"),
                 QString("재방문 예정,"));
        QCOMPARE(customer(), after);
        QCOMPARE(count("Clinictmp"), 0);
        const sales::SaleResult& r = sales::saleResult();
        QVERIFY(r.SaleDone);
        // The leading space is part of the expected value.
        QCOMPARE(r.SaleKind, QString(" 진료"));
        QCOMPARE(r.SaleMonthDay, QString("1215"));
        // QCOMPARE on doubles allows a tiny relative difference, which the sum of two 25.025 may
        // need; an expected 0.0 still has to match exactly.
        QCOMPARE(r.SaleAmount, saleAmount);
        QCOMPARE(r.SalePoint, salePoint);
    }

    // By name the items run 검사, 상담, 예방접종, 중성화. "아" sorts after 상담 and before 예방접종, so the search
    // stops at 예방접종; a blank search stops at 검사, although 예방접종 has the lowest Code.
    void searchFindsTheFirstNameNotBelowAndEnterAddsIt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        QTest::newRow("start of a name") << "상" << "상담";
        QTest::newRow("between two names") << "아" << "예방접종";
        QTest::newRow("a whole name") << "중성화" << "중성화";
        QTest::newRow("blank") << "" << "검사";
    }
    void searchFindsTheFirstNameNotBelowAndEnterAddsIt()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        prompts->onDialog<TFrmClinic>([&](TFrmClinic& d) {
            QLineEdit* find = box(d, "Find");
            find->setText("x"); // the search runs on every change, also back to blank
            find->setText(typed);
            QCOMPARE(Dm->DbClinicStyle->fieldByName("ClinicName").asString(), found);
            focus(d, find);
            // Enter in the search box only moves the focus to the price list; it takes a second
            // Enter there to add the item.
            QTest::keyClick(find, Qt::Key_Return);
            QCOMPARE(d.focusWidget(), grid(d, "ClinicStyle"));
            QTest::keyClick(grid(d, "ClinicStyle"), Qt::Key_Return);
            QCOMPARE(disk("SELECT ClinicName FROM Clinictmp"), found);
            // A total of exactly one price shows that the first Enter did not add a line as well.
            QCOMPARE(d.total(), Dm->DbClinicStyle->fieldByName("OutPay").asFloat());
        });
        TFrmClinic::execute(nullptr);
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmClinic"});
        // The price list is shared with its own screen, which keeps its order.
        QCOMPARE(Dm->DbClinicStyle->indexName(), QString());
        // Under the table's own order the first item is 예방접종; had the name order of the search
        // stayed on, it would be 검사.
        Dm->DbClinicStyle->first();
        QCOMPARE(Dm->DbClinicStyle->fieldByName("ClinicName").asString(), QString("예방접종"));
    }

    // Both tools need the focus in the line list and at least one line there. When refused, they
    // leave the typed text for another try; when done, the amount box goes back to "0" and the
    // note box to blank.
    void lineTools_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("focused");   // the box that has the focus when pressed
        QTest::addColumn<int>("picked");        // lines added first (예방접종, 검사)
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("linesAfter");
        QTest::addColumn<double>("totalAfter");
        QTest::addColumn<QString>("boxAfter");

        const QString amountMsg = "진료품목을 선택한 후 수정하세요..";
        const QString noteMsg = "진료품목을 선택한 후 입력하세요..";
        // The thousands comma is accepted: "15,000" replaces 20,000 on the first line, and the
        // total becomes 15,000 + 8,000 = 23,000.
        QTest::newRow("new price") << "금액 수정" << "Clinictmp" << 2 << "15,000" << "" << "15000.0/,8000.0/"
                                   << 23000.0 << "0";
        QTest::newRow("price, price list focused") << "금액 수정" << "ClinicStyle" << 2 << "15000" << amountMsg
                                                   << "20000.0/,8000.0/" << 28000.0 << "15000";
        // Even the box the amount was typed into does not count as having chosen a line.
        QTest::newRow("price, amount box focused") << "금액 수정" << "OutPay" << 2 << "15000" << amountMsg
                                                   << "20000.0/,8000.0/" << 28000.0 << "15000";
        QTest::newRow("price, no lines") << "금액 수정" << "Clinictmp" << 0 << "15000" << amountMsg << "" << 0.0
                                         << "15000";
        // The third character is the letter O, not a zero; the message quotes the text as typed,
        // and line and total stay as they were.
        QTest::newRow("price not a number") << "금액 수정" << "Clinictmp" << 2 << "15O00"
                                            << "'15O00'은(는) 올바른 금액이 아닙니다. (금액)"
                                            << "20000.0/,8000.0/" << 28000.0 << "15O00";
        QTest::newRow("note") << "비고  내용  입력" << "Clinictmp" << 2 << "2차 접종" << ""
                              << "20000.0/2차 접종,8000.0/" << 28000.0 << "";
        QTest::newRow("note, price list focused") << "비고  내용  입력" << "ClinicStyle" << 2 << "2차 접종" << noteMsg
                                                  << "20000.0/,8000.0/" << 28000.0 << "2차 접종";
        QTest::newRow("note, no lines") << "비고  내용  입력" << "Clinictmp" << 0 << "2차 접종" << noteMsg << ""
                                        << 0.0 << "2차 접종";
    }
    // The handler ends without a payment, so every check on the lines has to happen inside it;
    // closing the dialog empties Clinictmp.
    void lineTools()
    {
        QFETCH(QString, pressed);
        QFETCH(QString, focused);
        QFETCH(int, picked);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, linesAfter);
        QFETCH(double, totalAfter);
        QFETCH(QString, boxAfter);
        prompts->onDialog<TFrmClinic>([&](TFrmClinic& d) {
            const QStringList names{"예방접종", "검사"};
            for (int i = 0; i < picked; ++i)
                pick(d, names[i]);
            Dm->DbClinictmp->first();
            // Each button reads its own box: the price tool OutPay, the note tool Bigo.
            QLineEdit* edit = box(d, pressed == "금액 수정" ? "OutPay" : "Bigo");
            edit->setText(typed);
            // Shown and pressed with the mouse, as at the counter: the press
            // must not take the focus from the list.
            activate(d);
            // The focus is set after activate(), so whatever showing the window focused does not
            // decide the outcome.
            focus(d, d.findChild<QWidget*>(focused));
            QTest::mouseClick(button(d, pressed), Qt::LeftButton);
            QCOMPARE(prompts->texts("message"), message.isEmpty() ? QStringList() : QStringList{message});
            QCOMPARE(d.total(), totalAfter);
            QCOMPARE(edit->text(), boxAfter);
            // A done tool and a refused one alike must leave the table out of edit mode.
            QVERIFY(!Dm->DbClinictmp->editing());
            QCOMPARE(lines(), linesAfter);
        });
        TFrmClinic::execute(nullptr);
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmClinic"});
    }

    void deleteRemovesTheCurrentLine()
    {
        prompts->onDialog<TFrmClinic>([this](TFrmClinic& d) {
            for (const char* item : {"예방접종", "검사", "상담"})
                pick(d, item);
            DbGrid* list = grid(d, "Clinictmp");
            // Selecting a row in the grid also moves the table's current record; the next check
            // makes sure of that, because Delete is expected to remove this line.
            list->setCurrentIndex(list->model()->index(1, 0));
            QCOMPARE(Dm->DbClinictmp->fieldByName("ClinicName").asString(), QString("검사"));
            QTest::keyClick(list, Qt::Key_Delete);
            QCOMPARE(disk("SELECT group_concat(ClinicName, ',') FROM (SELECT * FROM Clinictmp ORDER BY No)"),
                     QString("예방접종,상담"));
            // 20,000 + 1,001 remain once the 8,000 of 검사 are gone.
            QCOMPARE(d.total(), 21001.0);
            // Delete on the price list removes nothing.
            QTest::keyClick(grid(d, "ClinicStyle"), Qt::Key_Delete);
            QCOMPARE(count("Clinictmp"), 2);
            QCOMPARE(count("ClinicStyle"), 4);
        });
        TFrmClinic::execute(nullptr);
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmClinic"});
    }

    void closingWithoutPayingWritesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("취 소") << "button";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("closed by the window") << "none";
    }
    // The flag is set beforehand so that the last check shows it was cleared: a visit left unpaid
    // must not pass for the earlier sale.
    void closingWithoutPayingWritesNothing()
    {
        QFETCH(QString, how);
        const QString before = customer();
        sales::saleResult().SaleDone = true;
        prompts->onDialog<TFrmClinic>(
            [&](TFrmClinic& d) {
                pick(d, "예방접종");
                pick(d, "검사");
                QCOMPARE(count("Clinictmp"), 2);
                if (how == "button")
                    button(d, "취 소")->click();
                else if (how == "esc")
                    QTest::keyClick(grid(d, "Clinictmp"), Qt::Key_Escape);
                // Button and Esc close the dialog during the handler, so the lines are already
                // gone here. For "none" the dialog is still open, and only the count after execute
                // can tell.
                if (how != "none")
                    QCOMPARE(count("Clinictmp"), 0); // as the dialog closes
                // "none": the window closed some other way; the dialog's own result stands.
            },
            ScriptedPrompter::Once);
        QCOMPARE(TFrmClinic::execute(nullptr), int(QDialog::Rejected));
        QCOMPARE(count("Clinictmp"), 0);
        QCOMPARE(count("Clinic"), 0);
        QCOMPARE(customer(), before);
        QVERIFY(!sales::saleResult().SaleDone);

        // The next visit starts empty.
        prompts->onDialog<TFrmClinic>([](TFrmClinic& d) {
            QCOMPARE(d.total(), 0.0);
            QCOMPARE(Dm->DbClinictmp->recordCount(), 0);
        });
        // Served by the second handler; the first was registered with Once, so that it does not
        // act again on this visit.
        TFrmClinic::execute(nullptr);
        QCOMPARE(prompts->texts("dialog"), QStringList({"TFrmClinic", "TFrmClinic"}));
    }

    void aPaymentWithNoLinesClosesAndWritesNothing_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::newRow("현 금") << "현 금";
        QTest::newRow("외 상") << "외 상";
    }
    void aPaymentWithNoLinesClosesAndWritesNothing()
    {
        QFETCH(QString, pressed);
        const QString before = customer();
        sales::saleResult().SaleDone = true;
        bool closed = false;
        prompts->onDialog<TFrmClinic>([&](TFrmClinic& d) {
            // Shown explicitly, because a dialog that was never visible would make the isVisible()
            // check pass without the button closing anything.
            d.show();
            button(d, pressed)->click();
            closed = !d.isVisible();
        });
        // A payment button was pressed, yet with no lines the result is Rejected, so the caller
        // does not take it for a sale.
        QCOMPARE(TFrmClinic::execute(nullptr), int(QDialog::Rejected));
        QVERIFY(closed);
        QVERIFY(prompts->texts("message").isEmpty());
        QCOMPARE(count("Clinic"), 0);
        QCOMPARE(customer(), before);
        QVERIFY(!sales::saleResult().SaleDone);
    }

    // A payment the rule or the store refuses keeps the lines and the dialog;
    // put right, the same lines are paid.
    void aRefusedPaymentKeepsTheLines_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("staff");
        QTest::addColumn<QString>("kind");      // of the prompt shown
        QTest::addColumn<QString>("shown");     // its text, or the start of it
        QTest::newRow("no such date") << "2026-13-01" << "이수진" << "message"
                                      << "날짜를 바르게 입력하세요.\r2026-13-01";
        // Six Hangul syllables take at least 12 bytes, over the 10 a history row allows, though
        // the name fits the staff table. This refusal arrives as an "error" prompt, the bad date
        // as a "message".
        QTest::newRow("staff name too long for the row") << "2026-12-15" << "남궁민수정아" << "error"
                                                         << "'담당자' 항목은 10바이트까지";
    }
    void aRefusedPaymentKeepsTheLines()
    {
        QFETCH(QString, date);
        QFETCH(QString, staff);
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        const QString before = customer();
        prompts->onDialog<TFrmClinic>([&](TFrmClinic& d) {
            pick(d, "예방접종");
            pick(d, "검사");
            box(d, "GDate")->setText(date);
            choose(d, "Damdang", staff);
            button(d, "카 드")->click();
            // An exact count, so a refusal that prompted twice or not at all fails here.
            QCOMPARE(prompts->entries.size(), 2); // the dialog, then the one prompt
            QCOMPARE(prompts->entries.last().kind, kind);
            QVERIFY2(prompts->entries.last().text.startsWith(shown), qPrintable(prompts->entries.last().text));
            QCOMPARE(d.result(), 0);
            QCOMPARE(count("Clinic"), 0);
            QCOMPARE(customer(), before);
            QCOMPARE(lines(), QString("20000.0/,8000.0/"));
            QCOMPARE(d.total(), 28000.0);
            QVERIFY(!sales::saleResult().SaleDone);

            // Corrects both fields whichever one was refused. The new date is a Monday, 월, so the
            // weekday must follow the typed date and not today's Tuesday.
            box(d, "GDate")->setText("2026-12-14");
            choose(d, "Damdang", "이수진");
            button(d, "카 드")->click();
        });
        QCOMPARE(TFrmClinic::execute(nullptr), int(QDialog::Accepted));
        QCOMPARE(disk("SELECT group_concat(ClinicName || ':' || GDate || ':' || GWeek || ':' || Damdang, ',') "
                      "FROM (SELECT * FROM Clinic ORDER BY No)"),
                 QString("예방접종:2026-12-14:월:이수진,검사:2026-12-14:월:이수진"));
        // Amounts and visit are counted once: had the refused attempt left its sums behind, Outpay
        // would be 156,000 and Incount 6.
        QCOMPARE(customer(), QString("128000.0|5000.0|1280.0|5.0|2026-12-14"));
        QCOMPARE(count("Clinictmp"), 0);
    }
};

QTEST_MAIN(TstClinic)
#include "tst_clinic.moc"
