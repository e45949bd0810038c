// "vetly --export DIR" run as a script runs it, on a shop the program has open.
#include "DiskReader.h"
#include "ShopFixture.h"
#include "store/Database.h"
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the built vetly binary as a child process and checks what a calling script sees: the exit
// code, both output streams and the files left behind. Each test opens its own ShopFixture first
// and passes that shop's folder with --home, so the child exports a database the test still holds
// open. The printed row counts are then compared with counts read from the database file.
class TstDataExportCli : public QObject {
    Q_OBJECT
    struct Run {
        int code;
        QString out, err;
    };
    static Run vetly(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A VETLY_HOME set on the developer's machine would otherwise reach the child. Without the
        // two display variables the export also has to work with no screen.
        env.remove("VETLY_HOME");
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VETLY_BIN), args);
        p.waitForFinished(60000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void exportsThePreparedShop()
    {
        ShopFixture shop;
        for (int i = 1; i <= 3; ++i)
            shop.dm->db()->exec("INSERT INTO Gomast (Gono, Name, Outpay) VALUES (?, ?, ?)",
                                {QString("%1").arg(i, 5, 10, QChar('0')), QString("고객 %1").arg(i), i * 2.5});
        // The length is given because the data ends in a zero byte, which a plain literal would
        // lose.
        shop.dm->db()->exec("INSERT INTO Damdang (code, Name, Photo) VALUES ('01', '담당', ?)",
                            {QByteArray("GIF89a\x01\x00", 8)});
        QTemporaryDir out;
        const QString dir = out.filePath("내보내기");
        const Run r = vetly({"--export", dir, "--home", shop.home->path()});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        const QStringList lines = r.out.split('\n');
        QCOMPARE(lines.value(0), QDir::toNativeSeparators(dir));
        QVERIFY2(lines.contains("Gomast\t3") && lines.contains("Damdang\t1") && lines.contains("Pet\t0"), qPrintable(r.out));
        // Each table's rows as the file holds them, and the sum.
        qint64 sum = 0;
        // The first line is the folder and the last the totals, so size - 2 lines between them are
        // tables.
        for (const QString& line : lines.mid(1, lines.size() - 2)) {
            const QStringList f = line.split('\t');
            QCOMPARE(f.value(1), diskValue(shop.dbFile, QString("SELECT COUNT(*) FROM \"%1\"").arg(f.value(0))));
            sum += f.value(1).toLongLong();
        }
        QCOMPARE(lines.last(), QString("표 %1개, %2행, 파일 1개").arg(lines.size() - 2).arg(sum));

        // Three customers and the title line make four line ends.
        QCOMPARE(bytes(dir + "/Gomast.csv").count("\r\n"), 4);
        QVERIFY(bytes(dir + "/Gomast.csv").contains(",00002,고객 2,"));
        QCOMPARE(bytes(dir + "/files/Damdang/Photo_1.gif"), QByteArray("GIF89a\x01\x00", 8));
        QVERIFY(bytes(dir + "/Vetly.xlsx").startsWith("PK"));
        QVERIFY(QFileInfo(dir + "/README.txt").size() > 0);
    }

    void failureSaysWhy()
    {
        ShopFixture shop;
        QTemporaryDir out;
        QFile f(out.filePath("afile"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // A folder below a regular file cannot be created, whatever rights the test runs with.
        const QString dir = out.filePath("afile/export");
        const Run r = vetly({"--export", dir, "--home", shop.home->path()});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, "폴더를 만들 수 없습니다.\n" + QDir::toNativeSeparators(dir));
    }
};

QTEST_GUILESS_MAIN(TstDataExportCli)
#include "tst_dataexport_cli.moc"
