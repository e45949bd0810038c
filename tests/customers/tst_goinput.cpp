// Customer entry, search and renumbering dialogs.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "ShopRows.h"
#include "base/IniFile.h"
#include "customers/CustomerRules.h"
#include "customers/ui/uGoFind.h"
#include "customers/ui/uGoInput.h"
#include "customers/ui/uGonoEdit.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "settings/ui/uPostFind.h"
#include "store/uDm.h"
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <memory>

using namespace store;

namespace {
// Drives the member information, renumbering and customer search dialogs against a small shop that
// is rebuilt for each data row. A case typically moves the shared customer table to a row, starts
// an edit or an append there, works the dialog through its named boxes, and then checks the boxes,
// the shared tables and queries in Dm, and the database file. Modal dialogs are answered by
// handlers that must be registered with the scripted prompter before the call that opens them. The
// prompter also logs dialogs and messages, so a case can check that nothing else popped up.
const QString kExists = "이미 있는 번호입니다.\r\r다른 번호를 입력하세요";
} // namespace

// Qt Test runs init() before and cleanup() after each data row, so edits, index changes and typed
// text do not carry over from one row to the next. A slot whose name ends in _data only fills the
// table for the slot of the same name.
class TstGoInput : public QObject {
    Q_OBJECT
private:
    // Owns what home and prompts point at, so those two raw pointers are valid only between init()
    // and cleanup().
    std::unique_ptr<ScreenFixture> fixture;
    TestHome* home = nullptr;  // the fixture's, by the names the cases use
    ScriptedPrompter* prompts = nullptr;
    QString dbFile;

    // Asks the database file by its path rather than going through Dm, so a case can tell what was
    // really saved from what a table still holds in an unposted edit.
    QString disk(const QString& sql) const { return diskValue(dbFile, sql); }

    // Writes by plain SQL, past the append and post of the shared tables. Callers that need the
    // tables to show the change call refreshAll() afterwards.
    void exec(const QString& sql, const QVariantList& values = {}) { Dm->db()->exec(sql, values); }

    // Customers 00001, 00002 and 00012 (ReadEnd is 5 in a new shop), with pets
    // and a grooming row each, and a reservation for the first.
    void shop()
    {
        // The rows are picked for the searches: two names share "홍길", one name holds a quote, a
        // percent and an underscore, and one pet name holds a quote. The gap between 00002 and
        // 00012 shows that a new number follows the highest one.
        const struct {
            const char* gono;
            const char* name;
            const char* tel13;
            const char* mobile;
            const char* pet;
        } rows[] = {{"00001", "홍길동", "4567", "010-1111-2222", "초코"},
                    {"00002", "홍길순", "9876", "010-3333-4444", "Coco's"},
                    {"00012", "O'Brien %_", "1234", "011-555-6666", "몽이"}};
        for (const auto& r : rows) {
            // Visits, balance and last date are the same for all three customers, and
            // tradePageShowsTheTotals expects exactly these values. Tel1 is put together from
            // Tel13, so 00001 gets "02)000-4567".
            exec("INSERT INTO Gomast (Gono, Name, Tel1, Tel13, Handphone, Incount, MiPay, LastDate) "
                 "VALUES (?, ?, ?, ?, ?, 3, 12000, '2026-11-30')",
                 {r.gono, QString::fromUtf8(r.name), QString("02)000-") + r.tel13, r.tel13, r.mobile});
            exec("INSERT INTO Pet (Gono, Name, PetKinds, PetName) VALUES (?, ?, '푸들', ?)",
                 {r.gono, QString::fromUtf8(r.name), QString::fromUtf8(r.pet)});
            exec("INSERT INTO Inout (Gono, Name) VALUES (?, ?)", {r.gono, QString::fromUtf8(r.name)});
        }
        exec("INSERT INTO Yeyak (gono, gName) VALUES ('00001', '홍길동')");
        exec("INSERT INTO Damdang (Name) VALUES ('김미용'), ('박원장')");
        // Has to come last, since the rows above went in by SQL and the cases look them up through
        // the shared tables.
        refreshAll();
    }

    void moveTo(const QString& gono)
    {
        // The index stays at IGONO after the call, so a case that wants another order must set it
        // after moveTo, as findByNumber does.
        Dm->DbGomast->setIndexName("IGONO");
        // A failed check here leaves only this helper. The calling case runs on from whatever row
        // the table is on, so the first failure reported is the one to look at.
        QVERIFY(Dm->DbGomast->findKey({gono}));
    }

    template <class T> static T* child(QWidget& w, const QString& name)
    {
        // Looks the widget up by object name and type. A miss aborts the whole run through qFatal,
        // which is why callers use the result without a null check; renaming a box in a dialog
        // shows up here.
        T* c = w.findChild<T*>(name);
        if (!c)
            qFatal("no box %s", qPrintable(name));
        return c;
    }
    static QLineEdit* edit(QWidget& w, const QString& name) { return child<QLineEdit>(w, name); }
    static QComboBox* combo(QWidget& w, const QString& name) { return child<QComboBox>(w, name); }

    // Picks an item the way the clerk does, with the arrow keys, so the
    // choice counts as made by hand.
    static void choose(QComboBox* c, const QString& text)
    {
        const int target = c->findText(text);
        QVERIFY(target >= 0);
        // setCurrentIndex alone does not emit the combo box's activated signal, so the box is
        // first put on a neighbour and the key makes the last step. For index 2 it goes to 1 and
        // presses Down; for index 0 it goes to 1 and presses Up, so the list needs at least two
        // items.
        c->setCurrentIndex(target == 0 ? 1 : target - 1);
        QTest::keyClick(c, target == 0 ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(c->currentText(), text);
    }

    QStringList resultNumbers()
    {
        // Reads the search's shared query, so it must be called while the results are showing: the
        // query is closed again once the dialog closes.
        QStringList out;
        Query* q = Dm->QrTotal;
        const int col = q->fieldIndex("Gono");
        for (int r = 0; r < q->recordCount(); ++r)
            out << q->valueAt(r, col).toString();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        // The fixture comes first because the pointers, the file path and the SQL in shop() depend
        // on it.
        fixture = std::make_unique<ScreenFixture>(); // 2026-12-15
        home = fixture->home.get();
        prompts = &fixture->prompts;
        dbFile = fixture->dbFile;
        shop();
    }
    void cleanup()
    {
        fixture.reset();
    }

    // ---- member information -----------------------------------------------------

    void residentNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sex");      // empty: left as it was
        QTest::addColumn<QString>("birthday"); // empty: left as it was
        // The seventh digit gives both sex and century: 1 makes 85 into 1985 and a man, 4 makes 05
        // into 2005 and a woman.
        QTest::newRow("85-03-07, 1: man of 1985") << "8503071234569" << "남" << "1985-03-07";
        QTest::newRow("05-03-07, 4: woman of 2005") << "0503074234561" << "여" << "2005-03-07";
        QTest::newRow("a letter") << "85O3071234569" << "" << "";
        // The check digit weighs the first twelve digits by 2 to 9 and then 2 to 5. For
        // 850307-123456 the sum is 189, which leaves 2 when divided by 11, and 11 - 2 = 9. The
        // first row ends in 9 and passes; this one ends in 0.
        QTest::newRow("wrong check digit") << "8503071234560" << "" << "";
        // The check digit is right here: the sum is 221, remainder 1, and 11 - 1 = 10 gives 0.
        // Only the seventh digit can be the reason for turning the number down.
        QTest::newRow("seventh digit 5") << "8503075234560" << "" << "";
    }
    void residentNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sex);
        QFETCH(QString, birthday);
        moveTo("00001");
        Dm->DbGomast->edit();
        // A marker date, set before the dialog is built, so that a birthday left alone can be told
        // from one filled in from the number.
        Dm->DbGomast->fieldByName("BirthDay").setAsString("1970-01-01");
        TFrmGoInput dlg;
        activate(dlg);
        QLineEdit* juno = edit(dlg, "Juno");
        juno->setFocus();
        QTest::keyClicks(juno, typed);
        // The dash is put in by the box: thirteen characters typed as 8503071234569 show as
        // 850307-1234569. It also comes when one of the first six is a letter.
        QCOMPARE(juno->text(), typed.left(6) + "-" + typed.mid(6));
        QTest::keyClick(juno, Qt::Key_Return); // leaves the box

        const bool valid = !sex.isEmpty();
        // shop() leaves Sex unset, so an empty box here means that a bad number filled in nothing.
        QCOMPARE(combo(dlg, "Sex")->currentText(), sex);
        QCOMPARE(edit(dlg, "BirthDay")->text(), valid ? birthday : QString("1970-01-01"));
        // Enter moves on to the birthday's calendar only after a valid number. The comparison is
        // of two booleans, so a bad number must not land there.
        QCOMPARE(QApplication::focusWidget() == combo(dlg, "bEm"), valid);

        // A bad resident number does not stop the save: every row expects Accepted, and the number
        // is stored as it shows in the box.
        dlg.saveClicked();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // ifnull is needed because joining a NULL with || makes the whole result NULL in SQLite,
        // and Sex is NULL in the rows with a bad number.
        QCOMPARE(disk("SELECT ifnull(Sex, '') || '|' || BirthDay || '|' || Juno FROM Gomast WHERE Gono = '00001'"),
                 QString("%1|%2|%3").arg(sex, valid ? birthday : "1970-01-01", juno->text()));
    }

    void residentNumberDash()
    {
        moveTo("00001");
        Dm->DbGomast->edit();
        TFrmGoInput dlg;
        activate(dlg);
        QLineEdit* juno = edit(dlg, "Juno");
        juno->setFocus();
        QTest::keyClicks(juno, "85030");
        QCOMPARE(juno->text(), QString("85030"));
        QTest::keyClick(juno, '7');
        // The sixth digit brings the dash with it, and the cursor lands behind it so that the
        // seventh digit goes to the right place.
        QCOMPARE(juno->text(), QString("850307-"));
        QCOMPARE(juno->cursorPosition(), 7);
        // Deleting the dash is possible, and a dash typed again is not doubled.
        QTest::keyClick(juno, Qt::Key_Backspace);
        // Shrinking back to six digits must not bring the dash back at once, or the clerk could
        // never delete past it.
        QCOMPARE(juno->text(), QString("850307"));
        QTest::keyClick(juno, '-');
        QTest::keyClick(juno, '1');
        QCOMPARE(juno->text(), QString("850307-1"));
        // Typing over the selection starts from an empty box. The dash appears after the sixth
        // digit, and the one typed next is swallowed, so the text does not become 850307--1.
        juno->selectAll();
        QTest::keyClicks(juno, "850307-1");
        QCOMPARE(juno->text(), QString("850307-1"));
        dlg.reject();
    }

    void calendarChoice_data()
    {
        QTest::addColumn<QString>("entry");     // BirthDay or MarryDay
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("thisYear");  // the one this year; empty: unchanged
        QTest::addColumn<int>("age");
        // The age counts the birth year as one: in 2026, 1985 gives 2026 - 1985 + 1 = 42, and 1990
        // gives 37.
        QTest::newRow("solar birthday") << "BirthDay" << "1985-03-07" << "양" << "2026-03-07" << 42;
        QTest::newRow("lunar birthday") << "BirthDay" << "1990-08-15" << "음" << "2026-09-25" << 37;
        // The 25th of the 11th lunar month that belongs to the lunar year begun in 2026 falls in
        // January 2027. The one inside calendar year 2026 is therefore that of the lunar year
        // before, on 13 January.
        QTest::newRow("lunar 11th month: last lunar year's") << "BirthDay" << "1990-11-25" << "음" << "2026-01-13" << 37;
        // Without a date there is nothing to work from, so both the marker date 2000-01-01 and the
        // marker age 5 must survive the choice.
        QTest::newRow("no birthday: nothing") << "BirthDay" << "" << "양" << "" << 5;
        QTest::newRow("lunar anniversary, age untouched") << "MarryDay" << "2010-08-15" << "음" << "2026-09-25" << 5;
        QTest::newRow("solar anniversary") << "MarryDay" << "2010-05-01" << "양" << "2026-05-01" << 5;
    }
    void calendarChoice()
    {
        QFETCH(QString, entry);
        QFETCH(QString, date);
        QFETCH(QString, calendar);
        QFETCH(QString, thisYear);
        QFETCH(int, age);
        const bool birth = entry == "BirthDay";
        const QString yearField = birth ? "ybirthDay" : "yMarryday";
        moveTo("00001");
        Table* g = Dm->DbGomast;
        g->edit();
        g->fieldByName(entry).setAsString(date);
        // This marker and the age 5 below match none of the calculated results, so an untouched
        // value cannot pass for a calculated one.
        g->fieldByName(yearField).setAsString("2000-01-01");
        g->fieldByName("Nai").setAsInteger(5);
        TFrmGoInput dlg;
        choose(combo(dlg, birth ? "bEm" : "mEm"), calendar);

        const QString expected = thisYear.isEmpty() ? "2000-01-01" : thisYear;
        QCOMPARE(edit(dlg, yearField)->text(), expected);
        // The box and the field are both checked before any save: the choice writes its result
        // into the row being edited as well as onto the screen.
        QCOMPARE(g->fieldByName(yearField).asString(), expected);
        QCOMPARE(edit(dlg, "Nai")->text(), QString::number(age));
        QCOMPARE(g->fieldByName("Nai").asInteger(), age);
        dlg.reject();
    }

    // This year's dates and the age are the program's: they take no typing,
    // and Enter, Tab and the arrows go past them.
    void calculatedBoxesArePassedBy_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        // Two calculated boxes, this year's birthday and the age, are skipped on this way; after
        // the anniversary's calendar it is one.
        QTest::newRow("Enter after the birthday's calendar") << "bEm" << int(Qt::Key_Return) << "MarryDay";
        QTest::newRow("Tab after the birthday's calendar") << "bEm" << int(Qt::Key_Tab) << "MarryDay";
        QTest::newRow("Up from the anniversary") << "MarryDay" << int(Qt::Key_Up) << "bEm";
        QTest::newRow("Enter after the anniversary's calendar") << "mEm" << int(Qt::Key_Return) << "Post1";
        QTest::newRow("Up from the postal code") << "Post1" << int(Qt::Key_Up) << "mEm";
    }
    void calculatedBoxesArePassedBy()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        moveTo("00001");
        Table* g = Dm->DbGomast;
        g->edit();
        g->fieldByName("ybirthDay").setAsString("2026-03-07");
        g->fieldByName("Nai").setAsInteger(42);
        g->fieldByName("yMarryday").setAsString("2026-05-01");
        TFrmGoInput dlg;
        // The focus checks below need an active window, since QApplication::focusWidget() reports
        // nothing for an inactive one.
        activate(dlg);
        QWidget* start = dlg.findChild<QWidget*>(from);
        QVERIFY(start);
        start->setFocus();
        QTest::keyClick(start, Qt::Key(key));
        QCOMPARE(QApplication::focusWidget()->objectName(), to);

        for (const char* calculated : {"ybirthDay", "Nai", "yMarryday"}) {
            QLineEdit* e = edit(dlg, calculated);
            const QString shown = e->text();
            // The keys go straight to the box whatever has the focus, so this tests that the box
            // refuses typing, not merely that it is hard to reach.
            QTest::keyClicks(e, "12");
            QCOMPARE(e->text(), shown);
        }
        // Enter in a QDialog can press the default button. The dialog still being open shows that
        // the key only moved the focus.
        QVERIFY(dlg.isVisible());
        dlg.reject();
    }

    void saveWritesTheRow_data()
    {
        QTest::addColumn<bool>("newCustomer");
        QTest::newRow("edited customer") << false;
        QTest::newRow("new customer") << true;
    }
    void saveWritesTheRow()
    {
        QFETCH(bool, newCustomer);
        moveTo("00001");
        if (newCustomer)
            customer::appendNewCustomer(customer::nextNumber(customer::numberWidth()), "신규고객");
        else
            Dm->DbGomast->edit();
        // The new number is the highest one plus one, 00012 to 00013, padded to five digits; the
        // free 00003 is not used.
        const QString gono = newCustomer ? "00013" : "00001";
        QString title;
        QStringList pages, staff;
        // The handler runs in place of the clerk, and what it returns becomes the result of
        // execute(). Title, pages and staff are only collected in it and compared later, because
        // QCOMPARE's bare return does not fit a lambda that returns a value.
        prompts->onDialog<TFrmGoInput>([&](TFrmGoInput& dlg) {
            title = dlg.windowTitle();
            for (int i = 0; i < dlg.pages()->count(); ++i)
                pages << dlg.pages()->tabText(i);
            QComboBox* damdang = combo(dlg, "Damdang");
            for (int i = 0; i < damdang->count(); ++i)
                staff << damdang->itemText(i);
            edit(dlg, "Name")->setText("김하늘");
            edit(dlg, "Tel11")->setText("02");
            edit(dlg, "Tel12")->setText("123");
            edit(dlg, "Tel13")->setText("4567");
            edit(dlg, "BirthDay")->setText("1985-03-07");
            // A cleared date is stored as the blank mask "    -  -", not as an empty string, as
            // the comparison on disk below expects.
            edit(dlg, "MarryDay")->clear();
            edit(dlg, "Buseo")->setText("영업부");
            damdang->setCurrentText("박원장");
            dlg.saveClicked();
            return dlg.result();
        });
        const int result = TFrmGoInput::execute(nullptr);
        QCOMPARE(title, QString("회원 정보"));
        QCOMPARE(pages, QStringList({"신상정보", "직장정보", "거래정보", "메모"}));
        QCOMPARE(staff, QStringList({"", "김미용", "박원장"}));
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(!Dm->DbGomast->editing());
        // Tel1 is joined from its three boxes: 02, 123 and 4567 become 02)123-4567. Dmto is "자택"
        // for a new customer, while an edited one keeps the NULL it had.
        QCOMPARE(disk(QString("SELECT Name || '|' || Tel1 || '|' || BirthDay || '|' || MarryDay || '|' || Buseo || '|' "
                              "|| Damdang || '|' || ifnull(Dmto, '') FROM Gomast WHERE Gono = '%1'")
                          .arg(gono)),
                 QString("김하늘|02)123-4567|1985-03-07|    -  -|영업부|박원장|%1").arg(newCustomer ? "자택" : ""));
        // Saving a new customer adds exactly one row, and saving an edit adds none.
        QCOMPARE(disk("SELECT count(*) FROM Gomast"), QString(newCustomer ? "4" : "3"));
    }

    // The amounts on the trade page are fractional every day (points at
    // 2.5 %); saving keeps each one to the bit unless its box was typed in.
    void savingKeepsEveryAmount_data()
    {
        QTest::addColumn<QString>("box");   // typed into; empty = none
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("walk");     // the focus passes through every amount box first
        QTest::newRow("opened and saved") << "" << "" << false;
        QTest::newRow("amount boxes entered and left") << "" << "" << true;
        QTest::newRow("sales typed") << "Outpay" << "2,500.25" << true;
        QTest::newRow("points typed") << "BonusJanPay" << "25.025" << false;
    }
    void savingKeepsEveryAmount()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(bool, walk);
        // 0.1 + 0.2 is 0.30000000000000004 as a double, and the others have three decimals, so a
        // trip through a rounded display text would change the stored bits.
        QMap<QString, double> expected{{"Outpay", 1234.567}, {"BonusJanPay", 9974.975}, {"MiPay", 0.1 + 0.2}};
        exec("UPDATE Gomast SET Outpay = ?, BonusJanPay = ?, MiPay = ? WHERE Gono = '00001'",
             {expected["Outpay"], expected["BonusJanPay"], expected["MiPay"]});
        refreshAll();
        moveTo("00001");
        Dm->DbGomast->edit();
        prompts->onDialog<TFrmGoInput>([&](TFrmGoInput& dlg) {
            activate(dlg);
            // The trade page is the third tab. Its boxes must be on the visible page before they
            // can take the focus.
            dlg.pages()->setCurrentIndex(2);
            if (walk) {
                // Each step makes the box before it lose the focus, which is when a box could
                // write its text back. FirstDate comes last only so that BonusJanPay is left too.
                for (const char* name : {"Outpay", "BonusJanPay", "FirstDate"})
                    edit(dlg, name)->setFocus();
            }
            if (!box.isEmpty()) {
                QLineEdit* e = edit(dlg, box);
                e->setFocus();
                e->selectAll();
                QTest::keyClicks(e, typed);
                // Leaves the typed box before the save, so that the amount is taken over the way
                // it is when a clerk moves on.
                edit(dlg, "VisitMotive")->setFocus();
            }
            dlg.saveClicked();
            return dlg.result();
        });
        QCOMPARE(TFrmGoInput::execute(nullptr), int(QDialog::Accepted));
        // Only the typed amount gets a new expected value, without its thousands comma: "2,500.25"
        // becomes 2500.25. The other two must still match their old bits.
        if (!box.isEmpty())
            expected[box] = QString(typed).remove(',').toDouble();
        // Seventeen significant digits tell any two different doubles apart. QCOMPARE on the
        // doubles themselves is tolerant and would let a small rounding through.
        const auto bits = [](double v) { return QString::number(v, 'g', 17); };
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const double stored = diskDouble(dbFile, QString("SELECT %1 FROM Gomast WHERE Gono = '00001'").arg(it.key()));
            QVERIFY2(bits(stored) == bits(it.value()), qPrintable(it.key() + ": " + bits(stored)));
            QCOMPARE(bits(Dm->DbGomast->fieldByName(it.key()).asFloat()), bits(it.value()));
        }
    }

    void tradePageShowsTheTotals()
    {
        moveTo("00002");
        Dm->DbGomast->edit();
        TFrmGoInput dlg;
        QCOMPARE(edit(dlg, "InfoIncount")->text(), QString("3"));
        // The balance shows with a thousands separator, 12000 as 12,000, and the box is read-only
        // because the figure is not entered here.
        QCOMPARE(edit(dlg, "InfoMiPay")->text(), QString("12,000"));
        QCOMPARE(edit(dlg, "InfoLastDate")->text(), QString("2026-11-30"));
        QVERIFY(edit(dlg, "InfoMiPay")->isReadOnly());
        dlg.reject();
    }

    void saveRefusesAHalfTypedDate()
    {
        moveTo("00001");
        Dm->DbGomast->edit();
        TFrmGoInput dlg;
        edit(dlg, "Name")->setText("바뀐이름");
        // The month 13 does not exist and the day has one digit, so the text is no complete date.
        edit(dlg, "MarryDay")->setText("2010-13-4");
        dlg.saveClicked();
        // A dialog that was never closed also reports Rejected, so this says that the save did not
        // go through. The row stays in edit with nothing written, and the clerk can correct the
        // date.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(prompts->texts().size(), 1);
        QVERIFY(prompts->last().startsWith("기념일"));
        QVERIFY(Dm->DbGomast->editing());
        QCOMPARE(disk("SELECT Name FROM Gomast WHERE Gono = '00001'"), QString("홍길동"));
        dlg.reject();
    }

    void cancelLeavesNoTrace_data()
    {
        QTest::addColumn<bool>("newCustomer");
        QTest::newRow("edited customer") << false;
        QTest::newRow("new customer") << true;
    }
    void cancelLeavesNoTrace()
    {
        QFETCH(bool, newCustomer);
        moveTo("00001");
        // One string over all customers, so a changed, added or lost row shows up alike. Without
        // ifnull a customer with no telephone would drop out of group_concat altogether.
        const QString before = disk("SELECT group_concat(Gono || Name || ifnull(Tel1, '')) FROM Gomast");
        if (newCustomer)
            customer::appendNewCustomer("00013", "신규고객");
        else
            Dm->DbGomast->edit();
        prompts->onDialog<TFrmGoInput>([](TFrmGoInput& dlg) {
            edit(dlg, "Name")->setText("바뀐이름");
            edit(dlg, "Tel13")->setText("9999");
            dlg.reject();
            return dlg.result();
        });
        QCOMPARE(TFrmGoInput::execute(nullptr), int(QDialog::Rejected));
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmGoInput"});
        QVERIFY(!Dm->DbGomast->editing());
        QCOMPARE(disk("SELECT group_concat(Gono || Name || ifnull(Tel1, '')) FROM Gomast"), before);
        // Giving up a new customer brings the table back to the row it was on before the append.
        QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), QString("00001"));
    }

    void postalLookup_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::newRow("home address") << 1 << "역삼" << true;
        QTest::newRow("work address") << 2 << "역삼" << true;
        QTest::newRow("no such town") << 1 << "없는동" << false;
        // The quote has to reach the query as plain text: the answer is the ordinary "nothing
        // found" message, not an SQL error.
        QTest::newRow("quote in the town") << 2 << "역'삼" << false;
    }
    void postalLookup()
    {
        QFETCH(int, page);
        QFETCH(QString, typed);
        QFETCH(bool, found);
        exec("INSERT INTO Zipcode (Zipcode, Sido, Gugun, Dong, Ri, iland, abulk) "
             "VALUES ('135080', '서울', '강남구', '역삼1동', '', '', '123-4 대림빌딩')");
        // Answers the choice list that opens when the town is found; in the rows without a match
        // it must not be called, which the log check below confirms.
        prompts->onDialog<TFrmPostFind>([](TFrmPostFind& f) { f.selectClicked(); });
        moveTo("00001");
        Dm->DbGomast->edit();
        TFrmGoInput dlg;
        activate(dlg);
        const QString n = QString::number(page);
        QLineEdit* post = edit(dlg, "Post" + n);
        QLineEdit* line1 = edit(dlg, "Juso" + n + "1");
        QLineEdit* line2 = edit(dlg, "Juso" + n + "2");
        // An old address as a marker: a lookup that finds nothing must leave it, and the typed
        // town, as they are.
        line1->setText("예전 주소");
        dlg.pages()->setCurrentIndex(page - 1);
        post->setText(typed);
        page == 1 ? dlg.findPost1() : dlg.findPost2();

        if (found) {
            QCOMPARE(prompts->texts(), QStringList{"TFrmPostFind"}); // the choice, and no message
            // Typing part of the town is enough, "역삼" finds "역삼1동". Ri and iland are empty in the
            // row, yet the line ends in two blanks; abulk goes to the second line.
            QCOMPARE(line1->text(), QString("서울 강남구 역삼1동  "));
            QCOMPARE(line2->text(), QString("123-4 대림빌딩"));
            QCOMPARE(post->text(), QString("135080"));
            QCOMPARE(QApplication::focusWidget(), line2);
            QCOMPARE(Dm->DbGomast->fieldByName("Post" + n).asString(), QString("135080"));
        } else {
            QCOMPARE(prompts->texts(), QStringList{"자료가 없습니다."});
            QCOMPARE(line1->text(), QString("예전 주소"));
            QCOMPARE(post->text(), typed);
        }
        // The lookup's shared query must be closed again whether or not a town was found.
        QVERIFY(!Dm->QrAnalyze->active());
        dlg.reject();
    }

    // ---- renumbering through the dialogs ----------------------------------------------

    void renumberFromTheMemberDialog_data()
    {
        QTest::addColumn<bool>("newCustomer");
        QTest::addColumn<bool>("save");
        QTest::newRow("customer, saved") << false << true;
        QTest::newRow("customer, cancelled") << false << false;
        QTest::newRow("new customer, saved") << true << true;
        QTest::newRow("new customer, cancelled") << true << false;
    }
    void renumberFromTheMemberDialog()
    {
        QFETCH(bool, newCustomer);
        QFETCH(bool, save);
        moveTo("00001");
        if (newCustomer)
            customer::appendNewCustomer("00013", "신규고객");
        else
            Dm->DbGomast->edit();
        const QString oldNo = newCustomer ? "00013" : "00001";

        QStringList tried;
        prompts->onDialog<TFrmGonoEdit>([&](TFrmGonoEdit& dlg) {
            tried << dlg.windowTitle() << dlg.oldNumber()->text();
            // All three tries go to the same open dialog. The first two end in a message and leave
            // the result at 0; only the free number gives 1, and 7 is padded to 00007.
            for (const char* n : {"00002", "", "7"}) { // taken, empty, then free
                dlg.newNumber()->setText(QString::fromLatin1(n));
                dlg.changeClicked();
                tried << QString::number(dlg.result());
            }
            return dlg.result();
        });
        TFrmGoInput dlg;
        edit(dlg, "Name")->setText("바뀐이름");
        dlg.renumberClicked();
        QCOMPARE(tried, QStringList({"고객번호변경", oldNo, "0", "0", "1"}));
        QCOMPARE(prompts->texts(), QStringList({"TFrmGonoEdit", kExists, "새 번호를 입력하세요."}));
        // Back in the member dialog: the new number, the typed name still there.
        QCOMPARE(edit(dlg, "Gono")->text(), QString("00007"));
        QCOMPARE(edit(dlg, "Name")->text(), QString("바뀐이름"));
        QVERIFY(Dm->DbGomast->editing());

        save ? dlg.saveClicked() : dlg.reject();
        QVERIFY(!Dm->DbGomast->editing());
        // Renumbering an existing customer is final even when the member dialog is then cancelled:
        // 홍길동 is found under 00007 with only the typed name dropped. A cancelled new customer
        // leaves no row at all.
        const QString name = save ? "바뀐이름" : newCustomer ? "" : "홍길동";
        QCOMPARE(disk("SELECT ifnull(group_concat(Name), '') FROM Gomast WHERE Gono = '00007'"), name);
        QCOMPARE(disk(QString("SELECT count(*) FROM Gomast WHERE Gono = '%1'").arg(oldNo)), QString("0"));
        if (!newCustomer) {
            // The customer's history went along; the reservation did not.
            QCOMPARE(disk("SELECT group_concat(PetName) FROM Pet WHERE Gono = '00007'"), QString("초코"));
            QCOMPARE(disk("SELECT count(*) FROM Inout WHERE Gono = '00007'"), QString("1"));
            QCOMPARE(disk("SELECT gono FROM Yeyak"), QString("00001"));
        }
        // 00002 was the number refused as taken, so its own pet must still be there and no other
        // may have joined it.
        QCOMPARE(disk("SELECT count(*) FROM Pet WHERE Gono = '00002'"), QString("1"));
    }

    // ---- search --------------------------------------------------------------------------

    void findByNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");   // the customer moved to; empty: the dialog stays
        QTest::addColumn<QString>("message");
        // The number is padded to the stored width before the search, so "2" finds 00002.
        QTest::newRow("short number") << "2" << "00002" << "";
        QTest::newRow("as stored") << "00012" << "00012" << "";
        QTest::newRow("blanks around") << " 12 " << "00012" << "";
        QTest::newRow("no such customer") << "99" << "" << "해당고객이 없습니다.";
        QTest::newRow("letters") << "1a" << "" << "고객번호는 숫자로만 입력하세요.";
        QTest::newRow("a quote") << "1'" << "" << "고객번호는 숫자로만 입력하세요.";
        QTest::newRow("empty: nothing") << "  " << "" << "";
    }
    void findByNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        QFETCH(QString, message);
        moveTo("00001");
        // Must come after moveTo, which leaves the table sorted by number. The search has to work
        // from the unsorted order too.
        Dm->DbGomast->setIndexName(""); // registration order, as the customer screen opens
        TFrmGoFind dlg;
        QCOMPARE(dlg.windowTitle(), QString("고객찾기"));
        dlg.show();
        dlg.setItem(TFrmGoFind::ByNumber);
        dlg.text()->setText(typed);
        QTest::keyClick(dlg.text(), Qt::Key_Return);
        QCOMPARE(prompts->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(dlg.isVisible(), found.isEmpty());
        QCOMPARE(dlg.result(), int(found.isEmpty() ? QDialog::Rejected : QDialog::Accepted));
        QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), found.isEmpty() ? QString("00001") : found);
        // A number leads to one customer at most, so the dialog goes there directly and never
        // opens the result list.
        QVERIFY(!dlg.showingResults());
    }

    void findInLists_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("numbers"); // the rows listed; empty: none
        QTest::addColumn<QString>("message");
        const int name = TFrmGoFind::ByName, pet = TFrmGoFind::ByPet, tel = TFrmGoFind::ByTel,
                  mobile = TFrmGoFind::ByMobile;
        QTest::newRow("name") << name << "홍길" << QStringList{"00001", "00002"} << "";
        QTest::newRow("name, none") << name << "없는사람" << QStringList{} << "찾은 고객이 없습니다.";
        QTest::newRow("name with a quote") << name << "O'Brien" << QStringList{"00012"} << "";
        QTest::newRow("name, other letter case") << name << "o'brien" << QStringList{"00012"} << "";
        // As an unescaped LIKE wildcard, % would match all three customers, and so would the
        // underscore in the next row. Only 00012 has these characters in the name.
        QTest::newRow("percent is a percent") << name << "%" << QStringList{"00012"} << "";
        QTest::newRow("underscore is an underscore") << name << "_" << QStringList{"00012"} << "";
        QTest::newRow("SQL in the text") << name << "'; DROP TABLE Gomast; --" << QStringList{}
                                         << "찾은 고객이 없습니다.";
        QTest::newRow("double quote") << name << "\"" << QStringList{} << "찾은 고객이 없습니다.";
        QTest::newRow("pet") << pet << "초코" << QStringList{"00001"} << "";
        QTest::newRow("pet with a quote") << pet << "coco'" << QStringList{"00002"} << "";
        QTest::newRow("pet, none") << pet << "나비" << QStringList{} << "찾은 동물이 없습니다.";
        // Part of a number is enough: 456 lies inside 4567, the telephone ending of 00001.
        QTest::newRow("telephone") << tel << "456" << QStringList{"00001"} << "";
        QTest::newRow("telephone, none") << tel << "0000" << QStringList{} << "찾은 고객이 없습니다.";
        QTest::newRow("mobile") << mobile << "3333" << QStringList{"00002"} << "";
        QTest::newRow("mobile, empty: nothing") << mobile << " " << QStringList{} << "";
    }
    void findInLists()
    {
        QFETCH(int, item);
        QFETCH(QString, typed);
        QFETCH(QStringList, numbers);
        QFETCH(QString, message);
        moveTo("00012");
        TFrmGoFind dlg;
        dlg.show();
        dlg.setItem(item);
        dlg.text()->setText(typed);
        dlg.findClicked();
        QCOMPARE(prompts->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // The typed text must never run as SQL; the customer table still has its three rows after
        // each search.
        QCOMPARE(disk("SELECT count(*) FROM Gomast"), QString("3"));
        if (numbers.isEmpty()) {
            QVERIFY(dlg.isVisible());
            QVERIFY(!dlg.showingResults());
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), QString("00012"));
            return;
        }
        QVERIFY(dlg.showingResults());
        // Read here because closing the dialog closes the query, as the last check of this case
        // confirms.
        QCOMPARE(resultNumbers(), numbers);
        // Enter on the last row moves the customer screen there and closes.
        dlg.grid()->setCurrentIndex(dlg.grid()->model()->index(numbers.size() - 1, 0));
        QTest::keyClick(dlg.grid(), Qt::Key_Return);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), numbers.last());
        QVERIFY(!Dm->QrTotal->active());
    }

    void resultColumns_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("name") << int(TFrmGoFind::ByName) << "홍" << QStringList{"고객번호", "고객성명", "자택번호"};
        // A pet search puts the pet's kind and name before the owner's columns; a mobile search
        // shows the mobile number in place of the home telephone.
        QTest::newRow("pet") << int(TFrmGoFind::ByPet) << "초코"
                             << QStringList{"동물종류", "동물이름", "고객번호", "고객성명", "자택번호"};
        QTest::newRow("mobile") << int(TFrmGoFind::ByMobile) << "010"
                                << QStringList{"고객번호", "고객성명", "이동전화"};
    }
    void resultColumns()
    {
        QFETCH(int, item);
        QFETCH(QString, typed);
        QFETCH(QStringList, captions);
        TFrmGoFind dlg;
        dlg.setItem(item);
        dlg.text()->setText(typed);
        dlg.findClicked();
        QAbstractItemModel* m = dlg.grid()->model();
        QStringList got;
        for (int c = 0; c < m->columnCount(); ++c)
            got << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(got, captions);
        QCOMPARE(m->data(m->index(0, 0)).toString().isEmpty(), false);
        dlg.reject();
        // Giving up the search closes the shared query just as choosing a row does.
        QVERIFY(!Dm->QrTotal->active());
    }

    // An empty pet name closes the search; an empty name waits for one.
    void emptyText_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("closes");
        QTest::newRow("pet name: closes") << int(TFrmGoFind::ByPet) << true;
        QTest::newRow("name: stays") << int(TFrmGoFind::ByName) << false;
    }
    void emptyText()
    {
        QFETCH(int, item);
        QFETCH(bool, closes);
        moveTo("00002");
        bool visible = true;
        prompts->onDialog<TFrmGoFind>([&](TFrmGoFind& dlg) {
            dlg.show();
            dlg.setItem(item);
            dlg.findClicked();
            // Taken before reject(), which would hide the dialog in both cases and make them look
            // the same.
            visible = dlg.isVisible();
            dlg.reject();
            return dlg.result();
        });
        QCOMPARE(TFrmGoFind::execute(nullptr), int(QDialog::Rejected));
        QCOMPARE(visible, !closes);
        QCOMPARE(prompts->texts(), QStringList{"TFrmGoFind"}); // the dialog, and no message
        QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), QString("00002"));
    }

    void remembersTheChoice_data()
    {
        QTest::addColumn<QString>("stored"); // null: no file
        QTest::addColumn<int>("shown");
        QTest::newRow("nothing kept yet: telephone") << QString() << int(TFrmGoFind::ByTel);
        QTest::newRow("pet remembered") << "2" << int(TFrmGoFind::ByPet);
        QTest::newRow("out of range: telephone") << "9" << int(TFrmGoFind::ByTel);
        QTest::newRow("not a number: telephone") << "abc" << int(TFrmGoFind::ByTel);
    }
    void remembersTheChoice()
    {
        QFETCH(QString, stored);
        QFETCH(int, shown);
        const QString path = home->file("Vetly.ini");
        // A null string, unlike an empty one, means that no choice is written beforehand, which
        // tests the default.
        if (!stored.isNull()) {
            IniFile ini(path);
            ini.writeString("FindGo", "0", stored);
            ini.writeString("VerInfo", "Ver", "43");
            QVERIFY(ini.save());
        }
        {
            // The choice is kept although the dialog is cancelled. The inner scope destroys the
            // dialog before the file is read again.
            TFrmGoFind dlg;
            QCOMPARE(dlg.item(), shown);
            dlg.setItem(TFrmGoFind::ByMobile);
            dlg.reject();
        }
        IniFile ini(path);
        QCOMPARE(ini.readString("FindGo", "0"), QString("4"));
        QCOMPARE(ini.readString("VerInfo", "Ver"), QString("43")); // the rest of the file stays
        // A second dialog starts with the remembered choice, which proves that the stored 4 is
        // read back as ByMobile.
        TFrmGoFind again;
        QCOMPARE(again.item(), int(TFrmGoFind::ByMobile));
        again.reject();
    }
};

// Supplies main() with the QApplication that the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstGoInput)
#include "tst_goinput.moc"
