// "vetly --backup" as a scheduled job runs it: the archive it writes
// restores the shop as it was, and a failure says why with a non-zero code.
#include "MaintSupport.h"
#include "maintenance/RestoreJob.h"
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

class TstMaintCli : public QObject {
    Q_OBJECT
private:
    struct Run {
        int code;
        QString out, err;
    };
    Run vetly(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("VETLY_HOME");
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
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
};

QTEST_GUILESS_MAIN(TstMaintCli)
#include "tst_maint_cli.moc"
