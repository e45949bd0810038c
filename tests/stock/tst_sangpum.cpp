// The product master: codes, the shop's own barcodes, order, find and delete.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "platform/DbControls.h"
#include "platform/Prompter.h"
#include "stock/Barcode.h"
#include "stock/ui/uSangpum.h"
#include "store/uDm.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace store;

namespace {
const QString kAskBarcode = "바코드를 자동으로 생성할까요?";
const QString kAskDelete = "상품을 삭제 하시겠습니까?";
} // namespace

class TstSangpum : public QObject {
    Q_OBJECT
private:
    // Rebuilt by init and dropped by cleanup around every case and data row, so products added in
    // one row do not reach the next.
    std::unique_ptr<ScreenFixture> fixture;
    ScriptedPrompter* prompts = nullptr;  // the fixture's, by the names the cases use
    QString dbFile;

    // Queries the database by its file name instead of through Dm, so the checks do not depend on
    // what the shared table holds in memory.
    QString disk(const QString& sql) const { return diskValue(dbFile, sql); }

    // Appends straight to the shared table without any dialog. Only three fields are set, and an
    // empty barcode may be given for several products.
    void addProduct(int code, const QString& barcode, const QString& name)
    {
        Table* t = Dm->DbSangpum;
        t->append();
        t->fieldByName("SangpumCode").setAsInteger(code);
        t->fieldByName("BarCode").setAsString(barcode);
        t->fieldByName("SangPumName").setAsString(name);
        t->post();
    }

    // Three products whose code, name and barcode orders all differ.
    void addThree()
    {
        // By code the names run 사료, 강아지, 고양이; by name 강아지, 고양이, 사료; by barcode 강아지, 사료, 고양이.
        addProduct(1, "8801234000002", "사료 5kg");
        addProduct(2, "8800000000015", "강아지 껌");
        addProduct(3, "8809999000001", "고양이 모래");
    }

    // Lists the names in the table's current order. It walks the shared table itself, so the
    // current record is lost and the cursor ends past the last row.
    static QStringList names()
    {
        QStringList out;
        Table* t = Dm->DbSangpum;
        for (t->first(); !t->eof(); t->next())
            out << t->fieldByName("SangPumName").asString();
        return out;
    }

    // Finds a menu entry of the grid by its exact text and returns null when there is none, which
    // callers must check before triggering it.
    static QAction* action(TFrmSangpum& list, const QString& text)
    {
        for (QAction* a : list.grid()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        prompts = &fixture->prompts;
        dbFile = fixture->dbFile;
    }
    void cleanup()
    {
        fixture.reset();
    }

    // ---- the barcode rule --------------------------------------------------------------

    void barcodeOfAProduct_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("barcode");
        // The payload is 880 followed by the code padded to nine digits. With weights 1 and 3 in
        // turn, 880000000012 sums to 8 + 24 + 1 + 6 = 39, so the check digit is 1.
        QTest::newRow("code 12") << qint64(12) << "8800000000121";
        QTest::newRow("code 1") << qint64(1) << "8800000000015";
        QTest::newRow("widest nine digits") << qint64(999999999) << "8809999999997";
        // Past nine digits the payload grows and the check covers all of it.
        QTest::newRow("ten digits") << qint64(1000000000) << "88010000000007";
        // With 13 payload digits the weights must be counted from the right, the last digit having
        // 3. 8801234567890 then sums to 117, which gives 3.
        QTest::newRow("another ten") << qint64(1234567890) << "88012345678903";
    }
    void barcodeOfAProduct()
    {
        QFETCH(qint64, code);
        QFETCH(QString, barcode);
        QCOMPARE(barcode::forProduct(code), barcode);
    }

    void checkDigitOfKnownCodes_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("check");
        // 400638133393 sums to 89 with weights 1 and 3, and 1 more reaches 90.
        QTest::newRow("EAN-13 of a retail product") << "400638133393" << 1;
        QTest::newRow("ISBN-13") << "978030640615" << 7;
        // Guards the case where ten minus the remainder would give 10, which is not a digit.
        QTest::newRow("sum already a multiple of ten") << "000000000000" << 0;
        // One character that is not a digit spoils the whole input. The answer is -1 because 0 is
        // a real check digit.
        QTest::newRow("not digits") << "88000000001A" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void checkDigitOfKnownCodes()
    {
        QFETCH(QString, digits);
        QFETCH(int, check);
        QCOMPARE(barcode::checkDigit(digits), check);
    }

    // ---- new products ------------------------------------------------------------------

    void newProductGetsTheNextCode_data()
    {
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<bool>("deleteHighest");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty table") << QList<int>{} << false << 1;
        // The next code is the highest plus one: gaps such as 3 to 6 are not filled. The 7 is
        // added first, so taking the last product added instead of the highest would give 3.
        QTest::newRow("1, 2 and 7") << QList<int>{7, 1, 2} << false << 8;
        // A deleted highest code is given out again: with 7 gone the highest is 2, so the new
        // product gets 3.
        QTest::newRow("7 deleted") << QList<int>{1, 2, 7} << true << 3;
    }
    void newProductGetsTheNextCode()
    {
        QFETCH(QList<int>, present);
        QFETCH(bool, deleteHighest);
        QFETCH(int, expected);
        for (int c : present)
            addProduct(c, QString(), QString("상품%1").arg(c));
        if (deleteHighest) {
            // The key is fixed at 7, so a data row with deleteHighest set must list 7 among its
            // codes.
            QVERIFY(Dm->DbSangpum->findKey({7}));
            Dm->DbSangpum->deleteRecord();
        }
        // The handler acts as the user while addClicked runs the dialog, so it must be registered
        // first. A failing QCOMPARE in it leaves only the lambda, and the test body goes on after
        // addClicked.
        prompts->onDialog<TFrmSangpumInput>([&](TFrmSangpumInput& d) {
            QCOMPARE(d.windowTitle(), QString("상품등록"));
            QCOMPARE(d.edit("SangpumCode")->text(), QString::number(expected));
            QVERIFY(d.edit("SangpumCode")->isReadOnly());
            QCOMPARE(d.choice("prnstatus")->currentText(), QString("False"));
            QCOMPARE(d.edit("Jaego")->text(), QString("0"));
            d.edit("SangPumName")->setText("하네스 S");
            d.edit("BarCode")->setText("8801111222233");
            // Typed with a thousands separator on purpose: the stored value below must be the
            // number 7500.0.
            d.edit("LastInPay")->setText("7,500");
            d.edit("OutPay")->setText("12,000");
            d.edit("Jaego")->setText("3");
            d.edit("Jukjung")->setText("5");
            d.okClicked();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        });
        TFrmSangpum list;
        QCOMPARE(list.windowTitle(), QString("상품등록"));
        list.addClicked();
        QCOMPARE(prompts->texts(), QStringList{"TFrmSangpumInput"}); // the dialog, and no message
        // In SQLite, joining with a NULL makes the whole string NULL, so this comparison also
        // proves that each of these fields got a value.
        QCOMPARE(disk(QString("SELECT BarCode || '|' || SangPumName || '|' || LastInPay || '|' || OutPay || '|'"
                              " || Jaego || '|' || Jukjung || '|' || prnstatus FROM Sangpum WHERE SangpumCode = %1")
                          .arg(expected)),
                 QString("8801111222233|하네스 S|7500.0|12000.0|3.0|5.0|0"));
    }

    // Leaving the barcode box empty, by Enter as the user does, offers the
    // shop's own barcode.
    void leavingAnEmptyBarcode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("labels");
        // Accepting does two things: it fills in the barcode for code 12 and turns label printing
        // on, hence the "1".
        QTest::newRow("yes") << "" << QVariant(true) << true << "8800000000121" << "1";
        // "<null>" marks a barcode stored as NULL and not as an empty string. The query at the end
        // of the test produces the same marker through ifnull.
        QTest::newRow("no") << "" << QVariant(false) << true << "<null>" << "0";
        QTest::newRow("typed: not asked") << "ABC-1" << QVariant() << false << "ABC-1" << "0";
    }
    void leavingAnEmptyBarcode()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, answer);
        QFETCH(bool, asked);
        QFETCH(QString, stored);
        QFETCH(QString, labels);
        // The highest code is 11, so the new product becomes 12 and its offered barcode is
        // 8800000000121.
        for (int c : {1, 2, 11})
            addProduct(c, QString("B%1").arg(c), QString("상품%1").arg(c));
        // An invalid QVariant means the row expects no question, so no answer is queued.
        if (answer.isValid())
            prompts->answer(answer);
        prompts->onDialog<TFrmSangpumInput>([&](TFrmSangpumInput& d) {
            // The focus checks below need the dialog to be the active window, as focusWidget()
            // refers to the active one.
            activate(d);
            QLineEdit* name = d.edit("SangPumName");
            QLineEdit* code = d.edit("BarCode");
            QCOMPARE(QApplication::focusWidget(), name);
            name->setText("캣타워");
            // Enter moves on to the next box as Tab would, which is what makes the barcode box
            // lose the focus further down.
            QTest::keyClick(name, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), code);
            QTest::keyClicks(code, typed);
            QTest::keyClick(code, Qt::Key_Return);
            runPostedCalls(); // the question comes once the focus has moved on
            QTRY_COMPARE(prompts->texts("ask"), asked ? QStringList{kAskBarcode} : QStringList{});
            // The question must not disturb the entry: after it the focus is on the box following
            // the barcode, whatever was answered.
            QCOMPARE(QApplication::focusWidget(), d.edit("LastInPay"));
            QCOMPARE(code->text(), stored == "<null>" ? QString() : stored);
            QCOMPARE(d.choice("prnstatus")->currentText(), QString(labels == "1" ? "True" : "False"));
            d.okClicked();
        });
        TFrmSangpum list;
        list.addClicked();
        QCOMPARE(disk("SELECT ifnull(BarCode, '<null>') || '|' || prnstatus FROM Sangpum WHERE SangpumCode = 12"),
                 stored + "|" + labels);
    }

    void cancelDropsTheNewProductWithoutAsking()
    {
        prompts->onDialog<TFrmSangpumInput>([this](TFrmSangpumInput& d) {
            activate(d);
            d.edit("SangPumName")->setText("취소될 상품");
            d.edit("BarCode")->setFocus();
            // A click moves the focus where a direct reject() would not, so this goes through the
            // same leaving of an empty barcode box that normally leads to the question.
            QTest::mouseClick(button(d, "취소"), Qt::LeftButton); // the empty barcode box loses the focus to it
            // The question is posted, not asked at once. Without running the posted calls here,
            // the check for no question would pass before one had the chance to appear.
            runPostedCalls();
            QVERIFY(!d.isVisible());
            QCOMPARE(prompts->texts("ask"), QStringList());
        });
        TFrmSangpum list;
        list.addClicked();
        QCOMPARE(prompts->texts(), QStringList{"TFrmSangpumInput"}); // the dialog, and no question
        // Cancelling must also end the insert on the shared table, or the next screen would find
        // it still in edit mode.
        QVERIFY(!Dm->DbSangpum->editing());
        QCOMPARE(disk("SELECT count(*) FROM Sangpum"), QString("0"));
    }

    // ---- existing products -------------------------------------------------------------

    void editSavesAndShowsItsCaption()
    {
        addThree();
        // The dialog edits the shared table's current record, so the cursor has to be placed
        // before editClicked.
        QVERIFY(Dm->DbSangpum->findKey({2}));
        prompts->onDialog<TFrmSangpumInput>([](TFrmSangpumInput& d) {
            QCOMPARE(d.windowTitle(), QString("상품수정"));
            QCOMPARE(d.edit("SangpumCode")->text(), QString("2"));
            d.edit("OutPay")->setText("3,500");
            d.choice("prnstatus")->setCurrentText("True");
            d.okClicked();
        });
        TFrmSangpum list;
        list.editClicked();
        // The name was not touched in the dialog and must come back unchanged beside the two
        // edited fields.
        QCOMPARE(disk("SELECT SangPumName || '|' || OutPay || '|' || prnstatus FROM Sangpum WHERE SangpumCode = 2"),
                 QString("강아지 껌|3500.0|1"));
    }

    // Amounts and counts need not be whole: applying the entry keeps each one
    // to the bit unless its box was typed in, and a typed one is taken exactly.
    void applyKeepsEveryAmount_data()
    {
        QTest::addColumn<QString>("box");   // typed into; empty = none
        QTest::addColumn<QString>("typed");
        // With no box typed in, the amounts only gain and lose the focus, which must not write the
        // displayed text back to the fields.
        QTest::newRow("every box entered and left") << "" << "";
        QTest::newRow("sale price typed") << "OutPay" << "12,000.5";
        QTest::newRow("purchase price typed") << "LastInPay" << "0.1";
    }
    void applyKeepsEveryAmount()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        // Values that rounding would damage. The sum 0.1 + 0.2 is not the same double as 0.3, and
        // -2.5 is shown as a whole number.
        QMap<QString, double> expected{
            {"LastInPay", 1234.567}, {"OutPay", 9974.975}, {"Jaego", -2.5}, {"Jukjung", 0.1 + 0.2}};
        // The amounts are bound as parameters so that they reach the file as the exact doubles.
        // This bypasses the shared table, which therefore needs the refresh before findKey.
        Dm->db()->exec("INSERT INTO Sangpum (SangpumCode, BarCode, SangPumName, LastInPay, OutPay, Jaego, Jukjung, "
                       "prnstatus) VALUES (1, '8800000000015', '사료 5kg', ?, ?, ?, ?, 0)",
                       {expected["LastInPay"], expected["OutPay"], expected["Jaego"], expected["Jukjung"]});
        Dm->DbSangpum->refresh();
        QVERIFY(Dm->DbSangpum->findKey({1}));
        prompts->onDialog<TFrmSangpumInput>([&](TFrmSangpumInput& d) {
            activate(d);
            // The box shows -2.5 rounded to -3. Storing the text of the box instead of keeping the
            // old field value would change the stock.
            QCOMPARE(d.edit("Jaego")->text(), QString("-3"));
            // SangPumName comes last so that the fourth amount box loses the focus as well.
            for (const char* name : {"LastInPay", "OutPay", "Jaego", "Jukjung", "SangPumName"})
                d.edit(name)->setFocus();
            if (!box.isEmpty()) {
                QLineEdit* e = d.edit(box);
                e->setFocus();
                // Without the selection the typed characters could be added to the amount already
                // in the box.
                e->selectAll();
                QTest::keyClicks(e, typed);
                d.edit("SangPumName")->setFocus();
            }
            d.okClicked();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        });
        TFrmSangpum list;
        list.editClicked();
        // The expected number is the typed text without its separators, so "12,000.5" becomes
        // 12000.5. The other three amounts keep their original values.
        if (!box.isEmpty())
            expected[box] = QString(typed).remove(',').toDouble();
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const double stored = diskDouble(dbFile, QString("SELECT %1 FROM Sangpum").arg(it.key()));
            // Seventeen significant digits tell any two doubles apart, so comparing these texts is
            // an exact comparison, and the failure message can show the stored value.
            QVERIFY2(QString::number(stored, 'g', 17) == QString::number(it.value(), 'g', 17),
                     qPrintable(it.key() + ": " + QString::number(stored, 'g', 17)));
        }
        QCOMPARE(prompts->texts(), QStringList{"TFrmSangpumInput"}); // the dialog, and no message
    }

    void refusedPostKeepsTheDialogOpen()
    {
        addThree();
        bool stayedOpen = false;
        prompts->onDialog<TFrmSangpumInput>([&](TFrmSangpumInput& d) {
            d.edit("SangPumName")->setText("중복");
            // setText works on the read-only code box too. The dialog would have taken code 4, and
            // 2 already belongs to another product, so the post is refused.
            d.edit("SangpumCode")->setText("2"); // as if another screen had taken the code first
            d.okClicked();
            // Recorded before the reject() below, which ends the insert and lets the dialog close,
            // so the same check made afterwards would say nothing.
            stayedOpen = d.result() != QDialog::Accepted && d.table()->state() == Table::State::Insert;
            d.reject();
        });
        TFrmSangpum list;
        list.addClicked();
        QVERIFY(stayedOpen);
        QCOMPARE(prompts->texts("error").size(), 1);
        // The product that owns code 2 keeps its name, and the count of 3 shows that no fourth row
        // was added.
        QCOMPARE(disk("SELECT SangPumName FROM Sangpum WHERE SangpumCode = 2"), QString("강아지 껌"));
        QCOMPARE(disk("SELECT count(*) FROM Sangpum"), QString("3"));
    }

    void deleteAsksFirst()
    {
        addThree();
        QVERIFY(Dm->DbSangpum->findKey({3}));
        TFrmSangpum list;
        prompts->answer(false);
        list.deleteClicked();
        QCOMPARE(disk("SELECT count(*) FROM Sangpum"), QString("3"));
        prompts->answer(true);
        // There is no second findKey: a refused deletion has to leave the cursor on product 3 for
        // this one to hit it.
        list.deleteClicked();
        QCOMPARE(prompts->texts("ask"), QStringList({kAskDelete, kAskDelete}));
        // The inner query sorts the codes first, so that the joined text has a predictable order.
        QCOMPARE(disk("SELECT group_concat(SangpumCode) FROM (SELECT SangpumCode FROM Sangpum ORDER BY 1)"),
                 QString("1,2"));
    }

    void emptyTableEditsAndDeletesNothing()
    {
        int opened = 0;
        prompts->onDialog<TFrmSangpumInput>([&](TFrmSangpumInput&) { ++opened; });
        TFrmSangpum list;
        list.editClicked();
        list.deleteClicked();
        QCOMPARE(opened, 0);
        // No entry of any kind is allowed, so neither a question nor a message may appear when
        // there is no record to work on.
        QVERIFY(prompts->entries.isEmpty());
        QVERIFY(!Dm->DbSangpum->editing());
    }

    void findByName_data()
    {
        QTest::addColumn<QVariant>("typed"); // null: cancelled
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole name") << QVariant("사료 5kg") << "사료 5kg";
        QTest::newRow("start of a name") << QVariant("고양") << "고양이 모래";
        // No name starts with this syllable. In sort order it falls after 고양이 and before 사료, so
        // the search stops at the first name not below it.
        QTest::newRow("between names: the next") << QVariant("누") << "사료 5kg";
        // The first by name, not by code: the product with code 1 is 사료 5kg.
        QTest::newRow("empty: the first") << QVariant("") << "강아지 껌";
        QTest::newRow("cancelled: stays") << QVariant() << "고양이 모래";
    }
    void findByName()
    {
        QFETCH(QVariant, typed);
        QFETCH(QString, expected);
        addThree();
        // Starting on 고양이 모래 makes a cancelled search visible, as any move would show another
        // name.
        QVERIFY(Dm->DbSangpum->findKey({3}));
        prompts->answer(typed);
        TFrmSangpum list;
        list.findClicked();
        QCOMPARE(prompts->texts("input"), QStringList{"상품명을 입력하세요"});
        QCOMPARE(Dm->DbSangpum->fieldByName("SangPumName").asString(), expected);
        // recNo counts from 1 and grid rows from 0. The grid's selection has to follow the record
        // the search found.
        QCOMPARE(list.grid()->currentIndex().row(), Dm->DbSangpum->recNo() - 1);
    }

    void orderStaysOnTheSharedTable_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("by name") << "상품명으로 정렬" << QStringList{"강아지 껌", "고양이 모래", "사료 5kg"};
        QTest::newRow("by barcode") << "바코드로 정렬" << QStringList{"강아지 껌", "사료 5kg", "고양이 모래"};
        QTest::newRow("by code") << "상품 코드로 정렬" << QStringList{"사료 5kg", "강아지 껌", "고양이 모래"};
    }
    void orderStaysOnTheSharedTable()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, order);
        addThree();
        // Some other order to start from.
        Dm->DbSangpum->setIndexFieldNames(menu == "바코드로 정렬" ? "SangPumName" : "BarCode");
        {
            // The starting order set above differs from the one asked for, so the menu entry has
            // to change something. The inner block closes the screen before the order is checked
            // again.
            TFrmSangpum list;
            QAction* a = action(list, menu);
            QVERIFY(a);
            QCOMPARE(list.grid()->contextMenuPolicy(), Qt::ActionsContextMenu);
            a->trigger();
            // Column 2 of the grid is the product name. The name and barcode orders begin with the
            // same product, so only the full list below tells those two apart.
            QCOMPARE(list.grid()->model()->index(0, 2).data().toString(), order.first());
        }
        QCOMPARE(names(), order); // the next screen finds the order as it was left
    }
};

// Supplies main() with the QApplication that the dialogs and focus checks need. The moc include
// must follow the class, since its Q_OBJECT declaration is in this source file.
QTEST_MAIN(TstSangpum)
#include "tst_sangpum.moc"
