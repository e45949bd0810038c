// "vetly --migrate DIR" as a script runs it: the report, the question on
// standard input, --yes, and the refusal of a shop that has customers.
#include "DiskReader.h"
#include "ParadoxWriter.h"
#include "ShopFixture.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace paradoxtest;

// Runs the built program as a child process on a shop's home folder and a folder with one Paradox
// table, then checks exit code, report and the customer count in the shop's database file. The
// runs share that shop and depend on their order: the declined one must leave it empty, the first
// with --yes fills it, and the next is refused because of what that one wrote.
class TstMigrateCli : public QObject {
    Q_OBJECT
    struct Run {
        int code;
        QString out, err;
    };
    static Run vetly(const QStringList& args, const QByteArray& input = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child must take its home from --home and work without a display, whatever the
        // caller's environment holds.
        env.remove("VETLY_HOME");
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VETLY_BIN), args);
        p.write(input);
        // Ends the child's standard input after the queued bytes, so a run given no answer meets
        // end of input and does not wait until the 60 seconds are up.
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }

private Q_SLOTS:
    void asksThenMigratesOnce()
    {
        ShopFixture shop;
        QTemporaryDir dir;
        Writer g({{"GONO", Alpha, 16}, {"NAME", Alpha, 20}, {"BIRTHDAY", Alpha, 10}});
        g.add({"00001", QStringLiteral("김철수"), "1980-01-01"});
        // February 1980 had no 30th, so of 2 rows found 1 can be written and 1 is a problem.
        g.add({"00002", QStringLiteral("이영희"), "1980-02-30"});
        Writer::save(dir.path(), "GOMAST", g.write());
        const QStringList args{"--migrate", dir.path(), "--home", shop.home->path()};
        const QString count = QStringLiteral("SELECT count(*) FROM Gomast");

        Run r = vetly(args, "n\n");
        QCOMPARE(r.code, 1);
        QVERIFY2(r.out.contains(QStringLiteral("고객(Gomast) ← GOMAST.DB: 찾은 행 2, 기록할 행 1, 문제 1")), qPrintable(r.out));
        QVERIFY(r.out.contains(QStringLiteral("GOMAST.DB 2번째 행 BIRTHDAY")));
        QVERIFY(r.out.endsWith(QStringLiteral("가져오지 않았습니다.")));
        QCOMPARE(diskValue(shop.dbFile, count), QStringLiteral("0"));

        r = vetly(args + QStringList{"--yes"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("찾은 행 2, 기록한 행 1, 문제 1")));
        QCOMPARE(diskValue(shop.dbFile, count), QStringLiteral("1"));

        r = vetly(args + QStringList{"--yes"});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.startsWith(QStringLiteral("이미 고객이 있는 가게에는")));
        QCOMPARE(diskValue(shop.dbFile, count), QStringLiteral("1"));

        // With --home right after --migrate there is no folder to read: exit code 2, not the 1 of
        // a refusal.
        r = vetly({"--migrate", "--home", shop.home->path()});
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.contains(QStringLiteral("폴더를 정하세요")));
    }
};

QTEST_GUILESS_MAIN(TstMigrateCli)
#include "tst_migrate_cli.moc"
