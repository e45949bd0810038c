// Database files handled as files: reading a file the program has not
// opened (values as stored, in key or storage order), its integrity, and
// copies that say which side failed.
#include "store/Database.h"
#include "store/Error.h"
#include "store/SqliteFile.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace store;
using namespace store::sqlitefile;

// Builds a small database before each case, closes it, and looks at it as a plain file through
// Reader: names, key order, stored types and row order. Other cases damage that file, copy it in
// the middle of a transaction, or offer bytes that are no database. cells() turns a row into text
// that carries the type, so whole tables compare as string lists. The temporary folder lasts as
// long as the test object, so files from earlier cases stay in it and init() has to rebuild the
// main one.
class TstSqliteFile : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString file;

    // A failed check returns from this helper, not from the case that called it; the case is still
    // marked as failed.
    void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // WriteOnly truncates, so a longer file left by an earlier data row is replaced whole.
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }

    // What a row holds, as "kind:value" per field.
    static QStringList cells(const Rows& r)
    {
        QStringList out;
        for (int c = 0; c < r.columnCount(); ++c) {
            // The kind is written in front of the value so that the number 7 and the text 7
            // compare as different.
            switch (r.kind(c)) {
            case Rows::Kind::Null:
                out << QStringLiteral("null");
                break;
            case Rows::Kind::Integer:
                out << QStringLiteral("int:%1").arg(r.integer(c));
                break;
            case Rows::Kind::Real:
                out << QStringLiteral("real:%1").arg(r.real(c));
                break;
            case Rows::Kind::Text: {
                const Rows::Bytes b = r.bytes(c);
                // Built from pointer and length, so nothing depends on a closing zero byte.
                out << QStringLiteral("text:") + QString::fromUtf8(b.data, b.size);
                break;
            }
            case Rows::Kind::Blob: {
                const Rows::Bytes b = r.bytes(c);
                // Hex makes bytes that are not text comparable: the two bytes 00 and ff become
                // 00ff.
                out << QStringLiteral("blob:") + QString::fromLatin1(QByteArray(b.data, b.size).toHex());
                break;
            }
            }
        }
        return out;
    }

private Q_SLOTS:
    void init()
    {
        file = dir.filePath(QStringLiteral("shop.sqlite"));
        // Without this, CREATE TABLE would fail on tables that exist already, and the pages
        // spoiled by damageIsFound() would reach the next case.
        QFile::remove(file);
        // A local connection, closed when init() returns, so the cases start with a file that
        // nobody holds open.
        Database db(file);
        // The key's order is not the fields' order.
        db.exec(QStringLiteral("CREATE TABLE Keyed (A TEXT, B INTEGER, V, PRIMARY KEY (B, A))"));
        // V has no type, so SQLite converts nothing, and without a declared key the row id is what
        // gives the order.
        db.exec(QStringLiteral("CREATE TABLE Loose (V)"));
        // Entered out of key order on purpose, so that reading by key and reading as stored give
        // different lists.
        db.exec(QStringLiteral("INSERT INTO Keyed VALUES ('y', 2, 'z'), ('x', 2, 1.5), ('b', 1, NULL)"));
        // The length is given because the first byte is zero; taken as a C string the value would
        // be empty.
        db.exec(QStringLiteral("INSERT INTO Keyed VALUES ('a', 9, ?)"), {QByteArray("\x00\xff", 2)});
        db.exec(QStringLiteral("INSERT INTO Loose VALUES ('둘'), ('00012'), (7)"));
        // Removes row id 1. Ids 2 and 3 remain and the next insert takes 4, one above the largest,
        // which are the ids readsTablesKeysAndRows() expects.
        db.exec(QStringLiteral("DELETE FROM Loose WHERE V = '둘'"));
        db.exec(QStringLiteral("INSERT INTO Loose VALUES ('셋')"));
    }

    void readsTablesKeysAndRows()
    {
        Reader r(file);
        QVERIFY2(r.isOpen(), qPrintable(r.error()));
        QCOMPARE(r.tables(), (QStringList{"Keyed", "Loose"}));
        QCOMPARE(r.columns(QStringLiteral("Keyed")), (QStringList{"A", "B", "V"}));
        // An unknown table gives an empty list, not an exception.
        QCOMPARE(r.columns(QStringLiteral("Missing")), QStringList());
        // The order of the PRIMARY KEY clause, B before A, although the table lists A first.
        QCOMPARE(r.primaryKey(QStringLiteral("Keyed")), (QStringList{"B", "A"}));
        QCOMPARE(r.primaryKey(QStringLiteral("Loose")), QStringList());
        QCOMPARE(r.rowCount(QStringLiteral("Keyed")), qint64(4));

        // By the key; values come back with the type they were stored with.
        Rows keyed = r.rows(QStringLiteral("Keyed"), r.primaryKey(QStringLiteral("Keyed")));
        QCOMPARE(keyed.columnCount(), 3);
        QCOMPARE(keyed.columnName(2), QByteArray("V"));
        QStringList got;
        // A new Rows stands before its first row, so next() comes before any cell is read.
        while (keyed.next())
            got << cells(keyed).join(QLatin1Char(' '));
        // Sorted by B first, 1, 2, 2, 9; the two rows with B = 2 are then ordered by A, x before
        // y. Sorting by A alone would put a first.
        QCOMPARE(got, (QStringList{"text:b int:1 null", "text:x int:2 real:1.5", "text:y int:2 text:z",
                                   "text:a int:9 blob:00ff"}));

        // Without a key: in storage order, the row id last; text that looks
        // like a number stays text.
        Rows loose = r.rows(QStringLiteral("Loose"), {});
        // The table has one column; the second is the row id, added because no key was given.
        QCOMPARE(loose.columnCount(), 2);
        got.clear();
        while (loose.next())
            got << cells(loose).join(QLatin1Char(' '));
        QCOMPARE(got, (QStringList{"text:00012 int:2", "int:7 int:3", "text:셋 int:4"}));
    }

    void refusesWhatIsNoDatabase_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Both samples are longer than SQLite's 100-byte file header, so they are refused for
        // their content and not for being short.
        QTest::newRow("text") << QByteArray("이건 데이터베이스가 아닙니다\n").repeated(200);
        QTest::newRow("zip") << QByteArray("PK\x03\x04", 4) + QByteArray(4096, 'x');
    }
    void refusesWhatIsNoDatabase()
    {
        QFETCH(QByteArray, bytes);
        const QString other = dir.filePath(QStringLiteral("other.dat"));
        write(other, bytes);
        Reader r(other);
        QVERIFY(!r.isOpen());
        QVERIFY(!r.error().isEmpty());
        // When opening failed, damage() repeats that error, so a caller may ask damage() alone.
        QCOMPARE(r.damage(), r.error());
        QVERIFY_THROWS_EXCEPTION(ReadError, r.tables());
        // Looked at, never changed.
        QFile f(other);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }

    void damageIsFound()
    {
        // A sound file gives an empty string, not SQLite's own "ok".
        QCOMPARE(Reader(file).damage(), QString());
        // A page of the table overwritten: the quick check says where.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // 4096 is SQLite's default page size.
        const qint64 pages = f.size() / 4096;
        QVERIFY(pages >= 3);
        // Page 0 holds the file header and the schema and is left alone, so the file still opens
        // and the damage has to be found by the check itself.
        for (qint64 p = 1; p < pages; ++p) {
            // A leaf page starts with an 8-byte header; the bytes after it, where the pointers to
            // its cells begin, are overwritten.
            f.seek(p * 4096 + 8);
            f.write(QByteArray(200, '\x7f'));
        }
        // Closing flushes the writes before Reader looks at the file.
        f.close();
        const QString found = Reader(file).damage(10);
        QVERIFY(!found.isEmpty());
        QVERIFY(found != QLatin1String("ok"));
    }

    void copiesAndSaysWhichSideFailed()
    {
        const QString copy = dir.filePath(QStringLiteral("copy.sqlite"));
        {
            // A live connection in the middle of a transaction: the copy has
            // what was committed, not what is pending.
            Database live(file);
            live.begin();
            live.exec(QStringLiteral("INSERT INTO Loose VALUES ('pending')"));
            copyFile(file, copy);
            live.rollback();
        }
        // The three committed rows are 00012, 7 and 셋; with the pending one it would be 4.
        QCOMPARE(Reader(copy).rowCount(QStringLiteral("Loose")), qint64(3));

        const QString live2 = dir.filePath(QStringLiteral("copy2.sqlite"));
        {
            Database live(file);
            // Takes the open connection itself, where copyFile() takes a path.
            copyLive(live, live2);
        }
        QCOMPARE(Reader(live2).rowCount(QStringLiteral("Keyed")), qint64(4));

        const QString junk = dir.filePath(QStringLiteral("junk.sqlite"));
        write(junk, QByteArray(8192, 'j'));
        try {
            // The target path is a good one, so the failure can only be blamed on the source.
            copyFile(junk, dir.filePath(QStringLiteral("never.sqlite")));
            QFAIL("copied a file that is no database");
        } catch (const CopyError& e) {
            QCOMPARE(e.side(), CopyError::Side::Source);
        }
        try {
            // Now the source is sound and the folder is missing, so the blame must move to the
            // target.
            copyFile(file, dir.filePath(QStringLiteral("no/such/folder/copy.sqlite")));
            QFAIL("wrote into a folder that is not there");
        } catch (const CopyError& e) {
            QCOMPARE(e.side(), CopyError::Side::Target);
        }
    }
};

QTEST_GUILESS_MAIN(TstSqliteFile)
#include "tst_sqlitefile.moc"
