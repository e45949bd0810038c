// The grooming dialog: picking from the price list, the owing amount, the
// sale it settles, what it refuses and what closing it leaves.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "ShopRows.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "sales/Settlement.h"
#include "sales/ui/uSisul.h"
#include "store/uDm.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace store;

// Drives the real grooming dialog against a freshly seeded shop database and compares what ends up
// on disk. A test first registers a handler with the prompter, then calls TFrmSisul::execute,
// which blocks while the handler works the open dialog; the checks on the result, the stored rows
// and the customer's totals follow once it returns. The tables behind Dm and the record returned
// by sales::saleResult are global, so init puts both into a known state before a test function or
// data row runs. Expected figures are worked from the seed in init: changing a price, rate or
// balance there changes the strings in the data tables.
class TstSisul : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    // Points into the fixture and is not owned; it dangles from cleanup until the next init.
    ScriptedPrompter* prompts = nullptr;
    QString dbFile;

    // Reads by file path instead of through Dm's tables, so a row still being edited in memory
    // does not count as written.
    QString disk(const QString& sql) const { return diskValue(dbFile, sql); }
    // Outpay|MiPay|BonusJanPay|Incount|LastDate on disk.
    QString totals() const
    {
        // The amounts and the visit count are stored as reals, so they join as text with a decimal
        // part: 125000 reads "125000.0" and five visits "5.0". A NULL in one column would make the
        // whole joined string NULL.
        return disk("SELECT Outpay || '|' || MiPay || '|' || BonusJanPay || '|' || Incount || '|' || LastDate "
                    "FROM Gomast WHERE Gono = '00001'");
    }
    int inoutRows() const { return disk("SELECT count(*) FROM Inout").toInt(); }

    static double money(QDialog& dlg, const QString& name) { return box<MoneyEdit>(dlg, name)->value(); }
    // Enters the empty name box, moves to the price list's row and presses Enter.
    static void pick(TFrmSisul& dlg, int listRow)
    {
        // The name box must be empty and the dialog active, or the list does not open or hasFocus
        // fails. The list appears in a queued step, hence the waiting check. A failed check here
        // returns from this helper alone; the calling handler carries on with the failure already
        // recorded.
        box(dlg, "SiSulName")->setFocus();
        QTRY_VERIFY(dlg.showingPriceList());
        QVERIFY(dlg.priceList()->hasFocus());
        dlg.priceList()->setCurrentIndex(dlg.priceList()->model()->index(listRow, 0));
        QTest::keyClick(dlg.priceList(), Qt::Key_Return);
        QVERIFY(!dlg.showingPriceList());
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>(); // today is 2026-12-15, a Tuesday
        prompts = &fixture->prompts;
        dbFile = fixture->dbFile;
        insert("Gomast", {{"Gono", "00001"}, {"Name", "김민지"}, {"Outpay", 100000}, {"MiPay", 0},
                          {"BonusJanPay", 10000}, {"Incount", 4}, {"LastDate", "2026-12-01"}});
        // A second customer who must stay untouched: pickAndApply checks that this Outpay is still
        // 0 after a sale to 00001.
        insert("Gomast", {{"Gono", "00002"}, {"Name", "이도윤"}, {"Outpay", 0}});
        insert("Pet", {{"Gono", "00001"}, {"Name", "김민지"}, {"PetName", "초코"}});
        // Placed between the two pets of 00001, so a pet list that took rows by position instead
        // of by customer would show it.
        insert("Pet", {{"Gono", "00002"}, {"Name", "이도윤"}, {"PetName", "뭉치"}});
        insert("Pet", {{"Gono", "00001"}, {"Name", "김민지"}, {"PetName", "보리"}});
        insert("Damdang", {{"Name", "이수진"}});
        insert("Damdang", {{"Name", "박지훈"}});
        insert("Style", {{"Code", 1}, {"StyleName", "전체미용"}, {"OutPay", 25000}});
        insert("Style", {{"Code", 2}, {"StyleName", "발톱정리"}, {"OutPay", 1001}});
        // The tables must be reloaded before the locate below, which makes 00001 the current
        // customer. execute is given no customer, so the dialog takes it from this position.
        for (Table* t : Dm->tables())
            t->refresh();
        QVERIFY(Dm->DbGomast->locate("Gono", "00001", false));
        // Rates are percentages: 3 turns 25,000 paid in cash into 750 points, 2.5 turns 1,001 paid
        // by card into 25.025.
        setRate("CashSisul", 3);
        setRate("CreditSisul", 2.5);
        // The record outlives the fixture, so a finished sale from an earlier test would otherwise
        // still read as done.
        sales::saleResult() = sales::SaleResult();
    }
    // Releases the old fixture before init builds the next. The assignment in init alone would
    // construct the new one while the old one was still alive.
    void cleanup() { fixture.reset(); }

    // What the dialog opens with: the appended row, the customer's own pets
    // and the staff in table order, the price list's columns.
    void opensOnTheAppendedRow()
    {
        // Set beforehand so that the check inside the handler proves that opening the dialog
        // clears it.
        sales::saleResult().SaleDone = true;
        // Without this flag a dialog that never opened would skip the checks in the handler
        // unnoticed.
        bool asked = false;
        prompts->onDialog<TFrmSisul>([&](TFrmSisul& d) {
            asked = true;
            QCOMPARE(d.windowTitle(), QString("미용시술"));
            QVERIFY(!sales::saleResult().SaleDone);
            QCOMPARE(box(d, "Gono")->text(), QString("00001"));
            QCOMPARE(box(d, "Name")->text(), QString("김민지"));
            QVERIFY(box(d, "Gono")->isReadOnly() && box(d, "Name")->isReadOnly());
            QCOMPARE(box(d, "GDate")->text(), QString("2026-12-15"));
            QCOMPARE(box<QComboBox>(d, "PayGubun")->currentText(), QString("현금"));
            QCOMPARE(items(box<QComboBox>(d, "PayGubun")), QStringList({"현금", "신용카드", "적립금"}));
            QCOMPARE(items(box<QComboBox>(d, "PetName")), QStringList({"초코", "보리"}));
            QCOMPARE(items(box<QComboBox>(d, "Damdang")), QStringList({"이수진", "박지훈"}));
            for (const char* m : {"OutPay", "InPay", "MiPay"})
                QCOMPARE(money(d, m), 0.0);
            QStringList headers;
            for (int c = 0; c < d.priceList()->model()->columnCount(); ++c)
                headers << d.priceList()->model()->headerData(c, Qt::Horizontal).toString();
            QCOMPARE(headers, QStringList({"코드", "시술명", "시술금액"}));
            QCOMPARE(d.priceList()->model()->rowCount(), 2);
        });
        // The handler returns without applying, which counts as a rejection.
        QCOMPARE(TFrmSisul::execute(nullptr), int(QDialog::Rejected));
        QVERIFY(asked);
    }

    // Enter walks the entry page; the empty name box brings the price list,
    // Esc there comes back, and a name already there keeps the page.
    void nameBoxOpensThePriceListOnlyWhenEmpty()
    {
        prompts->onDialog<TFrmSisul>([&](TFrmSisul& d) {
            // Focus checks and the handling of focus changes need an active window.
            activate(d);
            QVERIFY(box(d, "GDate")->hasFocus());
            // The focus widget is looked up again on each pass, because the Enter before it has
            // moved the focus on.
            for (int i = 0; i < 3; ++i) // date, pet, staff
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(box(d, "SiSulName")->hasFocus());
            QTRY_VERIFY(d.showingPriceList());
            QTest::keyClick(d.priceList(), Qt::Key_Escape);
            QVERIFY(!d.showingPriceList());
            QVERIFY(d.isVisible());
            // Focus goes on to the price and not back to the name box, which is still empty and
            // would bring the list up again.
            QVERIFY(box(d, "OutPay")->hasFocus());

            box(d, "SiSulName")->setText("부분미용");
            // Focus is on OutPay at this point, so this is a genuine entry into the box, now with
            // a name in it.
            box(d, "SiSulName")->setFocus();
            runPostedCalls(); // the list would open in a queued step
            QVERIFY(!d.showingPriceList());
        });
        TFrmSisul::execute(nullptr);
        QCOMPARE(prompts->texts(), QStringList{"TFrmSisul"});
    }

    // The price list is shared with the price-list screen: it opens on its
    // first item whatever row was edited there, so a quick Enter charges
    // that item; Home and End move in it.
    void priceListOpensAtItsTop()
    {
        // Leaves the shared table on its second row, so opening at row 0 shows that the dialog
        // moved it.
        Dm->DbStyle->last();
        prompts->onDialog<TFrmSisul>([&](TFrmSisul& d) {
            activate(d);
            box(d, "SiSulName")->setFocus();
            QTRY_VERIFY(d.showingPriceList());
            QCOMPARE(d.priceList()->currentIndex().row(), 0);
            QTest::keyClick(d.priceList(), Qt::Key_End);
            // The view and DbStyle move together: the key press goes to the list, and the table's
            // current record follows.
            QCOMPARE(Dm->DbStyle->fieldByName("StyleName").asString(), QString("발톱정리"));
            QTest::keyClick(d.priceList(), Qt::Key_Home);
            QCOMPARE(Dm->DbStyle->fieldByName("StyleName").asString(), QString("전체미용"));
            QTest::keyClick(d.priceList(), Qt::Key_Return);
            QCOMPARE(box(d, "SiSulName")->text(), QString("전체미용"));
            QCOMPARE(money(d, "OutPay"), 25000.0);
        });
        TFrmSisul::execute(nullptr);
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmSisul"});
    }

    // The pet chosen on the customer screen is the one groomed; opening the
    // pet list and closing it without a choice keeps it.
    void petBoxStartsOnTheChosenPet()
    {
        // 보리 is the second pet of this customer; a box that fell back to its first entry would
        // show 초코.
        QVERIFY(Dm->DbPet->locate("PetName", "보리", false));
        prompts->onDialog<TFrmSisul>([&](TFrmSisul& d) {
            activate(d);
            auto* pet = box<QComboBox>(d, "PetName");
            QCOMPARE(pet->currentText(), QString("보리"));
            // Gives the sale a name and amounts so that it can be applied at the end.
            pick(d, 0);
            pet->setFocus();
            pet->showPopup();
            QTRY_VERIFY(pet->view()->isVisible());
            // Sent to the popup's view, so that Esc closes the pet list and leaves the dialog
            // open.
            QTest::keyClick(pet->view(), Qt::Key_Escape);
            QTRY_VERIFY(!pet->view()->isVisible());
            QCOMPARE(pet->currentText(), QString("보리"));
            button(d, "적  용")->click();
        });
        QCOMPARE(TFrmSisul::execute(nullptr), int(QDialog::Accepted));
        QCOMPARE(disk("SELECT PetName FROM Inout"), QString("보리"));
    }

    // A shop without a price list types the name; entering the box must not
    // trap it on an empty list.
    void emptyPriceListLetsTheNameBeTyped()
    {
        Dm->db()->exec("DELETE FROM Style", {});
        // The delete goes straight to the database; DbStyle has to be reloaded to become empty as
        // well.
        Dm->DbStyle->refresh();
        prompts->onDialog<TFrmSisul>([&](TFrmSisul& d) {
            activate(d);
            box(d, "SiSulName")->setFocus();
            runPostedCalls(); // the list would open in a queued step
            QVERIFY(!d.showingPriceList());
            QVERIFY(box(d, "SiSulName")->hasFocus());
            box(d, "SiSulName")->setText("부분미용");
            // With no item to fill them in, both amounts are typed. Equal amounts leave 18,000 -
            // 18,000 = 0 owing.
            typeAndLeave(d, "OutPay", "18000");
            typeAndLeave(d, "InPay", "18000");
            button(d, "적  용")->click();
        });
        QCOMPARE(TFrmSisul::execute(nullptr), int(QDialog::Accepted));
        // A typed name has no item code, so Code is NULL; ifnull keeps it from turning the whole
        // joined string into NULL.
        QCOMPARE(disk("SELECT SiSulName || '|' || OutPay || '|' || MiPay || '|' || ifnull(Code, '-') FROM Inout"),
                 QString("부분미용|18000.0|0.0|-"));
    }

    // The main path: an item picked from the price list, the paid amount
    // perhaps changed, a pet, a staff member and a kind chosen, applied.
    void pickAndApply_data()
    {
        QTest::addColumn<int>("item");        // 0: 전체미용 25,000; 1: 발톱정리 1,001
        QTest::addColumn<QString>("paid");    // typed into 입금액; empty = as picked
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("date");    // typed into 시 술 일; empty = today
        // The owing amount on screen, read before the kind is chosen; the stored one is the third
        // part of row.
        QTest::addColumn<double>("miPayShown");
        QTest::addColumn<QString>("row");     // OutPay|InPay|MiPay|BonusPoint|PayGubun|GDate|GMonth|GWeek
        QTest::addColumn<QString>("after");  // Outpay|MiPay|BonusJanPay|Incount|LastDate
        QTest::addColumn<double>("salePoint");
        // Before: Outpay 100,000, owing 0, points 10,000, 4 visits, last 2026-12-01; cash 3 %, card 2.5 %.
        QTest::newRow("paid as picked, cash") << 0 << "" << "현금" << "" << 0.0
                                              << "25000.0|25000.0|0.0|750.0|현금|2026-12-15|2026-12|화"
                                              << "125000.0|0.0|10750.0|5.0|2026-12-15" << 750.0;
        // Points follow the amount paid, 3 % of 20,000 = 600, while Outpay grows by the full price
        // of 25,000. The typed thousands comma is accepted.
        QTest::newRow("20,000 paid: 5,000 owing") << 0 << "20,000" << "현금" << "" << 5000.0
                                                  << "25000.0|20000.0|5000.0|600.0|현금|2026-12-15|2026-12|화"
                                                  << "125000.0|5000.0|10600.0|5.0|2026-12-15" << 600.0;
        // Points are not rounded: 10,000 + 25.025 is stored as 10025.025.
        QTest::newRow("card, 2.5 % of 1,001") << 1 << "" << "신용카드" << "" << 0.0
                                              << "1001.0|1001.0|0.0|25.025|신용카드|2026-12-15|2026-12|화"
                                              << "101001.0|0.0|10025.025|5.0|2026-12-15" << 25.025;
        // Paying in points stores InPay as 0 and takes the price off the balance: 10,000 - 25,000
        // = -15,000. A balance that is too small does not stop the sale.
        QTest::newRow("25,000 in points, 10,000 held") << 0 << "" << "적립금" << "" << 0.0
                                                       << "25000.0|0.0|0.0|-25000.0|적립금|2026-12-15|2026-12|화"
                                                       << "125000.0|0.0|-15000.0|5.0|2026-12-15" << -25000.0;
        // A sale dated before LastDate still adds to Outpay and the points, but the visit count
        // stays 4 and LastDate stays 2026-12-01. The date is typed without dashes and stored with
        // them; GMonth and GWeek follow the typed date, not today.
        QTest::newRow("dated before the last visit") << 0 << "" << "현금" << "20261120" << 0.0
                                                     << "25000.0|25000.0|0.0|750.0|현금|2026-11-20|2026-11|금"
                                                     << "125000.0|0.0|10750.0|4.0|2026-12-01" << 750.0;
    }
    void pickAndApply()
    {
        QFETCH(int, item);
        QFETCH(QString, paid);
        QFETCH(QString, kind);
        QFETCH(QString, date);
        QFETCH(double, miPayShown);
        QFETCH(QString, row);
        QFETCH(QString, after);
        QFETCH(double, salePoint);
        // Must match the prices seeded into Style.
        const double price = item == 0 ? 25000 : 1001;
        prompts->onDialog<TFrmSisul>([&](TFrmSisul& d) {
            activate(d);
            if (!date.isEmpty())
                typeAndLeave(d, "GDate", date);
            // Index 1 is 보리 and index 0 of the staff is 이수진, the names expected on disk below.
            box<QComboBox>(d, "PetName")->setCurrentIndex(1);
            box<QComboBox>(d, "Damdang")->setCurrentIndex(0);
            pick(d, item);
            QCOMPARE(box(d, "SiSulName")->text(), item == 0 ? QString("전체미용") : QString("발톱정리"));
            QCOMPARE(money(d, "OutPay"), price);
            QCOMPARE(money(d, "InPay"), price);
            QVERIFY(box(d, "InPay")->hasFocus());
            // Enter and leaving the box are two ways out of it, and both must have worked out the
            // owing amount by the next check.
            if (paid.isEmpty())
                QTest::keyClick(box(d, "InPay"), Qt::Key_Return);
            else
                typeAndLeave(d, "InPay", paid);
            QCOMPARE(money(d, "MiPay"), miPayShown);
            box<QComboBox>(d, "PayGubun")->setCurrentText(kind);
            box(d, "Bigo")->setText("귀 청소 포함");
            button(d, "적  용")->click();
        });
        QCOMPARE(TFrmSisul::execute(nullptr), int(QDialog::Accepted));

        QCOMPARE(inoutRows(), 1);
        QCOMPARE(disk("SELECT OutPay || '|' || InPay || '|' || MiPay || '|' || BonusPoint || '|' || PayGubun || '|' || "
                      "GDate || '|' || GMonth || '|' || GWeek FROM Inout"),
                 row);
        // Code is item + 1 because the seeded codes 1 and 2 belong to list rows 0 and 1. The exact
        // GTime relies on a fixed clock.
        QCOMPARE(disk("SELECT Gono || '|' || Name || '|' || PetName || '|' || Damdang || '|' || Code || '|' || "
                      "SiSulName || '|' || Bigo || '|' || GTime FROM Inout"),
                 QString("00001|김민지|보리|이수진|%1|%2|귀 청소 포함|10:30")
                     .arg(item + 1)
                     .arg(item == 0 ? "전체미용" : "발톱정리"));
        QCOMPARE(totals(), after);
        QCOMPARE(disk("SELECT Outpay FROM Gomast WHERE Gono = '00002'"), QString("0.0"));
        const sales::SaleResult& r = sales::saleResult();
        QVERIFY(r.SaleDone);
        // The leading space is part of the value.
        QCOMPARE(r.SaleKind, QString(" 미용"));
        // The full price, even when less was paid: 25,000 in the row where 20,000 is handed over.
        QCOMPARE(r.SaleAmount, price);
        QCOMPARE(r.SalePoint, salePoint);
        // Month and day of the sale's own date, so the backdated row gives 1120.
        QCOMPARE(r.SaleMonthDay, date.isEmpty() ? QString("1215") : QString("1120"));
        QVERIFY(!Dm->DbInout->editing());
        QCOMPARE(prompts->texts(), QStringList{"TFrmSisul"}); // no message
    }

    // A wrong kind or an amount that is no number: the message, nothing
    // written, the dialog still open with what was typed; put right, it applies.
    void refusesAndKeepsTheEntry_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("good");
        QTest::addColumn<QString>("message");
        // The kind box accepts free text, so a value outside its three entries can get as far as
        // applying.
        QTest::newRow("kind not offered") << "PayGubun" << "외상" << "현금" << "입금구분을 선택하세요";
        QTest::newRow("kind left blank") << "PayGubun" << "" << "현금" << "입금구분을 선택하세요";
        // The message quotes the text as typed and names the field by its label, inner spaces
        // included.
        QTest::newRow("price not a number") << "OutPay" << "2만5천" << "25000"
                                            << "'2만5천'은(는) 올바른 금액이 아닙니다. (금   액)";
        QTest::newRow("paid not a number") << "InPay" << "1.2.3" << "25000"
                                           << "'1.2.3'은(는) 올바른 금액이 아닙니다. (입금액)";
    }
    void refusesAndKeepsTheEntry()
    {
        QFETCH(QString, boxName);
        QFETCH(QString, bad);
        QFETCH(QString, good);
        QFETCH(QString, message);
        const QString before = totals();
        prompts->onDialog<TFrmSisul>([&](TFrmSisul& d) {
            box(d, "SiSulName")->setText("전체미용");
            box<MoneyEdit>(d, "OutPay")->setValue(25000);
            box<MoneyEdit>(d, "InPay")->setValue(25000);
            // Tries the name as a combo box first and falls back to a text box, so one data table
            // serves both. It sets raw text, because setValue on a money box could not hold a
            // malformed number.
            auto set = [&](const QString& text) {
                if (auto* c = d.findChild<QComboBox*>(boxName))
                    c->setEditText(text);
                else
                    box(d, boxName)->setText(text);
            };
            set(bad);
            // The handler has moved no focus before this call, so the refusal has to come from
            // applying itself and not from leaving a box.
            d.applyClicked();
            QCOMPARE(prompts->texts("message"), QStringList{message});
            QVERIFY(prompts->texts("error").isEmpty());
            // A dialog's result is Rejected until it is accepted, so this shows that the refused
            // attempt did not accept it.
            QCOMPARE(d.result(), int(QDialog::Rejected));
            QVERIFY(Dm->DbInout->editing());
            QCOMPARE(inoutRows(), 0);
            QCOMPARE(totals(), before);
            QCOMPARE(box(d, "SiSulName")->text(), QString("전체미용"));
            set(good);
            // Only the one box was corrected; the other entries must have survived the refusal for
            // this attempt to succeed.
            d.applyClicked();
        });
        QCOMPARE(TFrmSisul::execute(nullptr), int(QDialog::Accepted));
        QCOMPARE(disk("SELECT SiSulName || '|' || OutPay || '|' || InPay || '|' || PayGubun FROM Inout"),
                 QString("전체미용|25000.0|25000.0|현금"));
        // Exactly one sale is counted: 100,000 + 25,000 and 10,000 + 750, with one more visit. The
        // refused attempt added nothing.
        QCOMPARE(totals(), QString("125000.0|0.0|10750.0|5.0|2026-12-15"));
    }

    // However the dialog is left without applying, nothing is written and
    // no row stays pending.
    void closingWritesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("취  소") << "cancel";
        QTest::newRow("Esc") << "esc";
        // The handler returns with the dialog still open, and execute must come back as rejected
        // all the same.
        QTest::newRow("handler gives up") << "none";
    }
    void closingWritesNothing()
    {
        QFETCH(QString, how);
        const QString before = totals();
        prompts->onDialog<TFrmSisul>([&](TFrmSisul& d) {
            activate(d);
            pick(d, 0);
            // Leaves a half-paid sale in the entry, 15,000 of 25,000 owing, so there is something
            // to lose on closing.
            typeAndLeave(d, "InPay", "10000");
            if (how == "cancel")
                button(d, "취  소")->click();
            else if (how == "esc")
                QTest::keyClick(box(d, "Bigo"), Qt::Key_Escape);
        });
        QCOMPARE(TFrmSisul::execute(nullptr), int(QDialog::Rejected));
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmSisul"});
        // The row appended on opening must be dropped; left in edit, it would still be pending in
        // the shared table after the dialog is gone.
        QVERIFY(!Dm->DbInout->editing());
        QCOMPARE(inoutRows(), 0);
        QCOMPARE(totals(), before);
        QVERIFY(!sales::saleResult().SaleDone);
    }
};

// Supplies a main that creates the QApplication the widgets need. The moc output is included below
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstSisul)
#include "tst_sisul.moc"
