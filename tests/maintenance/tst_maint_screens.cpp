// The backup, automatic backup, restore and cleanup dialogs: their buttons,
// what they show and say, and the restore's order of work.
#include "MaintSupport.h"
#include "base/Clock.h"
#include "base/Login.h"
#include "maintenance/ui/ArchivePanel.h"
#include "maintenance/BackupJob.h"
#include "maintenance/RestoreJob.h"
#include "maintenance/ui/uAutoBackup.h"
#include "maintenance/ui/uBackup.h"
#include "maintenance/ui/uDataRebuild.h"
#include "maintenance/ui/uRestore.h"
#include "platform/Prompter.h"
#include "store/Database.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Compared as a whole, including the \r breaks and the closing "?.", so a change to the dialog's
// wording has to be made here too.
const QString kAsk = "기존의 사용중인 모든 자료가 삭제됩니다.\r\r복구 하시겠습니까?.";

// Notes, for each message, whether every shared table was open as it showed.
class WatchingPrompter : public ScriptedPrompter {
public:
    // One value per message or error, in the order shown. Questions and file choices add none: a
    // restore with a question, a file choice and one error leaves a single value.
    QList<bool> tablesOpen;
    void message(const QString& text, Kind kind, QWidget* parent) override
    {
        // Noted before the call goes on to the base class, so it is the state at the moment the
        // user would read the text.
        bool open = true;
        for (store::Table* t : Dm->tables())
            open = open && t->active();
        tablesOpen << open;
        ScriptedPrompter::message(text, kind, parent);
    }
};

// Lists the buttons in the order of the object tree, so the comparisons fix their sequence as well
// as their texts.
QStringList buttons(QWidget* w)
{
    QStringList out;
    for (QPushButton* b : w->findChildren<QPushButton*>())
        out << b->text();
    return out;
}

} // namespace

// The tests call the dialogs' own actions directly and look at the result when the call returns.
// Answers to questions are queued beforehand, and whatever the dialogs say is read from the
// prompter afterwards.
class TstMaintScreens : public QObject {
    Q_OBJECT
private:
    QTemporaryDir xdg;
    std::unique_ptr<Shop> shop;
    // Reads the shared tables on each message, so it is made after the shop and released before
    // it.
    std::unique_ptr<WatchingPrompter> prompts;

    // Sorted by name and limited to *.zip. A backup folder that does not exist gives an empty list
    // and no error.
    QStringList archives() const
    {
        return QDir(shop->backupDir()).entryList({"*.zip"}, QDir::Files);
    }

private Q_SLOTS:
    void initTestCase() { qputenv("XDG_DATA_HOME", QFile::encodeName(xdg.path())); }
    void init()
    {
        shop = std::make_unique<Shop>();
        prompts = std::make_unique<WatchingPrompter>();
        // A logged-in user is needed because a restore can end the session: the tests read
        // loggedIn to tell whether it did.
        login::current() = {true, login::kMaster, login::kMaster};
        shop->addCustomer("00001", "김철수", 1);
        // Together with the database this makes the 2 files in the expected messages. A test that
        // adds files has to raise the count, as the one with the photo does.
        QVERIFY(writeBytes(shop->data("memo.txt"), "memo"));
    }
    void cleanup()
    {
        // The login is global and would otherwise carry over into the next test.
        login::current() = {};
        prompts.reset();
        shop.reset();
        // Checked after each test, so a dialog that sets a busy cursor has to take it back on its
        // failure paths too.
        QVERIFY(!QApplication::overrideCursor());
    }

    void backupDialog()
    {
        TFrmBackup dlg;
        QCOMPARE(dlg.windowTitle(), QString("자료 백업"));
        QCOMPARE(buttons(&dlg), (QStringList{"저장", "닫기"}));
        dlg.save();
        QCOMPARE(prompts->texts("message"), QStringList{"2 개의 파일을 압축하였습니다."});
        QCOMPARE(dlg.panel()->listed(), (QStringList{"Vetly.sqlite", "memo.txt"}));
        // The name is made from the clock as year, month, day, hour and minute: 15 December 2026,
        // 10:30 gives 261215_1030. The box shows the path with the platform's separators, so the
        // expected one is converted too.
        QCOMPARE(dlg.panel()->pathBox()->text(), QDir::toNativeSeparators(QDir(shop->backupDir()).filePath("261215_1030.zip")));
        QCOMPARE(dlg.panel()->totalBar()->value(), 100);
        QCOMPARE(dlg.panel()->status()->text(), QString());
        QVERIFY(dlg.closeButton()->isEnabled());
        QCOMPARE(archives(), QStringList{"261215_1030.zip"});
    }

    void backupDialogTellsWhyItFailed()
    {
        // A plain file stands where a parent folder is needed. Creating the folder then fails
        // whatever rights the user running the test has, which a read-only folder would not
        // ensure.
        QVERIFY(writeBytes(shop->home->file("afile"), "x"));
        shop->setBackupPath(shop->home->file("afile/Backup"));
        TFrmBackup dlg;
        dlg.save();
        // Exactly one entry: the error must not be followed by the message that reports success.
        QCOMPARE(prompts->entries.size(), 1);
        QCOMPARE(prompts->entries[0].kind, QString("error"));
        QVERIFY2(prompts->last().startsWith("백업 폴더를 만들 수 없습니다."), qPrintable(prompts->last()));
        QVERIFY(dlg.closeButton()->isEnabled());
        // Both buttons work again, so the user can try once more or leave.
        QVERIFY(dlg.saveButton()->isEnabled());
    }

    void automaticBackupRunsWhenShown()
    {
        // Kept for comparison at the end: running this dialog must leave BackupDate as it is.
        const QString backupDate = shop->dm->DbSetup->fieldByName("BackupDate").asString();
        TFrmAutoBackup dlg;
        QCOMPARE(buttons(&dlg), QStringList{"종료"});
        // Without the title bar's close button, the way out that the dialog offers is its own end
        // button.
        QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
        dlg.show();
        // The test waits in the event loop instead of checking at once, since show() may return
        // before the backup has run.
        QTRY_VERIFY(dlg.succeeded());
        QCOMPARE(dlg.panel()->status()->text(), QString(" 2 개의 파일을 압축하였습니다."));
        // The result appears in the status line only; a message box here would hold up an
        // unattended run.
        QCOMPARE(prompts->entries.size(), 0);
        QCOMPARE(archives(), QStringList{"261215_1030.zip"});
        QVERIFY(dlg.endButton()->isEnabled());
        // Showing it again does not back up again.
        dlg.hide();
        dlg.show();
        // Lets the event loop run, so that a second backup, if the dialog had started one, would
        // get its chance before the checks.
        QTest::qWait(50);
        QCOMPARE(archives(), QStringList{"261215_1030.zip"});
        QCOMPARE(shop->dm->DbSetup->fieldByName("BackupDate").asString(), backupDate);
        dlg.endButton()->click();
        QVERIFY(!dlg.isVisible());
    }

    void restoreStoppedBeforeItStarts_data()
    {
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("no to the question") << QVariantList{false} << QStringList{"ask"};
        // Answers are used up in order: true for the question, then an invalid QVariant, which
        // stands for a cancelled file choice.
        QTest::newRow("file choice cancelled") << QVariantList{true, QVariant()} << QStringList{"ask", "open"};
    }
    void restoreStoppedBeforeItStarts()
    {
        QFETCH(QVariantList, answers);
        QFETCH(QStringList, asked);
        for (const QVariant& a : answers)
            prompts->answer(a);
        const QByteArray db = fileBytes(shop->dbFile);
        TFrmRestore dlg;
        QCOMPARE(dlg.windowTitle(), QString("자료 복구"));
        QCOMPARE(buttons(&dlg), (QStringList{"복구", "닫기"}));
        dlg.restore();
        QStringList kinds;
        for (const auto& e : prompts->entries)
            kinds << e.kind;
        QCOMPARE(kinds, asked);
        QCOMPARE(prompts->entries[0].text, kAsk);
        // Neither way of stopping may have begun a safety archive, so even its folder must be
        // missing.
        QVERIFY(!QFileInfo::exists(shop->backupDir()));
        QVERIFY(dlg.safetyArchive().isEmpty());
        QCOMPARE(fileBytes(shop->dbFile), db);
        QVERIFY(login::current().loggedIn);
    }

    // The chosen archive comes back; what was there before is in the safety archive.
    void restoreKeepsTheStateBeforeInTheSafetyArchive()
    {
        const backup::Result chosen = backup::make(*shop->dm);
        QVERIFY(chosen.ok);
        const auto chosenRows = allRows(shop->dbFile);
        // These changes come after the chosen backup, so they must be gone from the data after the
        // restore and present in the safety archive.
        shop->addCustomer("00002", "이영희", 2);
        QVERIFY(writeBytes(shop->data("memo.txt"), "memo, later"));
        const auto laterRows = allRows(shop->dbFile);
        // Half an hour after the chosen backup, so the safety archive gets a name of its own,
        // ending in 1100 and not 1030.
        Clock::pin(QDateTime(QDate(2026, 12, 15), QTime(11, 0)));

        // The dialog takes the answers in this order: the question first, then the path of the
        // archive.
        prompts->answer(true);
        prompts->answer(chosen.archivePath);
        TFrmRestore dlg;
        dlg.restore();
        QCOMPARE(prompts->texts("message"), QStringList{"압축 풀기 완료 : 2"});
        QCOMPARE(dlg.panel()->listed(), (QStringList{"Vetly.sqlite", "memo.txt"}));
        QCOMPARE(allRows(shop->dbFile), chosenRows);
        QCOMPARE(fileBytes(shop->data("memo.txt")), QByteArray("memo"));
        // The customer added after the backup is gone from the open table too, not just from the
        // file.
        QCOMPARE(shop->dm->DbGomast->recordCount(), 1);
        QVERIFY(login::current().loggedIn);
        QVERIFY(dlg.closeButton()->isEnabled());

        QCOMPARE(dlg.safetyArchive(), QDir(shop->backupDir()).filePath("Auto_261215_1100.zip"));
        QTemporaryDir out;
        // Unpacked into an empty folder and read there, because the name alone would not prove
        // that the archive holds the later state.
        ziparchive::Reader safety(dlg.safetyArchive());
        for (const ziparchive::Entry& e : safety.entries())
            safety.extract(e, out.filePath(e.name));
        QCOMPARE(allRows(out.filePath("Vetly.sqlite")), laterRows);
        QCOMPARE(fileBytes(out.filePath("memo.txt")), QByteArray("memo, later"));
    }

    // The archive's database fails its check before anything is replaced:
    // the current data stays, the user is told, and the program goes on.
    void restoreOfAnUnusableDatabaseKeepsTheSession()
    {
        const QByteArray db = fileBytes(shop->dbFile);
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.zip");
        // A well-formed ZIP with 1,400 bytes of text as its database: the archive itself passes,
        // and the failure has to come from the database check.
        QVERIFY(writeBytes(path, makeZip({{"Vetly.sqlite", QByteArray("not a database").repeated(100)}})));
        prompts->answer(true);
        prompts->answer(path);
        TFrmRestore dlg;
        dlg.restore();
        const QStringList errors = prompts->texts("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(restore::kArchiveDataProblem + "\r\r"), qPrintable(errors[0]));
        QVERIFY(login::current().loggedIn);
        QCOMPARE(fileBytes(shop->dbFile), db);
        // The unpacked database is checked before the safety archive is made, so a refusal at this
        // stage leaves none behind.
        QVERIFY(dlg.safetyArchive().isEmpty());
        // One message in all, and the tables were open while it showed.
        QCOMPARE(prompts->tablesOpen, QList<bool>{true});
        QVERIFY(dlg.restoreButton()->isEnabled());
    }

    // The database passes every check but the tables do not open on it once
    // in place: the previous files come back, and the session ends.
    void restoreWhoseTablesDoNotOpenEndsTheSession()
    {
        QStringList columns;
        for (const store::FieldDef& f : store::findTable("Pet")->fields)
            columns << store::quoteId(f.name);
        QTemporaryDir dir;
        const QString copy = dir.filePath("norowid.sqlite");
        // The change is made on a copy, since the shop's own file must still be comparable byte
        // for byte at the end.
        QVERIFY(QFile::copy(shop->dbFile, copy));
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(copy.toUtf8().constData(), &other), SQLITE_OK);
        // Kept in a variable so that the pointer handed to sqlite3_exec stays valid during the
        // call.
        const QByteArray change = QString("DROP TABLE Pet; CREATE TABLE Pet (%1, PRIMARY KEY(\"No\")) WITHOUT ROWID")
                                      .arg(columns.join(", "))
                                      .toUtf8();
        QCOMPARE(sqlite3_exec(other, change.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        const QString path = dir.filePath("norowid.zip");
        QVERIFY(writeBytes(path, makeZip({{"Vetly.sqlite", fileBytes(copy)}})));
        const QByteArray db = fileBytes(shop->dbFile);
        prompts->answer(true);
        prompts->answer(path);
        TFrmRestore dlg;
        dlg.restore();
        QCOMPARE(prompts->texts("error"), QStringList{restore::kDataProblem});
        // Here the files had been exchanged and put back, so the user is logged out. A database
        // refused before the exchange keeps the session.
        QVERIFY(!login::current().loggedIn);
        QCOMPARE(fileBytes(shop->dbFile), db);
        // The safety archive is made before the files go into place, so it exists even though the
        // restore failed.
        QVERIFY(!dlg.safetyArchive().isEmpty());
    }

    // Both bars move while the archive is unpacked and while its files go
    // into place, and end full.
    void restoreMovesBothBars()
    {
        // One megabyte of random bytes hardly compresses, which gives the bars enough work to pass
        // through values between 0 and 100. Small files could jump straight to the end.
        QByteArray photo(1 << 20, '\0');
        for (char& c : photo)
            c = char(QRandomGenerator::global()->bounded(256));
        QVERIFY(writeBytes(shop->data("photo.jpg"), photo));
        // 300,000 bytes that compress very well, the opposite of the photo. With the database, the
        // memo and the photo this makes the 4 files of the final message.
        QVERIFY(writeBytes(shop->data("notes.txt"), QByteArray("notes ").repeated(50000)));
        const backup::Result chosen = backup::make(*shop->dm);
        QVERIFY2(chosen.ok, qPrintable(chosen.message));
        Clock::pin(QDateTime(QDate(2026, 12, 15), QTime(11, 0)));

        prompts->answer(true);
        prompts->answer(chosen.archivePath);
        TFrmRestore dlg;
        // Each move of a bar with the status line of that moment.
        struct Move {
            QString status;
            int total, file;
        };
        QList<Move> moves;
        ArchivePanel* panel = dlg.panel();
        // A move of either bar records both values. valueChanged is emitted only when the value
        // really changes, so repeated settings leave no entry.
        for (QProgressBar* bar : {panel->totalBar(), panel->fileBar()})
            connect(bar, &QProgressBar::valueChanged, &dlg, [&] {
                moves.append({panel->status()->text(), panel->totalBar()->value(), panel->fileBar()->value()});
            });
        dlg.restore();
        QCOMPARE(prompts->texts("message"), QStringList{"압축 풀기 완료 : 4"});

        // Unpacking, then the safety archive, then the files into place.
        int packing = -1, lastPacking = -1;
        // The status line tells the phases apart: the first and last moves with a packing text
        // enclose the safety archive, what lies before is unpacking, and what follows is
        // installing.
        for (int i = 0; i < moves.size(); ++i)
            if (moves[i].status.endsWith(" 파일 압축중...") || moves[i].status.startsWith("압축 파일 저장 중")) {
                if (packing < 0)
                    packing = i;
                lastPacking = i;
            }
        // Rejects -1, where no packing was seen, as well as 0, where nothing had moved before it.
        QVERIFY(packing > 0);
        // Looks at the moves from `from` up to but not including `to`. Totals of 0, 40 and 100
        // would pass: 40 lies between and 100 is full. The file bar only has to fill up once. An
        // empty range fails, so a phase without any movement is noticed.
        auto check = [&](int from, int to, const char* phase) {
            bool between = false, totalFull = false, fileFull = false;
            for (int i = from; i < to; ++i) {
                between = between || (moves[i].total > 0 && moves[i].total < 100);
                totalFull = totalFull || moves[i].total == 100;
                fileFull = fileFull || moves[i].file == 100;
            }
            QVERIFY2(between && totalFull && fileFull, phase);
        };
        check(0, packing, "unpacking");
        check(lastPacking + 1, int(moves.size()), "installing");
        QCOMPARE(panel->totalBar()->value(), 100);
        QCOMPARE(panel->fileBar()->value(), 100);
    }

    // The data is damaged: the backup dialog says so loudly and keeps the
    // archive under its damaged name.
    void backupDialogSaysTheDataIsDamaged()
    {
        shop->addCustomers(30);
        // The module is released first, so that no open connection holds pages of the file in its
        // cache or writes to it while it is being damaged. reopen() then starts on the damaged
        // file.
        shop->dm.reset();
        damageDatabase(shop->dbFile);
        shop->reopen();
        TFrmBackup dlg;
        dlg.save();
        const QStringList errors = prompts->texts("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("데이터 파일이 손상되었습니다.\r"), qPrintable(errors[0]));
        // An archive was written, but the message for a successful backup must not appear.
        QCOMPARE(prompts->texts("message"), QStringList());
        QCOMPARE(archives(), QStringList{"261215_1030_damaged.zip"});
        QVERIFY(dlg.closeButton()->isEnabled());
    }

    // Damaged data is what a restore is for: the safety archive keeps it
    // under its damaged name, and the good archive comes back.
    void restoreOverDamagedData()
    {
        shop->addCustomers(30);
        // Taken while the data is still sound; this is the archive that has to bring it back.
        const backup::Result chosen = backup::make(*shop->dm);
        QVERIFY(chosen.ok);
        const auto rows = allRows(shop->dbFile);
        shop->dm.reset();
        damageDatabase(shop->dbFile);
        shop->reopen();
        Clock::pin(QDateTime(QDate(2026, 12, 15), QTime(11, 0)));

        prompts->answer(true);
        prompts->answer(chosen.archivePath);
        TFrmRestore dlg;
        dlg.restore();
        // Unlike in the backup dialog, damage found while making the safety archive is not
        // reported as an error and does not stop the restore. Only the archive's name records it.
        QCOMPARE(prompts->texts("error"), QStringList());
        QCOMPARE(dlg.safetyArchive(), QDir(shop->backupDir()).filePath("Auto_261215_1100_damaged.zip"));
        QCOMPARE(allRows(shop->dbFile), rows);
        // An empty text means that no damage was found, so the file in place is the good one
        // again.
        QCOMPARE(backup::databaseDamage(shop->dbFile), QString());
        QVERIFY(login::current().loggedIn);
    }

    void restoreRefusesAnUnsafeArchive()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("evil.zip");
        QVERIFY(writeBytes(path, makeZip({{"../../memo.txt", "x"}})));
        prompts->answer(true);
        prompts->answer(path);
        TFrmRestore dlg;
        dlg.restore();
        const QStringList errors = prompts->texts("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("복구할 수 없는 압축 파일입니다.\r"), qPrintable(errors[0]));
        QVERIFY(login::current().loggedIn);
        // The archive is refused before the safety archive is begun, so the backup folder was
        // never created.
        QVERIFY(!QFileInfo::exists(shop->backupDir()));
        QVERIFY(dlg.restoreButton()->isEnabled());
    }

    void cleanupDialog()
    {
        shop->dm->db()->exec("DELETE FROM Pet");
        TFrmDataRebuild dlg;
        QCOMPARE(dlg.windowTitle(), QString("데이터 정리"));
        QCOMPARE(buttons(&dlg), (QStringList{"자료 정리", "닫기"}));
        QVERIFY(dlg.findChild<QLabel*>() != nullptr);
        // 24 steps: one REINDEX for each of the 23 shared tables and one for the VACUUM at the
        // end. Adding a shared table changes this number.
        QCOMPARE(dlg.bar()->maximum(), 24);
        dlg.rebuild();
        QCOMPARE(dlg.bar()->value(), 24);
        QCOMPARE(prompts->texts("message"), QStringList{"완료되었습니다."});
        // The tables are open again before the final message shows, so whatever the user does next
        // finds them usable.
        QCOMPARE(prompts->tablesOpen, QList<bool>{true});
        QVERIFY(dlg.closeButton()->isEnabled());
    }

    void cleanupErrorShowsWithTheTablesOpen()
    {
        // Limits the wait for the lock to 50 milliseconds, so the expected failure comes quickly.
        shop->dm->db()->exec("PRAGMA busy_timeout=50");
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(shop->dbFile.toUtf8().constData(), &other), SQLITE_OK);
        // An immediate transaction reserves writing but still lets others read. The cleanup
        // therefore fails, while the tables can be opened again afterwards.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        TFrmDataRebuild dlg;
        dlg.rebuild();
        // The lock is released before the first check, because a failing check leaves the test at
        // once and would skip this.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(prompts->texts("error").size(), 1);
        QCOMPARE(prompts->texts("message"), QStringList());
        QCOMPARE(prompts->tablesOpen, QList<bool>{true});
        // The bar stays where the run stopped; reaching 24 would claim a finished cleanup.
        QVERIFY(dlg.bar()->value() < 24);
        QVERIFY(dlg.rebuildButton()->isEnabled());
    }

    // Another program holds the file so that neither the pack nor the
    // reopen after it can read: one message, the screen stays, and a run
    // once the file is free brings every table back.
    void cleanupFailingTwiceShowsOneMessageAndRecovers()
    {
        shop->dm->db()->exec("PRAGMA busy_timeout=50");
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(shop->dbFile.toUtf8().constData(), &other), SQLITE_OK);
        // Exclusive, where the test above uses IMMEDIATE: this lock is meant to keep readers out
        // as well, so the tables cannot be reopened after the failed run.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        TFrmDataRebuild dlg;
        dlg.rebuild();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        const QStringList errors = prompts->texts("error");
        // Two things went wrong, yet there is one message. It carries both the reason of the first
        // failure and the note that the data could not be opened again.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains("locked"), qPrintable(errors[0]));
        QVERIFY2(errors[0].contains("자료를 다시 열지 못했습니다."), qPrintable(errors[0]));
        QCOMPARE(prompts->texts("message"), QStringList());
        QVERIFY(dlg.rebuildButton()->isEnabled());
        QVERIFY(dlg.closeButton()->isEnabled());

        // This run starts with tables the failed run could not reopen, so it must not depend on
        // finding them open.
        dlg.rebuild();
        QCOMPARE(prompts->texts("message"), QStringList{"완료되었습니다."});
        for (store::Table* t : Dm->tables())
            QVERIFY2(t->active(), qPrintable(t->name()));
        QCOMPARE(shop->dm->DbGomast->fieldByName("Name").asString(), QString("김철수"));
    }
};

// Starts a full QApplication, which the dialogs need as widgets.
QTEST_MAIN(TstMaintScreens)
#include "tst_maint_screens.moc"
