// Statements run straight on SQLite must store and hand back values exactly
// as Qt's driver does: the rest of the program reads rows both ways.
#include "store/Database.h"
#include "store/Error.h"
#include "store/Statement.h"
#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace store;

// Sends the same values through QSqlQuery and through Statement on one connection and compares how
// they are stored and how they are read back. The later cases take a single Statement through
// bindValue(), exec(), next(), value() and finish(), also after a failed run and after a half-read
// one. Statements are locals built on the raw handle of db, so they end with their case, before
// cleanup() closes the Database.
class TstStatement : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;
    std::unique_ptr<Database> db;

private Q_SLOTS:
    void init()
    {
        db = std::make_unique<Database>(dir.filePath(QStringLiteral("s.sqlite")));
        // The folder and its file outlive a case, so the table from the case before has to go
        // first.
        db->exec(QStringLiteral("DROP TABLE IF EXISTS T"));
        // V has no declared type, so SQLite stores what it is given unconverted and a difference
        // between the rows must come from the binding.
        db->exec(QStringLiteral("CREATE TABLE T (No INTEGER PRIMARY KEY, V)"));
    }
    void cleanup() { db.reset(); }

    void valuesAsQtStoresAndReadsThem_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("null") << QVariant();
        // A null QString and an empty one are separate rows because null and empty text must not
        // be mixed up on the way in or out.
        QTest::newRow("null text") << QVariant(QString());
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        QTest::newRow("korean text") << QVariant(QStringLiteral("서울특별시 강남구 테헤란로 123, 4층 \"해피펫\"\r\n메모"));
        QTest::newRow("int") << QVariant(42);
        QTest::newRow("bool") << QVariant(true);
        // This is 2^53 + 1, the first whole number a double cannot hold, so a detour through
        // double would show.
        QTest::newRow("long") << QVariant(qint64(9007199254740993LL));
        QTest::newRow("fraction") << QVariant(25.025);
        // A double without a fraction must keep the type Qt gives it and not turn into the integer
        // 3.
        QTest::newRow("whole double") << QVariant(3.0);
        // The size is given because of the zero byte inside; without it the value would end after
        // PNG.
        QTest::newRow("bytes") << QVariant(QByteArray("\x89PNG\0\x01", 6));
        QTest::newRow("null bytes") << QVariant(QByteArray());
        QTest::newRow("date") << QVariant(QDate(2026, 12, 15));
        QTest::newRow("invalid date") << QVariant(QDate());
        // The 120 milliseconds would be missed if the text stopped at seconds.
        QTest::newRow("date time") << QVariant(QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7, 120)));
        QTest::newRow("leading zeros") << QVariant(QStringLiteral("00012"));
    }
    void valuesAsQtStoresAndReadsThem()
    {
        QFETCH(QVariant, value);
        // Written once through Qt, once straight.
        QSqlQuery viaQt(db->sql());
        QVERIFY(viaQt.prepare(QStringLiteral("INSERT INTO T (No, V) VALUES (1, ?)")));
        viaQt.addBindValue(value);
        QVERIFY(viaQt.exec());
        Statement ins(db->handle(), QStringLiteral("INSERT INTO T (No, V) VALUES (2, ?)"));
        // Parameters count from 0 here, while SQLite's own binding calls count from 1.
        ins.bindValue(0, value);
        QVERIFY2(ins.exec(), qPrintable(ins.lastError()));
        ins.finish();

        QSqlQuery types(db->sql());
        // typeof() gives the storage class and quote() the content as a literal; both are needed,
        // since a text and a blob can hold the same bytes.
        QVERIFY(types.exec(QStringLiteral("SELECT typeof(V), quote(V) FROM T ORDER BY No")));
        QVERIFY(types.next());
        // Row 1 is the one Qt wrote. Its values are copied out before next() moves on to the row
        // written by Statement.
        const QString qtType = types.value(0).toString(), qtText = types.value(1).toString();
        QVERIFY(types.next());
        QCOMPARE(types.value(0).toString(), qtType);
        QCOMPARE(types.value(1).toString(), qtText);
        types.finish();

        // Read back both ways: same type, same value.
        QSqlQuery readQt(db->sql());
        QVERIFY(readQt.exec(QStringLiteral("SELECT V FROM T WHERE No = 1")));
        QVERIFY(readQt.next());
        // Qt's reading is the yardstick, not the value that went in: a date, for example, comes
        // back from SQLite as text.
        const QVariant expected = readQt.value(0);
        readQt.finish();
        Statement read(db->handle(), QStringLiteral("SELECT V FROM T WHERE No = ?"));
        // Reads row 1 again, the row Qt wrote, so the two readings differ in nothing but the
        // reader.
        read.bindValue(0, 1);
        QVERIFY(read.exec());
        QVERIFY(read.next());
        const QVariant got = read.value(0);
        QVERIFY(!read.next());
        read.finish();
        // Compared separately because QVariant's == converts between number types and would take
        // an int 3 and a double 3.0 as equal.
        QCOMPARE(got.typeId(), expected.typeId());
        QCOMPARE(got.isNull(), expected.isNull());
        QCOMPARE(got, expected);
    }

    void rowsErrorsAndReuse()
    {
        // RETURNING makes the INSERT hand back a row, so a run that writes is also read with
        // next() and value().
        Statement ins(db->handle(), QStringLiteral("INSERT INTO T (No, V) VALUES (?, ?) RETURNING No, V"));
        for (int i = 1; i <= 3; ++i) {
            ins.bindValue(0, i);
            ins.bindValue(1, QStringLiteral("행%1").arg(i));
            QVERIFY(ins.exec());
            QVERIFY(ins.next());
            QCOMPARE(ins.value(0).toInt(), i);
            // An INTEGER PRIMARY KEY is SQLite's row id, so the last insert id equals No.
            QCOMPARE(ins.lastInsertId(), qint64(i));
            ins.finish();
        }
        // A duplicate key fails with SQLite's own words, and the statement
        // still works afterwards.
        ins.bindValue(0, 2);
        ins.bindValue(1, QStringLiteral("중복"));
        // A constraint failure is reported by the return value and lastError(); it does not throw.
        QVERIFY(!ins.exec());
        QVERIFY2(ins.lastError().contains(QStringLiteral("UNIQUE")), qPrintable(ins.lastError()));
        ins.finish();
        ins.bindValue(0, 4);
        ins.bindValue(1, QStringLiteral("넷"));
        QVERIFY(ins.exec());
        // A successful run clears the message left by the failed one.
        QVERIFY(ins.lastError().isEmpty());
        ins.finish();

        // Rebinding a half-read SELECT starts it over.
        Statement sel(db->handle(), QStringLiteral("SELECT V FROM T WHERE No >= ? ORDER BY No"));
        sel.bindValue(0, 1);
        QVERIFY(sel.exec());
        QVERIFY(sel.next());
        QCOMPARE(sel.value(0).toString(), QStringLiteral("행1"));
        // No finish() before this: row 1 has been read and two more are waiting, and the new value
        // must drop them.
        sel.bindValue(0, 3);
        QVERIFY(sel.exec());
        QStringList rest;
        while (sel.next())
            rest << sel.value(0).toString();
        // The refused 중복 is not in the list; row 4 holds 넷 from the run after the failure.
        QCOMPARE(rest, QStringList({QStringLiteral("행3"), QStringLiteral("넷")}));
        sel.finish();

        // Bad SQL throws from the constructor, before any exec(). The next check wants the same
        // for two statements in one string.
        QVERIFY_THROWS_EXCEPTION(Error, Statement(db->handle(), QStringLiteral("SELECT nope FROM T")));
        QVERIFY_THROWS_EXCEPTION(Error, Statement(db->handle(), QStringLiteral("SELECT 1; SELECT 2")));
        // The SELECT has one parameter, index 0, so 1 is out of range.
        QVERIFY_THROWS_EXCEPTION(Error, sel.bindValue(1, 5));
    }

    void finishedStatementHoldsNoLock()
    {
        Statement sel(db->handle(), QStringLiteral("SELECT No FROM T"));
        db->exec(QStringLiteral("INSERT INTO T (No, V) VALUES (1, 'a'), (2, 'b')"));
        QVERIFY(sel.exec());
        // One of two rows is read, which leaves the SELECT unfinished and its read lock in place
        // until finish().
        QVERIFY(sel.next());
        sel.finish();
        // Another connection can write once the read is finished.
        Database other(db->file());
        // With a rollback journal, a reader that still held its lock would keep this connection
        // from committing.
        other.exec(QStringLiteral("INSERT INTO T (No, V) VALUES (3, 'c')"));
    }
};

QTEST_GUILESS_MAIN(TstStatement)
#include "tst_statement.moc"
