// The archive writer on its own: large files are deflated in blocks on
// several threads into one ordinary entry. Every size around a block's edge
// comes back byte for byte, through our reader and through unzip, and a
// damaged entry is still caught.
#include "maintenance/ZipArchive.h"
#include "store/Error.h"
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <zlib.h>

namespace {

// The test sizes are built from this value, 1048576 bytes, so a row such as kBlock + 1 lands one
// byte past an edge only while the writer cuts its input at the same size.
constexpr qint64 kBlock = 1 << 20;

// Text that deflates about as well as a shop's database: rows that repeat
// with small changes.
QByteArray rows(qint64 size)
{
    QByteArray out;
    // The loop stops at the first whole row that reaches the size and truncate cuts the excess,
    // possibly inside a Korean character, which is fine because the data is only compared as
    // bytes. A row takes at least 63 bytes, so the largest input here needs under 150,000 rows and
    // i * 7919 stays within an int, which it would leave past i = 271181.
    out.reserve(size);
    for (int i = 0; out.size() < size; ++i)
        out += QStringLiteral("%1|고객%2|서울시 강남구 테헤란로 %3|010-%4\n")
                   .arg(i, 6, 10, QLatin1Char('0'))
                   .arg(i % 997)
                   .arg(i % 331)
                   .arg(i * 7919 % 100000000, 8, 10, QLatin1Char('0'))
                   .toUtf8();
    out.truncate(size);
    return out;
}

QByteArray noise(qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    // Seeding with the size gives the same bytes on every run, so a failing row can be repeated.
    QRandomGenerator gen(size);
    for (char& c : out)
        c = char(gen.bounded(256));
    return out;
}

bool put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as failure too. Truncate matters when a damaged archive is written back
    // over the original.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray get(const QString& path)
{
    QFile f(path);
    // The marker is nine bytes long, so a file that was not extracted cannot pass for the empty
    // one in the "empty" row.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString unzipTool() { return QStandardPaths::findExecutable(QStringLiteral("unzip")); }

} // namespace

class TstZipArchive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("below one block") << rows(5000);
        QTest::newRow("exactly one block") << rows(kBlock);
        QTest::newRow("one block and a byte") << rows(kBlock + 1);
        QTest::newRow("many blocks") << rows(9 * kBlock + 12345);
        QTest::newRow("many blocks, exact") << rows(6 * kBlock);
        QTest::newRow("incompressible") << noise(3 * kBlock + 777);
        QTest::newRow("incompressible, small") << noise(333);
    }
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString in = dir.filePath("in.sqlite");
        QVERIFY(put(in, bytes));
        QVERIFY(put(dir.filePath("memo.txt"), "memo"));
        // The second is even because a zip entry's DOS time counts in steps of two; 5:06:07 would
        // not fit in it.
        const QDateTime when(QDate(2025, 3, 4), QTime(5, 6, 8));
        QStringList started;
        // Starting at -1 lets a first report of 0 bytes pass, and makes the later totals fail if
        // no progress is reported at all.
        qint64 allDone = -1, allSize = -1;
        ziparchive::Progress progress;
        progress.fileStarted = [&](const QString& n) { started << n; };
        // The overall count must not go back, whatever order the blocks finish in. A failed
        // QVERIFY in here leaves only the lambda; the test is still marked as failed.
        progress.moved = [&](qint64 fileDone, qint64 fileSize, qint64 done, qint64 size) {
            QVERIFY(fileDone <= fileSize);
            QVERIFY(done >= allDone);
            allDone = done;
            allSize = size;
        };
        const QString zip = dir.filePath("a.zip");
        QCOMPARE(ziparchive::write(zip, {{in, "Vetly.sqlite", when}, {dir.filePath("memo.txt"), "memo.txt", when}},
                                   progress),
                 2);
        QCOMPARE(started, (QStringList{"Vetly.sqlite", "memo.txt"}));
        // Progress counts uncompressed bytes over both files: 5000 bytes of rows plus the 4 of
        // "memo" end at 5004.
        QCOMPARE(allDone, qint64(bytes.size()) + 4);
        QCOMPARE(allSize, allDone);
        ziparchive::verify(zip, {"Vetly.sqlite", "memo.txt"});

        ziparchive::Reader r(zip);
        QCOMPARE(r.entries().size(), 2);
        const ziparchive::Entry e = r.entries().first();
        QCOMPARE(e.size, qint64(bytes.size()));
        QCOMPARE(e.modified, when);
        // Noise cannot shrink, so it may grow by one percent and 64 bytes: 333 bytes must come out
        // below 333 + 3 + 64 = 400. Rows must shrink below a third, 5000 to under 1666. Empty data
        // is left out, as no size is below 0.
        if (QByteArray(QTest::currentDataTag()).startsWith("incompressible"))
            QVERIFY(e.compressedSize < bytes.size() + bytes.size() / 100 + 64);
        else if (bytes.size() > 0)
            QVERIFY2(e.compressedSize < bytes.size() / 3, qPrintable(QString::number(e.compressedSize)));
        r.extract(e, dir.filePath("out"));
        const QByteArray back = get(dir.filePath("out"));
        // The sizes go first so that a mismatch prints two numbers; the contents are compared
        // without dumping megabytes.
        QCOMPARE(back.size(), bytes.size());
        QVERIFY(back == bytes);

        if (unzipTool().isEmpty())
            QSKIP("unzip is not installed");
        QProcess unzip;
        unzip.start(unzipTool(), {"-tq", zip});
        QVERIFY(unzip.waitForFinished(60000));
        QVERIFY2(unzip.exitCode() == 0, unzip.readAllStandardOutput().constData());
        // With -p unzip writes the bare data to standard output, so the output can be compared
        // with the input directly.
        unzip.start(unzipTool(), {"-p", zip, "Vetly.sqlite"});
        QVERIFY(unzip.waitForFinished(60000));
        QCOMPARE(unzip.exitCode(), 0);
        QVERIFY(unzip.readAllStandardOutput() == bytes);
    }

    // A multi-block entry whose stored check sum, or whose data, no longer
    // matches: reading it through fails, and extracting it leaves no file.
    void damageIsCaught_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("check sum") << "crc";
        QTest::newRow("data in a later block") << "data";
    }
    void damageIsCaught()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QByteArray bytes = rows(4 * kBlock + 99);
        QVERIFY(put(dir.filePath("in"), bytes));
        const QString zip = dir.filePath("a.zip");
        ziparchive::write(zip, {{dir.filePath("in"), "Vetly.sqlite", {}}});
        QByteArray archive = get(zip);
        if (damage == "crc") {
            // The CRC-32 of the data, in the local header and the central directory alike.
            const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
            QByteArray le(4, '\0');
            qToLittleEndian(crc, le.data());
            // Exactly two copies are required, so the replacement below cannot also hit a chance
            // match in the deflated data.
            QCOMPARE(archive.count(le), 2);
            QByteArray other = le;
            // XOR with a non-zero value is sure to change the byte. Both copies change alike, so
            // the two headers still agree and only a check against the data can show the damage.
            other[0] = char(other[0] ^ 0x5a);
            archive.replace(le, other);
        } else {
            // Three quarters in: a block deflated on a thread of its own.
            const int at = int(archive.size() * 3 / 4);
            // All eight bits flip, and the archive keeps its length, so the stored offsets still
            // hold.
            archive[at] = char(archive[at] ^ 0xff);
        }
        QVERIFY(put(zip, archive));

        // Opening is outside the try block: the directory of entries must still be readable, and
        // the damage shows only when the data is read.
        ziparchive::Reader r(zip);
        try {
            r.readThrough(r.entries().first());
            QFAIL("read through a damaged entry");
        } catch (const store::Error& e) {
            QVERIFY2(e.text().startsWith("압축 파일이 손상되었습니다."), qPrintable(e.text()));
        }
        QVERIFY_THROWS_EXCEPTION(store::Error, r.extract(r.entries().first(), dir.filePath("out")));
        QVERIFY(!QFile::exists(dir.filePath("out")));
        QVERIFY_THROWS_EXCEPTION(store::Error, ziparchive::verify(zip, {"Vetly.sqlite"}));
        // Here unzip is an extra check, so the test passes without it instead of being skipped.
        if (!unzipTool().isEmpty())
            QVERIFY(QProcess::execute(unzipTool(), {"-tqq", zip}) != 0);
    }

};

QTEST_GUILESS_MAIN(TstZipArchive)
#include "tst_ziparchive.moc"
