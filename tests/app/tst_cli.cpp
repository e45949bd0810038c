// The vetly program as a shop's script or a support person runs it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include "store/Database.h"
#include "ForeignDatabase.h"
#include <QTemporaryDir>
#include <QTest>

// Runs the built program as a separate process and judges it from outside: exit code, standard
// output, error output and the files it leaves. Most tests work in a temporary shop folder of
// their own, which is removed at the end.
class TstCli : public QObject {
    Q_OBJECT
private:
    // What one finished run left behind. Both texts are trimmed, so a printed path can be compared
    // or opened without its line end.
    struct Run {
        int code;
        QString out, err;
    };
    // Runs the program to its end, with a limit of 30 seconds. The data folder comes from the
    // arguments or from envHome.
    Run run(const QStringList& args, const QString& envHome = QString())
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A VETLY_HOME set on the developer's machine must not leak in, or a test could reach a
        // real shop folder.
        env.remove("VETLY_HOME");
        if (!envHome.isEmpty())
            env.insert("VETLY_HOME", envHome);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VETLY_BIN), args);
        p.waitForFinished(30000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }

    // Takes one index away as a marker: preparing a database puts it back, so its absence later
    // shows that no preparing took place.
    static void dropIndex(const QString& file)
    {
        store::Database db(file);
        db.exec("DROP INDEX Gomast_INAME");
    }
    // Gives 1 when the index is there and 0 when it has been dropped.
    static int indexCount(const QString& file)
    {
        store::Database db(file);
        QSqlQuery q = db.prepare("SELECT count(*) FROM sqlite_master WHERE name = 'Gomast_INAME'");
        q.exec();
        q.next();
        return q.value(0).toInt();
    }

private Q_SLOTS:
    // Preparing an empty folder is the normal first start: it makes the database and Vetly.ini and
    // reports success.
    void emptyFolderBecomesAShop()
    {
        QTemporaryDir dir;
        const Run r = run({"--prepare", "--home", dir.path()});
        QCOMPARE(r.code, 0);
        // Standard output holds the data folder and nothing else, so a script can use it as it is.
        QCOMPARE(r.out, QDir(dir.path()).filePath("Data"));
        QVERIFY(QFile::exists(dir.filePath("Data/Vetly.sqlite")));
        QFile ini(dir.filePath("Vetly.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("[VerInfo]\nVer=43"));
    }

    // The same first start with the folder named only by VETLY_HOME, without --home.
    void homeFromEnvironment()
    {
        QTemporaryDir dir;
        const Run r = run({"--prepare"}, dir.path());
        QCOMPARE(r.code, 0);
        QVERIFY(QFile::exists(dir.filePath("Data/Vetly.sqlite")));
    }

    // A file that is not a database must stop the program with a message, and must not be replaced
    // by a new empty shop.
    void damagedDatabaseStopsTheStart()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("Data"));
        QFile f(dir.filePath("Data/Vetly.sqlite"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 2,048 letters z do not begin with the header of an SQLite file, so it cannot be opened
        // as one.
        f.write(QByteArray(2048, 'z'));
        f.close();
        const Run r = run({"--prepare", "--home", dir.path()});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("데이터 파일을 열 수 없습니다."), qPrintable(r.err));
        // The size is unchanged, so nothing was written over the damaged file, which may still be
        // worth rescuing.
        QCOMPARE(QFileInfo(f).size(), 2048);
    }

    // One running program per data directory, decided before the database is
    // touched; another shop's folder runs beside it.
    void oneProgramPerDataDirectory()
    {
        // The runtime directory is private to the test but shared by the programs started here, so
        // they can meet each other and not a copy running on the desktop.
        QTemporaryDir shopA, shopB, runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These runs start the real windowed program; the offscreen platform lets it run without a
        // display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.remove("VETLY_HOME");
        // Starts the program without waiting for its end, unlike run(), because here several have
        // to be alive together.
        auto start = [&](QProcess& p, const QString& home) {
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(VETLY_BIN), {"--home", home});
            QVERIFY(p.waitForStarted());
        };
        QProcess first;
        start(first, shopA.path());
        // It holds the lock from before the database exists; it then waits at the login.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(shopA.filePath("Data/Vetly.sqlite")), 20000);
        // The extra second gives a program that would quit just after making the database time to
        // do so before its state is checked.
        QTest::qWait(1000);
        QCOMPARE(first.state(), QProcess::Running);

        QProcess second;
        start(second, shopA.path());
        // The second start on the same folder ends by itself, with code 0 and a silent error
        // output: to the user it is not an error.
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAllStandardError().trimmed(), QByteArray());

        QProcess other;
        start(other, shopB.path());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(shopB.filePath("Data/Vetly.sqlite")), 20000);
        QTest::qWait(1000);
        QCOMPARE(other.state(), QProcess::Running);

        // Preparing is refused on the open shop; a backup runs without preparing it.
        const Run prepare = run({"--prepare", "--home", shopA.path()});
        // A command cannot give way silently like a second window: a script has to learn that
        // nothing was prepared, so this is code 1 with a message.
        QCOMPARE(prepare.code, 1);
        QVERIFY2(prepare.err.contains("다른 프로그램이 이 데이터 폴더를 사용하고 있습니다."), qPrintable(prepare.err));
        // Dropped while the first program has the shop open. If the backup prepared the database,
        // the index would be back and the count below would be 1.
        dropIndex(shopA.filePath("Data/Vetly.sqlite"));
        const Run backup = run({"--backup", "--home", shopA.path()});
        QCOMPARE(backup.code, 0);
        // The backup prints the path of the file it wrote.
        QVERIFY(QFile::exists(backup.out));
        QCOMPARE(indexCount(shopA.filePath("Data/Vetly.sqlite")), 0);

        QCOMPARE(first.state(), QProcess::Running);
        // kill() gives the program no chance to tidy up, which is the case the takeover below is
        // about.
        first.kill();
        other.kill();
        // The processes must really be gone before the next run, or the lock would still have a
        // living owner.
        first.waitForFinished(5000);
        other.waitForFinished(5000);
        // The lock of a program that died is taken over.
        QCOMPARE(run({"--prepare", "--home", shopA.path()}).code, 0);
        // This time preparing did run, and it restored the dropped index.
        QCOMPARE(indexCount(shopA.filePath("Data/Vetly.sqlite")), 1);
    }

    // SQLite accepts a file of zero bytes as a new empty database, so opening it reports nothing.
    // The program has to notice for itself that a shop used to be here.
    void emptyDatabaseWhereAShopWasStops()
    {
        QTemporaryDir dir;
        // A proper shop comes first, so Vetly.ini is there when the database turns up empty; that
        // sets this case apart from a new folder.
        QCOMPARE(run({"--prepare", "--home", dir.path()}).code, 0);
        QFile f(dir.filePath("Data/Vetly.sqlite"));
        QVERIFY(f.resize(0));
        const Run r = run({"--prepare", "--home", dir.path()});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("데이터 파일이 비어 있습니다."), qPrintable(r.err));
        QCOMPARE(QFileInfo(f).size(), 0);
    }

    // Another program's database, or ours from a newer program: every
    // command refuses it, the folder as it was, with or without Vetly.ini.
    void filesNotOursAreRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("withIni");
        // Three commands with three cases each make nine rows. The newer layout has no row without
        // Vetly.ini.
        for (const char* command : {"--prepare", "--backup", "--export"}) {
            QTest::addRow("%s, foreign, Vetly.ini", command) << command << "foreign" << true;
            QTest::addRow("%s, foreign, no Vetly.ini", command) << command << "foreign" << false;
            QTest::addRow("%s, newer layout", command) << command << "newer" << true;
        }
    }
    void filesNotOursAreRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(bool, withIni);
        QTemporaryDir dir;
        const QString db = dir.filePath("Data/Vetly.sqlite");
        if (file == "newer") {
            QCOMPARE(run({"--prepare", "--home", dir.path()}).code, 0);
            // The shop is made by this program and then only its layout number is raised to 44, so
            // that number is all there is to refuse it by.
            store::Database(db).exec("PRAGMA user_version = 44");
        } else {
            writeForeignDatabase(db);
            // Alias.ini points to the Data folder, so the foreign database is found where a shop's
            // own would be.
            QFile alias(dir.filePath("Alias.ini"));
            QVERIFY(alias.open(QIODevice::WriteOnly));
            alias.write("[AnimoraII]\nPATH=Data\n");
        }
        if (!withIni)
            QFile::remove(dir.filePath("Vetly.ini"));
        else if (!QFile::exists(dir.filePath("Vetly.ini"))) {
            // A foreign folder has no Vetly.ini of its own, so the rows that want one get it
            // written here. A newer shop already has it from preparing.
            QFile ini(dir.filePath("Vetly.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[VerInfo]\nVer=43\n");
        }
        // Both snapshots are taken after the last change the test makes and before the run, so a
        // difference afterwards is the program's doing.
        const auto data = folderBytes(dir.filePath("Data"));
        const auto home = folderBytes(dir.path());
        QStringList args{command};
        // --export takes its target folder as a value, so that has to follow directly, before
        // --home.
        if (command == "--export")
            args << dir.filePath("out");
        args << "--home" << dir.path();
        const Run r = run(args);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        const QString message = file == "newer" ? "새 버전의 Vetly가 만든 데이터 파일입니다.\n" : "다른 프로그램의 데이터 파일입니다.\n";
        // The message comes first and the path of the refused file right after it, so the user can
        // see which file is meant.
        QVERIFY2(r.err.startsWith(message + db), qPrintable(r.err));
        QCOMPARE(folderBytes(dir.filePath("Data")), data);
        QCOMPARE(folderBytes(dir.path()), home);
        // The refusal comes before any output: no backup folder and no half-made workbook.
        QVERIFY(!QFile::exists(dir.filePath("Backup")));
        QVERIFY(!QFile::exists(dir.filePath("out/Vetly.xlsx")));
    }

    // A shop the program can only read says so at the start, not at the first save.
    void readOnlyDataStopsTheStart_data()
    {
        // The path below the shop folder that is made read-only: the whole data folder or just the
        // database file. Each has its own message.
        QTest::addColumn<QString>("mounted");
        QTest::addColumn<QString>("message");
        QTest::newRow("read-only folder") << "Data" << "데이터 폴더에 기록할 수 없습니다.";
        QTest::newRow("read-only database file") << "Data/Vetly.sqlite" << "데이터 파일에 기록할 수 없습니다.";
    }
    void readOnlyDataStopsTheStart()
    {
        QFETCH(QString, mounted);
        QFETCH(QString, message);
        // Root ignores file modes; a read-only bind mount in a private mount
        // namespace is read-only for everyone.
        if (QProcess::execute("unshare", {"-m", "--propagation", "private", "true"}) != 0)
            QSKIP("no private mount namespace here");
        QTemporaryDir dir;
        // The shop has to be made while the folder can still be written to.
        QCOMPARE(run({"--prepare", "--home", dir.path()}).code, 0);
        const QString target = dir.filePath(mounted);
        QProcess p;
        // The target is mounted onto itself first, because only an existing mount can be made
        // read-only by the remount. In the shell $1 is the target, $2 the program and $3 the shop
        // folder. exec puts the program in the shell's place, so the exit code is its own, and the
        // mount disappears with the namespace.
        p.start("unshare", {"-m", "--propagation", "private", "sh", "-c",
                            "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && exec \"$2\" --prepare --home \"$3\"",
                            "sh", target, QStringLiteral(VETLY_BIN), dir.path()});
        QVERIFY(p.waitForFinished(30000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        // A failed mount could also end with code 1; the message proves that the program ran and
        // refused.
        QVERIFY2(err.contains(message), qPrintable(err));
    }

    // Help must work without a shop folder, end with code 0 and name the options on standard
    // output.
    void helpSaysWhatItTakes()
    {
        const Run r = run({"--help"});
        QCOMPARE(r.code, 0);
        for (const char* option : {"--home", "--prepare", "--backup", "--export", "--migrate", "--yes"})
            QVERIFY2(r.out.contains(option), option);
        // The usage line names the program as it is typed.
        QVERIFY2(r.out.startsWith("Usage: vetly [options]"), qPrintable(r.out.section('\n', 0, 0)));
    }
};

// The test process itself shows no windows, so a core application is enough for its child
// processes and timed waits.
QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
