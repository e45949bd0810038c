// Settings, shop information and login accounts.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "base/Clock.h"
#include "base/Login.h"
#include "platform/DbControls.h"
#include "platform/Prompter.h"
#include "settings/ui/uSetup.h"
#include "settings/ui/uUser.h"
#include "settings/ui/uUserInput.h"
#include "settings/ui/uUserList.h"
#include "store/uDm.h"
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <memory>

using namespace store;

namespace {
// The messages are compared whole, so line breaks and doubled spaces are part of what is expected.
const QString kNoRights = "사용할 권한이 없습니다.\r\r기능제한이 없는 관리자만 허용되는 기능입니다.";
const QString kOwnOnly = "사용할 권한이 없습니다.\r\r본인의 정보만 수정이 가능합니다.";
const QString kMasterUndeletable = "마스터 관리자는  삭제 할 수 없습니다.";
const QString kAskDelete = "선택된 관리자가 삭제됩니다.\r\r관리자를 삭제할까요?";
const QString kMismatch = "비밀번호가  일치 하지 않습니다.";

// Every numeric box of the settings dialog, by field.
const QStringList kNumericFields{"ReadStart", "ReadEnd",    "CashSale",   "CreditSale", "CashSisul",
                                 "CreditSisul", "CashClinic", "CreditClinic", "CashHotel", "CreditHotel",
                                 "CashCross", "CreditCross", "BirthChk",   "MarryChk",   "BackupChk", "Alim"};
} // namespace

// Works on three dialogs: settings, shop information and the account list with its entry dialog.
// The first two are mostly built and driven directly, while account entry goes through handlers
// registered with onDialog. Rights are decided by the global login state, which a case sets with
// loginAs() before it presses a button.
class TstSettings : public QObject {
    Q_OBJECT
private:
    // home and prompts point into this object, so they are good only while it lives, from init()
    // to cleanup().
    std::unique_ptr<ScreenFixture> fixture;
    TestHome* home = nullptr;  // the fixture's, by the names the cases use
    ScriptedPrompter* prompts = nullptr;
    QString dbFile;

    QString disk(const QString& sql) const { return diskValue(dbFile, sql); }

    // Writes the login state directly, with no password and no look at the accounts. A case can
    // therefore log in under a name that has no row in UserList.
    void loginAs(const QString& name, const QString& level)
    {
        login::current() = {true, name, level};
    }

    // Stores the password in the form login::storedForm makes, as login::matches expects it. The
    // plain text never goes into the row.
    void addAccount(const QString& name, const QString& level, const QString& password)
    {
        Dm->DbUserList->append();
        Dm->DbUserList->fieldByName("dName").setAsString(name);
        Dm->DbUserList->fieldByName("Level").setAsString(level);
        Dm->DbUserList->fieldByName("Passwd").setAsString(login::storedForm(password));
        Dm->DbUserList->post();
    }

    // The list's buttons act on the table's current row, so this has to come before editClicked()
    // or deleteClicked(). A failed check here is recorded, but returns only from this helper and
    // not from the case.
    void select(const QString& name) { QVERIFY(Dm->DbUserList->locate("dName", name, false)); }

    // The name goes into the SQL text as it is, so it must not contain a single quote.
    QString passwd(const QString& name) const
    {
        return disk(QString("SELECT Passwd FROM UserList WHERE dName = '%1'").arg(name));
    }

    // Hidden columns stay in the model, so each one is checked against the grid. This gives the
    // headers a user sees, in model order.
    QStringList visibleHeaders(TFrmUserList& list) const
    {
        QStringList out;
        QAbstractItemModel* m = list.grid()->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (!list.grid()->isColumnHidden(c))
                out << m->headerData(c, Qt::Horizontal).toString();
        return out;
    }

private Q_SLOTS:
    // The fixture comes first, since the other members and Dm's tables depend on it. Every case
    // then starts with one account, the master, logged in; row counts further down include it.
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        home = fixture->home.get();
        prompts = &fixture->prompts;
        dbFile = fixture->dbFile;
        // The first account, as the first login leaves it.
        addAccount(login::kMaster, login::kMaster, login::initialPassword());
        loginAs(login::kMaster, login::kMaster);
    }
    void cleanup()
    {
        // The login state is global and not part of the fixture, so it has to be cleared by itself
        // or it would leak into the next case.
        login::current() = {};
        fixture.reset();
    }

    // ---- settings --------------------------------------------------------------

    void setupSavesEveryBoxAndFillsBlanks_data()
    {
        QTest::addColumn<QString>("storedDate");
        QTest::addColumn<QString>("typedPath");
        QTest::addColumn<QString>("expectedDate");
        QTest::addColumn<QString>("expectedPath");
        // The default is kept relative, so a copied shop folder backs up into its own Backup.
        QTest::newRow("blanks filled") << "" << "" << "2027-01-04" << "Backup";
        // Three spaces count as blank and are replaced by the default path as well.
        QTest::newRow("blank path of spaces") << "" << "   " << "2027-01-04" << "Backup";
        // Both values are already there, so neither the pinned date nor the default path may
        // overwrite them.
        QTest::newRow("values kept") << "2026-11-01" << "/srv/petshop/backup" << "2026-11-01"
                                     << "/srv/petshop/backup";
    }
    // Goes through the round by hand: begin(), the dialog, apply(), then finish(true). Only after
    // that is the disk compared, box by box, along with the two values that are filled in when
    // blank.
    void setupSavesEveryBoxAndFillsBlanks()
    {
        QFETCH(QString, storedDate);
        QFETCH(QString, typedPath);
        QFETCH(QString, expectedDate);
        QFETCH(QString, expectedPath);
        expectedPath.replace("<home>", home->path());

        Table* s = Dm->DbSetup;
        s->edit();
        s->fieldByName("BackupDate").setAsString(storedDate);
        s->post();
        // Pinning the clock fixes the date that fills a blank BackupDate, so 2027-01-04 can be
        // expected whatever day the test runs.
        Clock::pin(QDateTime(QDate(2027, 1, 4), QTime(9, 0))); // a day after the row was made

        // begin() has to come before the dialog is built, as the dialog works on the record while
        // it is being edited; finish() closes the round.
        TFrmSetup::begin();
        TFrmSetup dlg;
        // A distinct value in every box shows each is bound to its own field.
        for (int i = 0; i < kNumericFields.size(); ++i) {
            // Each box carries the name of its field as object name, and that is how the cases
            // find it.
            auto* e = dlg.findChild<QLineEdit*>(kNumericFields[i]);
            QVERIFY2(e, qPrintable(kNumericFields[i]));
            e->setText(QString::number(i == 0 ? -3 : i + 1)); // no range check: negatives are stored
        }
        dlg.findChild<QComboBox*>("Reader")->setCurrentText("TP3700");
        dlg.findChild<QComboBox*>("Port")->setCurrentText("COM3");
        dlg.findChild<QLineEdit*>("BackupPath")->setText(typedPath);
        dlg.findChild<QLineEdit*>("Title")->setText("행복한 동물병원 회원카드");
        dlg.apply();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        TFrmSetup::finish(true);

        QVERIFY(!s->editing());
        // The settings are a single row. Saving must change it and not add a second one.
        QCOMPARE(disk("SELECT count(*) FROM Setup"), QString("1"));
        for (int i = 0; i < kNumericFields.size(); ++i)
            QCOMPARE(disk(QString("SELECT %1 FROM Setup").arg(kNumericFields[i])).toDouble(),
                     double(i == 0 ? -3 : i + 1));
        QCOMPARE(disk("SELECT Reader || '|' || Port || '|' || Title FROM Setup"),
                 QString("TP3700|COM3|행복한 동물병원 회원카드"));
        QCOMPARE(disk("SELECT BackupDate FROM Setup"), expectedDate);
        QCOMPARE(disk("SELECT BackupPath FROM Setup"), expectedPath);
        // Filling in the blanks happens silently, with no message to the user.
        QVERIFY(prompts->entries.isEmpty());
    }

    // The rates need not be whole and are never cut: applying the settings
    // keeps every number to the bit unless its box was typed in.
    void setupKeepsEveryRate_data()
    {
        QTest::addColumn<QString>("field"); // typed into; empty = none
        QTest::addColumn<QString>("typed");
        QTest::newRow("every box entered and left") << "" << "";
        // Only this rate may change, to 2.5. The other fifteen must come out as they went in.
        QTest::newRow("one rate typed") << "CashSisul" << "2.5";
    }
    // Stores rates with long fractions, moves the focus through every box and applies. A dialog
    // that wrote back the text it shows would cut the digits, and the exact comparison at the end
    // would catch it.
    void setupKeepsEveryRate()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        // One third of a percent and the like: more digits than a box shows.
        QMap<QString, double> expected;
        // Filled side by side in the loop, so each placeholder in the UPDATE meets the value of
        // its own field.
        QStringList sets;
        QVariantList values;
        for (int i = 0; i < kNumericFields.size(); ++i) {
            // Alim is a whole number of minutes.
            const double v = kNumericFields[i] == "Alim" ? 45.0 : (i + 1) / 3.0;
            // ReadStart gets 1/3, ReadEnd 2/3, CashSale exactly 1 and so on, up to 5 for
            // BackupChk. Most have no exact decimal form.
            expected[kNumericFields[i]] = v;
            sets << kNumericFields[i] + " = ?";
            values << v;
        }
        Dm->db()->exec("UPDATE Setup SET " + sets.join(", "), values);
        // The UPDATE went past the table object, so it has to read the row again before the dialog
        // takes its values from it.
        Dm->DbSetup->refresh();

        TFrmSetup::begin();
        {
            TFrmSetup dlg;
            activate(dlg);
            // Each step enters one box and leaves the one before, which runs both changes of
            // display for every field.
            for (const QString& f : kNumericFields)
                dlg.findChild<QLineEdit*>(f)->setFocus();
            if (!field.isEmpty()) {
                auto* e = dlg.findChild<QLineEdit*>(field);
                e->setFocus();
                // Selects the old text so that the typed keys replace it and are not added to it.
                e->selectAll();
                QTest::keyClicks(e, typed);
                expected[field] = typed.toDouble();
            }
            // Title is not a numeric box. Going there leaves the last rate box, so none is still
            // entered when the settings are applied.
            dlg.findChild<QLineEdit*>("Title")->setFocus();
            dlg.apply();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            // Called inside the block, so the round is closed while the dialog still exists.
            TFrmSetup::finish(true);
        }
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const double stored = diskDouble(dbFile, QString("SELECT %1 FROM Setup").arg(it.key()));
            // Compares seventeen digits as text, enough to tell any two different doubles apart.
            // The message names the field, because one loop checks them all.
            QVERIFY2(QString::number(stored, 'g', 17) == QString::number(it.value(), 'g', 17),
                     qPrintable(it.key() + ": " + QString::number(stored, 'g', 17)));
        }
        QVERIFY(prompts->entries.isEmpty());
    }

    // Changes a number, a path and a list choice, then cancels. The whole row is compared before
    // and after, so a change in a field not named here would show too.
    void setupCancelLeavesEverything()
    {
        const QString before = disk("SELECT * FROM Setup");
        TFrmSetup::begin();
        {
            TFrmSetup dlg;
            dlg.findChild<QLineEdit*>("CashSale")->setText("55");
            // The emptied path must not be filled with the default either, as that belongs to
            // saving only.
            dlg.findChild<QLineEdit*>("BackupPath")->clear();
            dlg.findChild<QComboBox*>("Reader")->setCurrentText("NONE");
            dlg.reject();
            // After reject() the result is not Accepted, so finish() gets false, just as it would
            // from the settings dialog's own outcome.
            TFrmSetup::finish(dlg.result() == QDialog::Accepted);
        }
        QVERIFY(!Dm->DbSetup->editing());
        QCOMPARE(disk("SELECT * FROM Setup"), before);
        // Reads the row again, so the two checks below look at what is stored and not at values
        // left in the table's memory.
        Dm->DbSetup->refresh();
        QCOMPARE(Dm->DbSetup->fieldByName("CashSale").asFloat(), 10.0);
        QCOMPARE(Dm->DbSetup->fieldByName("Reader").asString(), QString("KBTYPE"));
    }

    void setupRefusesTextThatIsNotANumber_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("letters in a rate") << "CashSale" << "십" << "'판매 적립율(현금)' 항목에 맞는 숫자가 아닙니다";
        QTest::newRow("letter O for zero") << "ReadEnd" << "1O" << "'유효자리(자리)' 항목에 맞는 숫자가 아닙니다";
        // Alim takes whole numbers only, so 1.5 is a number but still refused, and the message
        // asks for an integer. The complaint names the box by its caption on screen, not by its
        // field.
        QTest::newRow("fraction in whole minutes") << "Alim" << "1.5" << "'예약알림' 항목에 맞는 정수가 아닙니다";
    }
    void setupRefusesTextThatIsNotANumber()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, complaint);
        // Kept from before the dialog opens, to compare with what the box shows after the refusal.
        const QString stored = disk(QString("SELECT %1 FROM Setup").arg(field));

        TFrmSetup::begin();
        TFrmSetup dlg;
        auto* box = dlg.findChild<QLineEdit*>(field);
        box->setText(typed);
        dlg.apply();
        QCOMPARE(dlg.result(), int(QDialog::Rejected)); // stays open
        QCOMPARE(prompts->texts("error").size(), 1);
        QVERIFY2(prompts->last().contains(complaint), qPrintable(prompts->last()));
        // Compared as numbers, since the box may format the value differently from the database.
        QCOMPARE(box->text().toDouble(), stored.toDouble()); // the box shows the field again

        // Fixed, it saves.
        box->setText("7");
        // The refusal left the edit open, so a corrected value goes through on the second try
        // without a new begin().
        dlg.apply();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        TFrmSetup::finish(true);
        QCOMPARE(disk(QString("SELECT %1 FROM Setup").arg(field)).toDouble(), 7.0);
    }

    // Walks down from the first box with Enter and Down in turn, noting where the focus lands, and
    // compares the whole path with the field order. One Up at the end shows that the way back
    // works too.
    void setupEnterAndArrowsFollowTheFields()
    {
        TFrmSetup::begin();
        TFrmSetup dlg;
        activate(dlg);
        QStringList expected = kNumericFields;
        // The field list has Alim last, after BackupChk. Moving it one place forward gives the
        // order on screen.
        expected.move(expected.indexOf("Alim"), expected.indexOf("BackupChk")); // on screen above the backup
        expected << "BackupPath" << "Title";
        dlg.findChild<QLineEdit*>("ReadStart")->setFocus();
        QStringList walked{QApplication::focusWidget()->objectName()};
        // The loop ends by count and not on reaching Title. If the focus got stuck, the same name
        // would repeat and the comparison would fail, but the loop would still end. The first key
        // is Return, as one name is already noted.
        while (walked.size() < expected.size()) {
            QTest::keyClick(QApplication::focusWidget(), walked.size() % 2 ? Qt::Key_Return : Qt::Key_Down);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, expected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("BackupPath"));
        QVERIFY(dlg.isVisible()); // Enter never closed it
        // Ends the edit begun above without saving, since this case is only about the focus.
        TFrmSetup::finish(false);
    }

    // COM7 is not among the choices, but the box must still show it. If it showed a listed port
    // instead, applying the untouched dialog would replace the stored one.
    void setupKeepsAStoredDeviceThatIsNotListed()
    {
        Table* s = Dm->DbSetup;
        s->edit();
        s->fieldByName("Port").setAsString("COM7");
        s->post();
        TFrmSetup::begin();
        TFrmSetup dlg;
        QCOMPARE(dlg.findChild<QComboBox*>("Port")->currentText(), QString("COM7"));
        dlg.apply();
        TFrmSetup::finish(true);
        QCOMPARE(disk("SELECT Port FROM Setup"), QString("COM7"));
    }

    // Tests execute(), which does begin, dialog and finish in one call and returns whether the
    // settings were saved. The first round applies, the second is closed with the window's button.
    void setupMenuActionRunsTheWholeRound()
    {
        Dm->DbSetup->edit();
        // Emptied so that the saved path shows the blank being filled on this route as well.
        Dm->DbSetup->fieldByName("BackupPath").clear();
        Dm->DbSetup->post();
        bool sawDialog = false;
        prompts->onDialog<TFrmSetup>([&](TFrmSetup& dlg) {
            // Noted here and checked later, because both facts hold only while the dialog is open:
            // its caption, and that the record is already being edited.
            sawDialog = dlg.windowTitle() == "기초설정" && Dm->DbSetup->editing();
            dlg.findChild<QLineEdit*>("BirthChk")->setText("3");
            dlg.apply();
        });
        QVERIFY(TFrmSetup::execute(nullptr));
        QVERIFY(sawDialog);
        QVERIFY(!Dm->DbSetup->editing());
        QCOMPARE(disk("SELECT BirthChk || '|' || BackupPath FROM Setup"),
                 QString("3.0|Backup"));

        prompts->onDialog<TFrmSetup>([](TFrmSetup& dlg) {
            dlg.findChild<QLineEdit*>("BirthChk")->setText("9");
            dlg.show(); // the close button acts only on a shown dialog
            dlg.close();
        });
        QVERIFY(!TFrmSetup::execute(nullptr));
        QVERIFY(!Dm->DbSetup->editing());
        // Still 3 from the first round; the 9 typed into the closed dialog is gone.
        QCOMPARE(disk("SELECT BirthChk FROM Setup"), QString("3.0"));
        QCOMPARE(prompts->texts("dialog"), QStringList({"TFrmSetup", "TFrmSetup"}));
    }

    // ---- shop information -----------------------------------------------------

    void shopInfoSavesAndCancels()
    {
        {
            TFrmUser dlg; // no row yet: a new one
            QCOMPARE(Dm->DbUser->state(), Table::State::Insert);
            auto* sangho = dlg.findChild<QLineEdit*>("Sangho");
            auto* tel = dlg.findChild<QLineEdit*>("Tel");
            QVERIFY(sangho->property("hangulInput").toBool());
            // The shop name is typed in Hangul and must not ask for a Latin keyboard; the
            // telephone box must. The check is on the hints handed to the input method.
            QVERIFY(!(sangho->inputMethodHints() & Qt::ImhPreferLatin));
            QVERIFY(tel->inputMethodHints() & Qt::ImhPreferLatin);
            sangho->setText("해피펫 동물병원");
            dlg.findChild<QLineEdit*>("Name")->setText("홍길동");
            tel->setText("02-555-1234");
            dlg.findChild<QLineEdit*>("Post")->setText("135-080");
            dlg.findChild<QLineEdit*>("Juso1")->setText("서울시 강남구 역삼동");
            dlg.findChild<QLineEdit*>("Juso2")->setText("12-3 1층");
            dlg.apply();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        const QString saved = disk("SELECT Sangho, Name, Tel, Post, Juso1, Juso2 FROM User");
        QCOMPARE(saved, QString("해피펫 동물병원|홍길동|02-555-1234|135-080|서울시 강남구 역삼동|12-3 1층"));

        {
            TFrmUser dlg; // the row exists: edited, not a second one
            QCOMPARE(Dm->DbUser->state(), Table::State::Edit);
            QCOMPARE(dlg.findChild<QLineEdit*>("Sangho")->text(), QString("해피펫 동물병원"));
            dlg.findChild<QLineEdit*>("Sangho")->setText("바뀐 상호");
            dlg.show();
            dlg.close();
            // Checked while the dialog still exists, so closing it must end the edit by itself,
            // without waiting for the destructor.
            QVERIFY(!Dm->DbUser->editing());
        }
        QCOMPARE(disk("SELECT count(*) FROM User"), QString("1"));
        QCOMPARE(disk("SELECT Sangho, Name, Tel, Post, Juso1, Juso2 FROM User"), saved);
    }

    // ---- accounts ---------------------------------------------------------------

    void masterAddsAnAccount()
    {
        int opened = 0;
        prompts->onDialog<TFrmUserInput>([&](TFrmUserInput& d) {
            ++opened;
            QVERIFY(d.nameEdit()->isEnabled() && !d.nameEdit()->isReadOnly());
            QVERIFY(d.levelBox()->isEnabled());
            d.nameEdit()->setText("김철수");
            d.levelBox()->setCurrentText(login::kRestricted);
            d.passwordEdit()->setText("dog2026");
            d.confirmEdit()->setText("dog2026");
            d.okClicked();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        });
        TFrmUserList list;
        QCOMPARE(visibleHeaders(list), QStringList({"사용자", "사용권한"}));
        list.addClicked();
        QCOMPARE(opened, 1);
        QCOMPARE(prompts->texts(), QStringList{"TFrmUserInput"}); // the dialog, and no message
        QCOMPARE(disk("SELECT Level FROM UserList WHERE dName = '김철수'"), login::kRestricted);
        const QString stored = passwd("김철수");
        // The stored form must not contain the password as typed. Since it cannot be compared
        // directly, login::matches decides: the right password passes, and one with a different
        // last digit does not.
        QVERIFY(!stored.contains("dog2026"));
        QVERIFY(login::matches("dog2026", stored));
        QVERIFY(!login::matches("dog2027", stored));
        // The grid still shows its two columns after the reset a post makes,
        // and never the stored password.
        QCOMPARE(visibleHeaders(list), QStringList({"사용자", "사용권한"}));
        // The master from init() and the new account.
        QCOMPARE(list.grid()->model()->rowCount(), 2);

        // Closed without "확인": the new row is dropped.
        prompts->onDialog<TFrmUserInput>([](TFrmUserInput& d) {
            d.nameEdit()->setText("이영희");
            d.show(); // the window's close button only acts on a shown dialog
            d.close();
            // Closing must drop the pending row at once. Left open, it could be posted later as an
            // account without a password.
            QVERIFY(!Dm->DbUserList->editing());
        });
        list.addClicked();
        QVERIFY(!Dm->DbUserList->editing());
        QCOMPARE(disk("SELECT count(*) FROM UserList"), QString("2"));
    }

    // The refusal comes before the dialog opens and before a row is appended. The two accounts on
    // disk are the master and the user's own.
    void restrictedUserCannotAdd()
    {
        addAccount("박미용", login::kRestricted, "1111");
        loginAs("박미용", login::kRestricted);
        int opened = 0;
        prompts->onDialog<TFrmUserInput>([&](TFrmUserInput&) { ++opened; });
        TFrmUserList list;
        list.addClicked();
        QCOMPARE(opened, 0);
        QCOMPARE(prompts->texts(), QStringList({kNoRights}));
        QVERIFY(!Dm->DbUserList->editing());
        QCOMPARE(disk("SELECT count(*) FROM UserList"), QString("2"));
    }

    void editFollowsTheLoginsRights_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("selected");
        // When this is set the dialog never opens, so the two lock columns after it have no effect
        // on those rows.
        QTest::addColumn<QString>("refusal");   // empty: the dialog opens
        QTest::addColumn<bool>("nameLocked");
        QTest::addColumn<bool>("levelLocked");
        QTest::newRow("unrestricted edits another") << "최관리" << login::kUnrestricted << "Kim" << "" << false << false;
        // Name and level of the master row are locked for everyone who may open it, whatever
        // rights they have elsewhere.
        QTest::newRow("unrestricted on the master row") << "최관리" << login::kUnrestricted << login::kMaster << ""
                                                        << true << true;
        QTest::newRow("master on its own row") << login::kMaster << login::kMaster << login::kMaster << "" << true
                                               << true;
        // A restricted user may change the name on the own row but not the level, or they could
        // lift their own limits.
        QTest::newRow("restricted on own row") << "Kim" << login::kRestricted << "Kim" << "" << false << true;
        // The login name and the row differ only in case, and the row still counts as the user's
        // own.
        QTest::newRow("restricted, name typed in other case") << "KIM" << login::kRestricted << "Kim" << "" << false
                                                              << true;
        QTest::newRow("restricted on another's row") << "Kim" << login::kRestricted << "최관리" << kOwnOnly << false
                                                     << false;
        QTest::newRow("restricted on the master row") << "Kim" << login::kRestricted << login::kMaster << kOwnOnly
                                                      << false << false;
    }
    // Logs in as the given user, selects a row and presses Edit. Either one refusal message
    // appears, or the dialog opens with the expected locks. In both cases the accounts on disk
    // must be unchanged at the end.
    void editFollowsTheLoginsRights()
    {
        QFETCH(QString, user);
        QFETCH(QString, level);
        QFETCH(QString, selected);
        QFETCH(QString, refusal);
        QFETCH(bool, nameLocked);
        QFETCH(bool, levelLocked);
        addAccount("최관리", login::kUnrestricted, "2222");
        addAccount("Kim", login::kRestricted, "3333");
        loginAs(user, level);
        // Includes the stored passwords, so a password rewritten by merely opening the dialog
        // would show up.
        const QString before = disk("SELECT group_concat(dName || Level || Passwd) FROM UserList");

        int opened = 0;
        prompts->onDialog<TFrmUserInput>([&](TFrmUserInput& d) {
            ++opened;
            QCOMPARE(d.nameEdit()->text(), selected);
            QCOMPARE(d.nameEdit()->isReadOnly(), nameLocked);
            // A locked name box is both read-only and disabled, so the two states are checked
            // separately.
            QCOMPARE(!d.nameEdit()->isEnabled(), nameLocked);
            QCOMPARE(!d.levelBox()->isEnabled(), levelLocked);
            if (selected == login::kMaster)
                QCOMPARE(d.levelBox()->currentText(), login::kMaster);
            d.nameEdit()->setText("바뀐이름");
            d.reject(); // "취소"
            QVERIFY(!Dm->DbUserList->editing()); // at once, not only when freed
        });
        TFrmUserList list;
        select(selected);
        list.editClicked();
        QCOMPARE(opened, refusal.isEmpty() ? 1 : 0);
        QCOMPARE(prompts->texts(), refusal.isEmpty() ? QStringList{"TFrmUserInput"} : QStringList({refusal}));
        QVERIFY(!Dm->DbUserList->editing());
        QCOMPARE(disk("SELECT group_concat(dName || Level || Passwd) FROM UserList"), before);
    }

    // The level box has an entry for the master level that is shown but disabled. Saving a new
    // password for the master must write that same level back and not the first one that can be
    // picked.
    void masterRowKeepsItsLevelWhenSaved()
    {
        prompts->onDialog<TFrmUserInput>([](TFrmUserInput& d) {
            // "마스터" is shown but cannot be picked for anything else.
            auto* items = qobject_cast<QStandardItemModel*>(d.levelBox()->model());
            const int master = d.levelBox()->findText(login::kMaster);
            QVERIFY(items && master >= 0);
            QCOMPARE(d.levelBox()->currentIndex(), master);
            QVERIFY(!items->item(master)->isEnabled());
            d.passwordEdit()->setText("9876");
            d.confirmEdit()->setText("9876");
            d.okClicked();
        });
        TFrmUserList list;
        select(login::kMaster);
        list.editClicked();
        // Only the master exists here, so the query without a condition returns that one row.
        QCOMPARE(disk("SELECT dName || '|' || Level FROM UserList"), login::kMaster + "|" + login::kMaster);
        QVERIFY(login::matches("9876", passwd(login::kMaster)));
        // The new password replaces the old one; it is not accepted alongside it.
        QVERIFY(!login::matches(login::initialPassword(), passwd(login::kMaster)));
    }

    void passwordBoxes_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("mismatch");
        QTest::addColumn<QString>("nowMatches"); // the password the stored form accepts afterwards
        // Filling just the confirmation is a mismatch too. It must not be taken for two empty
        // boxes, which would keep the old password without a word.
        QTest::newRow("only the second box") << "" << "abc1" << true << "3333";
        QTest::newRow("different") << "abc1" << "abc2" << true << "3333";
        // Leaving both empty means no change, so the name can be edited without retyping the
        // password.
        QTest::newRow("both empty keep the old one") << "" << "" << false << "3333";
        QTest::newRow("new password") << "Cat2026x" << "Cat2026x" << false << "Cat2026x";
    }
    // Edits the user's own row with each pair of passwords. On a mismatch the dialog must stay
    // open with the edit pending, and the stored password must not change.
    void passwordBoxes()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(bool, mismatch);
        QFETCH(QString, nowMatches);
        addAccount("Kim", login::kRestricted, "3333");
        loginAs("Kim", login::kRestricted);
        const QString before = passwd("Kim");

        bool stayedOpen = false;
        prompts->onDialog<TFrmUserInput>([&](TFrmUserInput& d) {
            d.passwordEdit()->setText(password);
            d.confirmEdit()->setText(confirm);
            d.okClicked();
            stayedOpen = d.result() != QDialog::Accepted && Dm->DbUserList->editing();
            // A refused dialog is still open, so the handler has to leave it by cancelling.
            if (stayedOpen)
                d.reject();
        });
        TFrmUserList list;
        select("Kim");
        list.editClicked();
        QCOMPARE(stayedOpen, mismatch);
        QCOMPARE(prompts->texts(), mismatch ? QStringList({"TFrmUserInput", kMismatch}) : QStringList{"TFrmUserInput"});
        const QString after = passwd("Kim");
        QVERIFY(login::matches(nowMatches, after));
        // When the old password is kept, the stored text itself must be the same, not merely
        // another form that the same password would match. A new one must not be readable in it.
        if (nowMatches == "3333")
            QCOMPARE(after, before);
        else
            QVERIFY(!after.contains(nowMatches));
        QCOMPARE(disk("SELECT Level FROM UserList WHERE dName = 'Kim'"), login::kRestricted);
    }

    // Leaving both boxes empty on a new row stores NULL, where on an existing row it keeps the old
    // password. The untouched level box gives the new account unrestricted rights.
    void newAccountWithoutPasswordHasTheEmptyOne()
    {
        prompts->onDialog<TFrmUserInput>([](TFrmUserInput& d) {
            d.nameEdit()->setText("guest");
            d.okClicked();
        });
        TFrmUserList list;
        list.addClicked();
        QCOMPARE(disk("SELECT count(*) FROM UserList WHERE dName = 'guest' AND Passwd IS NULL"), QString("1"));
        QCOMPARE(disk("SELECT Level FROM UserList WHERE dName = 'guest'"), login::kUnrestricted);
    }

    void deleteRules_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("prompted");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("master row, master logged in") << login::kMaster << login::kMaster << true
                                                      << QStringList{kMasterUndeletable} << false;
        // The master row is checked before the user's rights, so a restricted user also gets the
        // message about the master and not the one about missing rights.
        QTest::newRow("master row, restricted logged in") << login::kRestricted << login::kMaster << true
                                                          << QStringList{kMasterUndeletable} << false;
        // The prepared yes plays no part here: the rights are checked before any question is
        // asked.
        QTest::newRow("restricted deletes another") << login::kRestricted << "김철수" << true << QStringList{kNoRights}
                                                    << false;
        QTest::newRow("answered yes") << login::kUnrestricted << "김철수" << true << QStringList{kAskDelete} << true;
        QTest::newRow("answered no") << login::kUnrestricted << "김철수" << false << QStringList{kAskDelete} << false;
    }
    void deleteRules()
    {
        QFETCH(QString, level);
        QFETCH(QString, selected);
        QFETCH(bool, answer);
        QFETCH(QStringList, prompted);
        QFETCH(bool, deleted);
        addAccount("김철수", login::kRestricted, "1234");
        // This name has no account of its own; for deleting, the level of the login is what the
        // rows vary.
        loginAs("박미용", level);
        prompts->answer(answer);

        TFrmUserList list;
        select(selected);
        list.deleteClicked();
        QCOMPARE(prompts->texts(), prompted);
        // The refusal has to come as an error and not as a question, which a yes could get past.
        if (selected == login::kMaster)
            QCOMPARE(prompts->entries.first().kind, QString("error"));
        QCOMPARE(disk(QString("SELECT count(*) FROM UserList WHERE dName = '%1'").arg(selected)),
                 QString(deleted ? "0" : "1"));
        // Whatever was selected and answered, the master must still be there.
        QCOMPARE(disk("SELECT count(*) FROM UserList WHERE dName = '마스터'"), QString("1"));
    }

    void emptyListEditsAndDeletesNothing()
    {
        // Removes the master row too, while the login stays the master's. The buttons therefore do
        // nothing because there is no row, not because a right is missing.
        Dm->DbUserList->emptyTable();
        int opened = 0;
        prompts->onDialog<TFrmUserInput>([&](TFrmUserInput&) { ++opened; });
        TFrmUserList list;
        list.editClicked();
        list.deleteClicked();
        QCOMPARE(opened, 0);
        QVERIFY(prompts->entries.isEmpty());
        QVERIFY(!Dm->DbUserList->editing());
    }

    // Return must open the selected account, and Insert an empty one. Delete must ask, and Escape
    // must close the list.
    void gridKeysPressTheButtons()
    {
        addAccount("김철수", login::kRestricted, "1234");
        int opened = 0;
        QString openedOn;
        prompts->onDialog<TFrmUserInput>([&](TFrmUserInput& d) {
            ++opened;
            openedOn = d.nameEdit()->text();
            d.reject();
        });
        TFrmUserList list;
        list.show();
        select("김철수");
        QTest::keyClick(list.grid(), Qt::Key_Return);
        QCOMPARE(openedOn, QString("김철수"));
        QTest::keyClick(list.grid(), Qt::Key_Insert);
        QCOMPARE(opened, 2);
        // An empty name shows that Insert opened a new row, although an existing account was
        // selected just before.
        QCOMPARE(openedOn, QString());
        prompts->answer(false);
        QTest::keyClick(list.grid(), Qt::Key_Delete);
        // The whole log in order: two dialogs, then the delete question. Neither cancelled dialog
        // added a message of its own.
        QCOMPARE(prompts->texts(), QStringList({"TFrmUserInput", "TFrmUserInput", kAskDelete}));
        QTest::keyClick(list.grid(), Qt::Key_Escape);
        QVERIFY(!list.isVisible());
    }
};

// Widgets need the QApplication that this main function creates. The include after it brings in
// the moc output for the class, which is declared in this source file.
QTEST_MAIN(TstSettings)
#include "tst_settings.moc"
