// Restoring an archive over the data directory: the round trip, archives
// that lack files, archives that must be refused, and databases that do not
// open. Whatever fails, the current data stays exactly as it was.
#include "MaintSupport.h"
#include "maintenance/BackupJob.h"
#include "maintenance/RestoreJob.h"
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every path under dir with its bytes: what "untouched" means.
QMap<QString, QByteArray> tree(const QString& dir)
{
    // The map is sorted by relative path, so two snapshots compare equal whatever order the
    // iterator returns entries in.
    QMap<QString, QByteArray> out;
    // Hidden and system entries count too, so a dot file or a stray temporary left behind by a
    // failed restore makes the comparison fail.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        // A folder has no bytes, so it gets a marker. An empty folder that appears or vanishes
        // still makes two snapshots differ.
        out.insert(QDir(dir).relativeFilePath(p), it.fileInfo().isFile() ? fileBytes(p) : QByteArray("<dir>"));
    }
    return out;
}

// Asks the global Dm, the module the tests also read after a restore. A single closed table is
// enough for false.
bool allOpen()
{
    for (store::Table* t : Dm->tables())
        if (!t->active())
            return false;
    return true;
}

// A database file with the current layout, made from the shop's own.
QByteArray databaseLike(const QString& dbFile, const char* change)
{
    // The change runs on a copy in a folder of its own, so the shop's database keeps its bytes and
    // only the returned array carries the altered layout.
    QTemporaryDir dir;
    const QString copy = dir.filePath("copy.sqlite");
    QFile::copy(dbFile, copy);
    sqlite3* db = nullptr;
    sqlite3_open(copy.toUtf8().constData(), &db);
    char* err = nullptr;
    // sqlite3_exec runs several statements separated by semicolons and stops at the first that
    // fails. Aborting here keeps a test from going on with a database that was only partly
    // changed.
    if (sqlite3_exec(db, change, nullptr, nullptr, &err) != SQLITE_OK)
        qFatal("%s", err);
    // Closed before the file is read, so no connection is still working on it. The bytes are
    // returned by value and outlive the temporary folder.
    sqlite3_close(db);
    return fileBytes(copy);
}

} // namespace

// Each test drives a restore::Job through inspect(), extract() and install() and then compares the
// disk and the open tables with a state noted beforehand. The shop and the scratch folder are new
// for every test and every data row, so no test sees what another restored.
class TstMaintRestore : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object, because the environment variable set in initTestCase()
    // points into it for the whole run.
    QTemporaryDir xdg;
    std::unique_ptr<Shop> shop;
    // Owned by init() and cleanup(). Crafted archives go here and not into the shop's home, since
    // some tests compare the whole home before and after.
    QTemporaryDir* scratch = nullptr;

    // The file name is fixed, so a test can hold one crafted archive at a time.
    QString archive(const QList<RawEntry>& entries)
    {
        const QString path = QDir(scratch->path()).filePath("crafted.zip");
        if (!writeBytes(path, makeZip(entries)))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The && chain stops at the first step that fails: nothing is installed unless the extraction
    // succeeded, and message() then belongs to the failed step.
    bool runAll(restore::Job& job) { return job.inspect() && job.extract() && job.install(); }

private Q_SLOTS:
    // Runs before the first Shop is made, so whatever looks up the XDG data folder finds the
    // temporary one and not the user's.
    void initTestCase() { qputenv("XDG_DATA_HOME", QFile::encodeName(xdg.path())); }
    void init()
    {
        shop = std::make_unique<Shop>();
        scratch = new QTemporaryDir;
    }
    // Qt Test calls this after a failed test as well. A failed QCOMPARE returns early from the
    // test, so releasing things here is what keeps the next test clean of them.
    void cleanup()
    {
        delete scratch;
        shop.reset();
    }

    void roundTripReproducesEveryTable()
    {
        shop->addCustomers(40);
        shop->dm->DbInout->append();
        shop->dm->DbInout->fieldByName("Gono").setAsString("00007");
        shop->dm->DbInout->fieldByName("SiSulName").setAsString("전체미용");
        // A quarter is exact in binary, so the amount can be compared after the round trip without
        // a rounding difference.
        shop->dm->DbInout->fieldByName("OutPay").setAsFloat(35000.25);
        shop->dm->DbInout->post();
        shop->setBackupPath(shop->home->file("bk"));
        QVERIFY(writeBytes(shop->data("memo.txt"), "before"));
        const auto before = allRows(shop->dbFile);
        const backup::Result saved = backup::make(*shop->dm);
        QVERIFY2(saved.ok, qPrintable(saved.message));

        // Life goes on: rows deleted, added and changed, a file rewritten.
        shop->dm->db()->exec("DELETE FROM Gomast WHERE Gono > '00020'");
        // The numbers are text padded with zeros, so text order is number order: '00020' stays and
        // '00021' goes.
        shop->dm->db()->exec("DELETE FROM Pet");
        shop->addCustomer("99999", "새고객", 1);
        shop->setBackupPath("");
        QVERIFY(writeBytes(shop->data("memo.txt"), "after"));
        // Guards the test itself: if the data had not changed, a restore that did nothing would
        // pass the checks below.
        QVERIFY(allRows(shop->dbFile) != before);

        restore::Job job(*shop->dm, saved.archivePath);
        QVERIFY2(runAll(job), qPrintable(job.message()));
        QCOMPARE(job.names(), (QStringList{"Vetly.sqlite", "memo.txt"}));
        QCOMPARE(allRows(shop->dbFile), before);
        QCOMPARE(fileBytes(shop->data("memo.txt")), QByteArray("before"));
        // The data module works on the restored file.
        QVERIFY(allOpen());
        QCOMPARE(Dm->DbGomast->recordCount(), 40);
        QVERIFY(Dm->DbGomast->locate("Gono", "00005"));
        // The pet table follows the current customer, so 2 is the count for 00005, located just
        // above, and not the size of the table.
        QCOMPARE(Dm->DbPet->recordCount(), 2);
        // Written through the module and read back from the file by path, which shows that the
        // module's connection is on the file now in place and not on the one it replaced.
        shop->addCustomer("00041", "복구후");
        QCOMPARE(diskValue(shop->dbFile, "SELECT Name FROM Gomast WHERE Gono = '00041'"), QString("복구후"));
        // The full listing, hidden entries included, proves that no journal, staging folder or
        // set-aside copy remains. QDir sorts by name ignoring case, which puts memo.txt first
        // here, while names() gives the database first.
        QCOMPARE(QDir(shop->dataDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"memo.txt", "Vetly.sqlite"}));
    }

    // After a restore, a change that belongs together is still one
    // transaction on the restored file: rolled back it leaves nothing,
    // committed it is there. (The statements kept for the old connection
    // once kept it open, and the savepoints ran on it.)
    void transactionsAfterARestoreWorkOnTheRestoredFile()
    {
        shop->addCustomers(3);   // a transaction before: its statements are kept
        const backup::Result saved = backup::make(*shop->dm);
        QVERIFY2(saved.ok, qPrintable(saved.message));
        restore::Job job(*shop->dm, saved.archivePath);
        QVERIFY2(runAll(job), qPrintable(job.message()));
        {
            // The block ends without commit(), so the transaction's destructor has to undo the
            // insert. The count is then taken from the file.
            store::Transaction tx(*shop->dm->db());
            shop->addCustomer("00100", "되돌릴손님");
        }
        QCOMPARE(diskValue(shop->dbFile, "SELECT count(*) FROM Gomast WHERE Gono = '00100'"), QString("0"));
        {
            store::Transaction tx(*shop->dm->db());
            shop->addCustomer("00101", "남길손님");
            tx.commit();
        }
        QCOMPARE(diskValue(shop->dbFile, "SELECT Name FROM Gomast WHERE Gono = '00101'"), QString("남길손님"));
    }

    // Files the archive does not hold stay; so does the database when the
    // archive has none. A journal in the archive is never put beside it.
    void archiveLackingFilesLeavesThemInPlace()
    {
        shop->addCustomer("00001", "김철수", 1);
        QVERIFY(writeBytes(shop->data("memo.txt"), "current memo"));
        QVERIFY(writeBytes(shop->data("keep.dat"), "kept as it is"));
        const auto rows = allRows(shop->dbFile);
        // Rows and bytes are both kept: equal rows alone would also hold for a database that had
        // been written anew.
        const QByteArray db = fileBytes(shop->dbFile);

        // SQLite looks beside a database for a journal of exactly this name and may roll it back
        // into the file, so an archived one must not land there. The archive is still accepted;
        // the entry is merely left out, also from names().
        const QString path = archive({{"memo.txt", "memo from the archive"}, {"Vetly.sqlite-journal", "junk"}});
        restore::Job job(*shop->dm, path);
        QVERIFY2(runAll(job), qPrintable(job.message()));
        QCOMPARE(job.names(), QStringList{"memo.txt"});
        QCOMPARE(fileBytes(shop->data("memo.txt")), QByteArray("memo from the archive"));
        QCOMPARE(fileBytes(shop->data("keep.dat")), QByteArray("kept as it is"));
        QVERIFY(!QFileInfo::exists(shop->data("Vetly.sqlite-journal")));
        QCOMPARE(fileBytes(shop->dbFile), db);
        QCOMPARE(allRows(shop->dbFile), rows);
        QVERIFY(allOpen());
    }

    void refusedArchives_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<QString>("reason");
        // The reason is only a part of the message: the test looks for it with contains(), after
        // checking the common first line.
        auto row = [](const char* tag, const QList<RawEntry>& entries, const char* reason) {
            QTest::newRow(tag) << makeZip(entries) << QString::fromUtf8(reason);
        };
        row("folder part", {{"sub/memo.txt", "x"}}, "폴더가 들어 있는 항목입니다 : sub/memo.txt");
        // 040755 is the octal Unix mode of a directory, so both the name and the mode mark this
        // entry as a folder.
        row("folder entry", {{"sub/", "", 0, 040755}}, "폴더가 들어 있는 항목입니다 : sub/");
        row("parent", {{"../memo.txt", "x"}}, "상위 폴더(..)를 가리키는 항목입니다 : ../memo.txt");
        // On Linux a backslash is an ordinary character in a file name, so this entry is caught
        // only if the check treats it as a separator too.
        row("parent, Windows style", {{"..\\memo.txt", "x"}}, "상위 폴더(..)를 가리키는 항목입니다");
        row("absolute", {{"/tmp/memo.txt", "x"}}, "절대 경로로 된 항목입니다 : /tmp/memo.txt");
        row("drive letter", {{"C:\\memo.txt", "x"}}, "절대 경로로 된 항목입니다");
        // 0120777 is the octal Unix mode of a symbolic link. The entry's data is then the link's
        // target, and the harmless name alone would not give it away.
        row("symbolic link", {{"memo.txt", "/etc/passwd", 0, 0120777}}, "링크 항목입니다 : memo.txt");
        RawEntry bomb{"Vetly.sqlite", QByteArray::fromHex("0300"), 8};
        // 2^50 is 1,125,899,906,842,624 bytes, claimed by an entry with two bytes of data. The
        // cast comes first because a 32-bit int cannot be shifted by 50. The small memo.txt ahead
        // of it must not be put in place either.
        bomb.declaredSize = qint64(1) << 50;
        row("declared size past the free space", {{"memo.txt", "x"}, bomb}, "자료 폴더 디스크의 남은 공간");
        row("empty archive", {}, "복구할 파일이 들어 있지 않습니다.");
        const QByteArray good = makeZip({{"memo.txt", "memo from the archive"}, {"other.txt", "second"}});
        // A ZIP file keeps its central directory at the end, so the first half has lost it.
        QTest::newRow("truncated") << good.left(good.size() / 2) << "손상되었거나 ZIP 파일이 아닙니다";
        // Stored, so only the check sum can tell.
        QByteArray flipped = good;
        // One letter changes from 'f' to 'F'. The length and all offsets stay as they were, so the
        // archive's structure still reads well.
        flipped[flipped.indexOf("from the archive")] = 'F';
        QTest::newRow("damaged data (CRC)") << flipped << "압축 파일이 손상되었습니다.";
        QTest::newRow("not a ZIP file") << QByteArray("\xFF\xD8\xFF\xE0 not a zip at all").repeated(50)
                                        << "손상되었거나 ZIP 파일이 아닙니다";
    }
    void refusedArchives()
    {
        QFETCH(QByteArray, zip);
        QFETCH(QString, reason);
        shop->addCustomer("00001", "김철수", 1);
        QVERIFY(writeBytes(shop->data("memo.txt"), "current memo"));
        const QString path = QDir(scratch->path()).filePath("chosen.zip");
        QVERIFY(writeBytes(path, zip));
        // Covers the whole home and not only the data folder, so a refused archive may not leave
        // anything next to the data either.
        const auto before = tree(shop->home->path());

        restore::Job job(*shop->dm, path);
        // All the steps are tried because the test does not fix which one refuses: a wrong check
        // sum can show only once the data is read.
        QVERIFY(!runAll(job));
        // Tells a refused archive from a good archive with an unusable database, which has its own
        // opening text.
        QVERIFY(!job.dataProblem());
        QVERIFY2(job.message().startsWith("복구할 수 없는 압축 파일입니다.\r"), qPrintable(job.message()));
        QVERIFY2(job.message().contains(reason), qPrintable(job.message()));
        QVERIFY(allOpen());
        QCOMPARE(tree(shop->home->path()), before);
    }

    // The archive's database is not one this program can use: nothing moves.
    void unusableDatabaseLeavesTheDataInPlace_data()
    {
        // Qt Test calls this function before init(), when there is no shop to copy from. The rows
        // that need a real database therefore carry a marker, and the test builds the bytes
        // itself.
        QTest::addColumn<QByteArray>("database");
        // Agrees with SQLite's file header up to the version digit, so a loose look at the first
        // letters would take it for a database. Repeated, it is 6,000 bytes long.
        QTest::newRow("not a database") << QByteArray("SQLite format 2? no.").repeated(300);
        // SQLite opens a file of zero bytes as a valid database without tables, so opening it is
        // no proof; the missing tables have to be noticed.
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("another program's database") << QByteArray("<other>");
        QTest::newRow("a field missing") << QByteArray("<no Fax>");
        QTest::newRow("damaged page") << QByteArray("<damaged>");
    }
    void unusableDatabaseLeavesTheDataInPlace()
    {
        QFETCH(QByteArray, database);
        shop->addCustomers(30);
        if (database == "<other>") {
            QTemporaryDir d;
            sqlite3* db = nullptr;
            sqlite3_open(d.filePath("o.sqlite").toUtf8().constData(), &db);
            // A sound SQLite file with a table of the right name, which only a look at the fields
            // can refuse.
            sqlite3_exec(db, "CREATE TABLE Gomast (Gono TEXT)", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            database = fileBytes(d.filePath("o.sqlite"));
        } else if (database == "<no Fax>") {
            // Not every missing field is refused: olderLayoutIsBroughtUpToDate() drops others, and
            // those are added again.
            database = databaseLike(shop->dbFile, "ALTER TABLE Gomast DROP COLUMN Fax");
        } else if (database == "<damaged>") {
            // The loop overwrites bytes 8192, 8289, 8386 and so on. The start of the file stays
            // whole, so it still opens as a database and the damage shows only when the pages are
            // checked.
            database = fileBytes(shop->dbFile);
            // Past the schema page, into the tables' own pages.
            for (int i = 8192; i < database.size(); i += 97)
                database[i] = char(0x5A);
        }
        QVERIFY(writeBytes(shop->data("memo.txt"), "current memo"));
        const auto before = tree(shop->home->path());
        // memo.txt is fine by itself, yet it must not be installed either: the archive goes in as
        // a whole or not at all.
        const QString path = archive({{"Vetly.sqlite", database}, {"memo.txt", "memo from the archive"}});

        restore::Job job(*shop->dm, path);
        // The entries are in order, so inspect() passes; the database is judged once extract() has
        // unpacked it.
        QVERIFY(job.inspect());
        QVERIFY(!job.extract());
        QVERIFY(job.dataProblem());
        // No current file has been replaced at this point, so the session can go on. Compare the
        // failure in install(), where endsSession() is true.
        QVERIFY(!job.endsSession());
        QVERIFY2(job.message().startsWith(restore::kArchiveDataProblem + "\r\r"), qPrintable(job.message()));
        QVERIFY(allOpen());
        QCOMPARE(Dm->DbGomast->recordCount(), 30);
        QCOMPARE(tree(shop->home->path()), before);
    }

    // An archive from an older layout comes back and is brought up to date
    // the way a start would do it.
    void olderLayoutIsBroughtUpToDate()
    {
        shop->addCustomers(12);
        // The dropped fields and table are ones the upgrade can make again. Outpay gets three
        // decimals to show that the upgrade does not round stored amounts.
        const QByteArray old = databaseLike(shop->dbFile,
                                            "ALTER TABLE Gomast DROP COLUMN IssueCnt;"
                                            "ALTER TABLE Setup DROP COLUMN Title;"
                                            "ALTER TABLE Setup DROP COLUMN BackupPath;"
                                            "ALTER TABLE Setup DROP COLUMN Alim;"
                                            "DROP TABLE Emoticon;"
                                            "UPDATE Gomast SET Outpay = 1234.567 WHERE Gono = '00003';"
                                            "PRAGMA user_version = 0;");
        restore::Job job(*shop->dm, archive({{"Vetly.sqlite", old}}));
        QVERIFY2(runAll(job), qPrintable(job.message()));
        QVERIFY(allOpen());
        QCOMPARE(Dm->DbGomast->recordCount(), 12);
        QCOMPARE(diskValue(shop->dbFile, "SELECT Outpay FROM Gomast WHERE Gono = '00003'"), QString("1234.567"));
        // The names are compared as text here, where case counts: the field has to come back
        // spelled 'alim', although the SQL statement could drop it as Alim.
        QCOMPARE(diskValue(shop->dbFile, "SELECT count(*) FROM pragma_table_info('Setup') WHERE name IN ('Title', 'BackupPath', 'alim')"),
                 QString("3"));
        QCOMPARE(diskValue(shop->dbFile, "SELECT count(*) FROM sqlite_master WHERE name = 'Emoticon'"), QString("1"));
        // The version was set to 0 in the archive, so 43 can only come from the upgrade. The
        // number is fixed here and has to follow when the layout's version changes.
        QCOMPARE(diskValue(shop->dbFile, "PRAGMA user_version"), QString("43"));
        // Uses a field the archive lacked, through the open module: the tables must have been
        // opened after the upgrade to know it.
        Dm->DbSetup->edit();
        Dm->DbSetup->fieldByName("Alim").setAsInteger(20);
        Dm->DbSetup->post();
        QCOMPARE(diskValue(shop->dbFile, "SELECT alim FROM Setup"), QString("20"));
    }

    // The database passes every check, yet the tables do not open on it: the
    // previous files come back and the tables open on them again.
    void tablesThatDoNotOpenBringThePreviousFilesBack()
    {
        shop->addCustomers(10);
        QVERIFY(writeBytes(shop->data("memo.txt"), "current memo"));
        QStringList columns;
        // The names come from the program's own layout definition, so the field check finds
        // nothing missing and the table differs only in how it is stored.
        for (const store::FieldDef& f : store::findTable("Pet")->fields)
            columns << store::quoteId(f.name);
        // WITHOUT ROWID requires a primary key, hence the one on "No". The file is sound, but it
        // has no row ids for the shared table to read.
        const QByteArray noRowIds = databaseLike(
            shop->dbFile, qPrintable(QString("DROP TABLE Pet; CREATE TABLE Pet (%1, PRIMARY KEY(\"No\")) WITHOUT ROWID")
                                         .arg(columns.join(", "))));
        // Every check passes on it: the failure comes only when the tables open.
        QVERIFY(writeBytes(scratch->filePath("norowid.sqlite"), noRowIds));
        // An empty text means no complaint. Without this line the test could pass because of an
        // earlier refusal and never reach install().
        QCOMPARE(restore::checkDatabase(scratch->filePath("norowid.sqlite")), QString());
        const auto before = tree(shop->dataDir);
        const QString path = archive({{"Vetly.sqlite", noRowIds}, {"memo.txt", "memo from the archive"}});

        restore::Job job(*shop->dm, path);
        QVERIFY(job.inspect());
        QVERIFY2(job.extract(), qPrintable(job.message()));
        QVERIFY(!job.install());
        QVERIFY(job.dataProblem());
        // The files had already been exchanged when the failure came, so the session is to end
        // even though the old files are back.
        QVERIFY(job.endsSession());
        QVERIFY(!job.left());
        QCOMPARE(job.message(), restore::kDataProblem);
        QVERIFY(allOpen());
        QCOMPARE(Dm->DbGomast->recordCount(), 10);
        QCOMPARE(Dm->DbPet->recordCount(), 1);
        QCOMPARE(tree(shop->dataDir), before);
        // Shows that the reopened tables write to the file that was put back: ten customers and
        // this one make 11 on disk.
        shop->addCustomer("00011", "되돌린후");
        QCOMPARE(diskValue(shop->dbFile, "SELECT count(*) FROM Gomast"), QString("11"));
    }

};

// Starts a QCoreApplication only, so no widget may be created in these tests.
QTEST_GUILESS_MAIN(TstMaintRestore)
#include "tst_maint_restore.moc"
