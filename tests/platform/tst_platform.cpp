// The UI foundations every screen is built from.
#include "ShopFixture.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace store;

// A family of dialogs, to answer through the scripted prompter.
class FamilyDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
};
// Q_OBJECT gives this class a meta-object of its own. Without it the dialog would report the
// base's class name, while the cases below log and remove it as "MemberDialog".
class MemberDialog : public FamilyDialog {
    Q_OBJECT
public:
    using FamilyDialog::FamilyDialog;
};

// A dialog that acts on Enter itself, as the greeting does.
class EnterDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    // Counts the Enter presses that got through to the dialog. It stays 0 as long as a focused
    // button or box takes the key first.
    int enters = 0;

protected:
    // Return and keypad Enter stop here and do not reach QDialog, which would click the default
    // button. Other keys go on to the base, so Escape still rejects the dialog.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            ++enters;
        else
            QDialog::keyPressEvent(e);
    }
};

// Qt Test runs the private slots as cases. A slot ending in _data fills the rows for the slot of
// the same name, which then runs once per row.
class TstPlatform : public QObject {
    Q_OBJECT
private:
    // Owns the data module. It is replaced for every case and every data row, so rows posted by
    // one case are not seen by the next.
    std::unique_ptr<ShopFixture> fixture;
    // Not owned. It is valid from init() to cleanup() and dangles after that until the next
    // init().
    TDm* dm = nullptr;  // the fixture's, by the names the cases use

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ShopFixture>();
        // Must be taken again from each new fixture, because the previous module went with the
        // previous fixture.
        dm = fixture->dm.get();
    }
    void cleanup()
    {
        // Runs after the case has returned, so the widgets and binders local to a case are gone
        // before the tables they were bound to.
        fixture.reset();
    }

    // guarded() turns a thrown Error into a message of kind "error" and returns false; a callable
    // that returns normally gives true. The prompter must exist before the first call so that the
    // message lands in its log instead of on the screen.
    void guardShowsTheStoreTextAndGoesOn()
    {
        ScriptedPrompter prompts;
        QVERIFY(!guarded(nullptr, [] { throw Error("저장하지 못했습니다."); }));
        QCOMPARE(prompts.texts("error"), QStringList({"저장하지 못했습니다."}));
        QVERIFY(guarded(nullptr, [] {}));
        QCOMPARE(Prompter::displayText("가\r\r나"), QString("가\n\n나"));
    }

    // A dialog is answered by the handler of its class, else of its nearest
    // base class that has one, else rejected and counted as unanswered.
    void scriptedDialogAnswers_data()
    {
        // A comma-separated script of registrations, carried out from left to right before the
        // dialog runs. An empty handledBy means no handler ran.
        QTest::addColumn<QString>("handlers");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("handledBy");
        QTest::newRow("none") << "" << int(QDialog::Rejected) << "";
        QTest::newRow("own class, accepts") << "member accepts" << int(QDialog::Accepted) << "member";
        // The handler returns without closing the dialog. The result is then Rejected, yet the
        // dialog counts as answered, unlike the "none" row with the same result.
        QTest::newRow("own class, leaves it open") << "member idles" << int(QDialog::Rejected) << "member";
        QTest::newRow("own class, returns a value") << "member returns 7" << 7 << "member";
        QTest::newRow("base class serves it") << "family accepts" << int(QDialog::Accepted) << "family";
        // The family handler is registered first and still loses: closeness of class decides, not
        // the order of registration.
        QTest::newRow("own class before base") << "family accepts,member returns 7" << 7 << "member";
        QTest::newRow("removed") << "member accepts,remove member" << int(QDialog::Rejected) << "";
        QTest::newRow("by name") << "named" << 4 << "named";
    }
    void scriptedDialogAnswers()
    {
        QFETCH(QString, handlers);
        QFETCH(int, result);
        QFETCH(QString, handledBy);
        // While this object lives, Prompter::get() leads to it, so the run below is answered by
        // script.
        ScriptedPrompter prompts;
        QString ran;
        // Skipping empty parts makes "" yield no step at all, while "member accepts,remove member"
        // yields a registration followed by its removal.
        for (const QString& h : handlers.split(',', Qt::SkipEmptyParts)) {
            // A handler without a return value leaves the result to what it did to the dialog. One
            // that returns an int overrides that: "member returns 7" also calls accept(), which
            // alone would give 1, and the run still yields 7.
            if (h == "member accepts")
                prompts.onDialog<MemberDialog>([&](MemberDialog& d) { ran = "member"; d.accept(); });
            else if (h == "member idles")
                prompts.onDialog<MemberDialog>([&](MemberDialog&) { ran = "member"; });
            else if (h == "member returns 7")
                prompts.onDialog<MemberDialog>([&](MemberDialog& d) { ran = "member"; d.accept(); return 7; });
            else if (h == "family accepts")
                prompts.onDialog<FamilyDialog>([&](FamilyDialog& d) { ran = "family"; d.accept(); });
            else if (h == "remove member")
                prompts.removeDialog("MemberDialog");
            else if (h == "named")
                prompts.onDialog("MemberDialog", [&](QDialog&) { ran = "named"; return 4; });
        }
        MemberDialog dlg;
        QCOMPARE(Prompter::get().run(dlg), result);
        QCOMPARE(ran, handledBy);
        // The log holds the dialog's actual class even when the handler of its family served it.
        QCOMPARE(prompts.texts("dialog"), QStringList{"MemberDialog"});
        QCOMPARE(prompts.entries.size(), 1);
        // A handler that ran leaves the count at 0, whatever result it gave.
        QCOMPARE(prompts.unanswered, handledBy.isEmpty() ? 1 : 0);
        QVERIFY(!dlg.isVisible());
    }

    // A handler's dialog may open another; a handler may replace itself
    // while it runs; a handler said once answers one dialog only.
    void scriptedNestedAndOnceDialogs()
    {
        // Running outer logs it and calls the family handler, which replaces itself and runs
        // inner. The member handler closes inner with 9, and control returns to the first family
        // handler, which accepts outer.
        ScriptedPrompter prompts;
        QStringList seen;
        prompts.onDialog<FamilyDialog>([&](FamilyDialog& d) {
            seen << "outer";
            // The running handler goes on using its captures after this call, so registering a
            // replacement must not destroy the one being executed. The replacement serves later
            // dialogs, not the current one.
            prompts.onDialog<FamilyDialog>([&](FamilyDialog&) {
                seen << "replacement";
                return 3;
            });
            // A MemberDialog finds its own handler before the family's, so this nested run does
            // not reach the replacement just registered.
            MemberDialog inner(&d);
            seen << QString::number(Prompter::get().run(inner));
            d.accept();
        });
        prompts.onDialog<MemberDialog>(
            [&](MemberDialog& d) {
                seen << "inner";
                // Plain messages go into the same log as dialogs, which is why this text comes
                // third when the texts are read without a kind.
                Prompter::get().info("안쪽");
                d.done(9);
            },
            ScriptedPrompter::Once);

        FamilyDialog outer;
        QCOMPARE(Prompter::get().run(outer), int(QDialog::Accepted));
        QCOMPARE(seen, QStringList({"outer", "inner", "9"}));
        // A dialog is logged before its handler runs; otherwise the inner one would stand ahead of
        // the outer one.
        QCOMPARE(prompts.texts(), QStringList({"FamilyDialog", "MemberDialog", "안쪽"}));

        // The once handler is spent: a member falls to its family's, now the replacement.
        MemberDialog again;
        QCOMPARE(Prompter::get().run(again), 3);
        QCOMPARE(seen.last(), QString("replacement"));
        QCOMPARE(prompts.unanswered, 0);
    }

    // Follows a value in both directions: flush() carries the boxes into the row being edited, and
    // moving in the table carries the row back into the boxes.
    void binderLoadsWritesAndRefusesBadNumbers()
    {
        ScriptedPrompter prompts;
        QWidget w;
        auto* name = new QLineEdit(&w);
        auto* pay = new MoneyEdit(&w);
        auto* check = new QCheckBox(&w);
        DbBinder b(dm->DbGomast, &w);
        b.bind(name, "Name");
        b.bind(pay, "MiPay");
        Table* s = dm->DbSangpum;
        DbBinder sb(s, &w);
        sb.bind(check, "prnstatus");

        // The table has to be in append or edit state before flush(), and post() comes after it,
        // so the row is stored with what the boxes held.
        dm->DbGomast->append();
        name->setText("홍길동");
        // The separator is dropped on writing: "12,500" is stored as 12500.0.
        pay->setText("12,500");
        QVERIFY(b.flush());
        dm->DbGomast->post();
        QCOMPARE(dm->DbGomast->fieldByName("MiPay").asFloat(), 12500.0);

        dm->DbGomast->edit();
        // Text that is no number makes flush() return false after one message. The field keeps
        // 12500, and the box is reset from it, so the bad text does not linger.
        pay->setText("12a");
        QVERIFY(!b.flush());
        QCOMPARE(prompts.entries.size(), 1);
        QVERIFY(prompts.last().contains("숫자가 아닙니다"));
        QCOMPARE(pay->plainText(), QString("12500")); // the box goes back to the field
        dm->DbGomast->cancel();

        // Moving to another row shows it.
        dm->DbGomast->append();
        dm->DbGomast->fieldByName("Name").setAsString("김영희");
        dm->DbGomast->post();
        QCOMPARE(name->text(), QString("김영희"));
        dm->DbGomast->first();
        QCOMPARE(name->text(), QString("홍길동"));

        // A bound box stops typing at the field's byte size.
        QVERIFY(name->validator());
        // Eleven syllables are refused and ten accepted. The refusal must be Invalid, not
        // Intermediate, since a line edit lets intermediate text be typed. validate() takes its
        // text and position by non-const reference, hence the named variables.
        QString tooLong = "가나다라마바사아자차카";
        int pos = 0;
        QCOMPARE(name->validator()->validate(tooLong, pos), QValidator::Invalid);
        QString fits = "가나다라마바사아자차";
        QCOMPARE(name->validator()->validate(fits, pos), QValidator::Acceptable);
    }

    // The stored port is not among the choices. The combo box then has no selection, and flush()
    // must not take that for an empty choice and overwrite "COM7".
    void fixedListKeepsAValueItDoesNotOffer()
    {
        QWidget w;
        auto* port = new QComboBox(&w);
        port->addItems({"COM1", "COM2", "NONE"});
        DbBinder b(dm->DbSetup, &w);
        b.bind(port, "Port");
        dm->DbSetup->edit();
        dm->DbSetup->fieldByName("Port").setAsString("COM7");
        // Fetches the value just set on the field into the combo box, so that the flush below
        // starts from the unmatched state.
        b.load();
        QCOMPARE(port->currentIndex(), -1);
        QVERIFY(b.flush());
        dm->DbSetup->post();
        QCOMPARE(dm->DbSetup->fieldByName("Port").asString(), QString("COM7"));
    }

    void moneyAndDateBoxes()
    {
        MoneyEdit m;
        m.setValue(1234567);
        QCOMPARE(m.text(), QString("1,234,567"));
        QCOMPARE(m.value(), 1234567.0);
        // An empty amount box reads as zero and is not an error.
        m.setText("");
        QCOMPARE(m.value(), 0.0);

        DateEdit d;
        QCOMPARE(d.dateText(), DateEdit::kBlank);
        QVERIFY(d.isBlank());
        d.setDateText("2026-12-15");
        QCOMPARE(d.dateText(), QString("2026-12-15"));
        d.setDateText("");
        // The blank form keeps the dashes: four spaces, a dash, two spaces, a dash. Setting an
        // empty text gives this form, not an empty string.
        QCOMPARE(d.dateText(), QString("    -  -"));
    }

    // What an amount box shows away from it and entered, and what it gives back:
    // an amount nobody typed over comes back to the last bit.
    void moneyBoxTexts_data()
    {
        QTest::addColumn<bool>("blank");      // given no amount
        QTest::addColumn<double>("given");
        QTest::addColumn<QString>("typed");   // typed once entered; empty = nothing
        QTest::addColumn<QString>("away");    // shown before entering
        QTest::addColumn<QString>("entered"); // shown once entered
        QTest::addColumn<QString>("left");    // shown after leaving
        QTest::addColumn<double>("value");    // given back after leaving

        QTest::newRow("fraction") << false << 1234.567 << "" << "1,235" << "1234.567" << "1,235" << 1234.567;
        // The entered text is the shortest one that reads back to the same double. Seventeen
        // digits would show 9974.9750000000004 here.
        QTest::newRow("a half won") << false << 9974.975 << "" << "9,975" << "9974.975" << "9,975" << 9974.975;
        QTest::newRow("points at 2.5 %") << false << 25.025 << "" << "25" << "25.025" << "25" << 25.025;
        // The sum is not exactly 0.3, and the entered text must show that; rounding it to "0.3"
        // would give back a different double.
        QTest::newRow("sum of tenths") << false << 0.1 + 0.2 << "" << "0" << "0.30000000000000004" << "0"
                                       << 0.1 + 0.2;
        QTest::newRow("negative") << false << -5000.0 << "" << "-5,000" << "-5000" << "-5,000" << -5000.0;
        QTest::newRow("zero") << false << 0.0 << "" << "0" << "0" << "0" << 0.0;
        QTest::newRow("large, never an exponent") << false << 1e21 << "" << "1,000,000,000,000,000,000,000"
                                                  << "1000000000000000000000" << "1,000,000,000,000,000,000,000"
                                                  << 1e21;
        // Blank and zero both give the value 0.0, but a blank box shows nothing where a zero shows
        // "0".
        QTest::newRow("blank stays blank") << true << 0.0 << "" << "" << "" << "" << 0.0;
        // 1234.5 rounds up to "1,235", the same short text as before typing, so only the value
        // check can tell that the typed amount was taken.
        QTest::newRow("typed with separators") << false << 1234.567 << "1,234.5" << "1,235" << "1234.567"
                                               << "1,235" << 1234.5;
        QTest::newRow("typed into a blank") << true << 0.0 << "25.025" << "" << "" << "25" << 25.025;
    }
    void moneyBoxTexts()
    {
        QFETCH(bool, blank);
        QFETCH(double, given);
        QFETCH(QString, typed);
        QFETCH(QString, away);
        QFETCH(QString, entered);
        QFETCH(QString, left);
        QFETCH(double, value);
        // Seventeen significant digits tell any two different doubles apart. QCOMPARE on the
        // doubles themselves is fuzzy and would let a small loss through.
        const auto bits = [](double v) { return QString::number(v, 'g', 17); };

        QWidget w;
        auto* lay = new QVBoxLayout(&w);
        // Takes the focus away from the amount box, which changes its text on entering and
        // leaving.
        auto* other = new QLineEdit(&w);
        auto* m = new MoneyEdit(&w);
        lay->addWidget(other);
        lay->addWidget(m);
        w.show();
        QApplication::setActiveWindow(&w);
        // Focus changes take effect in an active window, so the texts are not checked before the
        // window is active.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        other->setFocus();

        if (blank)
            m->clear();
        else
            m->setValue(given);
        QCOMPARE(m->text(), away);
        QCOMPARE(bits(m->value()), bits(blank ? 0.0 : given));
        m->setFocus();
        QCOMPARE(m->text(), entered);
        if (!typed.isEmpty()) {
            // Selecting first makes the typed keys replace the amount instead of being added to
            // it.
            m->selectAll();
            QTest::keyClicks(m, typed);
        }
        other->setFocus();
        QCOMPARE(m->text(), left);
        QCOMPARE(bits(m->value()), bits(value));
        // Entered again it shows the amount in full once more.
        m->setFocus();
        // Typed "1,234.5" comes back as "1234.5". Without typing the first full text returns, so
        // an earlier leave did not cut the amount down to its short form.
        QCOMPARE(m->text(), typed.isEmpty() ? entered : QString(typed).remove(','));
        other->setFocus();
        QCOMPARE(bits(m->value()), bits(value));
    }

    // A box is written back only when its content changed, so what a box shows
    // in short (an amount without decimals, a rate in fifteen digits) never
    // replaces the stored value; a changed box writes exactly what it holds.
    void binderWritesOnlyChangedBoxes()
    {
        // Values whose box text is shorter than the stored double. Writing that text back would
        // change them: 1234.567 would become 1234.6, and a third would lose its last digits.
        const double outpay = 1234.567, bonus = 9974.975, owing = 0.1 + 0.2, visits = 1.0 / 3;
        const auto bits = [](double v) { return QString::number(v, 'g', 17); };
        Table* g = dm->DbGomast;
        g->append();
        g->fieldByName("Gono").setAsString("00001");
        g->fieldByName("Outpay").setAsFloat(outpay);
        g->fieldByName("BonusJanPay").setAsFloat(bonus);
        g->fieldByName("MiPay").setAsFloat(owing);
        g->fieldByName("Incount").setAsFloat(visits);
        g->post();
        // Set before binding, so the first load already uses it: one decimal instead of the amount
        // box's usual whole number.
        g->fieldByName("Outpay").setDisplayFormat(",0.0");

        QWidget w;
        auto* out = new MoneyEdit(&w);
        auto* bon = new MoneyEdit(&w);
        auto* mi = new MoneyEdit(&w);
        auto* count = new QLineEdit(&w);
        DbBinder b(g, &w);
        b.bind(out, "Outpay");
        b.bind(bon, "BonusJanPay");
        b.bind(mi, "MiPay");
        b.bind(count, "Incount");
        QCOMPARE(out->text(), QString("1,234.6")); // the field's own display format
        QCOMPARE(bon->text(), QString("9,975"));

        g->edit();
        // Nothing was touched, so flush() succeeds and leaves the four fields bit for bit as they
        // were.
        QVERIFY(b.flush());
        g->post();
        QCOMPARE(bits(g->fieldByName("Outpay").asFloat()), bits(outpay));
        QCOMPARE(bits(g->fieldByName("BonusJanPay").asFloat()), bits(bonus));
        QCOMPARE(bits(g->fieldByName("MiPay").asFloat()), bits(owing));
        QCOMPARE(bits(g->fieldByName("Incount").asFloat()), bits(visits));

        g->edit();
        // One changed box must not drag the others along: 1000.5 is stored exactly, and the three
        // untouched fields keep their bits.
        bon->setText("1,000.5");
        QVERIFY(b.flush());
        g->post();
        QCOMPARE(bits(g->fieldByName("BonusJanPay").asFloat()), bits(1000.5));
        QCOMPARE(bits(g->fieldByName("Outpay").asFloat()), bits(outpay));
        QCOMPARE(bits(g->fieldByName("MiPay").asFloat()), bits(owing));
        QCOMPARE(bits(g->fieldByName("Incount").asFloat()), bits(visits));

        // A field still empty takes the box's empty form: a blank date its mask.
        auto* inDate = new DateEdit(&w);
        DbBinder sb(dm->DbDamdang, &w);
        sb.bind(inDate, "InDate");
        dm->DbDamdang->append();
        dm->DbDamdang->fieldByName("code").setAsString("A01");
        // Nobody typed a date, yet this box is written, because its field has no value yet. The
        // row is stored with the blank mask, not with an empty text.
        QVERIFY(sb.flush());
        dm->DbDamdang->post();
        QCOMPARE(dm->DbDamdang->fieldByName("InDate").asString(), DateEdit::kBlank);
    }

    // The navigator is installed once on the dialog and handles keys pressed in its children.
    // Enter and Down go to the next box, Up to the one before.
    void enterAndArrowsMoveBetweenFields()
    {
        QDialog dlg;
        auto* lay = new QVBoxLayout(&dlg);
        auto* a = new QLineEdit(&dlg);
        auto* b = new QLineEdit(&dlg);
        auto* c = new QLineEdit(&dlg);
        lay->addWidget(a);
        lay->addWidget(b);
        lay->addWidget(c);
        EnterNavigator::install(&dlg);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        a->setFocus();
        QTest::keyClick(a, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), b);
        QVERIFY(dlg.isVisible()); // Enter was swallowed, not the dialog's default
        QTest::keyClick(b, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), c);
        QTest::keyClick(c, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), b);
    }

    // Enter on a button presses that button once: not the default one, not
    // the dialog's own Enter, not twice for an autoDefault button.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("key");
        QTest::newRow("plain button") << "plain" << int(Qt::Key_Return);
        QTest::newRow("plain button, keypad Enter") << "plain" << int(Qt::Key_Enter);
        QTest::newRow("autoDefault button") << "auto" << int(Qt::Key_Return);
        QTest::newRow("the default button") << "default" << int(Qt::Key_Return);
        QTest::newRow("tool button") << "tool" << int(Qt::Key_Return);
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, focused);
        QFETCH(int, key);
        // Counts an Enter that slips past the navigator, which an ordinary dialog would turn into
        // a click on its default button.
        EnterDialog dlg;
        auto* lay = new QVBoxLayout(&dlg);
        auto* box = new QLineEdit(&dlg);
        auto* plain = new QPushButton("plain", &dlg);
        auto* autoDefault = new QPushButton("auto", &dlg);
        auto* byDefault = new QPushButton("default", &dlg);
        auto* tool = new QToolButton(&dlg);
        tool->setText("tool");
        tool->setFocusPolicy(Qt::StrongFocus);
        // Has to be switched off by hand: a push button inside a dialog is autoDefault unless told
        // otherwise, and the row would then repeat the autoDefault case.
        plain->setAutoDefault(false);
        autoDefault->setAutoDefault(true);
        byDefault->setDefault(true);
        // Compared as a whole with a single entry, so a click on a wrong button shows up as an
        // extra key and a double click as a 2.
        QMap<QString, int> clicks;
        for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{plain, autoDefault, byDefault, tool}) {
            lay->addWidget(b);
            // Copied into the lambda by value, since it is gone by the time a button is clicked.
            const QString name = b->text();
            connect(b, &QAbstractButton::clicked, [&clicks, name] { ++clicks[name]; });
        }
        // Moves the box to the top of the layout. Focus follows the order of creation, in which
        // plain comes right after the box.
        lay->insertWidget(0, box);
        EnterNavigator::install(&dlg);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QAbstractButton* target = nullptr;
        for (QAbstractButton* b : dlg.findChildren<QAbstractButton*>())
            if (b->text() == focused)
                target = b;
        QVERIFY(target);
        target->setFocus();
        QCOMPARE(QApplication::focusWidget(), target);

        // A real keypad Enter carries this modifier, and QDialog tells the two keys apart by it,
        // so the test key is sent the same way.
        const auto modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QCOMPARE(clicks, (QMap<QString, int>{{focused, 1}}));
        QCOMPARE(dlg.enters, 0);

        // A key held down repeats its press: the button is not pressed again.
        QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
        QApplication::sendEvent(target, &repeat);
        QCOMPARE(clicks, (QMap<QString, int>{{focused, 1}}));

        // In a box Enter still walks on, and presses nothing.
        box->setFocus();
        // The target was clicked earlier, so unchanged counts show that this Enter clicked neither
        // it nor the default button.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), plain);
        QCOMPARE(clicks, (QMap<QString, int>{{focused, 1}}));
        QVERIFY(dlg.isVisible());
    }

    void listKeysPressButtons()
    {
        QWidget w;
        QPushButton add, edit, del, close;
        int pressed[4] = {0, 0, 0, 0};
        connect(&add, &QPushButton::clicked, [&] { ++pressed[0]; });
        connect(&edit, &QPushButton::clicked, [&] { ++pressed[1]; });
        connect(&del, &QPushButton::clicked, [&] { ++pressed[2]; });
        connect(&close, &QPushButton::clicked, [&] { ++pressed[3]; });
        // The position in the list decides the key: Insert presses the first button, Return the
        // second, Delete the third and Escape the fourth. The fifth place may be null.
        ListKeys::install(&w, {&add, &edit, &del, &close, nullptr});
        QTest::keyClick(&w, Qt::Key_Insert);
        QTest::keyClick(&w, Qt::Key_Return);
        QTest::keyClick(&w, Qt::Key_Delete);
        QTest::keyClick(&w, Qt::Key_Escape);
        QTest::keyClick(&w, Qt::Key_Space); // unmapped: nothing
        // Four ones mean each mapped key clicked once and Space added nothing.
        QCOMPARE(QList<int>(pressed, pressed + 4), QList<int>({1, 1, 1, 1}));
    }

    // The table's current record and the grid's current row are kept equal whichever side moves.
    void gridFollowsTheTableBothWays()
    {
        for (const char* n : {"가", "나", "다"}) {
            dm->DbStyle->append();
            dm->DbStyle->fieldByName("StyleName").setAsString(n);
            dm->DbStyle->post();
        }
        DbGrid grid;
        grid.setDataSet(dm->DbStyle, dm->DsStyle);
        // The table stands on the record posted last, and the grid takes that position when it is
        // attached: the third row, index 2.
        QCOMPARE(grid.currentIndex().row(), 2);
        dm->DbStyle->first();
        QCOMPARE(grid.currentIndex().row(), 0);
        // Now the grid leads: choosing row 1 moves the table to the second record, so its field
        // reads "나".
        grid.setCurrentIndex(dm->DsStyle->index(1, 0));
        QCOMPARE(dm->DbStyle->fieldByName("StyleName").asString(), QString("나"));
        QCOMPARE(dm->DsStyle->headerData(0, Qt::Horizontal).toString(), QString("코드"));
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT classes are declared in this source file and not in a header.
QTEST_MAIN(TstPlatform)
#include "tst_platform.moc"
