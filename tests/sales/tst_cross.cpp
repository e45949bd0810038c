// Breeding: a new mating settled as a sale, and an earlier one completed.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "ShopRows.h"
#include "platform/Inputs.h"
#include "sales/Settlement.h"
#include "sales/ui/uCross.h"
#include "store/Database.h"
#include "store/uDm.h"
#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace store;

// Runs the two breeding dialogs on one seeded customer with the clock fixed at 2024-01-10.
// TFrmCross enters a mating and settles it as a sale, while TFrmCrossEdit completes the stored row
// later and moves only the points. Each test queues a handler that types into the open dialog,
// then checks the Cross row, the customer's totals and sales::saleResult() after execute returns.
// Dm and the sale result are shared with the dialogs, so init() puts both into a known state.
class TstCross : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    ScriptedPrompter* prompts = nullptr;

    QString disk(const QString& sql) const { return diskValue(fixture->dbFile, sql); }
    // Outpay|MiPay|BonusJanPay|Incount|LastDate on disk.
    QString totals() const
    {
        return disk("SELECT Outpay || '|' || MiPay || '|' || BonusJanPay || '|' || Incount || '|' || LastDate "
                    "FROM Gomast WHERE Gono = '00001'");
    }
    // Expects a single Cross row. Only PetName and Damdang are wrapped in ifnull, since a mating
    // may be saved without them; a NULL in any other column would make the whole text NULL.
    QString crossRow() const
    {
        return disk("SELECT GDate || '|' || BDate || '|' || BirthDay || '|' || ifnull(PetName, '') || '|' || "
                    "ifnull(Damdang, '') || '|' || PayGubun || '|' || OutPay || '|' || InPay || '|' || MiPay || '|' || BonusPoint FROM Cross");
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>(QDateTime(QDate(2024, 1, 10), QTime(10, 30)));
        prompts = &fixture->prompts;
        Database* db = Dm->db();
        db->exec("INSERT INTO Gomast (Gono, Name, Outpay, MiPay, BonusJanPay, Incount, LastDate) "
                 "VALUES ('00001', '김하나', 1000, 500, 10, 4, '2023-12-20')");
        db->exec("INSERT INTO Pet (Gono, Name, PetName) VALUES ('00001', '김하나', '초코')");
        db->exec("INSERT INTO Pet (Gono, Name, PetName) VALUES ('00001', '김하나', '보리')");
        // Belongs to another customer and must not turn up in the pet list.
        db->exec("INSERT INTO Pet (Gono, Name, PetName) VALUES ('00002', '박둘', '남의개')");
        db->exec("INSERT INTO Damdang (code, Name) VALUES ('1', '이미용')");
        for (Table* t : Dm->tables())
            t->refresh();
        QVERIFY(Dm->DbGomast->locate("Gono", "00001", false));
        // Reset first, then flagged as done: a dialog that failed to clear the flag would be
        // noticed, and no amount from another test remains.
        sales::saleResult() = sales::SaleResult();
        sales::saleResult().SaleDone = true;   // a sale before this one
    }
    void cleanup() { fixture.reset(); }

    // The boxes' own rules (expected date, paid in full, owing) and the sale
    // they settle, fractional points kept.
    void newMatingIsSettled_data()
    {
        QTest::addColumn<QString>("mating");   // typed; empty = today's date left alone
        QTest::addColumn<QString>("outPay");
        QTest::addColumn<QString>("inPay");    // typed; empty = left as the fee set it
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("result");   // SaleKind|SaleAmount|SalePoint|SaleMonthDay

        // Points come from the money paid, not from the fee: 1 % of 100,000 is 1,000. The unpaid
        // 200,000 joins the 500 already owed, giving 200,500.
        QTest::newRow("part paid in cash at 1 %")
            << "20240101" << "300000" << "100000" << "현금" << 1.0
            << "2024-01-01|2024-03-04|    -  -|보리|이미용|현금|300000.0|100000.0|200000.0|1000.0"
            << "301000.0|200500.0|1010.0|5.0|2024-01-01" << " 교배|300000|1000|0101";
        // This mating is older than the customer's last visit of 2023-12-20, so the amounts and
        // 25.025 points are added while Incount stays 4 and LastDate does not go back.
        QTest::newRow("paid in full by card at 2.5 %")
            << "20230101" << "1001" << "" << "신용카드" << 2.5
            << "2023-01-01|2023-03-05|    -  -|보리|이미용|신용카드|1001.0|1001.0|0.0|25.025"
            << "2001.0|500.0|35.025|4.0|2023-12-20" << " 교배|1001|25.025|0101";
        // The expected date follows only a mating date that was left.
        QTest::newRow("mating date never left")
            << "" << "50000" << "" << "현금" << 1.0
            << "2024-01-10|    -  -|    -  -|보리|이미용|현금|50000.0|50000.0|0.0|500.0"
            << "51000.0|500.0|510.0|5.0|2024-01-10" << " 교배|50000|500|0110";
    }
    void newMatingIsSettled()
    {
        QFETCH(QString, mating);
        QFETCH(QString, outPay);
        QFETCH(QString, inPay);
        QFETCH(QString, kind);
        QFETCH(double, rate);
        QFETCH(QString, row);
        QFETCH(QString, after);
        QFETCH(QString, result);
        // Cash has its own rate column and the card another; only the one this row pays with is
        // set, before the dialog opens.
        setRate(kind == "현금" ? "CashCross" : "CreditCross", rate);

        QStringList pets, staff;
        prompts->onDialog<TFrmCross>([&](TFrmCross& d) {
            QVERIFY(!sales::saleResult().SaleDone);   // cleared when the dialog was made
            activate(d);
            QCOMPARE(d.windowTitle(), QString("교 배"));
            QCOMPARE(box(d, "Gono")->text() + box(d, "Name")->text(), QString("00001김하나"));
            QCOMPARE(box(d, "GDate")->text(), QString("2024-01-10"));
            QCOMPARE(list(d, "PayGubun")->currentText(), QString("현금"));
            for (int i = 0; i < list(d, "PetName")->count(); ++i)
                pets << list(d, "PetName")->itemText(i);
            staff << list(d, "Damdang")->itemText(0);
            list(d, "PetName")->setCurrentText("보리");
            list(d, "Damdang")->setCurrentIndex(0);
            // The expected date is worked out when the mating date is left, so merely setting the
            // text would not do.
            if (!mating.isEmpty())
                typeAndLeave(d, "GDate", mating);
            // Leaving the fee box fills the paid box with the same amount, so a part payment has
            // to be typed after it or it would be overwritten.
            typeAndLeave(d, "OutPay", outPay);
            QCOMPARE(box(d, "InPay")->text().remove(','), outPay);
            if (!inPay.isEmpty())
                typeAndLeave(d, "InPay", inPay);
            list(d, "PayGubun")->setCurrentText(kind);
            d.applyClicked();
        });
        QCOMPARE(TFrmCross::execute(nullptr), int(QDialog::Accepted));

        // Gathered inside the handler but compared out here, so a handler that never ran fails on
        // the empty lists.
        QCOMPARE(pets, QStringList({"초코", "보리"}));
        QCOMPARE(staff, QStringList({"이미용"}));
        QCOMPARE(crossRow(), row);
        QCOMPARE(disk("SELECT Gono || Name FROM Cross"), QString("00001김하나"));
        QCOMPARE(totals(), after);
        const sales::SaleResult& r = sales::saleResult();
        QVERIFY(r.SaleDone);
        // arg() prints whole doubles without ".0", which is why these amounts look different from
        // those read through SQL.
        QCOMPARE(QString("%1|%2|%3|%4").arg(r.SaleKind).arg(r.SaleAmount).arg(r.SalePoint).arg(r.SaleMonthDay),
                 result);
        QVERIFY(prompts->texts("message").isEmpty());
        QVERIFY(!Dm->DbCross->editing());
    }

    // A refused apply keeps the dialog and what was typed; nothing is written.
    void refusedApplyWritesNothing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("kind emptied") << "PayGubun" << "" << "입금구분을 선택하세요";
        QTest::newRow("kind not offered") << "PayGubun" << "적립금" << "입금구분을 선택하세요";
        QTest::newRow("fee not a number") << "OutPay" << "3O,000" << "'3O000'은(는) 올바른 금액이 아닙니다. (금액)";
        QTest::newRow("paid not a number") << "InPay" << "1-2" << "'1-2'은(는) 올바른 금액이 아닙니다. (입금액)";
        QTest::newRow("mating date not a date") << "GDate" << "2024-02-30" << "날짜를 바르게 입력하세요.\r2024-02-30";
    }
    void refusedApplyWritesNothing()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        const QString before = totals();
        prompts->onDialog<TFrmCross>([&](TFrmCross& d) {
            // The leading :: is needed because the local QString box hides the helper function of
            // that name.
            QTest::keyClicks(::box(d, "Bigo"), "memo");
            ::box(d, "OutPay")->setText("20000");
            if (box == "PayGubun")
                list(d, box)->setCurrentText(typed);
            else
                ::box(d, box)->setText(typed);
            d.applyClicked();
            QCOMPARE(prompts->last(), message);
            // Rejected is 0, which is also the result of a dialog not yet finished; together with
            // the record still being in edit mode, it shows that the apply was turned down and the
            // entry kept.
            QCOMPARE(d.result(), int(QDialog::Rejected));
            QVERIFY(Dm->DbCross->editing());
            QCOMPARE(::box(d, "Bigo")->text(), QString("memo"));
            QCOMPARE(disk("SELECT count(*) FROM Cross"), QString("0"));
            // Ends the dialog after the refusal; the open edit must be dropped with it, as the
            // last check confirms.
            d.reject();
        });
        QCOMPARE(TFrmCross::execute(nullptr), int(QDialog::Rejected));
        QCOMPARE(disk("SELECT count(*) FROM Cross"), QString("0"));
        QCOMPARE(totals(), before);
        QVERIFY(sales::saleResult().SaleDone == false);
        QVERIFY(!Dm->DbCross->editing());
    }

    // Closing without applying, after boxes moved amounts: nothing written.
    void closedWithoutApplyingWritesNothing()
    {
        const QString before = totals();
        prompts->onDialog<TFrmCross>([&](TFrmCross& d) {
            activate(d);
            typeAndLeave(d, "OutPay", "70000");
            typeAndLeave(d, "InPay", "20000");
            // The owed box follows the other two: 70,000 less 20,000 paid leaves 50,000. The
            // amounts have moved on screen, but none may reach the disk.
            QCOMPARE(box(d, "MiPay")->text().remove(','), QString("50000"));
        });
        QCOMPARE(TFrmCross::execute(nullptr), int(QDialog::Rejected));
        QCOMPARE(disk("SELECT count(*) FROM Cross"), QString("0"));
        QCOMPARE(totals(), before);
        QVERIFY(!Dm->DbCross->editing());
    }

    // Completing a mating later: birth date and young written, points moved
    // by the change of rate only, amounts untouched and out of reach.
    void editMovesOnlyTheChangeOfPoints()
    {
        setRate("CashCross", 1);
        prompts->onDialog<TFrmCross>([&](TFrmCross& d) {
            // The boxes are set without being left, so the owed amount is filled in by hand as
            // well and no expected date is worked out yet.
            d.findChild<DateEdit*>("GDate")->setDateText("2024-01-05");
            box(d, "OutPay")->setText("300000");
            box(d, "InPay")->setText("100000");
            box(d, "MiPay")->setText("200000");
            d.applyClicked();
        });
        QCOMPARE(TFrmCross::execute(nullptr), int(QDialog::Accepted));
        QCOMPARE(totals(), QString("301000.0|200500.0|1010.0|5.0|2024-01-05"));

        // At 1.5 % the 100,000 paid is worth 1,500 points instead of 1,000. Only the difference of
        // 500 goes to the customer, from 1,010 to 1,510.
        setRate("CashCross", 1.5);
        // Cleared so that the flag still being false after the edit shows that completing a mating
        // is not reported as a sale.
        sales::saleResult() = sales::SaleResult();
        prompts->onDialog<TFrmCrossEdit>([&](TFrmCrossEdit& d) {
            activate(d);
            QCOMPARE(box(d, "GDate")->text(), QString("2024-01-05"));
            for (const char* name : {"OutPay", "InPay", "MiPay"}) {
                QVERIFY(box(d, name)->isReadOnly());
                QCOMPARE(box(d, name)->focusPolicy(), Qt::NoFocus);
            }
            QCOMPARE(list(d, "PayGubun")->focusPolicy(), Qt::NoFocus);
            QCOMPARE(list(d, "PayGubun")->currentText(), QString("현금"));
            // Tab from the last editable box goes straight to the buttons.
            box(d, "Male")->setFocus();
            QTest::keyClick(box(d, "Male"), Qt::Key_Tab);
            // QApplication::focusWidget() needs an active window, which is why the dialog was
            // activated first.
            QVERIFY(qobject_cast<QAbstractButton*>(QApplication::focusWidget()));
            // The same date is typed again only to leave the box, which now fills in the expected
            // date of 2024-03-08.
            typeAndLeave(d, "GDate", "20240105");
            typeAndLeave(d, "BirthDay", "20240307");
            typeAndLeave(d, "Female", "3");
            typeAndLeave(d, "Male", "2");
            d.applyClicked();
        });
        QCOMPARE(TFrmCrossEdit::execute(nullptr), int(QDialog::Accepted));
        QCOMPARE(crossRow(), QString("2024-01-05|2024-03-08|2024-03-07|||현금|300000.0|100000.0|200000.0|1500.0"));
        QCOMPARE(disk("SELECT Female || '|' || Male FROM Cross"), QString("3|2"));
        // Against the totals after the sale only the points differ; the visit is not counted a
        // second time.
        QCOMPARE(totals(), QString("301000.0|200500.0|1510.0|5.0|2024-01-05"));
        QVERIFY(!sales::saleResult().SaleDone);

        // Closed without applying: the row stays as it was.
        prompts->onDialog<TFrmCrossEdit>([&](TFrmCrossEdit& d) {
            box(d, "Female")->setText("9");
            box(d, "BirthDay")->setText("2024-03-10");
        });
        QCOMPARE(TFrmCrossEdit::execute(nullptr), int(QDialog::Rejected));
        // Shows that all three handlers had their dialog, the last one included, where the values
        // were typed and then abandoned.
        QCOMPARE(prompts->texts("dialog"), QStringList({"TFrmCross", "TFrmCrossEdit", "TFrmCrossEdit"}));
        QCOMPARE(disk("SELECT Female || '|' || BirthDay FROM Cross"), QString("3|2024-03-07"));
        QCOMPARE(totals(), QString("301000.0|200500.0|1510.0|5.0|2024-01-05"));
        QVERIFY(!Dm->DbCross->editing());
    }
};

QTEST_MAIN(TstCross)
#include "tst_cross.moc"
