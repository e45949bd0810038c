// Backup archives: what goes in, under which name and where, the snapshot of
// the open database, the older archive of the same minute, and failures that
// must leave no half archive behind.
#include "MaintSupport.h"
#include "base/Clock.h"
#include "maintenance/BackupJob.h"
#include "maintenance/ZipArchive.h"
#include <QProcess>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <optional>
#include <sys/resource.h>

namespace {

// Unpacks every entry with our reader into dir; names in archive order.
QStringList unpack(const QString& archive, const QString& dir)
{
    ziparchive::Reader r(archive);
    QStringList names;
    for (const ziparchive::Entry& e : r.entries()) {
        r.extract(e, QDir(dir).filePath(e.name));
        names << e.name;
    }
    return names;
}

QStringList workFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".vetly-*")}, QDir::Files | QDir::Hidden);
}

QStringList everything(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// While it lives the system trash cannot be used: its data folder names a
// file, so no trash folder can be made there. The program runs in an empty
// folder of its own, which nothing may land in.
class NoSystemTrash {
public:
    explicit NoSystemTrash(const QString& file) : m_saved(qgetenv("XDG_DATA_HOME")), m_cwd(QDir::currentPath())
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || !QDir::setCurrent(m_startedIn.path()))
            qFatal("cannot prepare %s", qPrintable(file));
        qputenv("XDG_DATA_HOME", QFile::encodeName(file));
    }
    ~NoSystemTrash()
    {
        qputenv("XDG_DATA_HOME", m_saved);
        QDir::setCurrent(m_cwd);
    }
    NoSystemTrash(const NoSystemTrash&) = delete;
    NoSystemTrash& operator=(const NoSystemTrash&) = delete;
    QString startedIn() const { return m_startedIn.path(); }

private:
    QByteArray m_saved;
    QString m_cwd;
    QTemporaryDir m_startedIn;
};

// A lock left by a process that is gone, as QLockFile writes it.
QByteArray staleLock()
{
    return "999999999\nvetly\n" + QSysInfo::machineHostName().toUtf8() + "\n";
}

} // namespace

class TstMaintBackup : public QObject {
    Q_OBJECT
private:
    QTemporaryDir xdg;   // the system trash of these tests, not the user's
    std::unique_ptr<Shop> shop;

private Q_SLOTS:
    void initTestCase() { qputenv("XDG_DATA_HOME", QFile::encodeName(xdg.path())); }
    void init() { shop = std::make_unique<Shop>(); }
    void cleanup()
    {
        shop.reset();
    }

    void archiveHoldsEveryFileOfTheDataDirectory()
    {
        shop->addCustomer("00001", "김철수", 2);
        shop->addCustomer("00002", "이영희", 1);
        const QByteArray memo = QByteArray("메모 ").repeated(2000);
        QByteArray packed(4096, '\0');
        for (char& c : packed)
            c = char(QRandomGenerator::global()->bounded(256));
        QVERIFY(writeBytes(shop->data("memo.txt"), memo));
        QVERIFY(writeBytes(shop->data(".hidden.ini"), "[a]\nb=1\n"));
        QVERIFY(writeBytes(shop->data("사진.ZIP"), packed));
        QVERIFY(writeBytes(shop->data("Vetly.sqlite-journal"), "stale journal"));
        QVERIFY(QDir(shop->dataDir).mkdir("old"));
        QVERIFY(writeBytes(shop->data("old/inside.txt"), "not packed"));
        const QDateTime memoTime(QDate(2020, 1, 2), QTime(3, 4, 6));
        {
            QFile f(shop->data("memo.txt"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(memoTime, QFileDevice::FileModificationTime));
        }

        const backup::Result r = backup::make(*shop->dm);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.archivePath, QDir(shop->backupDir()).filePath("261215_1030.zip"));
        QCOMPARE(r.files, 4);
        QCOMPARE(workFiles(shop->backupDir()), QStringList());

        // Another ZIP implementation reads it as a sound archive.
        QProcess unzip;
        unzip.start("unzip", {"-tq", r.archivePath});
        QVERIFY(unzip.waitForFinished(30000));
        QVERIFY2(unzip.exitCode() == 0, unzip.readAllStandardOutput().constData());

        ziparchive::Reader reader(r.archivePath);
        QMap<QString, ziparchive::Entry> byName;
        for (const ziparchive::Entry& e : reader.entries())
            byName.insert(e.name, e);
        QCOMPARE(QStringList(byName.keys()),
                 (QStringList{".hidden.ini", "Vetly.sqlite", "memo.txt", "사진.ZIP"}));
        QVERIFY(byName["memo.txt"].compressedSize < byName["memo.txt"].size / 4);
        QCOMPARE(byName["사진.ZIP"].compressedSize, byName["사진.ZIP"].size);
        QVERIFY(qAbs(byName["memo.txt"].modified.secsTo(memoTime)) <= 2);

        QTemporaryDir out;
        unpack(r.archivePath, out.path());
        QCOMPARE(fileBytes(out.filePath("memo.txt")), memo);
        QCOMPARE(fileBytes(out.filePath("사진.ZIP")), packed);
        QCOMPARE(allRows(out.filePath("Vetly.sqlite")), allRows(shop->dbFile));
        QCOMPARE(diskValue(out.filePath("Vetly.sqlite"), "SELECT count(*) FROM Pet"), QString("3"));
    }

    // What is in the archive is what was committed, whoever holds the file.
    void snapshotHoldsCommittedRows()
    {
        shop->addCustomer("00001", "김철수");
        // Committed by another program on the same file.
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(shop->dbFile.toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "INSERT INTO Gomast (Gono, Name) VALUES ('00002', '박민수')", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // Still being written there, and still being typed here.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO Gomast (Gono, Name) VALUES ('00003', '미완료')", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        shop->dm->DbGomast->append();
        shop->dm->DbGomast->fieldByName("Gono").setAsString("00004");

        const backup::Result r = backup::make(*shop->dm);
        QVERIFY2(r.ok, qPrintable(r.message));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        shop->dm->DbGomast->cancel();

        QTemporaryDir out;
        unpack(r.archivePath, out.path());
        QCOMPARE(diskRows(out.filePath("Vetly.sqlite"), "SELECT Gono, Name FROM Gomast ORDER BY Gono"),
                 (QVariantList{"00001|김철수", "00002|박민수"}));
        QCOMPARE(diskValue(out.filePath("Vetly.sqlite"), "PRAGMA integrity_check"), QString("ok"));
    }

    void folderAndName_data()
    {
        QTest::addColumn<QString>("backupPath");   // "<home>" stands for the program directory
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank: Backup beside the program") << "" << "" << "<home>/Backup/261215_1030.zip";
        QTest::newRow("blanks only") << "   " << "" << "<home>/Backup/261215_1030.zip";
        QTest::newRow("missing parents made") << "<home>/a/b/c" << "" << "<home>/a/b/c/261215_1030.zip";
        QTest::newRow("relative to the program") << "shop/backups" << "" << "<home>/shop/backups/261215_1030.zip";
        QTest::newRow("safety archive") << "" << "Auto_" << "<home>/Backup/Auto_261215_1030.zip";
    }
    void folderAndName()
    {
        QFETCH(QString, backupPath);
        QFETCH(QString, prefix);
        QFETCH(QString, expected);
        const QString home = shop->home->path();
        shop->setBackupPath(backupPath.replace("<home>", home));
        QVERIFY(!QFileInfo::exists(QFileInfo(expected.replace("<home>", home)).path()));

        const backup::Result r = backup::make(*shop->dm, prefix);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.archivePath, expected);
        QVERIFY(QFileInfo(expected).isFile());
    }

    void nameFollowsTheClock()
    {
        Clock::pin(QDateTime(QDate(2009, 3, 7), QTime(8, 5, 59)));
        QCOMPARE(backup::archiveName(), QString("090307_0805.zip"));
        QCOMPARE(backup::archiveName("Auto_"), QString("Auto_090307_0805.zip"));
    }

    void sameMinuteSendsTheOlderArchiveAway_data()
    {
        QTest::addColumn<bool>("systemTrash");
        QTest::newRow("system trash") << true;
        QTest::newRow("no system trash: Trash folder") << false;
    }
    void sameMinuteSendsTheOlderArchiveAway()
    {
        QFETCH(bool, systemTrash);
        std::optional<NoSystemTrash> noTrash;
        if (!systemTrash)
            noTrash.emplace(xdg.filePath("not-a-folder"));
        shop->addCustomer("00001", "김철수");
        const backup::Result first = backup::make(*shop->dm);
        QVERIFY2(first.ok, qPrintable(first.message));
        QVERIFY(first.replacedTo.isEmpty());
        const QByteArray firstBytes = fileBytes(first.archivePath);

        shop->addCustomer("00002", "이영희");
        const backup::Result second = backup::make(*shop->dm);
        QVERIFY2(second.ok, qPrintable(second.message));
        QCOMPARE(second.archivePath, first.archivePath);
        QVERIFY(fileBytes(second.archivePath) != firstBytes);
        QCOMPARE(fileBytes(second.replacedTo), firstBytes);
        if (systemTrash) {
            QVERIFY2(second.replacedTo.startsWith(xdg.path()), qPrintable(second.replacedTo));
        } else {
            QCOMPARE(second.replacedTo, QDir(shop->backupDir()).filePath("Trash/261215_1030.zip"));
            // A third in the same minute does not overwrite the second in Trash.
            const QByteArray secondBytes = fileBytes(second.archivePath);
            const backup::Result third = backup::make(*shop->dm);
            QVERIFY2(third.ok, qPrintable(third.message));
            QCOMPARE(third.replacedTo, QDir(shop->backupDir()).filePath("Trash/261215_1030 (2).zip"));
            QCOMPARE(fileBytes(third.replacedTo), secondBytes);
            QCOMPARE(fileBytes(second.replacedTo), firstBytes);
            QCOMPARE(everything(noTrash->startedIn()), QStringList());
        }
    }

    void backupFolderThatCannotBeMade()
    {
        QVERIFY(writeBytes(shop->home->file("afile"), "a file, not a folder"));
        shop->setBackupPath(shop->home->file("afile/Backup"));
        const backup::Result r = backup::make(*shop->dm);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.startsWith("백업 폴더를 만들 수 없습니다."), qPrintable(r.message));
        QCOMPARE(QDir(shop->home->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Data"});
    }

    // The disk fills up while the archive is written: the older archive of
    // that name stays where it was, and nothing half-written is left.
    void fullDiskLeavesTheOlderArchive()
    {
        const backup::Result older = backup::make(*shop->dm);
        QVERIFY2(older.ok, qPrintable(older.message));
        const QByteArray olderBytes = fileBytes(older.archivePath);
        QByteArray photo(2 << 20, '\0');
        for (char& c : photo)
            c = char(QRandomGenerator::global()->bounded(256));
        QVERIFY(writeBytes(shop->data("photo.jpg"), photo));
        QVERIFY(QFileInfo(shop->dbFile).size() < (1 << 20));

        // No file of this process may grow past 1 MB: the snapshot fits, the archive does not.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 1 << 20;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const backup::Result r = backup::make(*shop->dm);
        setrlimit(RLIMIT_FSIZE, &saved);

        QVERIFY(!r.ok);
        QVERIFY2(r.message.startsWith("백업하지 못했습니다."), qPrintable(r.message));
        QCOMPARE(fileBytes(older.archivePath), olderBytes);
        QCOMPARE(QDir(shop->backupDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"261215_1030.zip"});
    }

    // The database is damaged on disk but still opens: the archive is kept
    // (it may be all there is) under a name that neither passes for nor
    // replaces the good archive of that minute.
    void damagedDatabaseIsKeptUnderADamagedName()
    {
        shop->addCustomers(50);
        const backup::Result good = backup::make(*shop->dm);
        QVERIFY2(good.ok, qPrintable(good.message));
        const QByteArray goodBytes = fileBytes(good.archivePath);
        shop->dm.reset();
        damageDatabase(shop->dbFile);
        shop->reopen();
        QCOMPARE(shop->dm->DbGomast->recordCount(), 50);

        const backup::Result r = backup::make(*shop->dm);
        QVERIFY(!r.ok);
        QVERIFY(r.damaged);
        QCOMPARE(r.archivePath, QDir(shop->backupDir()).filePath("261215_1030_damaged.zip"));
        QVERIFY2(r.message.startsWith("데이터 파일이 손상되었습니다.\r"), qPrintable(r.message));
        QVERIFY2(r.message.contains(QDir::toNativeSeparators(r.archivePath)), qPrintable(r.message));
        QCOMPARE(everything(shop->backupDir()), (QStringList{"261215_1030.zip", "261215_1030_damaged.zip"}));
        QCOMPARE(fileBytes(good.archivePath), goodBytes);
        // It holds the data as it was, damage and all, for the seller to look at.
        QTemporaryDir out;
        QCOMPARE(unpack(r.archivePath, out.path()), QStringList{"Vetly.sqlite"});
        QVERIFY(!backup::databaseDamage(out.filePath("Vetly.sqlite")).isEmpty());
        QCOMPARE(backup::databaseDamage(shop->dbFile), backup::databaseDamage(out.filePath("Vetly.sqlite")));
    }

    // A killed run leaves its half-written archive, libzip's temporary file,
    // its lock and its snapshot; the next run removes them all, and never a
    // finished archive, another file, or the snapshot of a run still at work.
    void leftoversOfAKilledRunGo()
    {
        QTemporaryDir tmp;
        const QByteArray savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        const QDir bk(shop->backupDir());
        QVERIFY(bk.mkpath("."));
        const QMap<QString, QByteArray> kept{{"261214_2130.zip", "finished"},
                                             {"Auto_261214_0900.zip", "safety"},
                                             {"261213_2130_damaged.zip", "damaged, still kept"},
                                             {"notes.txt", "the user's"}};
        for (auto it = kept.begin(); it != kept.end(); ++it)
            QVERIFY(writeBytes(bk.filePath(it.key()), it.value()));
        QVERIFY(writeBytes(bk.filePath(".vetly-backup-AbC123.zip"), ""));
        QVERIFY(writeBytes(bk.filePath(".vetly-backup-AbC123.zip.XyZ789"), QByteArray(5000, 'z')));
        QVERIFY(writeBytes(bk.filePath(".vetly-backup-Q1w2E3.sqlite"), fileBytes(shop->dbFile)));
        QVERIFY(writeBytes(bk.filePath(".vetly-backup-lock"), staleLock()));
        const QDir t(tmp.path());
        QVERIFY(t.mkpath("vetly-snapshot-dead01") && t.mkpath("vetly-snapshot-live01") && t.mkpath("vetly-snapshot-new001"));
        QVERIFY(writeBytes(t.filePath("vetly-snapshot-dead01/owner.lock"), staleLock()));
        QVERIFY(writeBytes(t.filePath("vetly-snapshot-dead01/Vetly.sqlite"), fileBytes(shop->dbFile)));
        // A run killed while removing a stale one, after its lock had gone.
        QVERIFY(t.mkpath("vetly-snapshot-half01"));
        QVERIFY(writeBytes(t.filePath("vetly-snapshot-half01/Vetly.sqlite"), fileBytes(shop->dbFile)));
        QLockFile live(t.filePath("vetly-snapshot-live01/owner.lock"));
        QVERIFY(live.tryLock(0));
        QVERIFY(writeBytes(t.filePath("vetly-snapshot-live01/Vetly.sqlite"), "another run's"));

        const backup::Result r = backup::make(*shop->dm);
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
        QVERIFY2(r.ok, qPrintable(r.message));

        QStringList expected = kept.keys();
        expected << "261215_1030.zip";
        expected.sort();
        QCOMPARE(everything(bk.path()), expected);
        for (auto it = kept.begin(); it != kept.end(); ++it)
            QCOMPARE(fileBytes(bk.filePath(it.key())), it.value());
        QCOMPARE(everything(t.path()), (QStringList{"vetly-snapshot-live01", "vetly-snapshot-new001"}));
        QCOMPARE(fileBytes(t.filePath("vetly-snapshot-live01/Vetly.sqlite")), QByteArray("another run's"));
    }

    // A run killed while it wrote the folder's lock leaves an empty lock
    // file; later runs still clean the folder once it is a little old.
    void emptyLockOfAKilledRunGoes()
    {
        const QDir bk(shop->backupDir());
        QVERIFY(bk.mkpath("."));
        QVERIFY(writeBytes(bk.filePath(".vetly-backup-lock"), ""));
        QVERIFY(writeBytes(bk.filePath(".vetly-backup-AbC123.zip"), QByteArray(5000, 'z')));
        QFile lock(bk.filePath(".vetly-backup-lock"));
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime));
        lock.close();

        const backup::Result r = backup::make(*shop->dm);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(everything(bk.path()), QStringList{"261215_1030.zip"});
    }

    // The new archive cannot take its name once the older one has gone to
    // the trash: the older comes back, so the folder is never without it.
    void olderArchiveComesBackWhenTheNewOneCannotTakeItsName_data()
    {
        QTest::addColumn<bool>("systemTrash");
        QTest::newRow("system trash") << true;
        QTest::newRow("Trash folder") << false;
    }
    void olderArchiveComesBackWhenTheNewOneCannotTakeItsName()
    {
        QFETCH(bool, systemTrash);
        const backup::Result older = backup::make(*shop->dm);
        QVERIFY2(older.ok, qPrintable(older.message));
        const QByteArray olderBytes = fileBytes(older.archivePath);
        const QString folder = shop->backupDir();
        const QStringList trashFiles = everything(xdg.filePath("Trash/files"));
        const QStringList trashInfo = everything(xdg.filePath("Trash/info"));
        std::optional<NoSystemTrash> noTrash;
        if (!systemTrash)
            noTrash.emplace(xdg.filePath("not-a-folder"));
        // Something takes the finished work file away the moment the older
        // archive has left.
        backup::Events events;
        events.setAside = [&](const QString&) {
            for (const QString& n : QDir(folder).entryList({".vetly-backup-*.zip"}, QDir::Files | QDir::Hidden))
                QFile::remove(QDir(folder).filePath(n));
        };
        shop->addCustomer("00001", "김철수");
        const backup::Result r = backup::make(*shop->dm, QString(), events);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.startsWith("백업 파일을 저장하지 못했습니다."), qPrintable(r.message));
        QCOMPARE(fileBytes(older.archivePath), olderBytes);
        const QStringList left = systemTrash ? QStringList{"261215_1030.zip"} : QStringList{"261215_1030.zip", "Trash"};
        QCOMPARE(everything(folder), left);
        QCOMPARE(everything(QDir(folder).filePath("Trash")), QStringList());
        QCOMPARE(everything(xdg.filePath("Trash/files")), trashFiles);
        QCOMPARE(everything(xdg.filePath("Trash/info")), trashInfo);
    }
};

QTEST_GUILESS_MAIN(TstMaintBackup)
#include "tst_maint_backup.moc"
