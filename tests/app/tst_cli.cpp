// The vetly program as a shop's script or a support person runs it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TstCli : public QObject {
    Q_OBJECT
private:
    struct Run {
        int code;
        QString out, err;
    };
    Run run(const QStringList& args, const QString& envHome = QString())
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("VETLY_HOME");
        if (!envHome.isEmpty())
            env.insert("VETLY_HOME", envHome);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VETLY_BIN), args);
        p.waitForFinished(30000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }

private Q_SLOTS:
    void emptyFolderBecomesAShop()
    {
        QTemporaryDir dir;
        const Run r = run({"--prepare", "--home", dir.path()});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QDir(dir.path()).filePath("Data"));
        QVERIFY(QFile::exists(dir.filePath("Data/Vetly.sqlite")));
        QFile ini(dir.filePath("Vetly.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("[VerInfo]\nVer=43"));
    }

    void homeFromEnvironment()
    {
        QTemporaryDir dir;
        const Run r = run({"--prepare"}, dir.path());
        QCOMPARE(r.code, 0);
        QVERIFY(QFile::exists(dir.filePath("Data/Vetly.sqlite")));
    }

    void damagedDatabaseStopsTheStart()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("Data"));
        QFile f(dir.filePath("Data/Vetly.sqlite"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, 'z'));
        f.close();
        const Run r = run({"--prepare", "--home", dir.path()});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("데이터 파일을 열 수 없습니다."), qPrintable(r.err));
        QCOMPARE(QFileInfo(f).size(), 2048);
    }

    void secondCopyEndsAtOnce()
    {
        QTemporaryDir dir, runtime;
        QProcess first;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.remove("VETLY_HOME");
        first.setProcessEnvironment(env);
        first.start(QStringLiteral(VETLY_BIN), {"--home", dir.path()});
        QVERIFY(first.waitForStarted());
        // The first copy holds the lock once its main window exists; it then waits at the login.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("Data/Vetly.sqlite")), 20000);
        QTest::qWait(1500);
        QCOMPARE(first.state(), QProcess::Running);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(VETLY_BIN), {"--home", dir.path()});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAllStandardError().trimmed(), QByteArray());
        QCOMPARE(first.state(), QProcess::Running);

        first.kill();
        first.waitForFinished(5000);
    }

    void helpSaysWhatItTakes()
    {
        const Run r = run({"--help"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains("--home"));
    }
};

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
