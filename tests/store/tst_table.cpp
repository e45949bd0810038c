// Cursor semantics of the table store: orders, searches, master-detail,
// editing rules, durability and transactions.
#include "DiskReader.h"
#include "ShopFixture.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Query.h"
#include "store/Table.h"
#include "store/TableModel.h"
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace store;

// Opens tables by name on one Database and checks what a cursor does as rows are added, found,
// edited, deleted or rolled back. The fixture is made without the data module, so the cases work
// with cursors they open themselves. Tables on the same Database write to the same file, but each
// keeps its own row order and current row, and much of what is checked is how those catch up with
// changes made elsewhere. Durability is read from the file by diskValue and diskRows, past the
// cursor under test.
class TstTable : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ShopFixture> fixture;
    std::unique_ptr<Database> db;
    QString file;

    // Leaves the new row current in t. A case that sets an index first has the row placed in that
    // order, not at the end.
    void addCustomer(Table& t, const QString& gono, const QString& name)
    {
        t.append();
        t.fieldByName("Gono").setAsString(gono);
        t.fieldByName("Name").setAsString(name);
        t.post();
    }
    // Dates are passed as year-month-day text, so sorting them as text sorts them by time.
    void addHistory(Table& t, const QString& gono, const QString& date, double pay)
    {
        t.append();
        t.fieldByName("Gono").setAsString(gono);
        t.fieldByName("GDate").setAsString(date);
        t.fieldByName("OutPay").setAsFloat(pay);
        t.post();
    }
    // Moves the cursor: afterwards t is at its end with the last row current. Values are the
    // fields' text, so an amount of 3.0 comes out as "3".
    QStringList walk(Table& t, const char* field)
    {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName(field).asString();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ShopFixture>(TestHome::defaultNow(), ShopFixture::WithoutDataModule);
        file = fixture->dbFile;
        db = std::make_unique<Database>(file);
    }
    void cleanup()
    {
        // The connection is closed before the fixture that provides its file is taken away.
        db.reset();
        fixture.reset();
    }

    void postFillsAutoKeyStaysCurrentAndIsOnDisk()
    {
        Table t(db.get(), "Gomast");
        t.open();
        QCOMPARE(t.state(), Table::State::Browse);
        // An empty table is at both ends at once.
        QVERIFY(t.eof() && t.bof());
        addCustomer(t, "00001", "홍길동");
        addCustomer(t, "00002", "김철수");
        QCOMPARE(t.state(), Table::State::Browse);
        QCOMPARE(t.fieldByName("Name").asString(), QString("김철수"));
        // The number SQLite gave the row is in the cursor right after post(), with no refresh.
        QCOMPARE(t.fieldByName("No").asInteger(), 2);
        QCOMPARE(t.recordCount(), 2);
        // recNo() counts from 1, so the second of two rows is 2.
        QCOMPARE(t.recNo(), 2);
        // Seen at once by an independent reader: each post is committed.
        QCOMPARE(diskValue(file, "SELECT group_concat(Name, ',') FROM (SELECT Name FROM Gomast ORDER BY No)"), QString("홍길동,김철수"));
    }

    void navigationEndFlags()
    {
        Table t(db.get(), "Style");
        t.open();
        // Moving on an empty table is allowed and leaves the end flag set.
        t.next();
        QVERIFY(t.eof());
        for (int i = 1; i <= 3; ++i) {
            t.append();
            t.fieldByName("Code").setAsInteger(i);
            t.post();
        }
        t.first();
        QVERIFY(t.bof() && !t.eof());
        t.next();
        t.next();
        QCOMPARE(t.fieldByName("Code").asInteger(), 3);
        // Standing on the last row is not yet the end; the flag comes from trying to go past it.
        QVERIFY(!t.eof());
        t.next(); // past the last row: stays there, end flag set
        QVERIFY(t.eof());
        QCOMPARE(t.fieldByName("Code").asInteger(), 3);
        // The cursor never left row 3, so one step back is row 2 and not row 3 again.
        t.prior();
        QCOMPARE(t.fieldByName("Code").asInteger(), 2);
        t.last();
        // last() sets the flag at once, unlike reaching the same row by next().
        QVERIFY(t.eof());
        t.setRecNo(1);
        QCOMPARE(t.fieldByName("Code").asInteger(), 1);
    }

    void ordersFollowIndexes()
    {
        Table t(db.get(), "Gomast");
        t.open();
        addCustomer(t, "00003", "bob");
        addCustomer(t, "00001", "Carol");
        addCustomer(t, "00002", "alice");
        QCOMPARE(walk(t, "Gono"), QStringList({"00003", "00001", "00002"})); // primary: entry order
        t.setIndexName("INAME");
        // Compared byte by byte, Carol would come first, since capitals sort before small letters.
        QCOMPARE(walk(t, "Name"), QStringList({"alice", "bob", "Carol"})); // secondary: ignores case
        // Picks an index by the fields it covers, where setIndexName() takes its name.
        t.setIndexFieldNames("Gono");
        QCOMPARE(walk(t, "Gono"), QStringList({"00001", "00002", "00003"}));
        // Changing the order keeps the current row.
        t.findKey({"00002"});
        // An empty name returns to entry order. There 00002 is third, while it was second by Gono;
        // keeping the position instead of the row would land on 00001.
        t.setIndexName("");
        QCOMPARE(t.fieldByName("Gono").asString(), QString("00002"));
        QVERIFY_THROWS_EXCEPTION(Error, t.setIndexName("NOSUCH"));
    }

    void compositeIndexOrderAndNearest()
    {
        Table t(db.get(), "Inout");
        t.open();
        addHistory(t, "00002", "2026-03-01", 1);
        addHistory(t, "00001", "2026-05-01", 2);
        addHistory(t, "00001", "2026-01-09", 3);
        // "Gono" alone picks the index that starts with it: Gono, then GDate.
        t.setIndexFieldNames("Gono");
        // The amounts are the entry numbers: 00001 in January was entered third, 00001 in May
        // second, 00002 first.
        QCOMPARE(walk(t, "OutPay"), QStringList({"3", "2", "1"}));
        // January lies before the wanted date, so the first row at or after it is the one in May.
        QVERIFY(t.findNearest({"00001", "2026-02-01"}));
        QCOMPARE(t.fieldByName("GDate").asString(), QString("2026-05-01"));
        // Fewer values than index fields are enough: the key is matched on Gono alone.
        QVERIFY(t.findKey({"00002"}));
        QCOMPARE(t.fieldByName("OutPay").asFloat(), 1.0);
    }

    void findKeyNearestAndLocate()
    {
        Table t(db.get(), "Gomast");
        t.open();
        t.setIndexName("IGONO");
        // The index is already set, so these rows, given out of order, are each sorted in as they
        // are posted.
        for (const char* g : {"00005", "00001", "00003"})
            addCustomer(t, g, QString("n") + g);
        QVERIFY(t.findKey({"00003"}));
        QCOMPARE(t.fieldByName("Gono").asString(), QString("00003"));
        QVERIFY(!t.findKey({"00004"}));
        QCOMPARE(t.fieldByName("Gono").asString(), QString("00003")); // a miss does not move
        // 00004 does not exist and lies between 00003 and 00005, so the next higher key is taken.
        QVERIFY(t.findNearest({"00004"}));
        QCOMPARE(t.fieldByName("Gono").asString(), QString("00005"));
        // Nothing is at or after 00009: the answer is false, and the cursor goes to the end with
        // the last row current.
        QVERIFY(!t.findNearest({"00009"}));
        QVERIFY(t.eof());
        QCOMPARE(t.fieldByName("Gono").asString(), QString("00005"));
        // Case is ignored by default, so N00001 finds n00001; the same search with false as third
        // argument must miss.
        QVERIFY(t.locate("Name", "N00001"));
        QCOMPARE(t.fieldByName("Gono").asString(), QString("00001"));
        QVERIFY(!t.locate("Name", "N00001", false));
        // The fourth argument accepts a match on the beginning of the value: n0000 starts the
        // names stored here.
        QVERIFY(t.locate("Name", "n0000", true, true));
        // Values with quotes and SQL characters are only ever values.
        QVERIFY(!t.locate("Name", "x' OR '1'='1"));
        // A field that does not exist is an error, not a search without a result.
        QVERIFY_THROWS_EXCEPTION(Error, t.locate("NoSuchField", "x"));
    }

    // A row written by another table object after this cursor read its order:
    // a find that says "found" stands on that row.
    void findsReachRowsWrittenElsewhere()
    {
        Table t(db.get(), "Gomast");
        t.open();
        t.setIndexName("IGONO");
        addCustomer(t, "00001", "김하나");
        Table other(db.get(), "Gomast");
        // This cursor reads its order while one customer exists; what it posts later is not in t's
        // order until a search finds it.
        other.open();
        addCustomer(other, "00002", "이둘");
        addCustomer(other, "00003", "박셋");

        QVERIFY(t.findKey({"00002"}));
        QCOMPARE(t.fieldByName("Name").asString(), QString("이둘"));
        t.first();
        QVERIFY(t.locate("Name", "박셋"));
        QCOMPARE(t.fieldByName("Gono").asString(), QString("00003"));
        addCustomer(other, "00004", "최넷");
        // Compared as text, 000035 lies after 00003 and before 00004. The nearest row is therefore
        // the one just written through the other table, which t has not read yet.
        QVERIFY(t.findNearest({"000035"}));
        QCOMPARE(t.fieldByName("Name").asString(), QString("최넷"));
    }

    void masterDetailFollowsMaster()
    {
        Table master(db.get(), "Gomast");
        Table detail(db.get(), "Inout");
        master.open();
        // The detail is ordered by the field that links it, and the link is set before opening, so
        // it opens with the master's rows only.
        detail.setIndexFieldNames("Gono");
        detail.setMasterSource(&master, "Gono");
        detail.open();
        QCOMPARE(detail.recordCount(), 0); // no customer, no history

        addCustomer(master, "00001", "A");
        addHistory(detail, "00001", "2026-01-01", 100);
        addHistory(detail, "00001", "2026-01-02", 200);
        // Posting B makes B current in the master, and that alone empties the detail list.
        addCustomer(master, "00002", "B");
        QCOMPARE(detail.recordCount(), 0);
        detail.append(); // a new detail row belongs to the master's row
        QCOMPARE(detail.fieldByName("Gono").asString(), QString("00002"));
        detail.fieldByName("OutPay").setAsFloat(5);
        detail.post();
        QCOMPARE(detail.recordCount(), 1);

        master.first();
        QCOMPARE(detail.recordCount(), 2);
        // Only the detail is walked; the master stays on A throughout.
        QCOMPARE(walk(detail, "OutPay"), QStringList({"100", "200"}));

        // While controls are off the detail stays put; it catches up after.
        master.disableControls();
        // The master now stands on B while the detail still shows A's two rows.
        master.last();
        QCOMPARE(detail.recordCount(), 2);
        master.enableControls();
        QCOMPARE(detail.recordCount(), 1);

        // The grid model follows too.
        TableModel model(&detail);
        // The master moves after the model was made, so the model's two rows must come from
        // following the detail.
        master.first();
        QCOMPARE(model.rowCount(), 2);
        // Hidden fields take no grid column, so a field index has to go through columnOf() before
        // it is used as a section.
        QCOMPARE(model.headerData(model.columnOf(detail.fieldIndex("OutPay")), Qt::Horizontal).toString(),
                 QString("시술금액"));
        QCOMPARE(model.columnOf(detail.fieldIndex("Gono")), -1); // hidden in grids
    }

    // A new row is placed by comparing keys, not by reading the ids again:
    // the cursor's order must stay the one a fresh read gives.
    void insertsTakeTheirPlaceInTheOrder()
    {
        Table master(db.get(), "Gomast");
        master.open();
        addCustomer(master, "00007", "A");
        // An invalid QVariant stands for NULL, which has to sort apart from the empty text in the
        // list below.
        const QVariant none;
        // Pairs of date and name chosen for ties and edges: equal dates, NULL beside empty text,
        // kim, Kim and KIM, digits and Hangul.
        const QList<QPair<QVariant, QVariant>> rows{
            {"2026-03-02", "kim"}, {"2026-03-01", "Kim"}, {none, "KIM"}, {"2026-03-02", none},
            {"2026-03-10", "김"},  {"2026-03-01", "10"},  {"", "9"},     {"2026-02-28", "kim"},
            {"2026-03-02", "Lee"}, {"2026-03-03", "김"},
        };
        // Rows are compared by No because the sort fields repeat; a swap of two rows with equal
        // keys would not show in those.
        auto ids = [](Table& t) {
            QStringList out;
            for (t.first(); !t.eof(); t.next())
                out << t.fieldByName("No").asString();
            return out;
        };
        // The index and the link are set before opening, in the same way for the cursor under test
        // and for the fresh one, so a difference can only come from the inserts.
        auto open = [&](Table& t, bool linked) {
            t.setIndexFieldNames(linked ? "Gono;GDate" : "Damdang;OutPay");
            if (linked)
                t.setMasterSource(&master, "Gono");
            t.open();
        };
        Table detail(db.get(), "Inout");
        // The second pass starts with the ten rows of the first still in the table, so its rows
        // are placed among others from the start.
        for (bool linked : {true, false}) {
            Table t(db.get(), "Inout");
            open(t, linked);
            for (int i = 0; i < rows.size(); ++i) {
                t.append();
                t.fieldByName("Gono").setAsString("00007");
                t.fieldByName("GDate").setValue(rows[i].first);
                t.fieldByName("Damdang").setValue(rows[i].second);
                // Cycles through 0, 1000.5 and 2001. Rows 1 and 7, Kim and kim, both get 1000.5
                // and so tie on both fields if case is ignored.
                t.fieldByName("OutPay").setAsFloat(i % 3 * 1000.5);
                t.post();
                // Opened anew after each post, so a misplaced row is caught at the insert that
                // caused it.
                Table fresh(db.get(), "Inout");
                open(fresh, linked);
                QCOMPARE(ids(t), ids(fresh));
            }
        }
        open(detail, true);
        // A row typed for another customer leaves this customer's list.
        const int before = detail.recordCount();
        detail.append();
        // append() had already filled in 00007 from the master; this overwrites it, so the posted
        // row no longer matches the link.
        detail.fieldByName("Gono").setAsString("00008");
        detail.post();
        QCOMPARE(detail.recordCount(), before);
    }

    void badInputIsRefusedAndNothingWritten_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Eleven syllables at two bytes each make 22 bytes, two over the limit of 20.
        QTest::newRow("text over its bytes") << "Name" << QString("가나다라마바사아자차카") << "20바이트";
        // Two syllables are four bytes, so a field of two bytes takes just one.
        QTest::newRow("two-byte limit") << "Sex" << QString("남자") << "2바이트";
        // The four UTF-8 bytes are one emoji, a character windows-949 does not have; the name is
        // short enough, so length is not the reason.
        QTest::newRow("outside windows-949") << "Name" << QString::fromUtf8("홍\xF0\x9F\x90\xB6") << "저장할 수 없는 문자";
        // Neither the thousands separator nor the unit is stripped from typed text.
        QTest::newRow("not a number") << "MiPay" << QString("12,000원") << "숫자가 아닙니다";
        // As text, 3.5 is refused by an integer field; setAsFloat() rounds instead, as
        // numbersAndNulls() shows.
        QTest::newRow("not an integer") << "Nai" << QString("3.5") << "정수가 아닙니다";
        // 7 would be a valid number; it is the field that refuses any typed value.
        QTest::newRow("auto field") << "No" << QString("7") << "읽기 전용";
    }
    void badInputIsRefusedAndNothingWritten()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        Table t(db.get(), "Gomast");
        t.open();
        addCustomer(t, "00001", "원래");
        t.edit();
        try {
            t.fieldByName(field).setAsString(value);
            QFAIL("accepted bad input");
        } catch (const Error& e) {
            // Only the telling part of the message is compared, so the wording around it may
            // change.
            QVERIFY2(e.text().contains(expected), qPrintable(e.text()));
        }
        // The refused value never reached the row, so the edit is still open and can be posted.
        t.post();
        // MiPay and Nai were never set and stay NULL on disk, not 0 or empty text.
        QCOMPARE(diskRows(file, "SELECT Gono, Name, MiPay, Nai, No FROM Gomast"), QVariantList({"00001|원래|<null>|<null>|1"}));
    }

    void limitsCountWindows949Bytes()
    {
        Table t(db.get(), "Gomast");
        t.open();
        t.append();
        t.fieldByName("Sex").setAsString("남");                   // one syllable fills text(2)
        t.fieldByName("Name").setAsString("가나다라마바사아자차"); // 10 syllables = 20 bytes
        t.fieldByName("Email").setAsString("똠");                  // an extended syllable is still two bytes
        t.post();
        // Twenty bytes are ten characters in a QString; the limit itself is still allowed and
        // nothing was cut off.
        QCOMPARE(t.fieldByName("Name").asString().size(), 10);
    }

    void stateRules()
    {
        Table t(db.get(), "Gomast");
        QVERIFY_THROWS_EXCEPTION(Error, t.fieldByName("Gono").asString()); // closed: no fields yet
        t.open();
        QVERIFY_THROWS_EXCEPTION(Error, t.post());                          // not editing
        addCustomer(t, "00001", "A");
        QVERIFY_THROWS_EXCEPTION(Error, t.fieldByName("Name").setAsString("B")); // browse
        // A wrong name throws here, while findField() answers with an invalid field that the
        // caller can test.
        QVERIFY_THROWS_EXCEPTION(Error, t.fieldByName("Nmae"));
        QVERIFY(!t.findField("Nmae").isValid());
        QVERIFY(t.findField("name").isValid()); // names ignore case

        t.edit();
        t.fieldByName("Name").setAsString("B");
        t.cancel();
        QCOMPARE(t.fieldByName("Name").asString(), QString("A"));

        // Moving away from a changed row saves it, as the screens expect.
        addCustomer(t, "00002", "C");
        t.first();
        t.edit();
        t.fieldByName("Name").setAsString("A2");
        // There is no post() here: next() saves the edit before it moves, and the file must show
        // it.
        t.next();
        QCOMPARE(diskValue(file, "SELECT Name FROM Gomast WHERE Gono='00001'"), QString("A2"));

        // Edit on an empty table starts a new row.
        Table s(db.get(), "Style");
        s.open();
        s.edit();
        QCOMPARE(s.state(), Table::State::Insert);
        // The cancelled row is gone and the table is empty again, so there is nothing for
        // deleteRecord() to delete.
        s.cancel();
        QVERIFY_THROWS_EXCEPTION(Error, s.deleteRecord());
    }

    void numbersAndNulls()
    {
        Table t(db.get(), "Gomast");
        t.open();
        t.append();
        t.fieldByName("Gono").setAsString("00001");
        t.post();
        QCOMPARE(t.fieldByName("MiPay").asFloat(), 0.0); // NULL reads as 0
        // The same NULL is 0 as a number and empty as text, so a caller that must tell NULL from 0
        // cannot go by asFloat().
        QCOMPARE(t.fieldByName("MiPay").asString(), QString());
        t.edit();
        t.fieldByName("MiPay").setAsString("12000.5");
        t.fieldByName("Incount").setAsInteger(3);
        // An integer field rounds a fraction given as a number: 2.6 is stored as 3.
        t.fieldByName("Nai").setAsFloat(2.6);
        t.post();
        QCOMPARE(t.fieldByName("MiPay").asFloat(), 12000.5);
        QCOMPARE(t.fieldByName("Nai").asInteger(), 3);
        t.edit();
        t.fieldByName("MiPay").setAsFloat(-1234567.0);
        t.post();
        // displayText() adds the separators and keeps the sign; asString() is the plain value.
        QCOMPARE(t.fieldByName("MiPay").displayText(), QString("-1,234,567"));
    }

    void deleteMovesToNextAndIsOnDisk()
    {
        Table t(db.get(), "Gomast");
        t.open();
        for (const char* g : {"00001", "00002", "00003"})
            addCustomer(t, g, g);
        t.first();
        t.next();
        t.deleteRecord();
        // The second of three rows was deleted, so the one after it moved up and is current.
        QCOMPARE(t.fieldByName("Gono").asString(), QString("00003"));
        t.deleteRecord(); // the last row: the one before becomes current
        QCOMPARE(t.fieldByName("Gono").asString(), QString("00001"));
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(diskValue(file, "SELECT group_concat(Gono) FROM (SELECT Gono FROM Gomast ORDER BY No)"), QString("00001"));
    }

    void bookmarks()
    {
        Table t(db.get(), "Gomast");
        t.open();
        for (const char* g : {"00001", "00002", "00003"})
            addCustomer(t, g, g);
        t.setRecNo(2);
        const auto mark = t.bookmark();
        t.first();
        // first() had moved to 00001, so arriving at 00002 shows that the mark and not the
        // position was used.
        t.gotoBookmark(mark);
        QCOMPARE(t.fieldByName("Gono").asString(), QString("00002"));
        t.deleteRecord();
        // 00003 now stands at position 2, yet the mark is invalid: it belongs to the deleted row,
        // not to the place.
        QVERIFY(!t.bookmarkValid(mark));
        QVERIFY_THROWS_EXCEPTION(Error, t.gotoBookmark(mark));
    }

    void transactionRollbackLeavesNothing()
    {
        Table t(db.get(), "Gomast");
        Table inout(db.get(), "Inout");
        t.open();
        // No master is set, so this cursor would show a history row of any customer left over from
        // the rollback.
        inout.open();
        addCustomer(t, "00001", "before");
        // Attached after the first customer was posted, so that post is not counted.
        QSignalSpy resets(&t, &DataSet::rowsReset);
        try {
            // A Transaction that goes out of scope without commit() rolls back.
            Transaction tx(*db);
            addCustomer(t, "00002", "half");
            t.first();
            t.edit();
            t.fieldByName("Name").setAsString("changed");
            t.post();
            addHistory(inout, "00001", "2026-12-15", 1000);
            // The throw ends the scope of tx, so the rollback is done before the catch block is
            // entered.
            throw Error("중간에 실패");
        } catch (const Error&) {
        }
        // Open cursors show the disk again, not the rows that were undone.
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.fieldByName("Name").asString(), QString("before"));
        QCOMPARE(inout.recordCount(), 0);
        // Views have to be told as well: at least one reset must have been signalled since the spy
        // was attached.
        QVERIFY(resets.count() > 0);
        QCOMPARE(diskValue(file, "SELECT count(*) FROM Gomast"), QString("1"));
        QCOMPARE(diskValue(file, "SELECT count(*) FROM Inout"), QString("0"));

        {
            Transaction tx(*db);
            addCustomer(t, "00002", "kept");
            {
                Transaction inner(*db); // an inner failure undoes only its own part
                addCustomer(t, "00003", "dropped");
            }
            // The inner part was undone when its scope closed, so the commit covers 00002 but not
            // 00003.
            tx.commit();
        }
        QCOMPARE(diskValue(file, "SELECT group_concat(Gono) FROM (SELECT Gono FROM Gomast ORDER BY No)"), QString("00001,00002"));
    }

    // A grid asks for cells while it paints; a read that fails there must not
    // throw through the event loop. It is reported once, after the paint.
    void modelReadFailureIsReportedOnceNotThrown()
    {
        for (int i = 1; i <= 3; ++i)
            db->exec("INSERT INTO Gomast (Gono, Name) VALUES (?, ?)", {QString("0000%1").arg(i), QString("고객%1").arg(i)});
        Table t(db.get(), "Gomast");
        t.open();
        TableModel model(&t);
        QSignalSpy failures(&model, &TableModel::readFailed);
        // The cursor knows its three rows from opening; the cells of rows that are not current are
        // read when asked for.
        QVERIFY(model.rowCount() == 3);
        {
            Database other(file);
            // Dropped through another connection, so t still counts three rows but can no longer
            // read them.
            other.exec("DROP TABLE Gomast");
        }
        for (int row = 1; row < 3; ++row) // row 1 is the current one, already read
            for (int col = 0; col < model.columnCount(); ++col) {
                QVariant v;
                try {
                    v = model.data(model.index(row, col));
                } catch (...) {
                    QFAIL("data() let an exception out");
                }
                // A cell that cannot be read gives an invalid value, which a view shows as empty.
                QVERIFY(!v.isValid());
            }
        QCOMPARE(failures.count(), 0); // not from inside the paint
        // The report waits for the event loop, which this macro runs; the many failed cells of
        // both rows must add up to one report.
        QTRY_COMPARE(failures.count(), 1);
        QVERIFY(!failures.first().first().toString().isEmpty());
        // One more failure after the report, with the event loop given its turn, must not produce
        // a second one.
        model.data(model.index(2, 0));
        QCoreApplication::processEvents();
        QCOMPARE(failures.count(), 1);
    }

    void integerPrimaryKeyMustBeGiven()
    {
        Table t(db.get(), "Sangpum");
        t.open();
        t.append();
        t.fieldByName("SangPumName").setAsString("사료");
        // SQLite would choose a number itself for an INTEGER PRIMARY KEY left NULL; the table
        // refuses the post instead. The row stays in editing, so the code can be filled in and
        // posted again.
        QVERIFY_THROWS_EXCEPTION(Error, t.post());
        t.fieldByName("SangpumCode").setAsInteger(12);
        t.post();
        t.append();
        t.fieldByName("SangpumCode").setAsInteger(12);
        QVERIFY_THROWS_EXCEPTION(Error, t.post()); // duplicate key
        // The refused row is still being edited and has to be dropped; just the first one counts.
        t.cancel();
        QCOMPARE(t.recordCount(), 1);
        QVERIFY(t.findKey({12}));
    }

    void emptyTableAndRefresh()
    {
        Table t(db.get(), "Clinictmp");
        Table other(db.get(), "Clinictmp");
        t.open();
        other.open();
        t.append();
        t.fieldByName("ClinicName").setAsString("접종");
        t.post();
        QCOMPARE(other.recordCount(), 0); // another cursor sees it after a refresh
        // refresh() reads the rows again; until then the other cursor keeps the order it read when
        // it opened.
        other.refresh();
        QCOMPARE(other.recordCount(), 1);
        t.emptyTable();
        QCOMPARE(t.recordCount(), 0);
        QCOMPARE(diskValue(file, "SELECT count(*) FROM Clinictmp"), QString("0"));
        t.append();
        // Posts a row with no field set, so that there is something to empty after closing.
        t.post();
        t.close(); // work tables are emptied closed, too
        // Works without opening the table again.
        t.emptyTable();
        QCOMPARE(diskValue(file, "SELECT count(*) FROM Clinictmp"), QString("0"));
    }

    void queryBindsValuesAndTypesSums()
    {
        Table t(db.get(), "Inout");
        t.open();
        addHistory(t, "00001", "2026-01-01", 1200000);
        addHistory(t, "00001", "2026-02-01", 34567);
        // The quote would end a string literal if values were pasted into the SQL; as a bound
        // value it is plain text.
        addHistory(t, "O'Neil", "2026-02-01", 1);
        Query q(db.get());
        q.setSql("SELECT Gono, SUM(OutPay) AS Total, COUNT(*) AS Cnt FROM Inout\nWHERE GDate >= :sdate AND Gono = :gono\nGROUP BY Gono");
        q.setParam("sdate", "2026-01-01");
        q.setParam("gono", "O'Neil");
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.fieldByName("Total").asFloat(), 1.0);
        // Only this parameter changes; sdate keeps its value, and open() runs the query again
        // without a close().
        q.setParam("gono", "00001");
        q.open();
        // The sum of the two rows for 00001: 1200000 + 34567 = 1234567.
        QCOMPARE(q.fieldByName("Total").asFloat(), 1234567.0);
        // A computed column has no declared type in the database, so Integer must be worked out
        // for the count.
        QCOMPARE(q.fieldByName("Cnt").type(), FieldType::Integer);
        QVERIFY_THROWS_EXCEPTION(Error, q.fieldByName("Total").setAsFloat(1)); // results are read-only

        // Positional-looking names, as older report queries write them.
        Query numbered(db.get());
        // One name is part of the other, so names have to be matched whole: 0 must not be replaced
        // inside P0.
        numbered.setSql("SELECT COUNT(*) AS Cnt FROM Inout WHERE Gono = :0 AND GDate >= :P0");
        numbered.setParam("0", "00001");
        // A name may be given with or without its colon.
        numbered.setParam(":P0", "2026-02-01");
        numbered.open();
        // Of the two rows for 00001 only the February one is on or after the given date. With the
        // values swapped between the names the count would be 0.
        QCOMPARE(numbered.fieldByName("Cnt").asInteger(), 1);

        Query missing(db.get());
        missing.setSql("SELECT * FROM Inout WHERE Gono = :gono");
        // A parameter without a value stops the query; it is not quietly taken as NULL, which
        // would match no row.
        QVERIFY_THROWS_EXCEPTION(Error, missing.open());

        Query upd(db.get());
        upd.setSql("UPDATE Inout SET Bigo = :b WHERE Gono = :g");
        upd.setParam("b", "비고");
        upd.setParam("g", "00001");
        // execSql() returns the number of rows changed, here the two of customer 00001.
        QCOMPARE(upd.execSql(), 2);
    }
};

QTEST_GUILESS_MAIN(TstTable)
#include "tst_table.moc"
