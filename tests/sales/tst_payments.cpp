// The receivable payment and the point payout: the row each writes, what
// moves in the customer's totals, what they refuse and what closing leaves.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "ShopRows.h"
#include "platform/Inputs.h"
#include "sales/Settlement.h"
#include "sales/ui/uInPay.h"
#include "sales/ui/uServicePoint.h"
#include "store/uDm.h"
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

using namespace store;

// Runs the payment and the point payout dialogs through scripts and checks the single SangpumOut
// row they write together with the customer's totals. Both dialogs store into the same table and
// work on the current row of DbGomast, so the helpers serve both and init selects the customer. A
// script is registered first and runs inside execute; the checks that follow read the database
// file. The global sale result is reset by init, and some tests set SaleDone beforehand to see
// that opening a dialog clears it.
class TstPayments : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    ScriptedPrompter* prompts = nullptr;
    QString dbFile;

    // Goes to the file by its path and past the tables in Dm, so a row that is still being edited
    // does not count as written.
    QString disk(const QString& sql) const { return diskValue(dbFile, sql); }
    // MiPay|BonusJanPay|Outpay|Incount|LastDate on disk.
    QString totals() const
    {
        // Tied to customer 00001, the one customer that init creates. The REAL columns come back
        // with a decimal point, so 4 visits read as 4.0.
        return disk("SELECT MiPay || '|' || BonusJanPay || '|' || Outpay || '|' || Incount || '|' || LastDate "
                    "FROM Gomast WHERE Gono = '00001'");
    }
    int paymentRows() const { return disk("SELECT count(*) FROM SangpumOut").toInt(); }
    // Ggubun|PayGubun|OutPay|InPay|MiPay|Danga|Su|BonusPoint|GDate|GMonth of the one row.
    QString paymentRow() const
    {
        // Without a WHERE clause this describes the entry only while SangpumOut has a single row,
        // which is why paymentRows is checked beside it.
        return disk("SELECT Ggubun || '|' || PayGubun || '|' || OutPay || '|' || InPay || '|' || MiPay || '|' || "
                    "Danga || '|' || Su || '|' || BonusPoint || '|' || GDate || '|' || GMonth FROM SangpumOut");
    }

    static QRadioButton* rateChoice(QDialog& dlg, const QString& caption)
    {
        // The choices are found by caption among the buttons of the group box, so a test does not
        // depend on their order.
        for (QRadioButton* b : box<QGroupBox>(dlg, "Rates")->findChildren<QRadioButton*>())
            if (b->text() == caption)
                return b;
        // qFatal ends the test program, so callers can use the result without checking for null;
        // the return after it is not reached.
        qFatal("no choice %s", qPrintable(caption));
        return nullptr;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so the amounts below are the
    // starting point for every expected total.
    void init()
    {
        fixture = std::make_unique<ScreenFixture>(); // today is 2026-12-15
        prompts = &fixture->prompts;
        dbFile = fixture->dbFile;
        insert("Gomast", {{"Gono", "00001"}, {"Name", "김민지"}, {"Outpay", 200000}, {"MiPay", 50000},
                          {"BonusJanPay", 3000}, {"Incount", 4}, {"LastDate", "2026-12-01"}});
        // The grooming that left the 50,000 owing.
        insert("Inout", {{"Gono", "00001"}, {"Name", "김민지"}, {"GDate", "2026-12-01"}, {"SiSulName", "전체미용"},
                         {"OutPay", 50000}, {"InPay", 0}, {"MiPay", 50000}});
        // The order counts: the tests pick 이수진 by index 0 and 박지훈 by index 1.
        insert("Damdang", {{"Name", "이수진"}});
        insert("Damdang", {{"Name", "박지훈"}});
        // The rows were inserted without going through these table objects, so they must read
        // again before the customer can be located.
        for (Table* t : Dm->tables())
            t->refresh();
        QVERIFY(Dm->DbGomast->locate("Gono", "00001", false));
        // The six rates all differ, so points worked out with the wrong kind of payment or the
        // wrong group show up as a different figure.
        setRate("CashSale", 1);
        setRate("CreditSale", 2.5);
        setRate("CashSisul", 2);
        setRate("CreditSisul", 4);
        setRate("CashClinic", 5);
        setRate("CreditClinic", 0.5);
        sales::saleResult() = sales::SaleResult();
    }
    void cleanup() { fixture.reset(); }

    // ---- receivable payment ---------------------------------------------------------

    void paymentOpensOnTheAppendedRow()
    {
        // Set beforehand so that the check inside the script proves that opening the dialog clears
        // it.
        sales::saleResult().SaleDone = true;
        // Execute returns Rejected whether or not the script ran, so the flag is what shows that
        // the checks inside took place.
        bool asked = false;
        prompts->onDialog<TFrmInPay>([&](TFrmInPay& d) {
            asked = true;
            QCOMPARE(d.windowTitle(), QString("입금"));
            QVERIFY(!sales::saleResult().SaleDone);
            QCOMPARE(box(d, "Gono")->text() + "|" + box(d, "Name")->text(), QString("00001|김민지"));
            QCOMPARE(box(d, "GDate")->text(), QString("2026-12-15"));
            QCOMPARE(box<QComboBox>(d, "PayGubun")->currentText(), QString("현금"));
            QCOMPARE(items(box<QComboBox>(d, "PayGubun")), QStringList({"현금", "카드"}));
            QCOMPARE(items(box<QComboBox>(d, "Damdang")), QStringList({"이수진", "박지훈"}));
            QCOMPARE(box<QGroupBox>(d, "Rates")->title(), QString("적립율 적용 구분"));
            QStringList choices;
            // The asterisk marks the checked button, so one compare covers the captions, their
            // order and the preselected 판매.
            for (QRadioButton* b : box<QGroupBox>(d, "Rates")->findChildren<QRadioButton*>())
                choices << b->text() + (b->isChecked() ? "*" : "");
            QCOMPARE(choices, QStringList({"판매*", "미용", "진료", "호텔", "교배"}));
            // The row already carries its kind before anything is typed.
            QCOMPARE(Dm->DbSangpumOut->fieldByName("Ggubun").asString(), QString("입금"));
        });
        QCOMPARE(TFrmInPay::execute(nullptr), int(QDialog::Rejected));
        QVERIFY(asked);
    }

    // A payment lowers what is owed and adds points on the amount paid. For the first row, 50,000
    // less 30,000 leaves 20,000, and 2 percent of 30,000 adds 600 to the 3,000 points. Outpay
    // stays at 200,000, since a payment is no new charge, while the visits go from 4 to 5.
    void paymentSettles_data()
    {
        QTest::addColumn<QString>("paid");   // typed into 입금액
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("rates");  // the choice in 적립율 적용 구분; empty = as shown
        QTest::addColumn<QString>("date");   // typed into 입 금 일; empty = today
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("after"); // MiPay|BonusJanPay|Outpay|Incount|LastDate
        QTest::addColumn<double>("salePoint");
        // Before: owing 50,000, points 3,000, 4 visits, last 2026-12-01.
        // Rates: 판매 1 / 2.5, 미용 2 / 4, 진료 5 / 0.5.
        QTest::newRow("30,000 in cash at the grooming rate")
            << "30,000" << "현금" << "미용" << "" << "입금|현금|0.0|30000.0|0.0|0.0|0|600.0|2026-12-15|2026-12"
            << "20000.0|3600.0|200000.0|5.0|2026-12-15" << 600.0;
        // Paying more than is owed is accepted and the balance goes below zero: 50,000 less 60,000
        // is -10,000. Points are given on the full amount: 2.5 percent is 1,500.
        QTest::newRow("60,000 by card at the sale rate, more than owed")
            << "60000" << "카드" << "" << "" << "입금|카드|0.0|60000.0|0.0|0.0|0|1500.0|2026-12-15|2026-12"
            << "-10000.0|4500.0|200000.0|5.0|2026-12-15" << 1500.0;
        // 2.5 percent of 1,001 is 25.025; the fraction is kept in the row and in the balance. The
        // comma in the typed amount is accepted.
        QTest::newRow("2.5 % of 1,001")
            << "1,001" << "카드" << "판매" << "" << "입금|카드|0.0|1001.0|0.0|0.0|0|25.025|2026-12-15|2026-12"
            << "48999.0|3025.025|200000.0|5.0|2026-12-15" << 25.025;
        // The clinic rate for cards is 0.5, so 10,000 gives 50 points; the cash rate of 5 would
        // give 500.
        QTest::newRow("card at the clinic rate")
            << "10000" << "카드" << "진료" << "" << "입금|카드|0.0|10000.0|0.0|0.0|0|50.0|2026-12-15|2026-12"
            << "40000.0|3050.0|200000.0|5.0|2026-12-15" << 50.0;
        // 2026-11-30 is before the last visit, so the count stays 4 and the date does not move
        // back. The money and the points are booked all the same, and GMonth follows the entered
        // date.
        QTest::newRow("dated before the last visit")
            << "20000" << "현금" << "진료" << "20261130" << "입금|현금|0.0|20000.0|0.0|0.0|0|1000.0|2026-11-30|2026-11"
            << "30000.0|4000.0|200000.0|4.0|2026-12-01" << 1000.0;
    }
    void paymentSettles()
    {
        QFETCH(QString, paid);
        QFETCH(QString, kind);
        QFETCH(QString, rates);
        QFETCH(QString, date);
        QFETCH(QString, row);
        QFETCH(QString, after);
        QFETCH(double, salePoint);
        prompts->onDialog<TFrmInPay>([&](TFrmInPay& d) {
            activate(d);
            if (!date.isEmpty())
                typeAndLeave(d, "GDate", date);
            box(d, "Bigo")->setText("미용비 잔금");
            typeAndLeave(d, "InPay", paid);
            box<QComboBox>(d, "PayGubun")->setCurrentText(kind);
            box<QComboBox>(d, "Damdang")->setCurrentIndex(1);
            // An empty choice leaves the preselected 판매 as it is, which tests the default.
            if (!rates.isEmpty())
                rateChoice(d, rates)->click();
            button(d, "적용")->click();
        });
        QCOMPARE(TFrmInPay::execute(nullptr), int(QDialog::Accepted));

        // Checked first, as paymentRow describes the entry properly only when there is one row.
        QCOMPARE(paymentRows(), 1);
        QCOMPARE(paymentRow(), row);
        QCOMPARE(disk("SELECT Gono || '|' || Name || '|' || Damdang || '|' || Bigo FROM SangpumOut"),
                 QString("00001|김민지|박지훈|미용비 잔금"));
        QCOMPARE(totals(), after);
        // A payment settles no particular row: the grooming still owes its part.
        QCOMPARE(disk("SELECT MiPay FROM Inout"), QString("50000.0"));
        const sales::SaleResult& r = sales::saleResult();
        QVERIFY(r.SaleDone);
        QCOMPARE(r.SaleKind, QString(" 입금"));
        QCOMPARE(r.SaleAmount, QString(paid).remove(',').toDouble());
        QCOMPARE(r.SalePoint, salePoint);
        // The one data row with a typed date uses 2026-11-30, hence 1130; the others fall on
        // today, 1215.
        QCOMPARE(r.SaleMonthDay, date.isEmpty() ? QString("1215") : QString("1130"));
        QVERIFY(!Dm->DbSangpumOut->editing());
        // Called without a kind, texts lists the whole log, so the dialog's own entry must be the
        // single one.
        QCOMPARE(prompts->texts(), QStringList{"TFrmInPay"}); // no message
    }

    // ---- point payout ----------------------------------------------------------------

    void payoutSettles_data()
    {
        // The figure is added to the balance with its sign: a negative one pays points out, a
        // positive one grants them. From 3,000 points, -5,000 leads to -2,000, as the balance may
        // go below zero, and -0.5 leaves 2,999.5.
        QTest::addColumn<QString>("figure");  // typed into 지급금액
        QTest::addColumn<QString>("points");  // BonusPoint on disk
        QTest::addColumn<QString>("balance"); // BonusJanPay after
        // The customer holds 3,000 points.
        QTest::newRow("paid out beyond the balance") << "-5,000" << "-5000.0" << "-2000.0";
        QTest::newRow("granted") << "5000" << "5000.0" << "8000.0";
        QTest::newRow("a fraction paid out") << "-0.5" << "-0.5" << "2999.5";
    }
    void payoutSettles()
    {
        QFETCH(QString, figure);
        QFETCH(QString, points);
        QFETCH(QString, balance);
        sales::saleResult().SaleDone = true;
        bool clearedOnOpening = false;
        prompts->onDialog<TFrmServicePoint>([&](TFrmServicePoint& d) {
            // Read before anything is entered, because applying the payout sets SaleDone again.
            clearedOnOpening = !sales::saleResult().SaleDone;
            activate(d);
            QCOMPARE(d.windowTitle(), QString("지급( - 지급금액을 입력하세요)"));
            QCOMPARE(box(d, "GDate")->text(), QString("2026-12-15"));
            QCOMPARE(items(box<QComboBox>(d, "Damdang")), QStringList({"이수진", "박지훈"}));
            box(d, "Bigo")->setText("포인트 환급");
            typeAndLeave(d, "BonusPoint", figure);
            box<QComboBox>(d, "Damdang")->setCurrentIndex(0);
            button(d, "적용")->click();
        });
        QCOMPARE(TFrmServicePoint::execute(nullptr), int(QDialog::Accepted));
        QVERIFY(clearedOnOpening);

        // Ggubun and PayGubun both hold 지급 and the money columns stay 0; the points are the one
        // figure in the row.
        QCOMPARE(paymentRow(), "지급|지급|0.0|0.0|0.0|0.0|0|" + points + "|2026-12-15|2026-12");
        QCOMPARE(disk("SELECT Gono || '|' || Name || '|' || Damdang || '|' || Bigo FROM SangpumOut"),
                 QString("00001|김민지|이수진|포인트 환급"));
        // What is owed and the amount spent do not move, but the payout counts as a visit and sets
        // the last date.
        QCOMPARE(totals(), "50000.0|" + balance + "|200000.0|5.0|2026-12-15");
        const sales::SaleResult& r = sales::saleResult();
        QVERIFY(r.SaleDone);
        // No money changes hands, so SaleAmount is 0; SalePoint keeps the sign of the typed
        // figure.
        QCOMPARE(r.SaleKind + "|" + QString::number(r.SaleAmount) + "|" + r.SaleMonthDay, QString(" 지급|0|1215"));
        QCOMPARE(r.SalePoint, points.toDouble());
        QCOMPARE(prompts->texts(), QStringList{"TFrmServicePoint"});
    }

    // ---- both: refusals and leaving -------------------------------------------------

    // The message, nothing written, the entry kept; put right, it applies.
    void refusesAndKeepsTheEntry_data()
    {
        QTest::addColumn<bool>("payout");
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("message");
        QTest::newRow("payment: a kind it does not take") << false << "PayGubun" << "신용카드" << "입금구분을 선택하세요";
        QTest::newRow("payment: amount not a number") << false << "InPay" << "3만" << "'3만'은(는) 올바른 금액이 아닙니다. (입금액)";
        QTest::newRow("payout: figure not a number") << true << "BonusPoint" << "-5천"
                                                     << "'-5천'은(는) 올바른 금액이 아닙니다. (지급금액)";
        QTest::newRow("payout: a date that is no date") << true << "GDate" << "2026-13-45"
                                                        << "날짜를 바르게 입력하세요.\r2026-13-45";
    }
    void refusesAndKeepsTheEntry()
    {
        QFETCH(bool, payout);
        QFETCH(QString, boxName);
        QFETCH(QString, bad);
        QFETCH(QString, message);
        const QString before = totals();
        const QString amountBox = payout ? "BonusPoint" : "InPay";
        // apply is passed in because applyClicked belongs to the two dialog classes and cannot be
        // called through the QDialog reference that the shared script gets.
        auto script = [&](QDialog& d, auto apply) {
            box(d, "Bigo")->setText("메모");
            // A valid amount goes in first, so the box under test is the one thing wrong. If the
            // amount box is itself under test, the bad text then replaces this.
            box(d, amountBox)->setText("1000");
            auto set = [&](const QString& text) {
                // PayGubun is a combo box and the other boxes are line edits. findChild returns
                // null when no combo box has the name, and that decides how the text is set.
                if (auto* c = d.findChild<QComboBox*>(boxName))
                    c->setEditText(text);
                else
                    box(d, boxName)->setText(text);
            };
            set(bad);
            apply();
            // The list must hold exactly this message: one refusal gives one message, and an error
            // entry would mean that the write had been tried and failed.
            QCOMPARE(prompts->texts("message"), QStringList{message});
            QVERIFY(prompts->texts("error").isEmpty());
            QCOMPARE(d.result(), int(QDialog::Rejected));
            QVERIFY(Dm->DbSangpumOut->editing());
            QCOMPARE(paymentRows(), 0);
            QCOMPARE(totals(), before);
            QCOMPARE(box(d, "Bigo")->text(), QString("메모"));
            // Puts right just the box that was refused. The memo and the other values must come
            // from the first entry, which the saved row then shows.
            if (boxName == "PayGubun")
                set("현금");
            else if (boxName == "GDate")
                set("2026-12-15");
            else
                set("1000");
            apply();
        };
        // Both scripts are registered, though one dialog opens per data row; the typed lambda is
        // what gives access to applyClicked.
        prompts->onDialog<TFrmInPay>([&](TFrmInPay& d) { script(d, [&] { d.applyClicked(); }); });
        prompts->onDialog<TFrmServicePoint>([&](TFrmServicePoint& d) { script(d, [&] { d.applyClicked(); }); });
        const int result = payout ? TFrmServicePoint::execute(nullptr) : TFrmInPay::execute(nullptr);
        QCOMPARE(result, int(QDialog::Accepted));
        // The payout stores its 1000 as points and no money. The payment stores 1000 as money and
        // earns 10 points, 1 percent at the preselected cash sale rate.
        QCOMPARE(disk("SELECT Ggubun || '|' || Bigo || '|' || InPay || '|' || BonusPoint FROM SangpumOut"),
                 payout ? QString("지급|메모|0.0|1000.0") : QString("입금|메모|1000.0|10.0"));
    }

    void closingWritesNothing_data()
    {
        QTest::addColumn<bool>("payout");
        QTest::addColumn<bool>("esc");
        QTest::newRow("payment, 취소") << false << false;
        QTest::newRow("payment, Esc") << false << true;
        QTest::newRow("payout, 취소") << true << false;
        QTest::newRow("payout, Esc") << true << true;
    }
    void closingWritesNothing()
    {
        QFETCH(bool, payout);
        QFETCH(bool, esc);
        const QString before = totals();
        auto script = [&](QDialog& d) {
            activate(d);
            // Something has to be entered first, or closing would have nothing to discard.
            typeAndLeave(d, payout ? "BonusPoint" : "InPay", "7000");
            // Escape is sent to a text box and not to the dialog, as it would be for a user in the
            // middle of typing.
            if (esc)
                QTest::keyClick(box(d, "Bigo"), Qt::Key_Escape);
            else
                button(d, "취소")->click();
        };
        // Registered by class name, as this script needs nothing beyond QDialog and can serve both
        // dialogs unchanged.
        prompts->onDialog("TFrmInPay", script);
        prompts->onDialog("TFrmServicePoint", script);
        const int result = payout ? TFrmServicePoint::execute(nullptr) : TFrmInPay::execute(nullptr);
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(prompts->texts("dialog"), QStringList{payout ? "TFrmServicePoint" : "TFrmInPay"});
        // SangpumOut is shared by both dialogs, so the row appended on opening must be given up
        // when one closes.
        QVERIFY(!Dm->DbSangpumOut->editing());
        QCOMPARE(paymentRows(), 0);
        QCOMPARE(totals(), before);
        QVERIFY(!sales::saleResult().SaleDone);
    }
};

// Supplies main, including the application object that the dialogs need. The moc file follows
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstPayments)
#include "tst_payments.moc"
