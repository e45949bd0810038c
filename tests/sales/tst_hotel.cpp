// The pet hotel: check-in (a stay and a visit), changing a stay, and the
// check-out that prices the days, settles the stay's own customer and
// removes the stay, all together.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "ShopRows.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "sales/Settlement.h"
#include "sales/ui/uCheckIn.h"
#include "sales/ui/uCheckOut.h"
#include "store/Database.h"
#include "store/TableModel.h"
#include "store/uDm.h"
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>

using namespace store;

// Drives the check-in and check-out dialogs on a new fixture for each run and compares the outcome
// with the rows on disk. A test first registers a script with prompts, then calls execute or
// executeEdit; the script works the open dialog, and the checks after the call look at what was
// stored. The tests share two things: the tables in Dm, whose current row decides which customer,
// stay or rate a dialog takes, and the global sale result. init puts both into a known state, so a
// test needs no other test to have run before it.
class TstHotel : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    ScriptedPrompter* prompts = nullptr;

    // Reads by the path of the database file instead of through the tables in Dm, so a row still
    // being edited in a table does not pass for a saved one.
    QString disk(const QString& sql) const { return diskValue(fixture->dbFile, sql); }
    // Outpay|MiPay|BonusJanPay|Incount|LastDate of a customer on disk.
    QString totals(const QString& gono) const
    {
        // Joining five columns lets one compare catch a change in any of them. SQLite prints REAL
        // values with a decimal point, hence 1000.0 and a visit count of 4.0 in the expected
        // texts. A NULL in one column would make the whole text NULL.
        return disk(QString("SELECT Outpay || '|' || MiPay || '|' || BonusJanPay || '|' || Incount || '|' || "
                            "LastDate FROM Gomast WHERE Gono = '%1'")
                        .arg(gono));
    }
    // Every stay on disk, "Gono:PetName", in check-in order.
    QString stays() const
    {
        // With no stays left the join gives an empty text, which the tests compare with QString()
        // to show that the stay was removed.
        QStringList out;
        for (const QVariant& v : diskRows(fixture->dbFile, "SELECT Gono || ':' || PetName FROM Hotel ORDER BY No"))
            out << v.toString();
        return out.join(",");
    }
    QString finished() const
    {
        // There is no WHERE clause, so the text stands for the check-out just made only while
        // InoutChk holds a single row.
        return disk("SELECT Gono || '|' || Name || '|' || PetKinds || '|' || PetName || '|' || InTime || '|' || "
                    "OutTime || '|' || Term || '|' || Danga || '|' || OutPay || '|' || InPay || '|' || MiPay || "
                    "'|' || BonusPoint || '|' || PayGubun FROM InoutChk");
    }
    // Pet kind, telephone and planned check-out day are fixed; a test varies the customer, the pet
    // and the check-in day. inTime is stored as given, which lets a test plant a stay whose
    // check-in is not a valid date.
    void addStay(const QString& gono, const QString& name, const QString& pet, const QString& inTime)
    {
        Dm->db()->exec("INSERT INTO Hotel (Gono, Name, PetKinds, PetName, Tel, InTime, OutTime) "
                       "VALUES (?, ?, '푸들', ?, '02-111-2222', ?, '2024-05-09')",
                       {gono, name, pet, inTime});
        // The INSERT goes straight to the database, past DbHotel, so the table has to read again
        // before a dialog can show the new stay.
        Dm->DbHotel->refresh();
    }
    // Moves the current row of DbHotel, the one the check-out grid works on. A failed QVERIFY
    // marks the test as failed but returns from this helper alone.
    static void selectStay(const QString& pet) { QVERIFY(Dm->DbHotel->locate("PetName", pet, false)); }

    // Drops the thousands separators, so a box showing 60,000 compares as 60000.
    static QString amount(QDialog& dlg, const QString& name) { return box(dlg, name)->text().remove(','); }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so the rows of
    // one table do not see each other's changes.
    void init()
    {
        // The clock is set to 2024-05-03. The expected default dates, day counts and last visits
        // below are worked out from that day.
        fixture = std::make_unique<ScreenFixture>(QDateTime(QDate(2024, 5, 3), QTime(10, 30)));
        // A plain pointer into the fixture; it is valid until cleanup destroys the fixture.
        prompts = &fixture->prompts;
        Database* db = Dm->db();
        db->exec("INSERT INTO Gomast (Gono, Name, Tel1, Handphone, Outpay, MiPay, BonusJanPay, Incount, LastDate) "
                 "VALUES ('00001', '김하나', '02-333-4444', '010-1111-2222', 1000, 500, 10, 4, '2024-04-20')");
        db->exec("INSERT INTO Gomast (Gono, Name, Outpay, MiPay, BonusJanPay, Incount, LastDate) "
                 "VALUES ('00002', '박둘', 0, 0, 0, 1, '2024-04-01')");
        // The order of the two pets matters: the check-in test expects 초코 first in the lists and
        // picks 말티즈 and 보리 by index 1.
        db->exec("INSERT INTO Pet (Gono, Name, PetKinds, PetName) VALUES ('00001', '김하나', '푸들', '초코')");
        db->exec("INSERT INTO Pet (Gono, Name, PetKinds, PetName) VALUES ('00001', '김하나', '말티즈', '보리')");
        db->exec("INSERT INTO CarePay (Code, CareName, OutPay) VALUES (1, '소형', 20000)");
        // 1001 is not a round price on purpose of the sums below: 2.5 percent of it is 25.025,
        // which shows whether points get rounded.
        db->exec("INSERT INTO CarePay (Code, CareName, OutPay) VALUES (2, '대형', 1001)");
        // The rows above were inserted by SQL, so the tables must be refreshed before locate can
        // find the customer.
        for (Table* t : Dm->tables())
            t->refresh();
        // Makes 00001 the current customer. Check-in fills its boxes from this row, and the
        // check-out tests use it as the customer who must not be charged for someone else's stay.
        QVERIFY(Dm->DbGomast->locate("Gono", "00001", false));
        // The result is global and outlives the fixture; without the reset, SaleDone from an
        // earlier test would still be set.
        sales::saleResult() = sales::SaleResult();
    }
    void cleanup() { fixture.reset(); }

    // ---- check-in ------------------------------------------------------------------

    void checkInSavesTheStayAndCountsAVisit_data()
    {
        QTest::addColumn<QString>("inDate");   // typed; empty = today left alone
        QTest::addColumn<QString>("visits");   // Incount|LastDate after
        // The customer starts with 4 visits, the last on 2024-04-20. A check-in today makes that 5
        // and moves the date.
        QTest::newRow("today") << "" << "5.0|2024-05-03";
        // 2024-04-10 lies before the last visit, so neither the count nor the date moves, although
        // the stay itself is saved.
        QTest::newRow("before the last visit") << "20240410" << "4.0|2024-04-20";
    }
    void checkInSavesTheStayAndCountsAVisit()
    {
        QFETCH(QString, inDate);
        QFETCH(QString, visits);
        // The script has to be registered before execute, because it runs while execute has the
        // dialog open. Its captures by reference hold since execute returns within this function.
        prompts->onDialog<TFrmCheckIn>([&](TFrmCheckIn& d) {
            activate(d);
            QCOMPARE(d.windowTitle(), QString("동물호텔 체크인"));
            QCOMPARE(box(d, "Gono")->text() + "|" + box(d, "Name")->text() + "|" + box(d, "Tel")->text() + "|"
                         + box(d, "Handphone")->text(),
                     QString("00001|김하나|02-333-4444|010-1111-2222"));
            QVERIFY(box(d, "Gono")->isReadOnly());
            QCOMPARE(box(d, "InTime")->text(), QString("2024-05-03"));
            QVERIFY(d.findChild<DateEdit*>("OutTime")->isBlank());
            QCOMPARE(list(d, "PetKinds")->count(), 2);
            QCOMPARE(list(d, "PetKinds")->itemText(1), QString("말티즈"));
            QCOMPARE(list(d, "PetName")->itemText(0), QString("초코"));
            // Index 1 in both lists is the same seeded pet, the 말티즈 named 보리, so the saved row
            // shows that the choice was taken and not the first entry.
            list(d, "PetKinds")->setCurrentIndex(1);
            list(d, "PetName")->setCurrentIndex(1);
            if (!inDate.isEmpty())
                typeAndLeave(d, "InTime", inDate);
            // Typed as eight digits; the row on disk must hold 2024-05-06.
            typeAndLeave(d, "OutTime", "20240506");
            d.findChild<QPlainTextEdit*>("Memo")->setPlainText("겁이 많음");
            d.applyClicked();
        });
        QCOMPARE(TFrmCheckIn::execute(nullptr), int(QDialog::Accepted));
        const QString in = inDate.isEmpty() ? "2024-05-03" : "2024-04-10";
        QCOMPARE(disk("SELECT Gono || '|' || Name || '|' || Tel || '|' || Handphone || '|' || PetKinds || '|' || "
                      "PetName || '|' || InTime || '|' || OutTime || '|' || Memo FROM Hotel"),
                 QString("00001|김하나|02-333-4444|010-1111-2222|말티즈|보리|%1|2024-05-06|겁이 많음").arg(in));
        QCOMPARE(totals("00001"), "1000.0|500.0|10.0|" + visits);
        // The prompter logs the opened dialog as an entry too, so a size of 1 means that no
        // message or error came up.
        QVERIFY(prompts->entries.size() == 1);   // the dialog, no message
    }

    // A check-in date that is no date is refused; closing writes nothing.
    void checkInRefusesABadDateAndClosingWritesNothing()
    {
        prompts->onDialog<TFrmCheckIn>([&](TFrmCheckIn& d) {
            list(d, "PetName")->setCurrentText("초코");
            // There is no month 13. setText puts the text in without typing or leaving the box, so
            // the check has to happen when the entry is applied.
            box(d, "InTime")->setText("2024-13-01");
            d.applyClicked();
            QCOMPARE(prompts->last(), QString("입실일을 바르게 입력하세요.\r2024-13-01"));
            // A dialog's result is Rejected until it is accepted, so this shows that the refusal
            // left it open. DbHotel is still editing for the same reason: the user can correct the
            // date.
            QCOMPARE(d.result(), int(QDialog::Rejected));
            QCOMPARE(disk("SELECT count(*) FROM Hotel"), QString("0"));
            QVERIFY(Dm->DbHotel->editing());
        });
        QCOMPARE(TFrmCheckIn::execute(nullptr), int(QDialog::Rejected));
        QCOMPARE(disk("SELECT count(*) FROM Hotel"), QString("0"));
        QCOMPARE(totals("00001"), QString("1000.0|500.0|10.0|4.0|2024-04-20"));
        // Closing must also end the pending edit, or the shared table would still hold a
        // half-filled stay for the next screen.
        QVERIFY(!Dm->DbHotel->editing());
    }

    // Changing a stay rewrites it in place; the visit goes to the stay's own
    // customer only.
    void changingAStayRewritesIt_data()
    {
        QTest::addColumn<QString>("gono");
        QTest::addColumn<QString>("first");    // totals of 00001 after
        // The new check-in day, 2024-05-02, is later than the last visit on 2024-04-20, so 4
        // visits become 5.
        QTest::newRow("own stay") << "00001" << "1000.0|500.0|10.0|5.0|2024-05-02";
        QTest::newRow("another customer's stay") << "00002" << "1000.0|500.0|10.0|4.0|2024-04-20";
    }
    void changingAStayRewritesIt()
    {
        QFETCH(QString, gono);
        QFETCH(QString, first);
        // The name matches no customer and the stay is the sole row in Hotel, so executeEdit has
        // just this one to open.
        addStay(gono, "누구", "구름", "2024-05-01");
        prompts->onDialog<TFrmCheckIn>([&](TFrmCheckIn& d) {
            QCOMPARE(box(d, "Gono")->text(), gono);
            QCOMPARE(box(d, "InTime")->text(), QString("2024-05-01"));
            QCOMPARE(box(d, "OutTime")->text(), QString("2024-05-09"));
            box(d, "InTime")->setText("2024-05-02");
            // An emptied check-out day is allowed. It is stored as the blank date mask, spaces and
            // dashes, and not as an empty text.
            box(d, "OutTime")->setText("");
            d.applyClicked();
        });
        QCOMPARE(TFrmCheckIn::executeEdit(nullptr), int(QDialog::Accepted));
        // The count of 1 shows that the stay was rewritten and not added a second time.
        QCOMPARE(disk("SELECT count(*) || '|' || PetName || '|' || InTime || '|' || OutTime FROM Hotel"),
                 QString("1|구름|2024-05-02|    -  -"));
        QCOMPARE(totals("00001"), first);
        // The same for both data rows: with 00001 as the current customer, changing a stay of
        // 00002 counts no visit for 00002 either.
        QCOMPARE(totals("00002"), QString("0.0|0.0|0.0|1.0|2024-04-01"));
    }

    // ---- check-out -----------------------------------------------------------------

    // Another customer's pet: days counted, a rate picked from the list, the
    // date changed afterwards (both amounts follow), and that customer settled.
    void checkOutSettlesTheStaysOwnCustomer()
    {
        setRate("CreditHotel", 2.5);
        // The stay of 00001 is there to show that picking and removing go by the chosen stay and
        // not by the current customer.
        addStay("00001", "김하나", "초코", "2024-05-02");
        addStay("00002", "박둘", "구름", "2024-05-01");
        prompts->onDialog<TFrmCheckOut>([&](TFrmCheckOut& d) {
            activate(d);
            QCOMPARE(d.windowTitle(), QString("동물 호텔 체크 아웃"));
            QCOMPARE(grid(d, "Stays")->model()->rowCount(), 2);
            QCOMPARE(box(d, "OutTime")->text(), QString("2024-05-03"));
            DbGrid* rates = grid(d, "CareRates");
            QVERIFY(!rates->isVisible());
            selectStay("구름");
            QTest::keyClick(grid(d, "Stays"), Qt::Key_Return);
            // Both the first and the last day count: 2024-05-01 to 2024-05-03 is a difference of
            // 2, plus 1, so 3 days.
            QCOMPARE(box(d, "Term")->text(), QString("3"));
            QCOMPARE(box(d, "Gono")->text() + box(d, "PetName")->text(), QString("00002구름"));
            // The daily rate box is empty: the rate list opens over the boxes.
            QVERIFY(rates->isVisible());
            QCOMPARE(QApplication::focusWidget(), rates);
            QVERIFY(Dm->DbCarePay->locate("CareName", "소형", false));
            QTest::keyClick(rates, Qt::Key_Return);
            QVERIFY(!rates->isVisible());
            // 3 days at 20000 make 60000. The paid box is filled with the full amount, nothing is
            // left owing and the kind starts as cash.
            QCOMPARE(amount(d, "Danga") + "|" + amount(d, "OutPay") + "|" + amount(d, "InPay") + "|"
                         + amount(d, "MiPay") + "|" + list(d, "PayGubun")->currentText(),
                     QString("20000|60000|60000|0|현금"));
            QCOMPARE(QApplication::focusWidget(), box(d, "InPay"));
            // A part payment is typed first so that the next step can show it being replaced.
            typeAndLeave(d, "InPay", "50000");
            // One more night: both amounts again, what was typed as paid too.
            typeAndLeave(d, "OutTime", "20240504");
            // 2024-05-01 to 2024-05-04 is 4 days, and 4 times 20000 is 80000. The 50000 typed as
            // paid is overwritten by the new total.
            QCOMPARE(box(d, "Term")->text(), QString("4"));
            QCOMPARE(amount(d, "OutPay") + "|" + amount(d, "InPay"), QString("80000|80000"));
            // Paid and owing are both set by hand here, after the last change of date, as a later
            // change would fill in the paid amount again.
            box(d, "InPay")->setText("70000");
            box(d, "MiPay")->setText("10000");
            list(d, "PayGubun")->setCurrentText("신용카드");
            d.checkOutClicked();
        });
        QCOMPARE(TFrmCheckOut::execute(nullptr), int(QDialog::Accepted));
        // The points come from the amount paid at the credit card rate: 2.5 percent of 70000 is
        // 1750, not 2000 as the full 80000 would give.
        QCOMPARE(finished(),
                 QString("00002|박둘|푸들|구름|2024-05-01|2024-05-04|4|20000.0|80000.0|70000.0|10000.0|1750.0|신용카드"));
        QCOMPARE(stays(), QString("00001:초코"));
        // From zero, the customer gains the charge of 80000, the 10000 owing and the 1750 points.
        // Visits go from 1 to 2 and the last visit is the check-out day.
        QCOMPARE(totals("00002"), QString("80000.0|10000.0|1750.0|2.0|2024-05-04"));
        QCOMPARE(totals("00001"), QString("1000.0|500.0|10.0|4.0|2024-04-20"));
        // A completed check-out leaves the stay's customer as the current one, in place of 00001.
        QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), QString("00002"));
        const sales::SaleResult& r = sales::saleResult();
        // SaleAmount carries the full charge of 80000 and not the 70000 paid; SaleMonthDay is the
        // month and day of the check-out, 0504.
        QCOMPARE(QString("%1|%2|%3|%4|%5").arg(r.SaleDone).arg(r.SaleKind).arg(r.SaleAmount).arg(r.SalePoint)
                     .arg(r.SaleMonthDay),
                 QString("1| 호텔|80000|1750|0504"));
        QVERIFY(prompts->texts("message").isEmpty());
        QVERIFY(!Dm->DbInoutChk->editing());
    }

    // The rate list is shared with the price-list screen: it opens on its
    // first rate whatever row was last added there, so a quick Enter charges
    // that rate; Home and End move in it. A stay's home number never typed
    // shows as nothing.
    void rateListOpensAtItsTop()
    {
        addStay("00002", "박둘", "구름", "2024-05-01");
        Dm->db()->exec("UPDATE Hotel SET Tel = ')-'");
        Dm->DbHotel->refresh();
        // Leaves the shared table on 대형, the last rate. If the list opened there, the row check
        // below would find 1 instead of 0.
        Dm->DbCarePay->last();
        prompts->onDialog<TFrmCheckOut>([&](TFrmCheckOut& d) {
            activate(d);
            DbGrid* stays = grid(d, "Stays");
            // Field positions in the table and columns in the grid need not match, so the column
            // is looked up from the field.
            const int tel = static_cast<store::TableModel*>(stays->model())->columnOf(Dm->DbHotel->fieldIndex("Tel"));
            QCOMPARE(stays->cellText(stays->model()->index(0, tel)), QString());
            QTest::keyClick(stays, Qt::Key_Return);
            DbGrid* rates = grid(d, "CareRates");
            QVERIFY(rates->isVisible());
            QCOMPARE(rates->currentIndex().row(), 0);
            QTest::keyClick(rates, Qt::Key_End);
            QCOMPARE(Dm->DbCarePay->fieldByName("CareName").asString(), QString("대형"));
            QTest::keyClick(rates, Qt::Key_Home);
            // Home has gone back to 소형, so Enter charges 20000 for 3 days, 60000.
            QTest::keyClick(rates, Qt::Key_Return);
            QCOMPARE(amount(d, "Danga") + "|" + amount(d, "OutPay"), QString("20000|60000"));
        });
        TFrmCheckOut::execute(nullptr);
        // The script makes no check-out, so the log is what shows that the dialog opened, and that
        // it opened once.
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmCheckOut"});
    }

    // Days and amounts at the edges: the same day is one day, a check-out
    // before the check-in gives no more than 0 and no message, and fractional
    // points stay as they are.
    void daysChargedAtTheEdges_data()
    {
        QTest::addColumn<QString>("outDate");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("row");   // Term|OutPay|InPay|BonusPoint
        // One day at 1001, and 2.5 percent of it is 25.025 points, kept with its fraction.
        QTest::newRow("same day") << "20240501" << "1" << "1|1001.0|1001.0|25.025";
        QTest::newRow("out before in") << "20240430" << "0" << "0|0.0|0.0|0.0";
        // The difference is -2 days, plus 1 gives -1, and the amounts and points turn negative
        // with it: -1001 and -25.025. One day before the check-in gives exactly 0.
        QTest::newRow("two days before") << "20240429" << "-1" << "-1|-1001.0|-1001.0|-25.025";
    }
    void daysChargedAtTheEdges()
    {
        QFETCH(QString, outDate);
        QFETCH(QString, term);
        QFETCH(QString, row);
        setRate("CashHotel", 2.5);
        addStay("00001", "김하나", "초코", "2024-05-01");
        prompts->onDialog<TFrmCheckOut>([&](TFrmCheckOut& d) {
            activate(d);
            // The check-out day is set before the stay is picked, as picking is what counts the
            // days.
            box(d, "OutTime")->setText(outDate);
            d.pickStay();
            QCOMPARE(box(d, "Term")->text(), term);
            // pickRate charges the current row of DbCarePay, so the rate has to be located first.
            QVERIFY(Dm->DbCarePay->locate("CareName", "대형", false));
            d.pickRate();
            d.checkOutClicked();
        });
        QCOMPARE(TFrmCheckOut::execute(nullptr), int(QDialog::Accepted));
        QCOMPARE(disk("SELECT Term || '|' || OutPay || '|' || InPay || '|' || BonusPoint FROM InoutChk"), row);
        QVERIFY(prompts->texts("message").isEmpty());
        QCOMPARE(stays(), QString());
    }

    // Refusals keep the dialog and write nothing; closing leaves the stay.
    void refusedCheckOutWritesNothing_data()
    {
        QTest::addColumn<QString>("inTime");   // the stay's check-in
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // With no box named, the refusal is expected already when the stay is picked: 2024-5-1
        // lacks the leading zeros of a stored date.
        QTest::newRow("check-in not a date") << "2024-5-1" << "" << "" << "호텔기간에 문제가 있습니다.";
        QTest::newRow("kind emptied") << "2024-05-01" << "PayGubun" << "" << "입금구분을 선택하세요";
        QTest::newRow("kind not offered") << "2024-05-01" << "PayGubun" << "적립금" << "입금구분을 선택하세요";
        QTest::newRow("paid not a number") << "2024-05-01" << "InPay" << "6만" << "'6만'은(는) 올바른 금액이 아닙니다. (입금금액)";
        QTest::newRow("check-out not a date") << "2024-05-01" << "OutTime" << "2024-02-30"
                                              << "퇴실일을 바르게 입력하세요.\r2024-02-30";
    }
    void refusedCheckOutWritesNothing()
    {
        QFETCH(QString, inTime);
        // This local name hides the box helper, hence the calls written ::box below.
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        addStay("00002", "박둘", "구름", inTime);
        prompts->onDialog<TFrmCheckOut>([&](TFrmCheckOut& d) {
            d.pickStay();
            // Nothing more can be filled in for this row. Returning without accepting closes the
            // dialog, and the checks after execute still apply.
            if (box.isEmpty()) {
                QCOMPARE(prompts->last(), message);
                QCOMPARE(::box(d, "Term")->text(), QString());
                return;
            }
            // A rate is picked so that the amounts are filled in and the box changed next is the
            // one thing wrong.
            d.pickRate();
            if (box == "PayGubun")
                list(d, box)->setCurrentText(typed);
            else
                ::box(d, box)->setText(typed);
            d.checkOutClicked();
            QCOMPARE(prompts->last(), message);
            QCOMPARE(d.result(), int(QDialog::Rejected));
            QVERIFY(Dm->DbInoutChk->editing());
            // The screen's customer did not move.
            QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), QString("00001"));
        });
        QCOMPARE(TFrmCheckOut::execute(nullptr), int(QDialog::Rejected));
        QCOMPARE(disk("SELECT count(*) FROM InoutChk"), QString("0"));
        QCOMPARE(stays(), QString("00002:구름"));
        QCOMPARE(totals("00002"), QString("0.0|0.0|0.0|1.0|2024-04-01"));
        QVERIFY(!Dm->DbInoutChk->editing());
        // init cleared the result, so SaleDone still being false shows that the refused check-out
        // reported no sale.
        QVERIFY(!sales::saleResult().SaleDone);
    }

    // The finished stay, the customer and the stay's removal go together: a
    // removal that fails takes the rest back, and the dialog can try again.
    void checkOutIsOneStep()
    {
        addStay("00002", "박둘", "구름", "2024-05-01");
        // RAISE(ABORT) undoes just the failing DELETE. The finished stay and the totals go back
        // only if the check-out puts the three writes in one transaction and rolls it back.
        Dm->db()->exec("CREATE TRIGGER refuse BEFORE DELETE ON Hotel BEGIN SELECT RAISE(ABORT, 'forced'); END");
        prompts->onDialog<TFrmCheckOut>([&](TFrmCheckOut& d) {
            d.pickStay();
            d.pickRate();
            d.checkOutClicked();
            QCOMPARE(prompts->entries.last().kind, QString("error"));
            QCOMPARE(disk("SELECT count(*) FROM InoutChk"), QString("0"));
            QCOMPARE(stays(), QString("00002:구름"));
            QCOMPARE(totals("00002"), QString("0.0|0.0|0.0|1.0|2024-04-01"));
            // The entry is still in the boxes after the failure, so the second click needs no new
            // input.
            QCOMPARE(amount(d, "OutPay"), QString("60000"));
            Dm->db()->exec("DROP TRIGGER refuse");
            d.checkOutClicked();
        });
        QCOMPARE(TFrmCheckOut::execute(nullptr), int(QDialog::Accepted));
        // A count of 1 shows that the failed first try left no row behind.
        QCOMPARE(disk("SELECT count(*) || '|' || OutPay FROM InoutChk"), QString("1|60000.0"));
        QCOMPARE(stays(), QString());
        // 3 days at 20000, paid in cash: 10 percent of 60000 gives 6000 points.
        QCOMPARE(totals("00002"), QString("60000.0|0.0|6000.0|2.0|2024-05-03"));   // CashHotel 10 by default
    }

    // A stay whose customer is gone: the finished stay is kept, no totals move.
    void checkOutWithoutItsCustomer()
    {
        // No row in Gomast has the number 00009.
        addStay("00009", "떠난분", "구름", "2024-05-01");
        prompts->onDialog<TFrmCheckOut>([&](TFrmCheckOut& d) {
            d.pickStay();
            d.pickRate();
            d.checkOutClicked();
        });
        QCOMPARE(TFrmCheckOut::execute(nullptr), int(QDialog::Accepted));
        QCOMPARE(disk("SELECT Gono || '|' || Name || '|' || OutPay FROM InoutChk"), QString("00009|떠난분|60000.0"));
        QCOMPARE(stays(), QString());
        QCOMPARE(totals("00001"), QString("1000.0|500.0|10.0|4.0|2024-04-20"));
        QCOMPARE(totals("00002"), QString("0.0|0.0|0.0|1.0|2024-04-01"));
        // The sale still counts as done, though there was no customer to settle.
        QVERIFY(sales::saleResult().SaleDone);
    }
};

// The moc file has to be included after the class, because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(TstHotel)
#include "tst_hotel.moc"
