// "vetly --backup" as a scheduled job runs it: the archive it writes
// restores the shop as it was, and a failure says why with a non-zero code.
#include "MaintSupport.h"
#include "maintenance/RestoreJob.h"
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TstMaintCli : public QObject {
    Q_OBJECT
private:
    struct Run {
        int code;
        QString out, err;
    };
    static QProcessEnvironment environment(const QString& tmp = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("VETLY_HOME");
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        if (!tmp.isEmpty())
            env.insert("TMPDIR", tmp);
        return env;
    }
    Run vetly(const QStringList& args, const QString& tmp = QString())
    {
        QProcess p;
        p.setProcessEnvironment(environment(tmp));
        p.start(QStringLiteral(VETLY_BIN), args);
        p.waitForFinished(60000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }

private Q_SLOTS:
    void backupFromTheCommandLineRestores()
    {
        Shop shop;
        shop.addCustomers(25);
        QVERIFY(writeBytes(shop.data("memo.txt"), "memo"));
        const auto rows = allRows(shop.dbFile);

        // The program is open meanwhile, as it may be when the job runs.
        const Run r = vetly({"--backup", "--home", shop.home->path()});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        QVERIFY2(QRegularExpression("/Backup/\\d{6}_\\d{4}\\.zip$").match(r.out).hasMatch(), qPrintable(r.out));
        QCOMPARE(QFileInfo(r.out).path(), shop.backupDir());

        shop.dm->db()->exec("DELETE FROM Gomast");
        QVERIFY(writeBytes(shop.data("memo.txt"), "changed"));
        restore::Job job(*shop.dm, r.out);
        QVERIFY2(job.inspect() && job.extract() && job.install(), qPrintable(job.message()));
        QCOMPARE(allRows(shop.dbFile), rows);
        QCOMPARE(fileBytes(shop.data("memo.txt")), QByteArray("memo"));
        QCOMPARE(shop.dm->DbGomast->recordCount(), 25);
    }

    void failureSaysWhy()
    {
        Shop shop;
        QVERIFY(writeBytes(shop.home->file("afile"), "a file, not a folder"));
        shop.setBackupPath(shop.home->file("afile/Backup"));
        const Run r = vetly({"--backup", "--home", shop.home->path()});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith("백업 폴더를 만들 수 없습니다.\n"), qPrintable(r.err));
    }

    // A damaged database: the archive is kept under its damaged name, the
    // path goes to the output, the reason to the error output, and the
    // status tells the scheduler.
    void damagedDatabaseFailsTheJob()
    {
        Shop shop;
        shop.addCustomers(30);
        shop.dm.reset();
        damageDatabase(shop.dbFile);
        const Run r = vetly({"--backup", "--home", shop.home->path()});
        QCOMPARE(r.code, 3);
        QVERIFY2(r.err.startsWith("데이터 파일이 손상되었습니다.\n"), qPrintable(r.err));
        QVERIFY2(QRegularExpression("/Backup/\\d{6}_\\d{4}_damaged\\.zip$").match(r.out).hasMatch(), qPrintable(r.out));
        QVERIFY(QFileInfo(r.out).isFile());
        QVERIFY2(r.err.contains(r.out), qPrintable(r.err));
    }

    // A damaged page that keeps the shop from opening (its settings row):
    // what is there is archived all the same, under the damaged name, into
    // the default folder, before anything tries to repair it.
    void damagedTableStillGetsItsArchive()
    {
        Shop shop;
        shop.addCustomers(30);
        shop.dm.reset();
        damageTable(shop.dbFile, "Setup");
        const QByteArray damaged = fileBytes(shop.dbFile);
        const Run r = vetly({"--backup", "--home", shop.home->path()});
        QCOMPARE(r.code, 3);
        QVERIFY2(r.err.startsWith("데이터 파일이 손상되었습니다.\n"), qPrintable(r.err));
        QVERIFY2(QRegularExpression("/Backup/\\d{6}_\\d{4}_damaged\\.zip$").match(r.out).hasMatch(), qPrintable(r.out));
        ziparchive::Reader archive(r.out);
        QTemporaryDir out;
        for (const ziparchive::Entry& e : archive.entries())
            if (e.name == "Vetly.sqlite")
                archive.extract(e, out.filePath("Vetly.sqlite"));
        QCOMPARE(fileBytes(out.filePath("Vetly.sqlite")).size(), damaged.size());
        QCOMPARE(fileBytes(shop.dbFile), damaged);
    }

    // A shop folder copied whole backs itself up, into its own Backup, and
    // the original's archives stay as they were.
    void copiedShopFolderBacksUpItself()
    {
        QTemporaryDir outside;
        const QString shopA = outside.filePath("shopA"), shopB = outside.filePath("shopB");
        QCOMPARE(vetly({"--prepare", "--home", shopA}).code, 0);
        store::Database(shopA + "/Data/Vetly.sqlite").exec("INSERT INTO Gomast (Gono, Name) VALUES ('00001', '가게A')");
        const Run first = vetly({"--backup", "--home", shopA});
        QCOMPARE(first.code, 0);
        QCOMPARE(QProcess::execute("cp", {"-a", shopA, shopB}), 0);
        store::Database(shopB + "/Data/Vetly.sqlite").exec("UPDATE Gomast SET Name = '가게B'");
        const QByteArray archiveA = fileBytes(first.out);

        const Run r = vetly({"--backup", "--home", shopB});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(QFileInfo(r.out).path(), shopB + "/Backup");
        QCOMPARE(fileBytes(first.out), archiveA);
        QCOMPARE(QDir(shopA + "/Backup").entryList(QDir::Files), QStringList{QFileInfo(first.out).fileName()});
        ziparchive::Reader archive(r.out);
        QTemporaryDir out;
        for (const ziparchive::Entry& e : archive.entries())
            if (e.name == "Vetly.sqlite")
                archive.extract(e, out.filePath("Vetly.sqlite"));
        QCOMPARE(diskValue(out.filePath("Vetly.sqlite"), "SELECT Name FROM Gomast"), QString("가게B"));
    }

    // One copied before paths were kept relative still reads the original's
    // data: the command says so before it goes on.
    void copyOfAnOlderShopIsTold()
    {
        QTemporaryDir outside;
        const QString shopA = outside.filePath("shopA"), shopB = outside.filePath("shopB");
        QCOMPARE(vetly({"--prepare", "--home", shopA}).code, 0);
        QCOMPARE(QProcess::execute("cp", {"-a", shopA, shopB}), 0);
        QVERIFY(writeBytes(shopB + "/Alias.ini", QString("[AnimoraII]\nPATH=%1/Data\n").arg(shopA).toUtf8()));
        const Run r = vetly({"--backup", "--home", shopB});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.err.startsWith("이 프로그램 폴더의 데이터 경로가 다른 프로그램 폴더의 자료를 가리킵니다.\n" + shopA + "/Data"),
                 qPrintable(r.err));
    }

    // Runs killed at any moment leave nothing behind after the next one:
    // the backup folder holds finished archives only, and no snapshot stays
    // in the temporary folder.
    void killedRunsLeaveNothingAfterTheNextRun()
    {
        Shop shop;
        shop.addCustomers(300);
        QVERIFY(writeBytes(shop.data("memo.txt"), QByteArray("memo ").repeated(100000)));
        QTemporaryDir tmp;
        const QStringList args{"--backup", "--home", shop.home->path()};
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(vetly(args, tmp.path()).code, 0);
        const int span = int(timer.elapsed()) + 1;
        for (int i = 0; i < 5; ++i) {
            QProcess p;
            p.setProcessEnvironment(environment(tmp.path()));
            p.start(QStringLiteral(VETLY_BIN), args);
            QVERIFY(p.waitForStarted());
            QThread::msleep(QRandomGenerator::global()->bounded(span));
            p.kill();
            QVERIFY(p.waitForFinished(30000));
        }
        QCOMPARE(vetly(args, tmp.path()).code, 0);

        const QRegularExpression finished("^\\d{6}_\\d{4}\\.zip$");
        const QStringList left =
            QDir(shop.backupDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QVERIFY(!left.isEmpty());
        // The folder's empty lock files may outlive a run killed while it took
        // them over; they hold no data.
        for (const QString& n : left)
            QVERIFY2(finished.match(n).hasMatch() || n == "Trash" || n.startsWith(".vetly-backup-lock"),
                     qPrintable(left.join(", ")));
        // A snapshot folder may stay only when it was killed before it held anything.
        QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
    }
};

QTEST_GUILESS_MAIN(TstMaintCli)
#include "tst_maint_cli.moc"
