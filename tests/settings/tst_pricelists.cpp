// The reference list family: grooming, clinic and care price lists and the staff.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "settings/ui/uCarePay.h"
#include "settings/ui/uClinicStyle.h"
#include "settings/ui/uDamdang.h"
#include "settings/ui/uStyle.h"
#include "store/uDm.h"
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace store;

namespace {

// Any name other than the three price tables gives the staff list, so "Damdang" has no test of its
// own. The result is held through the shared base class, which lets one data-driven case run the
// same steps on every member. The caller owns the list.
std::unique_ptr<TFrmRefList> makeList(const QString& which)
{
    if (which == "Style")
        return std::make_unique<TFrmStyle>();
    if (which == "ClinicStyle")
        return std::make_unique<TFrmClinicStyle>();
    if (which == "CarePay")
        return std::make_unique<TFrmCarePay>();
    return std::make_unique<TFrmDamdang>();
}

// Searches the whole widget tree below the dialog, not just its direct children, and keeps the
// order in which Qt finds the labels. Callers compare the list as a whole, so one more label, or a
// changed order, counts as a difference.
QStringList labelsOf(QDialog& d)
{
    QStringList out;
    for (QLabel* l : d.findChildren<QLabel*>())
        out << l->text();
    return out;
}

} // namespace

// Drives the reference lists without a user. A case that expects an entry dialog first registers a
// handler with onDialog, then calls the list's button method; the handler plays the clerk while
// the dialog is open. What was saved is then read back through disk().
class TstPriceLists : public QObject {
    Q_OBJECT
private:
    // Owns what a case works on. prompts points into it, so that pointer is good only between
    // init() and cleanup().
    std::unique_ptr<ScreenFixture> fixture;
    ScriptedPrompter* prompts = nullptr;  // the fixture's, by the names the cases use
    QString dbFile;

    // Goes by the path of the database file and not through Dm's tables, so an edit that is still
    // pending in a table does not pass for a saved one.
    QString disk(const QString& sql) const { return diskValue(dbFile, sql); }

    // Ends with post(), so the list under test starts on a table that is no longer editing. Cases
    // that need a certain row locate it themselves afterwards.
    void addStyle(int code, const QString& name, double price)
    {
        Table* t = Dm->DbStyle;
        t->append();
        t->fieldByName("Code").setAsInteger(code);
        t->fieldByName("StyleName").setAsString(name);
        t->fieldByName("OutPay").setAsFloat(price);
        t->post();
    }

    // Staff codes are text, unlike the whole-number codes of the price lists, so they are set as
    // strings.
    void addStaff(const QString& code, const QString& name)
    {
        Table* t = Dm->DbDamdang;
        t->append();
        t->fieldByName("code").setAsString(code);
        t->fieldByName("Name").setAsString(name);
        t->post();
    }

private Q_SLOTS:
    // QTest calls this before every case and again for every data row, so no row sees the records
    // of another. The fixture has to be made first, as the other two members are taken from it.
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        prompts = &fixture->prompts;
        dbFile = fixture->dbFile;
    }
    // Also runs after a case that failed half way, so the next one starts without its leftovers.
    void cleanup()
    {
        fixture.reset();
    }

    // ---- what the family shares, on the grooming list ----------------------------

    void addGivesTheNextCode_data()
    {
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<bool>("deleteHighest");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty list") << QList<int>{} << false << 1;
        // The codes are out of order on purpose. The next one must be the highest plus one, 5 + 1
        // = 6; counting rows would give 4, the last row added would give 3, and so would the first
        // gap.
        QTest::newRow("after 1, 2 and 5") << QList<int>{1, 5, 2} << false << 6;
        // With 3 deleted the highest code left is 2, so 3 is handed out again. No record is kept
        // of codes used before.
        QTest::newRow("highest deleted: its code again") << QList<int>{1, 2, 3} << true << 3;
    }
    void addGivesTheNextCode()
    {
        QFETCH(QList<int>, present);
        QFETCH(bool, deleteHighest);
        QFETCH(int, expected);
        for (int c : present)
            addStyle(c, QString("품목%1").arg(c), 1000);
        if (deleteHighest) {
            // deleteRecord() works on the current row, so the row with the highest code has to be
            // found first.
            QVERIFY(Dm->DbStyle->locate("Code", *std::max_element(present.begin(), present.end())));
            Dm->DbStyle->deleteRecord();
        }
        // The checks in the handler run only if the dialog opens, and a failing one leaves just
        // the handler. The count, compared after addClicked(), shows that the handler really ran
        // once.
        int opened = 0;
        prompts->onDialog<TFrmRefInput>([&](TFrmRefInput& d) {
            ++opened;
            QCOMPARE(d.table()->state(), Table::State::Insert);
            QCOMPARE(d.edit("Code")->text(), QString::number(expected));
            QVERIFY(d.edit("Code")->isReadOnly());
            QCOMPARE(d.edit("OutPay")->text(), QString("0"));
            d.edit("StyleName")->setText("전체미용");
            // Entered with a separator, which must not reach the table: the row is expected to
            // hold 35000.0.
            d.edit("OutPay")->setText("35,000");
            d.okClicked();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        });
        TFrmStyle list;
        list.addClicked();
        QCOMPARE(opened, 1);
        QCOMPARE(prompts->texts(), QStringList{"TFrmStyleInput"}); // the dialog, and no message
        QVERIFY(!Dm->DbStyle->editing());
        QCOMPARE(disk(QString("SELECT StyleName || '|' || OutPay FROM Style WHERE Code = %1").arg(expected)),
                 QString("전체미용|35000.0"));
        // Rows added, less the deleted one, plus the new one: for 1, 2, 3 with the highest deleted
        // that is 3 - 1 + 1 = 3.
        QCOMPARE(list.grid()->model()->rowCount(), present.size() - (deleteHighest ? 1 : 0) + 1);
    }

    void editSavesOrCancels()
    {
        addStyle(1, "목욕", 10000);
        addStyle(2, "부분미용", 20000);
        // editClicked() works on the table's current row, so this choice decides which record the
        // dialog shows.
        QVERIFY(Dm->DbStyle->locate("Code", 2));
        prompts->onDialog<TFrmRefInput>([](TFrmRefInput& d) {
            QCOMPARE(d.table()->state(), Table::State::Edit);
            QCOMPARE(d.edit("StyleName")->text(), QString("부분미용"));
            QCOMPARE(d.edit("OutPay")->text(), QString("20,000"));
            d.edit("StyleName")->setText("부분미용(소형)");
            // This time without a separator; both ways of writing an amount have to be accepted.
            d.edit("OutPay")->setText("22000");
            d.okClicked();
        });
        TFrmStyle list;
        list.editClicked();
        // Joins all rows into one string, so the comparison also shows that row 1 was left alone.
        QCOMPARE(disk("SELECT group_concat(Code || StyleName || OutPay, ',') FROM Style"),
                 QString("1목욕10000.0,2부분미용(소형)22000.0"));

        // Taken after the save above, so both ways of leaving the dialog are measured against the
        // changed row and not the first one.
        const QString before = disk("SELECT group_concat(Code || StyleName || OutPay, ',') FROM Style");
        for (bool byCloseButton : {false, true}) {
            // This handler has to take over from the saving one registered earlier. It changes
            // both boxes before it leaves, so there is something to be dropped.
            prompts->onDialog<TFrmRefInput>([&](TFrmRefInput& d) {
                d.edit("StyleName")->setText("바뀜");
                d.edit("OutPay")->setText("1");
                if (byCloseButton) {
                    d.show(); // the close button acts only on a shown dialog
                    d.close();
                } else {
                    d.reject(); // "취  소"
                }
                QVERIFY(!Dm->DbStyle->editing()); // at once, not when the dialog is freed
            });
            list.editClicked();
            QCOMPARE(disk("SELECT group_concat(Code || StyleName || OutPay, ',') FROM Style"), before);
        }
    }

    // Prices need not be whole; applying an entry keeps the price to the bit
    // unless it was typed, and a typed one is taken exactly.
    void applyKeepsAFractionalPrice_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<QString>("typed"); // empty = the price box is only entered and left
        QTest::newRow("grooming, untouched") << "Style" << "StyleName" << "";
        QTest::newRow("clinic, untouched") << "ClinicStyle" << "ClinicName" << "";
        QTest::newRow("care, untouched") << "CarePay" << "CareName" << "";
        // Has three decimals, more than the box shows once it is left, so a price rebuilt from the
        // displayed text would be caught here too.
        QTest::newRow("grooming, typed") << "Style" << "StyleName" << "12,345.675";
    }
    // Enters the price box, leaves it again and applies, which is where a price could be swapped
    // for its rounded display. The same steps serve the three price tables; only the table and its
    // name field change.
    void applyKeepsAFractionalPrice()
    {
        QFETCH(QString, which);
        QFETCH(QString, nameField);
        QFETCH(QString, typed);
        // Shown without decimals this becomes 9,975. Had the dialog written its displayed text
        // back, 9975 would be stored in place of 9974.975.
        const double price = 9974.975;
        Dm->db()->exec(QString("INSERT INTO %1 (Code, %2, OutPay) VALUES (1, '목욕', ?)").arg(which, nameField),
                       {price});
        // The row was inserted by SQL, behind the backs of the open tables. Closing and opening
        // them makes the new row visible to the list.
        Dm->closeAll();
        Dm->openAll();
        prompts->onDialog<TFrmRefInput>([&](TFrmRefInput& d) {
            // The focus steps below need an active window; without one, setFocus() would not
            // deliver the focus events that switch the box between its two forms.
            activate(d);
            QLineEdit* box = d.edit("OutPay");
            QCOMPARE(box->text(), QString("9,975"));
            box->setFocus();
            // Entering the box swaps the rounded display for the full value, so the clerk edits
            // the real price.
            QCOMPARE(box->text(), QString("9974.975"));
            if (!typed.isEmpty()) {
                box->selectAll();
                QTest::keyClicks(box, typed);
            }
            // Moves the focus off the price box, so that it goes back to its display form before
            // the entry is applied.
            d.edit(nameField)->setFocus();
            d.okClicked();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        });
        auto list = makeList(which);
        list->editClicked();
        const double expected = typed.isEmpty() ? price : QString(typed).remove(',').toDouble();
        const double stored = diskDouble(dbFile, QString("SELECT OutPay FROM %1 WHERE Code = 1").arg(which));
        // QCOMPARE on two doubles allows a small difference. Seventeen significant digits tell any
        // two different doubles apart, so comparing the text is the exact test.
        QCOMPARE(QString::number(stored, 'g', 17), QString::number(expected, 'g', 17));
        QCOMPARE(disk(QString("SELECT %1 FROM %2").arg(nameField, which)), QString("목욕"));
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteAsksFirst()
    {
        QFETCH(bool, answer);
        addStyle(1, "목욕", 10000);
        addStyle(2, "부분미용", 20000);
        // Row 1 is made current, so a "yes" must leave exactly "2" behind, which also shows that
        // the selected row was the one removed.
        QVERIFY(Dm->DbStyle->locate("Code", 1));
        // The answer is set before the button is pressed, because the question is asked inside
        // deleteClicked().
        prompts->answer(answer);
        TFrmStyle list;
        list.deleteClicked();
        QCOMPARE(prompts->texts("ask"), QStringList{"선택된 미용스타일이 삭제됩니다.삭제할까요?"});
        QCOMPARE(disk("SELECT group_concat(Code) FROM Style"), QString(answer ? "2" : "1,2"));
    }

    // The staff list is left out because it behaves differently: editing it while empty starts a
    // new record, see staffEditOnAnEmptyListStartsANewOne().
    void emptyPriceListEditsAndDeletesNothing_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("grooming") << "Style";
        QTest::newRow("clinic") << "ClinicStyle";
        QTest::newRow("care") << "CarePay";
    }
    void emptyPriceListEditsAndDeletesNothing()
    {
        QFETCH(QString, which);
        int opened = 0;
        prompts->onDialog<TFrmRefInput>([&](TFrmRefInput&) { ++opened; });
        auto list = makeList(which);
        list->editClicked();
        list->deleteClicked();
        QCOMPARE(opened, 0);
        // Covers the delete question as well as messages: with no row to delete, nothing may be
        // asked.
        QVERIFY(prompts->entries.isEmpty());
        QVERIFY(!list->table()->editing());
        QCOMPARE(disk(QString("SELECT count(*) FROM %1").arg(which)), QString("0"));
    }

    void gridKeysPressTheButtons()
    {
        addStyle(1, "목욕", 10000);
        QStringList seen;
        prompts->onDialog<TFrmRefInput>([&](TFrmRefInput& d) {
            // Notes the table state and the code at each opening. The row has code 1, so Return
            // gives "edit 1" and Insert gives "new 2". Rejecting each time keeps the single row as
            // it was.
            seen << (d.table()->state() == Table::State::Insert ? "new " : "edit ") + d.edit("Code")->text();
            d.reject();
        });
        TFrmStyle list;
        // The list must be on screen, or the last check, that Escape hides it, would hold from the
        // start.
        list.show();
        QTest::keyClick(list.grid(), Qt::Key_Return);
        QTest::keyClick(list.grid(), Qt::Key_Insert);
        QCOMPARE(seen, QStringList({"edit 1", "new 2"}));
        // Answered with no, as only the fact that the Delete key leads to the question matters
        // here.
        prompts->answer(false);
        QTest::keyClick(list.grid(), Qt::Key_Delete);
        QCOMPARE(prompts->texts("ask").size(), 1);
        QTest::keyClick(list.grid(), Qt::Key_Escape);
        QVERIFY(!list.isVisible());
    }

    // Enter and the arrows walk the boxes past the code; the price box drops
    // its separators when entered and keeps the amount.
    void entryKeysAndThePriceBox()
    {
        prompts->onDialog<TFrmRefInput>([](TFrmRefInput& d) {
            activate(d);
            QLineEdit* name = d.edit("StyleName");
            QLineEdit* price = d.edit("OutPay");
            QCOMPARE(QApplication::focusWidget(), name); // the code box is passed by
            QVERIFY(name->property("hangulInput").toBool());
            typeHangul(name, "발톱정리");
            QTest::keyClick(name, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), price);
            // Set while the box has the focus, so the separators are in it although it was already
            // entered. Leaving with Up must keep the amount, and coming back with Down must strip
            // it to 1234567.
            price->setText("1,234,567");
            QTest::keyClick(price, Qt::Key_Up);
            QCOMPARE(QApplication::focusWidget(), name);
            QCOMPARE(price->text(), QString("1,234,567"));
            QTest::keyClick(name, Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), price);
            QCOMPARE(price->text(), QString("1234567"));
            QVERIFY(d.isVisible()); // Enter never closed it
            d.okClicked();
        });
        TFrmStyle list;
        list.addClicked();
        // The table was empty, so the new row has code 1, followed by the name and the price as a
        // real number.
        QCOMPARE(disk("SELECT Code || StyleName || OutPay FROM Style"), QString("1발톱정리1234567.0"));
    }

    // The clerk's way through an entry: name, Enter, price, Enter lands on
    // the save button, and Enter there saves. On the cancel button Enter
    // cancels.
    void enterOnTheButtonsSavesOrCancels_data()
    {
        QTest::addColumn<bool>("toCancel");
        QTest::addColumn<QString>("saved");
        QTest::newRow("save") << false << "1발톱정리15000.0";
        // Nothing is saved on this row. group_concat over no rows yields NULL, which the query
        // turns into an empty string with ifnull.
        QTest::newRow("cancel") << true << "";
    }
    void enterOnTheButtonsSavesOrCancels()
    {
        QFETCH(bool, toCancel);
        QFETCH(QString, saved);
        prompts->onDialog<TFrmRefInput>([&](TFrmRefInput& d) {
            activate(d);
            QLineEdit* name = d.edit("StyleName");
            QLineEdit* price = d.edit("OutPay");
            typeHangul(name, "발톱정리");
            QTest::keyClick(name, Qt::Key_Return);
            QTest::keyClicks(price, "15000");
            QTest::keyClick(price, Qt::Key_Return);
            // The cast gives null if Enter left the focus on anything but a button, and the check
            // after it stops the handler before the pointer is used.
            auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
            QVERIFY(button);
            QCOMPARE(button->text(), QString("적  용"));
            if (toCancel) {
                // Tab goes from the save button to the cancel button, so the same Enter key below
                // is tried on either one.
                QTest::keyClick(button, Qt::Key_Tab);
                button = qobject_cast<QPushButton*>(QApplication::focusWidget());
                QVERIFY(button);
                QCOMPARE(button->text(), QString("취  소"));
            }
            QTest::keyClick(button, Qt::Key_Return);
            // Both saving and cancelling hide the dialog, so this holds for both rows. The disk
            // check at the end tells them apart.
            QVERIFY(!d.isVisible());
        });
        TFrmStyle list;
        list.addClicked();
        QCOMPARE(prompts->texts("error"), QStringList());
        QCOMPARE(disk("SELECT ifnull(group_concat(Code || StyleName || OutPay), '') FROM Style"), saved);
        QVERIFY(!list.table()->editing());
    }

    void nameStopsAtTheFieldsSize()
    {
        prompts->onDialog<TFrmRefInput>([](TFrmRefInput& d) {
            // The size is counted in bytes, two for a syllable: ten syllables fill 20 and the last
            // two are dropped. A limit of 20 characters would have let all twelve through.
            typeHangul(d.edit("StyleName"), "가나다라마바사아자차카타"); // twelve syllables, 24 bytes
            QCOMPARE(d.edit("StyleName")->text(), QString("가나다라마바사아자차")); // StyleName holds 20
            d.okClicked();
        });
        TFrmStyle list;
        list.addClicked();
        QCOMPARE(disk("SELECT StyleName FROM Style"), QString("가나다라마바사아자차"));
    }

    void priceThatIsNotANumberIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("Hangul") << "만원";
        QTest::newRow("letter O for zero") << "1O,000";
        // Reads like an amount at a glance, but two decimal points make no number, and it must not
        // be cut down to the part before the second one.
        QTest::newRow("two points") << "1.000.5";
    }
    // Presses OK twice in one dialog: first with the bad price, which must be refused, then with a
    // good one, which must go through on the same pending row.
    void priceThatIsNotANumberIsRefused()
    {
        QFETCH(QString, typed);
        bool stayedOpen = false;
        prompts->onDialog<TFrmRefInput>([&](TFrmRefInput& d) {
            d.edit("ClinicName")->setText("예방접종");
            d.edit("OutPay")->setText(typed);
            d.okClicked();
            // Being refused means two things at once: the dialog is not accepted, and the new row
            // is still being inserted. If the insert had been dropped, the second OK would have
            // nothing to save.
            stayedOpen = d.result() != QDialog::Accepted && d.table()->state() == Table::State::Insert;
            QCOMPARE(d.edit("ClinicName")->text(), QString("예방접종")); // what was typed is kept
            d.edit("OutPay")->setText("15,000");
            d.okClicked();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        });
        TFrmClinicStyle list;
        list.addClicked();
        QVERIFY(stayedOpen);
        // Exactly one error over both attempts, so the corrected price raised none.
        QCOMPARE(prompts->texts("error").size(), 1);
        QVERIFY2(prompts->last().contains("숫자가 아닙니다"), qPrintable(prompts->last()));
        QCOMPARE(disk("SELECT ClinicName || '|' || OutPay FROM ClinicStyle"), QString("예방접종|15000.0"));
    }

    // ---- each member's own differences -------------------------------------------

    void eachMemberOnItsOwnTable_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("listCaption");
        QTest::addColumn<QString>("inputCaption");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("newCode");    // shown in the code box of a new row
        QTest::addColumn<QString>("newPrice");   // shown in the price box of a new row
        // Only grooming starts a new row with a price of 0. The other two price lists leave the
        // box blank.
        QTest::newRow("grooming") << "Style" << "미용 품목 등록" << "미용 품목 등록/ 수정"
                                  << QStringList{"코    드", "시 술 명", "시술가격"}
                                  << QStringList{"코드", "시술명", "시술금액"} << "StyleName"
                                  << "선택된 미용스타일이 삭제됩니다.삭제할까요?" << "4" << "0";
        QTest::newRow("clinic") << "ClinicStyle" << "진료 품목 등록" << "진료 품목 추가 / 수정"
                                << QStringList{"코    드", "진 료 명", "금   액"}
                                << QStringList{"코드", "진료명", "진료금액"} << "ClinicName"
                                << "선택한 품목을 삭제 할까요?" << "4" << "";
        QTest::newRow("care") << "CarePay" << "애완동물 관리 비용" << "일일관리비용  등록 / 수정"
                              << QStringList{"코    드", "내   용", "일일비용"}
                              << QStringList{"코드", "관리구분", "관리비"} << "CareName"
                              << "선택된 내용이 삭제됩니다.삭제할까요?" << "4" << "";
        // The staff code is typed by hand, so a new row shows none, and there is no price to show
        // either.
        QTest::newRow("staff") << "Damdang" << "담당자 등록" << "담당자 등록"
                               << QStringList{"사원  번호", "성        명", "입  사  일", "퇴  사  일", "전화   번호",
                                              "휴   대  폰", "주        소"}
                               << QStringList{"코드", "성명", "입사일", "퇴사일", "자택전화", "이동전화", "주소1",
                                              "주소2"}
                               << "Name" << "담당자를 삭제하시겠습니까?" << "" << "";
    }
    // Runs one member through its whole round: list caption and headers, entry dialog, saving, and
    // the delete question. What differs between members comes from the data row or hangs on the
    // staff flag.
    void eachMemberOnItsOwnTable()
    {
        QFETCH(QString, which);
        QFETCH(QString, listCaption);
        QFETCH(QString, inputCaption);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, headers);
        QFETCH(QString, nameField);
        QFETCH(QString, question);
        QFETCH(QString, newCode);
        QFETCH(QString, newPrice);
        const bool staff = which == "Damdang";
        // Every list holds codes 1 and 3 but grooming goes up to 9: each member
        // numbers from its own table.
        for (const QString t : {"Style", "ClinicStyle", "CarePay", "Damdang"}) {
            // When another list is tested, grooming goes up to 9. A member numbering from the
            // wrong table would then offer 10 where 4 is expected. For grooming itself the codes
            // stay 1 and 3, so it also expects 4.
            const QList<int> codes = t == QString("Style") && which != "Style" ? QList<int>{1, 3, 9} : QList<int>{1, 3};
            for (int c : codes)
                Dm->db()->exec(QString("INSERT INTO %1 (Code) VALUES (?)").arg(t), {c});
        }
        Dm->closeAll();
        Dm->openAll();

        auto list = makeList(which);
        QCOMPARE(list->windowTitle(), listCaption);
        QStringList shown;
        for (int c = 0; c < list->grid()->model()->columnCount(); ++c)
            shown << list->grid()->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(shown, headers);

        prompts->onDialog<TFrmRefInput>([&](TFrmRefInput& d) {
            QCOMPARE(d.windowTitle(), inputCaption);
            QCOMPARE(labelsOf(d), labels);
            // The code box is reached through the second field of the table's definition, because
            // the name is written "Code" in some tables and "code" in the staff table.
            QCOMPARE(d.edit(d.table()->def()->fields[1].name)->text(), newCode);
            // Numbered codes are locked. Only the staff code, which the program does not hand out,
            // can be typed.
            QCOMPARE(d.edit(d.table()->def()->fields[1].name)->isReadOnly(), !staff);
            if (staff) {
                d.edit("code")->setText("S07");
                QVERIFY(!d.findChild<MoneyEdit*>()); // no price box
                // The field name is passed as the message, so a failure tells which of the three
                // boxes lacks the Hangul setting.
                for (const char* f : {"Name", "Juso1", "Juso2"})
                    QVERIFY2(d.edit(f)->property("hangulInput").toBool(), f);
                QVERIFY(!d.edit("Tel")->property("hangulInput").toBool());
            } else {
                QCOMPARE(d.edit("OutPay")->text(), newPrice);
                QVERIFY(d.edit(nameField)->property("hangulInput").toBool());
            }
            d.edit(nameField)->setText("새 항목");
            d.okClicked();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        });
        list->addClicked();
        // The staff code is text and needs quotes in the SQL; the price lists' new code is the
        // number 4.
        const QString key = staff ? "'S07'" : "4";
        QCOMPARE(disk(QString("SELECT %1 FROM %2 WHERE %3 = %4").arg(nameField, which, staff ? "code" : "Code", key)),
                 QString("새 항목"));
        // Status has no label in the staff dialog, and the case never sets it. A new record must
        // get "0" all the same.
        if (staff)
            QCOMPARE(disk("SELECT Status FROM Damdang WHERE code = 'S07'"), QString("0"));
        // Adds up the matches from all four tables. A total of 1 proves that the entry went into
        // the tested table and did not also land in another.
        QCOMPARE(disk("SELECT (SELECT count(*) FROM Style WHERE StyleName = '새 항목')"
                      " + (SELECT count(*) FROM ClinicStyle WHERE ClinicName = '새 항목')"
                      " + (SELECT count(*) FROM CarePay WHERE CareName = '새 항목')"
                      " + (SELECT count(*) FROM Damdang WHERE Name = '새 항목')"),
                 QString("1"));

        prompts->answer(false);
        list->deleteClicked();
        QCOMPARE(prompts->texts("ask"), QStringList{question});
    }

    void staffEditOnAnEmptyListStartsANewOne()
    {
        prompts->onDialog<TFrmRefInput>([](TFrmRefInput& d) {
            // The Edit button finds no record and opens the dialog on an insert, where the price
            // lists would do nothing.
            QCOMPARE(d.table()->state(), Table::State::Insert);
            d.edit("code")->setText("1");
            d.edit("Name")->setText("김미용");
            d.okClicked();
        });
        TFrmDamdang list;
        list.editClicked();
        QCOMPARE(disk("SELECT code || Name FROM Damdang"), QString("1김미용"));
    }

    // A code already in use is refused on OK, and the dialog stays open on the same insert, so the
    // clerk changes the code alone and tries again.
    void staffCodeMustNotRepeat()
    {
        addStaff("A01", "김미용");
        addStaff("A02", "이간호");
        QStringList states;
        prompts->onDialog<TFrmRefInput>([&](TFrmRefInput& d) {
            d.edit("code")->setText("A01");
            d.edit("Name")->setText("박신입");
            // Typed before the refused OK and checked on disk at the end, which shows that the
            // other boxes outlive the refusal.
            d.edit("InDate")->setText("2026-12-01");
            d.okClicked();
            states << (d.result() == QDialog::Accepted ? "closed" : "open")
                   << (d.table()->state() == Table::State::Insert ? "insert" : "not insert");
            QCOMPARE(d.edit("Name")->text(), QString("박신입"));
            d.edit("code")->setText("A03");
            d.okClicked();
            states << (d.result() == QDialog::Accepted ? "closed" : "open");
        });
        TFrmDamdang list;
        list.addClicked();
        QCOMPARE(states, QStringList({"open", "insert", "closed"}));
        // One dialog and one message, so the second OK with A03 passed without a complaint.
        QCOMPARE(prompts->texts(), QStringList({"TFrmDamdangInput", "사원번호가 중복되었습니다."}));
        QCOMPARE(disk("SELECT group_concat(code || Name, ',') FROM Damdang"), QString("A01김미용,A02이간호,A03박신입"));
        QCOMPARE(disk("SELECT InDate FROM Damdang WHERE code = 'A03'"), QString("2026-12-01"));
    }

    // The duplicate check has to leave out the record being edited. Otherwise no change to an
    // existing member could be saved unless the code changed too.
    void staffEditKeepsOwnCodeButNotAnothers()
    {
        addStaff("A01", "김미용");
        addStaff("A02", "이간호");
        QVERIFY(Dm->DbDamdang->locate("code", "A02"));
        QString shown;
        prompts->onDialog<TFrmRefInput>([&](TFrmRefInput& d) {
            d.edit("Tel")->setText("02-555-1234");
            d.okClicked(); // its own code is no duplicate
            QCOMPARE(d.result(), int(QDialog::Accepted));
        });
        TFrmDamdang list;
        list.editClicked();
        QCOMPARE(prompts->texts(), QStringList{"TFrmDamdangInput"}); // the dialog, and no message
        QCOMPARE(disk("SELECT Tel FROM Damdang WHERE code = 'A02'"), QString("02-555-1234"));

        prompts->onDialog<TFrmRefInput>([&](TFrmRefInput& d) {
            d.edit("code")->setText("A01");
            d.okClicked();
            // A refused edit stays open as an edit, so the reject below has a pending change to
            // throw away.
            QCOMPARE(d.table()->state(), Table::State::Edit);
            d.reject();
        });
        list.editClicked();
        // The prompter's log runs on through the case: the dialog from the first edit, the one
        // from the second, then its message.
        QCOMPARE(prompts->texts(), QStringList({"TFrmDamdangInput", "TFrmDamdangInput", "사원번호가 중복되었습니다."}));
        QCOMPARE(disk("SELECT group_concat(code, ',') FROM Damdang"), QString("A01,A02"));
    }
};

// Builds the main function with a QApplication, which widgets need before any of them is made. The
// test class is declared in this source file, so its moc output is included right after.
QTEST_MAIN(TstPriceLists)
#include "tst_pricelists.moc"
