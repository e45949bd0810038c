// Customer numbers, the home telephone and renumbering.
#include "DiskReader.h"
#include "ShopFixture.h"
#include "ShopRows.h"
#include "customers/CustomerRules.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QTest>
#include <memory>

using namespace store;

namespace {
// Every table that holds a customer number, reservations included.
const QStringList kNumbered{"Gomast", "Inout", "Pet", "InoutChk", "SangpumOut", "Hotel", "Clinic", "Cross", "Yeyak"};
const QStringList kHistory{"Inout", "Pet", "InoutChk", "SangpumOut", "Hotel", "Clinic", "Cross"};
} // namespace

// Tests how customer numbers are made, formatted and changed, always against a fresh shop
// database. Rows are put in by SQL, the Dm tables are refreshed so they see them, a customer
// function is called, and the outcome is checked twice: in the file through disk() or snapshot(),
// and in the Dm tables that feed the screen. The two can rightly differ while a row is being
// edited, and much of the renumbering part is about which changes are already stored and which are
// still pending.
class TstCustRules : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ShopFixture> fixture;
    QString dbFile;

    // Reads through the file path and not through Dm, so a value still pending in an edited row
    // doesn't show up here.
    QString disk(const QString& sql) const { return diskValue(dbFile, sql); }

    // The whole of every numbered table, as a second reader sees it.
    QString snapshot() const
    {
        // Each row is prefixed with its table and read in rowid order, so two snapshots are equal
        // only if no numbered table gained, lost or changed a row. The tests for refused and
        // failed calls rely on this.
        QStringList out;
        for (const QString& t : kNumbered)
            for (const QVariant& r : diskRows(dbFile, QString("SELECT * FROM \"%1\" ORDER BY rowid").arg(t)))
                out << t + ":" + r.toString();
        return out.join('\n');
    }

    // An invalid QVariant stores NULL. The refresh is needed because the SQL goes past DbSetup,
    // which would otherwise keep the old value.
    void setReadEnd(const QVariant& v)
    {
        Dm->db()->exec("UPDATE Setup SET ReadEnd = ?", {v});
        Dm->DbSetup->refresh();
    }

    void addCustomer(const QString& gono, const QString& name)
    {
        Dm->db()->exec("INSERT INTO Gomast (Gono, Name) VALUES (?, ?)", {gono, name});
    }

    // A customer with one row in every history table and a reservation.
    void addHistory(const QString& gono)
    {
        // A table name can't be a bound parameter, so it is put into the text; the number is
        // bound.
        for (const QString& t : kHistory)
            Dm->db()->exec(QString("INSERT INTO \"%1\" (Gono, Name) VALUES (?, 'x')").arg(t), {gono});
        Dm->db()->exec("INSERT INTO Yeyak (gono, gName) VALUES (?, 'x')", {gono});
    }

    // Two customers with histories; the first one current.
    void twoCustomers()
    {
        addCustomer("00001", "홍길동");
        addCustomer("00002", "김영희");
        addHistory("00001");
        addHistory("00002");
        // The rows came in by SQL, so the tables have to be read again before a key can be found
        // in them.
        refreshAll();
        // findKey looks up its value in the active index, so the index on the number has to be
        // chosen first.
        Dm->DbGomast->setIndexName("IGONO");
        QVERIFY(Dm->DbGomast->findKey({"00001"}));
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ShopFixture>();
        dbFile = fixture->dbFile;
    }
    void cleanup()
    {
        fixture.reset();
    }

    // ---- numbering ---------------------------------------------------------------

    void nextNumber_data()
    {
        QTest::addColumn<QVariant>("readEnd");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty table, width 8") << QVariant(8) << QStringList{} << "00000001";
        // The last number is the greatest, not the one inserted last: 00123 stands between two
        // smaller ones and is followed by 00124.
        QTest::newRow("width 5 after 00123") << QVariant(5) << QStringList{"00009", "00123", "00010"} << "00124";
        // 0012399 sorts after 00123 and so is the last number. Cut to five characters it is 00123
        // again, and one more gives 00124, not 12400.
        QTest::newRow("a longer last number: its first five") << QVariant(5) << QStringList{"00123", "0012399"}
                                                               << "00124";
        QTest::newRow("ReadEnd empty: width 8") << QVariant() << QStringList{"00000041"} << "00000042";
        // A fraction is not rounded or cut to 5; it counts as no width at all, and 8 is used.
        QTest::newRow("ReadEnd a fraction: width 8") << QVariant(5.5) << QStringList{} << "00000001";
        QTest::newRow("ReadEnd 0: width 8") << QVariant(0) << QStringList{"00000007"} << "00000008";
    }
    void nextNumber()
    {
        QFETCH(QVariant, readEnd);
        QFETCH(QStringList, numbers);
        QFETCH(QString, expected);
        // The width has to be set before numberWidth() is called below, since ReadEnd decides how
        // many digits the new number gets.
        setReadEnd(readEnd);
        for (const QString& n : numbers)
            addCustomer(n, "고객");
        QCOMPARE(customer::nextNumber(customer::numberWidth()), expected);
    }

    void unreadableLastNumberCreatesNoCustomer()
    {
        setReadEnd(5);
        addCustomer("00001", "홍길동");
        addCustomer("A0002", "카드고객"); // letters sort after digits: the last number
        refreshAll();
        const QString before = snapshot();
        try {
            // The number is worked out as an argument, so the error leaves nextNumber before
            // appendNewCustomer is entered and no new row is begun.
            customer::appendNewCustomer(customer::nextNumber(customer::numberWidth()), "새고객");
            QFAIL("a number was made from 'A0002'");
        } catch (const Error& e) {
            // The message must name the number that could not be read, so that the user can find
            // that customer.
            QVERIFY2(e.text().contains("A0002"), qPrintable(e.text()));
        }
        // A table left in edit or insert state would carry a half-made customer into the next
        // action.
        QVERIFY(!Dm->DbGomast->editing());
        QCOMPARE(snapshot(), before);
    }

    void newCustomerRecord()
    {
        addCustomer("00001", "홍길동");
        refreshAll();
        // This only opens a new row with its defaults filled in; nothing reaches the file until
        // post() below.
        customer::appendNewCustomer("00002", "김영희");
        QCOMPARE(Dm->DbGomast->state(), Table::State::Insert);
        Dm->DbGomast->post();
        // Only the number and the name were passed in, so the rest are defaults: Incount starts at
        // 1.0, the money fields and Nai at zero, and both dates are the same day.
        QCOMPARE(disk("SELECT Name, Incount, IssueCnt, Outpay, BonusJanPay, MiPay, FirstDate, LastDate, Dmto, Dmyn, Nai "
                      "FROM Gomast WHERE Gono = '00002'"),
                 QString("김영희|1.0|0|0.0|0.0|0.0|2026-12-15|2026-12-15|자택|발송함|0"));
    }

    void formatNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected"); // null: refused
        QTest::newRow("padded") << "123" << 5 << "00123";
        QTest::newRow("blanks around") << " 42 " << 8 << "00000042";
        // Leading zeros don't count towards the width: 0000042 is reduced to 42 and padded again
        // to 00042, although seven characters were typed.
        QTest::newRow("leading zeros") << "0000042" << 5 << "00042";
        // A number that is too wide comes back whole and is not cut, which could turn it into
        // another customer's number. Refusing it is left to renumber().
        QTest::newRow("wider than the width") << "123456" << 5 << "123456";
        QTest::newRow("letters") << "12a" << 5 << QString();
        QTest::newRow("negative") << "-5" << 5 << QString();
        QTest::newRow("empty") << "" << 5 << QString();
        // These are digits in Unicode, but a number stored with them would not equal the same
        // number in ASCII digits, so they are refused.
        QTest::newRow("full-width digits") << "１２" << 5 << QString();
    }
    void formatNumber()
    {
        QFETCH(QString, typed);
        QFETCH(int, width);
        QFETCH(QString, expected);
        const std::optional<QString> got = customer::formatNumber(typed, width);
        // A null expectation means refusal, which is why the data uses QString() and not "": an
        // empty string is not null and would ask for a value.
        QCOMPARE(got.has_value(), !expected.isNull());
        if (got)
            QCOMPARE(*got, expected);
    }

    void composeTel1_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full") << QStringList{"02", "123", "4567"} << "02)123-4567";
        // The marks are written even with nothing between them, so three empty parts give ")-" and
        // not an empty string.
        QTest::newRow("empty parts keep their marks") << QStringList{"", "", ""} << ")-";
    }
    void composeTel1()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, expected);
        QCOMPARE(customer::composeTel1(parts[0], parts[1], parts[2]), expected);
    }

    // ---- renumbering -------------------------------------------------------------

    void renumberCarriesTheHistory_data()
    {
        QTest::addColumn<QString>("typed");
        // Both forms must end at 00009. The test doesn't call setReadEnd, so the five digits come
        // from the width the fixture starts with.
        QTest::newRow("as stored") << "00009";
        QTest::newRow("short: padded to the width") << " 9 ";
    }
    void renumberCarriesTheHistory()
    {
        QFETCH(QString, typed);
        twoCustomers();
        customer::renumber("00001", typed);

        QCOMPARE(disk("SELECT Name FROM Gomast WHERE Gono = '00009'"), QString("홍길동"));
        QCOMPARE(disk("SELECT count(*) FROM Gomast WHERE Gono = '00001'"), QString("0"));
        // The counts have to be checked for both customers: an update without its condition on the
        // old number would also move the row of 00002.
        for (const QString& t : kHistory) {
            QCOMPARE(disk(QString("SELECT count(*) FROM \"%1\" WHERE Gono = '00009'").arg(t)), QString("1"));
            QCOMPARE(disk(QString("SELECT count(*) FROM \"%1\" WHERE Gono = '00001'").arg(t)), QString("0"));
            QCOMPARE(disk(QString("SELECT count(*) FROM \"%1\" WHERE Gono = '00002'").arg(t)), QString("1"));
        }
        // Reservations are deliberately left out of the move: the one made under 00001 still
        // carries that number afterwards.
        QCOMPARE(disk("SELECT group_concat(gono) FROM Yeyak"), QString("00001,00002"));

        // The screen follows: the customer under its new number, with its rows.
        QCOMPARE(Dm->DbGomast->state(), Table::State::Browse);
        QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), QString("00009"));
        // These lists show only the current customer's rows. One row under 00009 proves that they
        // were read again for the new number; with the old one they would be empty.
        for (Table* t : {Dm->DbPet, Dm->DbInout, Dm->DbSangpumOut, Dm->DbInoutChk, Dm->DbClinic, Dm->DbCross})
            QVERIFY2(t->recordCount() == 1 && t->fieldByName("Gono").asString() == "00009", qPrintable(t->name()));
        // The hotel list holds the guests of all customers, so a count of one can't be expected;
        // finding the number in it is enough.
        QVERIFY(Dm->DbHotel->locate("Gono", "00009"));
    }

    void renumberRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("another customer's") << "00002" << "이미 있는 번호입니다.\r\r다른 번호를 입력하세요";
        // The customer's own number is treated as taken like any other, so renumbering to the same
        // number is an error and not a silent success.
        QTest::newRow("its own") << "00001" << "이미 있는 번호입니다.\r\r다른 번호를 입력하세요";
        // The check for a taken number comes after padding: "2" becomes 00002, which exists.
        // Comparing the typed text would let it through.
        QTest::newRow("another's, typed short") << "2" << "이미 있는 번호입니다.\r\r다른 번호를 입력하세요";
        QTest::newRow("empty") << "" << "새 번호를 입력하세요.";
        // Blanks are trimmed before the check for empty input, so they get the same message as an
        // empty field and not the one about digits.
        QTest::newRow("blanks") << "   " << "새 번호를 입력하세요.";
        QTest::newRow("letters") << "0000A" << "고객번호는 숫자로만 입력하세요.";
        QTest::newRow("SQL in it") << "1' OR '1'='1" << "고객번호는 숫자로만 입력하세요.";
        // formatNumber returns six digits unchanged at width 5, so this refusal is a separate
        // check on the length.
        QTest::newRow("wider than a card gives") << "123456" << "고객번호는 5자리까지 입력할 수 있습니다.";
    }
    void renumberRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        twoCustomers();
        const QString before = snapshot();
        try {
            customer::renumber("00001", typed);
            QFAIL("renumbering was not refused");
        } catch (const Error& e) {
            QCOMPARE(e.text(), message);
        }
        QCOMPARE(snapshot(), before);
        // After a refusal the same customer must still be current and its pet list still filled,
        // as the user goes on from there.
        QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), QString("00001"));
        QCOMPARE(Dm->DbPet->recordCount(), 1);
    }

    // Under the member dialog the row is being edited: only the number is
    // committed, the rest stays pending for the dialog to save or cancel.
    void renumberWhileEditingKeepsThePendingChanges_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("then saved") << true;
        QTest::newRow("then cancelled") << false;
    }
    void renumberWhileEditingKeepsThePendingChanges()
    {
        QFETCH(bool, save);
        twoCustomers();
        Table* g = Dm->DbGomast;
        // The row has to be in edit state with a changed name before renumber() is called; that is
        // the situation under test.
        g->edit();
        g->fieldByName("Name").setAsString("홍길순");
        customer::renumber("00001", "00007");

        QCOMPARE(g->state(), Table::State::Edit);
        QCOMPARE(g->fieldByName("Gono").asString(), QString("00007"));
        QCOMPARE(g->fieldByName("Name").asString(), QString("홍길순"));
        // The new number is stored together with the old name: the name typed above must not be
        // written along with it. LIKE '홍%' fits both spellings, so the same query works before and
        // after saving.
        QCOMPARE(disk("SELECT Gono || Name FROM Gomast WHERE Name LIKE '홍%'"), QString("00007홍길동"));
        QCOMPARE(disk("SELECT count(*) FROM Pet WHERE Gono = '00007'"), QString("1"));

        // Saving adds the pending name to the new number. Cancelling brings back 홍길동 but keeps
        // 00007, because the number was already committed and the history has moved with it; going
        // back to 00001 would part the two.
        if (save)
            g->post();
        else
            g->cancel();
        QCOMPARE(disk("SELECT Gono || Name FROM Gomast WHERE Name LIKE '홍%'"),
                 QString(save ? "00007홍길순" : "00007홍길동"));
        // Posting must update the renumbered row and not add a second one.
        QCOMPARE(disk("SELECT count(*) FROM Gomast"), QString("2"));
    }

    void failedRenumberingChangesNothing()
    {
        twoCustomers();
        // The last history table refuses: the ones before it must not stay changed.
        Dm->db()->exec("CREATE TRIGGER refuse BEFORE UPDATE ON \"Cross\" BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        Table* g = Dm->DbGomast;
        g->edit();
        g->fieldByName("Name").setAsString("홍길순");
        // Taken after the edit has begun, but the pending name is not in it, since only stored
        // rows are read.
        const QString before = snapshot();
        QVERIFY_THROWS_EXCEPTION(Error, customer::renumber("00001", "00007"));
        QCOMPARE(snapshot(), before);
        // The dialog's unsaved change is still there to save or drop.
        QCOMPARE(g->state(), Table::State::Edit);
        QCOMPARE(g->fieldByName("Name").asString(), QString("홍길순"));
        // The number in the edited row must go back as well; otherwise a later save would store
        // 00007 while the history stays under 00001.
        QCOMPARE(g->fieldByName("Gono").asString(), QString("00001"));
        QCOMPARE(Dm->DbInout->fieldByName("Gono").asString(), QString("00001"));
    }

    // A customer not saved yet has no history: the number changes in the
    // pending row, and cancelling still leaves no customer behind.
    void renumberANewCustomer_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("then saved") << true;
        QTest::newRow("then cancelled") << false;
    }
    void renumberANewCustomer()
    {
        QFETCH(bool, save);
        twoCustomers();
        // Rows left under the next number by a customer deleted long ago.
        addHistory("00003");
        // Remembers exactly which rows were there, so that the check below notices a row that was
        // moved or replaced and not only a changed count.
        const QString stray = disk("SELECT group_concat(rowid) FROM Inout WHERE Gono = '00003'");
        Table* g = Dm->DbGomast;
        // The next number comes from the customers alone: Gomast ends at 00002, so the new
        // customer gets 00003 although history rows with that number exist.
        customer::appendNewCustomer(customer::nextNumber(customer::numberWidth()), "신규");
        QCOMPARE(g->fieldByName("Gono").asString(), QString("00003"));

        // A pending row is checked against the stored customers too, and a refusal leaves its
        // number as it was.
        QVERIFY_THROWS_EXCEPTION(Error, customer::renumber("00003", "00002"));
        QCOMPARE(g->fieldByName("Gono").asString(), QString("00003"));

        customer::renumber("00003", "00050");
        QCOMPARE(g->state(), Table::State::Insert);
        QCOMPARE(g->fieldByName("Gono").asString(), QString("00050"));
        // Still two customers on disk: changing the number must not save the new row by the way.
        QCOMPARE(disk("SELECT count(*) FROM Gomast"), QString("2"));
        // The leftover rows belong to somebody else. Moving them to 00050 would give the new
        // customer a stranger's history.
        QCOMPARE(disk("SELECT group_concat(rowid) FROM Inout WHERE Gono = '00003'"), stray);

        // Posting makes the third customer, under 00050; cancelling drops the row and leaves the
        // first two.
        if (save)
            g->post();
        else
            g->cancel();
        QCOMPARE(disk("SELECT count(*) FROM Gomast WHERE Gono = '00050' AND Name = '신규'"), QString(save ? "1" : "0"));
        QCOMPARE(disk("SELECT count(*) FROM Gomast"), QString(save ? "3" : "2"));
    }
};

QTEST_GUILESS_MAIN(TstCustRules)
#include "tst_custrules.moc"
