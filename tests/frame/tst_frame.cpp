// Login, the main window's menu rights and status bar, and the exit reminder.
#include "ScreenFixture.h"
#include "base/Login.h"
#include "frame/Application.h"
#include "settings/SellerInfo.h"
#include "frame/uLogin.h"
#include "frame/uMain.h"
#include "maintenance/ui/uAutoBackup.h"
#include "platform/Prompter.h"
#include "store/uDm.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace store;

namespace {

// What a person reads in a dialog: its title, labels and button captions.
QStringList visibleTexts(QDialog& d)
{
    QStringList out{d.windowTitle()};
    // Hidden labels and buttons are left out, so the dialog must be on screen before its texts are
    // collected.
    for (QLabel* l : d.findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty())
            out << l->text();
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
        if (b->isVisible() && !b->text().isEmpty())
            out << b->text();
    return out;
}

QStringList buttonTexts(QDialog& d)
{
    QStringList out;
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
        if (b->isVisible() && !b->text().isEmpty())
            out << b->text();
    // Sorted, so that a comparison does not depend on the order in which the dialog created its
    // buttons.
    out.sort();
    return out;
}

} // namespace

// Runs the real login dialog, main window and backup dialog over a fresh ScreenFixture for each
// case. A ScriptedPrompter answers in place of the user and records what was shown. Cases that are
// not about logging in set login::current() directly, in the order logged in, user name, level.
class TstFrame : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    TestHome* home = nullptr;  // the fixture's, by the names the cases use
    // Like home and prompts, this points into the fixture, so it holds only between init() and
    // cleanup().
    TDm* dm = nullptr;
    ScriptedPrompter* prompts = nullptr;
    // Counts how often the automatic backup dialog was opened; the handler set in init() raises
    // it.
    int autoBackups = 0;

    void addAccount(const QString& name, const QString& password, const QString& level)
    {
        dm->DbUserList->append();
        dm->DbUserList->fieldByName("dName").setAsString(name);
        // The table keeps the stored form and not the password itself, because the login checks
        // what was typed against that form.
        dm->DbUserList->fieldByName("Passwd").setAsString(login::storedForm(password));
        dm->DbUserList->fieldByName("Level").setAsString(level);
        dm->DbUserList->post();
    }
    // Types into the login dialog and presses the button, as a user would.
    bool tryLogin(TFrmLogIn& dlg, const QString& name, const QString& password)
    {
        // The name is set as edited text, so a name that is not in the list, such as "Lee", can be
        // tried too.
        dlg.userBox()->setEditText(name);
        dlg.passwordBox()->setText(password);
        dlg.loginButton()->click();
        // The answer comes from the global login state and not from the dialog's result.
        return login::current().loggedIn;
    }
    void setBackup(const QString& date, double every)
    {
        // The settings are in the first record. The cursor stays on it after post(), and
        // backupDate() reads from there.
        dm->DbSetup->first();
        dm->DbSetup->edit();
        dm->DbSetup->fieldByName("BackupDate").setAsString(date);
        dm->DbSetup->fieldByName("BackupChk").setAsFloat(every);
        dm->DbSetup->post();
    }
    QString backupDate() { return dm->DbSetup->fieldByName("BackupDate").asString(); }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        home = fixture->home.get();
        dm = fixture->dm.get();
        prompts = &fixture->prompts;
        // The login state is global and outlives the fixture, so without this reset a case would
        // start with the user of the one before.
        login::current() = login::State();
        autoBackups = 0;
        // Stands in for the user at the backup dialog: it counts the opening and does nothing in
        // the dialog.
        prompts->onDialog<TFrmAutoBackup>([this](TFrmAutoBackup&) { ++autoBackups; });
    }
    void cleanup()
    {
        fixture.reset();
    }

    void firstStartMakesTheMasterAccount()
    {
        TFrmLogIn dlg;
        // With an empty user list, prepare() adds the master account and puts the initial password
        // on the button. Both are checked before anyone logs in.
        dlg.prepare();
        QCOMPARE(dm->DbUserList->recordCount(), 1);
        QCOMPARE(dm->DbUserList->fieldByName("dName").asString(), QString("마스터"));
        QCOMPARE(dm->DbUserList->fieldByName("Level").asString(), QString("마스터"));
        const QString stored = dm->DbUserList->fieldByName("Passwd").asString();
        QVERIFY(stored.startsWith("pbkdf2-sha256$")); // a salted hash, not the password
        // The stored text cannot be compared with a fixed value because of its salt, so matches()
        // has to decide.
        QVERIFY(login::matches(login::initialPassword(), stored));
        QCOMPARE(dlg.loginButton()->text(), QString("로 그 인(초기암호:%1)").arg(login::initialPassword()));
        QCOMPARE(dlg.userBox()->currentText(), QString("마스터"));

        QVERIFY(tryLogin(dlg, "마스터", login::initialPassword()));
        QCOMPARE(login::current().userName, QString("마스터"));
        QCOMPARE(login::current().level, QString("마스터"));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        TFrmLogIn again; // the account exists now: no second one, no initial-password caption
        again.prepare();
        QCOMPARE(dm->DbUserList->recordCount(), 1);
        QCOMPARE(again.loginButton()->text(), QString("로그인"));
        QVERIFY(prompts->entries.isEmpty()); // failures never use message boxes
    }

    void loginFailuresShowOnTheButton()
    {
        addAccount("Kim", "1234", "제한없음");
        TFrmLogIn dlg;
        dlg.prepare();
        QVERIFY(!tryLogin(dlg, "Kim", "9999"));
        QCOMPARE(dlg.loginButton()->text(), QString("비밀번호가 틀립니다."));
        // A wrong password also empties the box, so the next try starts clean.
        QCOMPARE(dlg.passwordBox()->text(), QString());
        QVERIFY(!tryLogin(dlg, "Lee", "1234"));
        QCOMPARE(dlg.loginButton()->text(), QString("등록되지 않은 사용자"));
        QVERIFY(tryLogin(dlg, "kIM", "1234")); // names ignore case
        QCOMPARE(login::current().level, QString("제한없음"));
        QVERIFY(prompts->entries.isEmpty());
    }

    void cancelledFirstLoginEndsWithoutReminder()
    {
        // An interval of 0 makes the reminder due at every exit. An unchanged date at the end
        // therefore shows that the reminder was skipped, not that it was not yet due.
        setBackup("2026-01-01", 0);
        TFrmLogIn dlg;
        dlg.prepare();
        dlg.userBox()->setEditText("마스터");
        QTest::mouseClick(dlg.findChild<QPushButton*>("BtnCancel"), Qt::LeftButton);
        QVERIFY(!login::current().loggedIn);
        TFrmMain main;
        main.show();
        main.formActivate(); // the first activation closes a window nobody logged into
        QVERIFY(!main.isVisible());
        QCOMPARE(backupDate(), QString("2026-01-01"));
        QCOMPARE(autoBackups, 0);
    }

    void restrictedUserLosesTwoItemsUntilLoggedOff()
    {
        addAccount("직원", "1111", "기능제한");
        addAccount("사장", "2222", "제한없음");
        // The window takes its rights from this state, so it has to be set before applyRights()
        // runs.
        login::current() = {true, "직원", "기능제한"};
        TFrmMain main;
        main.applyRights();   // as the window's activation does
        // Items are found by their exact caption, and the wide gap inside "분     석" is part of it.
        QVERIFY(!main.action("분     석")->isEnabled());
        QVERIFY(!main.action("금전 출납부")->isEnabled());
        QVERIFY(main.action("로그오프")->isEnabled());

        // Plays the next user at the login dialog that logOff() opens. The state is set before
        // accept(), so the window finds the new name and level when the dialog returns.
        prompts->onDialog<TFrmLogIn>([](TFrmLogIn& d) {
            login::current() = {true, "사장", "제한없음"};
            d.accept();
        });
        main.menuActionsObject()->logOff();
        QVERIFY(main.action("분     석")->isEnabled());
        QVERIFY(main.action("금전 출납부")->isEnabled());
        // Panels 1 and 3 hold the name and the level. No activation happens here, so logOff()
        // itself has to refresh them.
        QCOMPARE(main.panel(1)->text(), QString("사장"));
        QCOMPARE(main.panel(3)->text(), QString("제한없음"));
    }

    void menuHasEveryItemAndStatusPanels()
    {
        login::current() = {true, "마스터", "마스터"};
        TFrmMain main;
        const QStringList items{"고객 관리", "상품 관리", "금전 출납부", "분     석", "로그오프", "종     료",
                                "상품 등록", "미용 품목 등록", "진료 품목 등록", "관리비 등록", "담당자 등록",
                                "우편번호 등록", "사용자 정보", "기초 설정", "관리자 등록", "자료 백업", "자료 정리",
                                "금년생일/기념 정리", "자료 복구", "자료 내보내기", "자료 가져오기", "변경 기록", "About", "도움말", "프로그램 업데이트",
                                "유틸리티 다운로드", "우편번호 다운로드"};
        // Passing the caption to QVERIFY2 names the item that was not found.
        for (const QString& i : items)
            QVERIFY2(main.action(i), qPrintable(i));
        QVERIFY(main.action("기초 설정")->isEnabled());
        QVERIFY(main.action("관리자 등록")->isEnabled());
        // No item beyond these and the migration's.
        QStringList shown;
        for (QAction* a : main.menuActions())
            shown << a->text();
        QStringList expected = items;
        expected << "다른 프로그램 자료 가져오기";
        // Both lists are sorted because the order within the menus is not under test. An extra
        // item or a duplicate still fails the comparison.
        shown.sort();
        expected.sort();
        QCOMPARE(shown, expected);

        // The status bar is read only after the activation, which is also what closes the window
        // when nobody is logged in.
        main.formActivate();
        QCOMPARE(main.panel(0)->text(), QString("로그인"));
        QCOMPARE(main.panel(1)->text(), QString("마스터"));
        QCOMPARE(main.panel(2)->text(), QString("사용권한"));
        QCOMPARE(main.panel(3)->text(), QString("마스터"));
        const SellerInfo seller = SellerInfo::defaults();
        QCOMPARE(main.panel(4)->text(), seller.name + " Tel:" + seller.tel);
        QVERIFY(main.panel(5)->text().startsWith("프로그램 버전 : "));
        QVERIFY(main.panel(6)->text().endsWith(QDir::toNativeSeparators(home->dataDir())));
    }

    // What the level may use: every item but the cash book and the analysis
    // for the restricted level, every item for the others.
    void rightsByLevel_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QStringList>("disabled");
        QTest::newRow("마스터") << "마스터" << QStringList{};
        QTest::newRow("제한없음") << "제한없음" << QStringList{};
        // Only the list found by the test is sorted, so the names here must already be in sorted
        // order: 금전 출납부 comes before 분     석.
        QTest::newRow("기능제한") << "기능제한" << QStringList{"금전 출납부", "분     석"};
    }
    void rightsByLevel()
    {
        QFETCH(QString, level);
        QFETCH(QStringList, disabled);
        login::current() = {true, "직원", level};
        TFrmMain main;
        main.applyRights();
        // Goes through all menu actions instead of the two expected ones, so an item that is
        // disabled by mistake fails as well.
        QStringList off;
        for (QAction* a : main.menuActions())
            if (!a->isEnabled())
                off << a->text();
        off.sort();
        QCOMPARE(off, disabled);
    }

    // Each item runs its screen (the scripted prompter records it and closes
    // it unanswered) or asks what it needs first.
    void everyItemDoesItsJob_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        // Pairs each menu caption with the class name the prompter records for its screen. "종
        // 료" is not among them because it closes the window and opens no screen;
        // closeItemEndsTheProgram() covers it. A new menu item needs a row here as well as a place
        // in the list of menuHasEveryItemAndStatusPanels().
        const QList<std::pair<const char*, const char*>> screens{
            {"고객 관리", "TFrmCustomer"},
            {"상품 관리", "TFrmSangpumIO"},
            {"금전 출납부", "TFrmAccount"},
            {"분     석", "TFrmAnalyze"},
            {"로그오프", "TFrmLogIn"},
            {"상품 등록", "TFrmSangpum"},
            {"미용 품목 등록", "TFrmStyle"},
            {"진료 품목 등록", "TFrmClinicStyle"},
            {"관리비 등록", "TFrmCarePay"},
            {"담당자 등록", "TFrmDamdang"},
            {"우편번호 등록", "TFrmZipcode"},
            {"사용자 정보", "TFrmUser"},
            {"기초 설정", "TFrmSetup"},
            {"관리자 등록", "TFrmUserList"},
            {"자료 백업", "TFrmBackup"},
            {"자료 정리", "TFrmDataRebuild"},
            {"금년생일/기념 정리", "TFrmBirthDayCalcu"},
            {"자료 복구", "TFrmRestore"},
            {"자료 내보내기", "TFrmDataExport"},
            {"자료 가져오기", "TFrmImport"},
            {"다른 프로그램 자료 가져오기", "TFrmMigrate"},
            {"변경 기록", "TFrmAuditLog"},
            {"About", "TFrmAbout"},
            {"유틸리티 다운로드", "TFrmDownload"},
            {"우편번호 다운로드", "TFrmZipcodeDownload"},
        };
        for (const auto& [item, screen] : screens)
            QTest::newRow(item) << QString(item) << "dialog" << QString(screen);
        // Neither file is in a new program folder: both offer the download.
        QTest::newRow("도움말") << "도움말" << "ask" << "도움말 파일이 없습니다. \r다운로드 할까요?";
        QTest::newRow("프로그램 업데이트") << "프로그램 업데이트" << "ask"
                                           << "업데이트 유틸리티가 없습니다.\r\r유틸리티를 다운로드 할까요?";
    }
    void everyItemDoesItsJob()
    {
        QFETCH(QString, item);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        // The master level has every item enabled, so each row can be triggered.
        login::current() = {true, "마스터", "마스터"};
        TFrmMain main;
        main.applyRights();
        QAction* a = main.action(item);
        // Triggering a disabled action does nothing, so this check tells a rights problem from an
        // item that has no screen.
        QVERIFY2(a && a->isEnabled(), qPrintable(item));
        a->trigger();
        // first() needs a list that is not empty, so an item that showed nothing must fail here.
        QVERIFY2(!prompts->entries.isEmpty(), qPrintable(item));
        // Only the first entry counts; what a screen shows after it was opened does not matter to
        // this case.
        QCOMPARE(prompts->entries.first().kind, kind);
        QCOMPARE(prompts->entries.first().text, text);
    }

    void closeItemEndsTheProgram()
    {
        login::current() = {true, "마스터", "마스터"};
        TFrmMain main;
        main.show();
        // The window must really be on screen first, or its being hidden afterwards would prove
        // nothing about the menu item.
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.action("종     료")->trigger();
        QVERIFY(!main.isVisible());
    }

    void sellerFromSaleInfoWithDefaults()
    {
        QFile f(home->file("SaleInfo.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Mixes lines a parser could stumble over with good ones: a section header without its
        // closing bracket, a key without "=", an empty value and a value without a key. The name
        // after the proper header must still be read.
        f.write("[SalesInfo\nName\n[SalesInfo]\nName=멍멍상사\nTel=\n=x\n");
        f.close();
        const SellerInfo s = SellerInfo::read();
        QCOMPARE(s.name, QString("멍멍상사"));
        QCOMPARE(s.tel, SellerInfo::defaults().tel); // an empty key keeps the default
        // The file has no such key at all, which gives the default just as the empty Tel does.
        QCOMPARE(s.home, SellerInfo::defaults().home);

        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The length is given because the first byte is zero: without it the literal would count
        // as an empty string. Repeated, it makes 500 bytes that are no text.
        f.write(QByteArray("\x00\x01\xff\xfe\x80", 5).repeated(100));
        f.close();
        QCOMPARE(SellerInfo::read().name, SellerInfo::defaults().name); // junk: the defaults, no error
        QVERIFY(prompts->entries.isEmpty());
    }

    void customerGuardWithoutSettings()
    {
        login::current() = {true, "마스터", "마스터"};
        TFrmMain main;
        // The same call is made with and without the settings record, so the refusal below can
        // only come from the deletion.
        QVERIFY(main.menuActionsObject()->customerGuard());
        dm->DbSetup->first();
        dm->DbSetup->deleteRecord();
        QVERIFY(!main.menuActionsObject()->customerGuard());
        QCOMPARE(prompts->last(), QString("기초설정이 되어 있지 않습니다.\r\r기초설정을 먼저 하시고 사용하세요"));
    }

    void exitReminder_data()
    {
        // Today is 2026-12-15 in these rows. The reminder is due when the distance to the last
        // date, in either direction, is at least the interval: 12-08 is 7 days away and due, 12-09
        // is 6 and not, 12-22 is 7 ahead and due. An interval of 0 is met by any distance. An
        // empty date gives a distance of 0, which stays below 7, and the field remains empty.
        QTest::addColumn<QString>("lastDate");
        QTest::addColumn<double>("every");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("shown");
        QTest::newRow("every exit with 0") << "2026-12-15" << 0.0 << "2026-12-15" << 1;
        QTest::newRow("0 and an old date") << "2026-11-30" << 0.0 << "2026-12-15" << 1;
        QTest::newRow("7 days passed") << "2026-12-08" << 7.0 << "2026-12-15" << 1;
        QTest::newRow("6 days only") << "2026-12-09" << 7.0 << "2026-12-09" << 0;
        QTest::newRow("date in the future counts too") << "2026-12-22" << 7.0 << "2026-12-15" << 1;
        QTest::newRow("no date counts as today") << "" << 7.0 << "" << 0;
    }
    void exitReminder()
    {
        QFETCH(QString, lastDate);
        QFETCH(double, every);
        QFETCH(QString, after);
        QFETCH(int, shown);
        setBackup(lastDate, every);
        login::current() = {true, "마스터", "마스터"};
        TFrmMain main;
        main.show();
        main.close();
        // A reminder that was due leaves today's date behind; otherwise the old value must stay as
        // it was.
        QCOMPARE(backupDate(), after);
        QCOMPARE(autoBackups, shown); // the automatic backup opens when the reminder is due
    }

    // The exit reminder's backup ends with Enter once the archive is written.
    void exitBackupEndsOnEnter()
    {
        // The dialog is opened directly and not through the prompter, so the counting handler from
        // init() does not take part and a real backup runs.
        TFrmAutoBackup dlg;
        dlg.show();
        // A widget gets the keyboard focus only in the active window, so focusWidget() below
        // depends on this and on the wait.
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QTRY_VERIFY(dlg.succeeded());
        // Enter goes to whatever holds the focus and not to a button picked by name. That proves
        // the dialog moved the focus to something that closes it.
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key_Return);
        QVERIFY(!dlg.isVisible());
    }

    // Qt's own dialogs, as the prompter makes them, show no English.
    void qtDialogsSpeakKorean()
    {
        if (!useKorean(*qApp))
            QSKIP("Qt's Korean translation qtbase_ko.qm is not installed: Qt's dialogs stay English");
        QCOMPARE(QLocale().language(), QLocale::Korean);
        // Captions Qt shows in its dialogs when no translation is loaded. They are compared whole,
        // so a Korean text that merely contains such a word passes.
        const QStringList english{"OK",       "Cancel",        "Yes",         "No",         "Open",
                                  "Save",     "Save As",       "Close",       "Apply",      "Look in:",
                                  "File name:", "Files of type:", "Back",     "Forward",    "Parent Directory",
                                  "Create New Folder", "List View", "Detail View", "Name", "Size",
                                  "Type",     "Date Modified", "Choose",      "Directory:", "Find Directory"};
        const auto check = [&](QDialog& d) {
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            for (QString t : visibleTexts(d)) {
                // The & marks the shortcut letter in a caption; with it "&Open" would not match
                // "Open" and would slip through.
                t.remove('&');
                QVERIFY2(!english.contains(t), qPrintable(QString("'%1' in '%2'").arg(t, d.windowTitle())));
            }
        };

        // The prompter's factory functions build the dialogs without running them, so the test can
        // show and read them without blocking.
        auto input = DialogPrompter::inputDialog("신규고객등록", "성명을 입력하세요", QString(), nullptr);
        check(*input);
        // The extra parentheses keep the macro from taking the comma in the braces as the end of
        // its argument.
        QCOMPARE(buttonTexts(*input), (QStringList{"취소", "확인"}));
        // The title bar holds the caption beside its icon and three buttons.
        const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
        QVERIFY(input->width() >= titleFont.horizontalAdvance(input->windowTitle()) + 140);

        auto question = DialogPrompter::questionBox("지울까요?", Prompter::Kind::Question, nullptr);
        check(*question);
        QCOMPARE(buttonTexts(*question), (QStringList{"아니오", "예"}));

        // Opening and saving label their buttons and fields differently, so both kinds are read.
        for (bool save : {false, true}) {
            auto files = DialogPrompter::fileDialog("사진 선택", home->path(), "그림 파일 (*.jpg *.bmp)", save, nullptr);
            // The labels and buttons can be found as child widgets only in Qt's own file dialog,
            // not in the platform's.
            QVERIFY(files->testOption(QFileDialog::DontUseNativeDialog));
            check(*files);
            QCOMPARE(files->iconProvider()->type(QFileInfo(home->path())), QString("폴더")); // the list's type column
        }
    }

    void reminderOnceADay()
    {
        // The last backup is exactly 7 days before today, so the first call is due and writes
        // 2026-12-15. The second call then finds a distance of 0 days, less than 7, and returns
        // false.
        setBackup("2026-12-08", 7);
        login::current() = {true, "마스터", "마스터"};
        TFrmMain main;
        QVERIFY(main.menuActionsObject()->exitReminder());
        QCOMPARE(backupDate(), QString("2026-12-15"));
        QVERIFY(!main.menuActionsObject()->exitReminder()); // the same day: not again
    }
};

// Widgets need a full QApplication, which this macro creates before the cases run.
QTEST_MAIN(TstFrame)
#include "tst_frame.moc"
