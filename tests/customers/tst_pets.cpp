// Pet sales and pet edits, and what they move in the customer's totals.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "ShopRows.h"
#include "base/Clock.h"
#include "customers/PetRules.h"
#include "customers/ui/uPetEdit.h"
#include "customers/ui/uPetInput.h"
#include "platform/Prompter.h"
#include "store/uDm.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace store;

// Drives the pet sale and pet edit dialogs the way a user would, then reads the database file with
// separate SQL to see what reached the pet row and the customer's totals. A case stores a
// customer, then either leaves a new pet row pending or stores a sold pet, opens the dialog,
// types, presses a button and compares. The dialogs work on the rows the shared Dm tables stand
// on, so the customer has to be in place before the pet, and the pet before the dialog. The
// scripted prompter answers questions, runs handlers for dialogs opened through execute, and
// records what was shown.
class TstPets : public QObject {
    Q_OBJECT
private:
    // Owns the object that prompts points into, so prompts may be used only between init and
    // cleanup.
    std::unique_ptr<ScreenFixture> fixture;
    ScriptedPrompter* prompts = nullptr;  // the fixture's, by the names the cases use
    QString dbFile;

    QString disk(const QString& sql) const { return diskValue(dbFile, sql); }
    QString customer() const
    {
        // The order matters to callers that cut this text with section('|', 2): part 2 is MiPay, 3
        // is Incount, 4 is LastDate. In SQL a NULL in one column turns the whole joined text into
        // NULL.
        return disk("SELECT Outpay || '|' || BonusJanPay || '|' || MiPay || '|' || Incount || '|' || LastDate "
                    "FROM Gomast WHERE Gono = '00001'");
    }
    // The argument is pasted into the SELECT as it stands, so it may be an SQL expression as well
    // as a column name. The row is picked by customer alone, which is unambiguous only while that
    // customer has one pet.
    QString pet(const QString& fields) const
    {
        return disk(QString("SELECT %1 FROM Pet WHERE Gono = '00001'").arg(fields));
    }
    int petCount() const { return disk("SELECT count(*) FROM Pet").toInt(); }

    void addCustomer(double mipay, const QString& lastDate)
    {
        // MiPay and LastDate are the caller's because the cases turn on them. The other totals are
        // fixed, so a sale or edit that touched Outpay or BonusJanPay would show up in customer().
        insert("Gomast", {{"Gono", "00001"}, {"Name", "김민지"}, {"Outpay", 120000}, {"BonusJanPay", 3000},
                          {"MiPay", mipay}, {"Incount", 4}, {"LastDate", lastDate}});
        // The row was inserted behind the open tables, so they are reloaded before locate makes it
        // the current customer. A failing QVERIFY here returns from this helper only; the calling
        // case carries on.
        for (Table* t : Dm->tables())
            t->refresh();
        QVERIFY(Dm->DbGomast->locate("Gono", "00001", false));
    }

    // What the customer screen does before opening the sale.
    void appendPet()
    {
        // The row is appended but not posted: it stays in the Insert state and petCount() does not
        // see it until a sale is saved. The three amounts start at 0, which is what the "price 0"
        // case relies on.
        Table* p = Dm->DbPet;
        p->append();
        p->fieldByName("Gono").setAsString("00001");
        p->fieldByName("Name").setAsString("김민지");
        p->fieldByName("SalesDay").setAsString(Clock::todayText());
        for (const char* f : {"SalesPay", "InPay", "MiPay"})
            p->fieldByName(f).setAsFloat(0);
    }

    // Stores a finished sale that adds up: 500,000 - 200,000 paid = 300,000 owing. It does not add
    // that owing to the customer, so the caller chooses a customer MiPay that already includes it.
    void addSoldPet()
    {
        insert("Pet", {{"Gono", "00001"}, {"Name", "김민지"}, {"PetKinds", "푸들"}, {"PetName", "초코"},
                       {"BirthDay", "2024-05-01"}, {"SalesDay", "2026-10-01"}, {"SalesPay", 500000},
                       {"InPay", 200000}, {"MiPay", 300000}, {"PayGubun", "신용카드"}, {"Nai", 2}});
        Dm->DbPet->refresh();
        // Exactly one row is expected, so no other pet, stored or pending, may be in the table
        // when this is called.
        QCOMPARE(Dm->DbPet->recordCount(), 1);
    }

    static QStringList buttonCaptions(QDialog& dlg)
    {
        QStringList out;
        // findChildren follows the order in which the children were added, so comparisons against
        // this list also fix the order of the buttons.
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            out << b->text();
        return out;
    }

private Q_SLOTS:
    // Qt Test runs this before each data row as well as each plain case, so no row sees what
    // another one stored.
    void init()
    {
        fixture = std::make_unique<ScreenFixture>(); // today is 2026-12-15
        prompts = &fixture->prompts;
        dbFile = fixture->dbFile;
    }
    void cleanup()
    {
        // Done here rather than left to the next init, where make_unique would build the new
        // fixture before the assignment destroyed the old one.
        fixture.reset();
    }

    // ---- sale -------------------------------------------------------------------------

    void saleMovesOnlyOwingAndVisit_data()
    {
        QTest::addColumn<QString>("price");       // typed; empty = left as it was
        QTest::addColumn<QString>("paid");        // typed; empty = untouched
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("petAmounts");  // SalesPay|InPay|MiPay|PayGubun
        QTest::addColumn<QString>("customerAfter");

        // The customer: Outpay 120,000, points 3,000, owing 50,000, 4 visits, last 2026-11-30.
        QTest::newRow("paid in full") << "500000" << "" << "현금 결제" << "500000.0|500000.0|0.0|현금"
                                      << "120000.0|3000.0|50000.0|5.0|2026-12-15";
        // 500,000 - 200,000 = 300,000 stays owing on the pet, and the customer goes from 50,000 to
        // 350,000. Outpay and points stay put even though money was paid.
        QTest::newRow("part paid by card") << "500000" << "200000" << "카드 결제"
                                           << "500000.0|200000.0|300000.0|신용카드"
                                           << "120000.0|3000.0|350000.0|5.0|2026-12-15";
        // With no price the amounts stay 0 and the owing does not move, yet the visit still
        // counts: 4 becomes 5 and the last date becomes today.
        QTest::newRow("brought in, price 0") << "" << "" << "현금 결제" << "0.0|0.0|0.0|현금"
                                             << "120000.0|3000.0|50000.0|5.0|2026-12-15";
    }
    void saleMovesOnlyOwingAndVisit()
    {
        QFETCH(QString, price);
        QFETCH(QString, paid);
        QFETCH(QString, pressed);
        QFETCH(QString, petAmounts);
        QFETCH(QString, customerAfter);
        addCustomer(50000, "2026-11-30");
        appendPet();

        // The dialog is built and shown directly instead of through execute, so the case can go on
        // checking it after a button press and read result() itself.
        TFrmPetInput dlg;
        activate(dlg);
        QCOMPARE(box(dlg, "SalesDay")->text(), QString("2026-12-15"));
        box(dlg, "PetKinds")->setText("말티즈");
        box(dlg, "PetName")->setText("두부");
        // Only digits are typed; the dashes come from the box, and the stored value checked below
        // is 2019-03-05. Leaving the box fills in the age, 2026 - 2019 = 7.
        typeAndLeave(dlg, "BirthDay", "20190305");
        QCOMPARE(box(dlg, "Nai")->text(), QString("7"));
        if (!price.isEmpty()) {
            typeAndLeave(dlg, "SalesPay", price);
            // Leaving the price box sets the paid amount to the full price, so "paid" only has to
            // be typed for a part payment. Commas are removed because the box may show thousands
            // separators.
            QCOMPARE(box(dlg, "InPay")->text().remove(','), QString("500000"));
        }
        if (!paid.isEmpty())
            typeAndLeave(dlg, "InPay", paid);
        button(dlg, pressed)->click();

        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(petCount(), 1);
        QCOMPARE(pet("SalesPay || '|' || InPay || '|' || MiPay || '|' || PayGubun"), petAmounts);
        QCOMPARE(pet("PetKinds || '|' || PetName || '|' || Name || '|' || BirthDay || '|' || SalesDay || '|' || Nai"),
                 QString("말티즈|두부|김민지|2019-03-05|2026-12-15|7"));
        // ifnull makes a NULL visible as "-". The sale must leave BonusPoint unset, not write 0
        // into it.
        QCOMPARE(pet("ifnull(BonusPoint, '-')"), QString("-"));
        QCOMPARE(customer(), customerAfter);
        QVERIFY(!Dm->DbPet->editing());
        QVERIFY(!Dm->DbGomast->editing());
        // The customer row held in memory must agree with the file, or a later save from the
        // customer screen would start from the old owing.
        QCOMPARE(Dm->DbGomast->fieldByName("MiPay").asFloat(), customerAfter.section('|', 2, 2).toDouble());
        QVERIFY(prompts->entries.isEmpty());
    }

    // Money paid for an animal with no price would be kept as a credit
    // against what the customer owes: the sale asks first. "No" stores
    // nothing and leaves the boxes for the price; "yes" stores the credit.
    void paidWithoutAPriceAsksFirst()
    {
        addCustomer(50000, "2026-11-30");
        appendPet();
        TFrmPetInput dlg;
        activate(dlg);
        box(dlg, "PetName")->setText("두부");
        typeAndLeave(dlg, "InPay", "30000");
        // Owing is price minus paid, 0 - 30,000, and is allowed to go below zero.
        QCOMPARE(box(dlg, "MiPay")->text().remove(','), QString("-30000"));
        // The answer is queued before the click because the question is asked while the click is
        // being handled.
        prompts->answer(false);
        button(dlg, "현금 결제")->click();
        QCOMPARE(prompts->texts("ask"),
                 QStringList{"판매가가 0원입니다.\r입금액 30,000원이 고객의 미수금에서 빠집니다.\r\r이대로 저장하시겠습니까?"});
        QVERIFY(dlg.isVisible());
        // After "no" the cursor waits in the price box, and neither the pet nor the customer's
        // visit has been stored.
        QCOMPARE(QApplication::focusWidget(), box(dlg, "SalesPay"));
        QCOMPARE(petCount(), 0);
        QCOMPARE(customer(), QString("120000.0|3000.0|50000.0|4.0|2026-11-30"));

        prompts->answer(true);
        button(dlg, "현금 결제")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(pet("SalesPay || '|' || InPay || '|' || MiPay"), QString("0.0|30000.0|-30000.0"));
        // The negative owing is added like any other: 50,000 + (-30,000) = 20,000.
        QCOMPARE(customer(), QString("120000.0|3000.0|20000.0|5.0|2026-12-15"));
    }

    void saleCountsAVisitOnlyAfterTheLastOne_data()
    {
        QTest::addColumn<QString>("typedDate");
        QTest::addColumn<QString>("visitsAndLast");
        // The customer last came on 2026-12-01 and has 4 visits.
        QTest::newRow("before the last visit") << "20261110" << "4.0|2026-12-01";
        // The sale date must be strictly later than the last visit, so a second purchase on the
        // same day does not count as another visit.
        QTest::newRow("on the day of the last visit") << "20261201" << "4.0|2026-12-01";
        QTest::newRow("after it") << "20261214" << "5.0|2026-12-14";
    }
    void saleCountsAVisitOnlyAfterTheLastOne()
    {
        QFETCH(QString, typedDate);
        QFETCH(QString, visitsAndLast);
        addCustomer(0, "2026-12-01");
        appendPet();
        TFrmPetInput dlg;
        activate(dlg);
        typeAndLeave(dlg, "SalesDay", typedDate);
        typeAndLeave(dlg, "SalesPay", "100000");
        typeAndLeave(dlg, "InPay", "40000");
        dlg.cashClicked();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Section 2 onwards is owing, visits and last date. The owing rises by 100,000 - 40,000 =
        // 60,000 in every row, including those where the visit does not count and LastDate must
        // not move back.
        QCOMPARE(customer().section('|', 2), "60000.0|" + visitsAndLast);
        QCOMPARE(pet("SalesDay"), box(dlg, "SalesDay")->text());
    }

    void ageFromBirth_data()
    {
        QTest::addColumn<QString>("birth");
        QTest::addColumn<int>("age");
        // Age is the plain difference of years, 2026 - 2019 = 7, without counting the birth year
        // as one.
        QTest::newRow("2019 in 2026, no +1") << "2019-03-05" << 7;
        // Month and day play no part: a birthday later in the current year still gives 0, not -1.
        QTest::newRow("born this year") << "2026-12-31" << 0;
        // -1 stands for "no age can be told". This text is what a date box with fixed dashes holds
        // when nothing was typed.
        QTest::newRow("blank entry") << "    -  -" << -1;
        QTest::newRow("year half typed") << "201 -  -" << -1;
        // The second character is a capital letter O, not a zero.
        QTest::newRow("letters") << "2O19-03-05" << -1;
        QTest::newRow("empty") << "" << -1;
        // 2026 - 2028 would be -2; a year in the future is reported with the same -1 as unreadable
        // text.
        QTest::newRow("a year still to come") << "2028-01-01" << -1;
    }
    void ageFromBirth()
    {
        QFETCH(QString, birth);
        QFETCH(int, age);
        QCOMPARE(petrules::ageFromBirth(birth, 2026), age);
    }

    void birthThatGivesNoAgeKeepsTheAge()
    {
        addCustomer(0, "2026-11-30");
        addSoldPet();
        // The dialog is constructed directly here, so the row is put into edit state first. The
        // cases that go through TFrmPetEdit::execute do not do this themselves.
        Dm->DbPet->edit();
        TFrmPetEdit dlg;
        activate(dlg);
        QLineEdit* birth = box(dlg, "BirthDay");
        birth->setFocus();
        birth->selectAll();
        // Typing over the selection leaves a birth date with only half a year in it. No age
        // follows from that, so the 2 already in the box must survive both leaving the box and
        // applying.
        QTest::keyClicks(birth, "20");
        QTest::keyClick(birth, Qt::Key_Return);
        QCOMPARE(box(dlg, "Nai")->text(), QString("2"));
        dlg.applyClicked();
        QCOMPARE(pet("Nai"), QString("2"));
    }

    // ---- edit ----------------------------------------------------------------------------

    void editMovesOwingByItsChange_data()
    {
        QTest::addColumn<QString>("paid");      // typed into 입금액; empty = untouched
        QTest::addColumn<QString>("petAfter");  // InPay|MiPay|PayGubun|PetName
        QTest::addColumn<QString>("customerOwing");
        // The pet: 500,000, 200,000 paid, 300,000 owing, sold by card.
        // The customer owes 450,000 in all.
        QTest::newRow("owing lowered to 100,000") << "400000" << "400000.0|100000.0|현금|초코" << "250000.0";
        // Owing becomes 500,000 - 100,000 = 400,000, which is 100,000 more than before, so the
        // customer goes from 450,000 to 550,000. The row above goes the other way: 300,000 to
        // 100,000 takes 200,000 off, leaving 250,000.
        QTest::newRow("owing raised to 400,000") << "100000" << "100000.0|400000.0|현금|초코" << "550000.0";
        // The owing is unchanged, so the customer is too. PayGubun is expected as 현금 in all three
        // rows although the pet was stored with 신용카드: applying the edit writes it.
        QTest::newRow("other boxes only") << "" << "200000.0|300000.0|현금|보리" << "450000.0";
    }
    void editMovesOwingByItsChange()
    {
        QFETCH(QString, paid);
        QFETCH(QString, petAfter);
        QFETCH(QString, customerOwing);
        addCustomer(450000, "2026-11-30");
        addSoldPet();
        // Starts at a value no row expects, so the comparison below fails if the handler never
        // ran.
        double remembered = -1;
        QString birthShown;
        // The handler has to be registered before execute, which does not return until the dialog
        // is finished. It captures locals by reference, which holds because it runs inside this
        // case.
        prompts->onDialog<TFrmPetEdit>([&](TFrmPetEdit& dlg) {
            activate(dlg);
            // Read before anything is typed: this is the pet's owing as it was on opening, the
            // base from which the change to the customer is measured.
            remembered = dlg.rememberedMiPay();
            birthShown = box(dlg, "BirthDay")->text();
            if (paid.isEmpty())
                box(dlg, "PetName")->setText("보리");
            else
                typeAndLeave(dlg, "InPay", paid);
            button(dlg, "적  용")->click();
            return dlg.result();
        });
        QCOMPARE(TFrmPetEdit::execute(nullptr), int(QDialog::Accepted));
        QCOMPARE(remembered, 300000.0);
        QCOMPARE(birthShown, QString("2024-05-01"));
        QCOMPARE(pet("InPay || '|' || MiPay || '|' || PayGubun || '|' || PetName"), petAfter);
        QCOMPARE(pet("SalesPay || '|' || SalesDay || '|' || BirthDay"), QString("500000.0|2026-10-01|2024-05-01"));
        // An edit is not a visit, so the count stays 4 and the last date stays 2026-11-30.
        QCOMPARE(customer(), "120000.0|3000.0|" + customerOwing + "|4.0|2026-11-30");
        QVERIFY(!Dm->DbPet->editing());
        QCOMPARE(prompts->texts(), QStringList{"TFrmPetEdit"}); // the dialog, and no message
    }

    // A pet sold for 1,234.567 with nothing paid: applying the edit without
    // typing an amount keeps every amount and the customer's owing to the
    // bit; a typed amount is taken exactly and moves the owing by exactly
    // its change.
    void editKeepsFractionalAmounts_data()
    {
        QTest::addColumn<QString>("paid");  // typed into 입금액; empty = untouched
        QTest::addColumn<bool>("walk");     // the focus passes through the amount boxes
        QTest::newRow("opened and applied") << "" << false;
        QTest::newRow("amount boxes entered and left") << "" << true;
        QTest::newRow("paid typed") << "1,000.5" << true;
    }
    void editKeepsFractionalAmounts()
    {
        QFETCH(QString, paid);
        QFETCH(bool, walk);
        // 0.1 + 0.2 is not exactly 0.3 in binary, so rounding the owing anywhere on its way to the
        // file changes the stored value and is caught.
        const double price = 1234.567, owing = 0.1 + 0.2 + price;
        addCustomer(owing, "2026-11-30");
        insert("Pet", {{"Gono", "00001"}, {"Name", "김민지"}, {"PetName", "초코"}, {"SalesDay", "2026-10-01"},
                       {"SalesPay", price}, {"InPay", 0.0}, {"MiPay", price}});
        Dm->DbPet->refresh();
        prompts->onDialog<TFrmPetEdit>([&](TFrmPetEdit& dlg) {
            activate(dlg);
            if (walk) {
                // Only the focus moves. Ending on Feed makes sure the last amount box, MiPay, is
                // left as well as entered; a box that read back its own shortened display on
                // leaving would lose digits here.
                for (const char* name : {"SalesPay", "InPay", "MiPay", "Feed"})
                    box(dlg, name)->setFocus();
            }
            if (!paid.isEmpty())
                typeAndLeave(dlg, "InPay", paid);
            button(dlg, "적  용")->click();
            return dlg.result();
        });
        QCOMPARE(TFrmPetEdit::execute(nullptr), int(QDialog::Accepted));

        const double inPay = paid.isEmpty() ? 0.0 : QString(paid).remove(',').toDouble();
        const double miPay = paid.isEmpty() ? price : price - inPay;
        // Evaluated left to right as (owing + miPay) - price. Floating-point sums depend on their
        // order, so regrouping this can change the last bit and fail the comparison.
        const double customerOwing = paid.isEmpty() ? owing : owing + miPay - price;
        // 17 significant digits are enough to tell any two different doubles apart, so comparing
        // these texts is an exact comparison, without the tolerance QCOMPARE allows for doubles.
        const auto bits = [](double v) { return QString::number(v, 'g', 17); };
        const auto stored = [&](const QString& sql) { return bits(diskDouble(dbFile, sql)); };
        QCOMPARE(stored("SELECT SalesPay FROM Pet"), bits(price));
        QCOMPARE(stored("SELECT InPay FROM Pet"), bits(inPay));
        QCOMPARE(stored("SELECT MiPay FROM Pet"), bits(miPay));
        QCOMPARE(stored("SELECT MiPay FROM Gomast WHERE Gono = '00001'"), bits(customerOwing));
        QCOMPARE(bits(Dm->DbGomast->fieldByName("MiPay").asFloat()), bits(customerOwing));
        QCOMPARE(prompts->texts(), QStringList{"TFrmPetEdit"}); // the dialog, and no message
    }

    // Typed fractional amounts in a sale reach the pet and the customer's
    // owing exactly, however the boxes show them afterwards.
    void saleTakesTypedFractionsExactly_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("paid");  // empty = left as the price rule set it
        QTest::newRow("paid in full") << "1,234.567" << "";
        QTest::newRow("part paid") << "1,234.567" << "1,000.5";
        QTest::newRow("points-sized amounts") << "25.025" << "0.1";
    }
    void saleTakesTypedFractionsExactly()
    {
        QFETCH(QString, price);
        QFETCH(QString, paid);
        const double start = 0.1 + 0.2;
        addCustomer(start, "2026-11-30");
        appendPet();
        TFrmPetInput dlg;
        activate(dlg);
        box(dlg, "PetName")->setText("두부");
        typeAndLeave(dlg, "SalesPay", price);
        if (!paid.isEmpty())
            typeAndLeave(dlg, "InPay", paid);
        // Passing through the boxes again after typing checks that the typed value, not the text
        // the box now shows, is what gets saved.
        for (const char* name : {"InPay", "MiPay", "Feed"}) // entered and left once more
            box(dlg, name)->setFocus();
        dlg.cashClicked();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        const double p = QString(price).remove(',').toDouble();
        // With nothing typed the paid amount follows the price, so p - in is exactly 0 and the
        // customer's owing keeps its starting bits.
        const double in = paid.isEmpty() ? p : QString(paid).remove(',').toDouble();
        const auto bits = [](double v) { return QString::number(v, 'g', 17); };
        const auto stored = [&](const QString& sql) { return bits(diskDouble(dbFile, sql)); };
        QCOMPARE(stored("SELECT SalesPay FROM Pet"), bits(p));
        QCOMPARE(stored("SELECT InPay FROM Pet"), bits(in));
        QCOMPARE(stored("SELECT MiPay FROM Pet"), bits(p - in));
        // The difference is taken first and then added, the grouping this exact comparison depends
        // on.
        QCOMPARE(stored("SELECT MiPay FROM Gomast WHERE Gono = '00001'"), bits(start + (p - in)));
    }

    // ---- leaving without saving, refusals, failures ---------------------------------------------

    void cancelLeavesNothing_data()
    {
        QTest::addColumn<bool>("sale");
        QTest::newRow("sale") << true;
        QTest::newRow("edit") << false;
    }
    void cancelLeavesNothing()
    {
        QFETCH(bool, sale);
        addCustomer(450000, "2026-11-30");
        addSoldPet();
        // Joins all pets into one text, so a leftover extra row shows up as well as a changed one.
        const QString before = disk("SELECT group_concat(PetName || InPay || MiPay) FROM Pet");
        const QString customerBefore = customer();
        // Takes the base QDialog so that one handler serves both dialogs; the boxes and the button
        // are found by name and caption.
        auto fillAndCancel = [&](QDialog& dlg) {
            activate(dlg);
            box(dlg, "PetName")->setText("두부");
            typeAndLeave(dlg, "SalesPay", "700000");
            typeAndLeave(dlg, "InPay", "100");
            button(dlg, "취  소")->click();
            return dlg.result();
        };
        int result;
        if (sale) {
            // The sale starts with a pending row beside the sold pet. Cancelling has to drop that
            // row, which is why one record and the name 초코 are expected at the end.
            appendPet();
            prompts->onDialog<TFrmPetInput>(fillAndCancel);
            result = TFrmPetInput::execute(nullptr);
        } else {
            prompts->onDialog<TFrmPetEdit>(fillAndCancel);
            result = TFrmPetEdit::execute(nullptr);
        }
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(prompts->texts("dialog"), QStringList{sale ? "TFrmPetInput" : "TFrmPetEdit"});
        QCOMPARE(disk("SELECT group_concat(PetName || InPay || MiPay) FROM Pet"), before);
        QCOMPARE(customer(), customerBefore);
        QVERIFY(!Dm->DbPet->editing());
        QCOMPARE(Dm->DbPet->recordCount(), 1);
        QCOMPARE(Dm->DbPet->fieldByName("PetName").asString(), QString("초코"));
    }

    void moneyBoxRefusesText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("leaveFirst");
        QTest::newRow("price, left") << "SalesPay" << "판매가" << true;
        QTest::newRow("paid, left") << "InPay" << "입금액" << true;
        QTest::newRow("owing, saved at once") << "MiPay" << "미수금액" << false;
        QTest::newRow("price, saved at once") << "SalesPay" << "판매가" << false;
    }
    void moneyBoxRefusesText()
    {
        QFETCH(QString, field);
        QFETCH(QString, caption);
        QFETCH(bool, leaveFirst);
        addCustomer(0, "2026-11-30");
        appendPet();
        TFrmPetInput dlg;
        activate(dlg);
        typeAndLeave(dlg, "SalesPay", "90000");
        typeAndLeave(dlg, "InPay", "30000");
        QLineEdit* bad = box(dlg, field);
        if (leaveFirst) {
            // "5O0" contains the letter O, so it looks like 500 but is no number.
            typeAndLeave(dlg, field, "5O0");
            QVERIFY(bad->hasFocus()); // sent back to be corrected
        } else {
            // setText does not leave the box, so here the save itself is the first to meet the bad
            // text and must refuse it.
            bad->setText("5O0");
            dlg.cashClicked();
        }

        // One message only: being refused and sent back to the box must not raise a second one.
        QCOMPARE(prompts->texts("error").size(), 1);
        QVERIFY2(prompts->last().contains(caption), qPrintable(prompts->last()));
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.result() != QDialog::Accepted);
        QCOMPARE(petCount(), 0);
        QCOMPARE(customer(), QString("120000.0|3000.0|0.0|4.0|2026-11-30"));
        // No amount moved on the refused text, and the box is usable again.
        QCOMPARE(box(dlg, "SalesPay")->text().remove(','), QString("90000"));
        QCOMPARE(box(dlg, "InPay")->text().remove(','), QString("30000"));
        QCOMPARE(box(dlg, "MiPay")->text().remove(','), QString("60000"));
        // The new row is still pending after the refusal, so the corrected save below can go
        // through without a new append.
        QCOMPARE(Dm->DbPet->state(), Table::State::Insert);
        bad->setText("80000");
        dlg.cashClicked();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // What was entered in the box is what is stored. In the MiPay row that means 80,000 is
        // kept, although price minus paid would be 90,000 - 30,000 = 60,000.
        QCOMPARE(pet(field), QString("80000.0"));
    }

    void failedSaveKeepsTheEntries()
    {
        addCustomer(50000, "2026-11-30");
        appendPet();
        TFrmPetInput dlg;
        activate(dlg);
        box(dlg, "PetName")->setText("두부");
        typeAndLeave(dlg, "SalesPay", "500000");
        typeAndLeave(dlg, "InPay", "200000");
        // Makes each customer update on this connection fail while pet inserts still work, so the
        // save breaks on one half only. A TEMP trigger lives in the connection, not in the
        // database file.
        Dm->db()->exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON Gomast BEGIN SELECT RAISE(ABORT, 'refused'); END");

        dlg.cardClicked();

        QCOMPARE(prompts->texts("error").size(), 1);
        QVERIFY(dlg.isVisible());
        QCOMPARE(petCount(), 0); // the pet went back with the customer
        QCOMPARE(customer(), QString("120000.0|3000.0|50000.0|4.0|2026-11-30"));
        QCOMPARE(Dm->DbPet->state(), Table::State::Insert);
        QCOMPARE(box(dlg, "PetName")->text(), QString("두부"));
        QCOMPARE(box(dlg, "MiPay")->text().remove(','), QString("300000"));

        Dm->db()->exec("DROP TRIGGER refuse");
        // The same dialog saves once the trigger is gone. The owing ends at 50,000 + 300,000 =
        // 350,000 with one pet and one visit added, so the failed attempt left nothing behind to
        // be counted twice.
        dlg.cardClicked();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(petCount(), 1);
        QCOMPARE(pet("PetName || '|' || MiPay || '|' || PayGubun"), QString("두부|300000.0|신용카드"));
        QCOMPARE(customer(), QString("120000.0|3000.0|350000.0|5.0|2026-12-15"));
    }

    // ---- the dialogs themselves -------------------------------------------------------------------

    void enterWalksTheBoxes()
    {
        addCustomer(0, "2026-11-30");
        appendPet();
        TFrmPetInput dlg;
        activate(dlg);
        QCOMPARE(dlg.windowTitle(), QString("애완동물 분양"));
        QCOMPARE(buttonCaptions(dlg), QStringList({"현금 결제", "카드 결제", "취  소"}));
        // The dialog opens in PetKinds, not in the first box, because the sale date is already
        // filled in.
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("PetKinds"));
        const QStringList expected{"SalesDay", "PetKinds", "PetName", "Memo", "BirthDay", "Sex",
                                   "Nai",      "SalesPay", "InPay",   "MiPay", "Feed",  "Mcolor"};
        box(dlg, "SalesDay")->setFocus();
        QStringList walked{QApplication::focusWidget()->objectName()};
        // Bounded by the number of names, so a focus that gets stuck repeats a name and fails the
        // comparison instead of looping forever.
        while (walked.size() < expected.size()) {
            // Return and Down take turns, so both keys are shown to move forward. Sex is reached
            // when six names are collected, an even count that would pick Down, hence the
            // exception for it.
            QWidget* w = QApplication::focusWidget();
            // The sex list keeps its arrows for its choices.
            QTest::keyClick(w, walked.size() % 2 || w->objectName() == "Sex" ? Qt::Key_Return : Qt::Key_Down);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, expected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("Feed"));
        // None of the Return presses may have triggered a button and closed the dialog.
        QVERIFY(dlg.isVisible());
        QVERIFY(box(dlg, "PetName")->property("hangulInput").toBool());
        QVERIFY(!box(dlg, "SalesPay")->property("hangulInput").toBool());
        QVERIFY(box(dlg, "Gono")->isReadOnly());
        QCOMPARE(box(dlg, "Gono")->text(), QString("00001"));
        QCOMPARE(box(dlg, "Name")->text(), QString("김민지"));

        // The sale is given up first because addSoldPet expects its own row to be the only one in
        // the table.
        dlg.reject();
        addSoldPet();
        Dm->DbPet->edit();
        TFrmPetEdit edit;
        QCOMPARE(edit.windowTitle(), QString("애완동물 정보 수정"));
        QCOMPARE(buttonCaptions(edit), QStringList({"적  용", "취  소"}));
    }
};

// Supplies main with the QApplication the dialogs need. The moc file is included below because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstPets)
#include "tst_pets.moc"
