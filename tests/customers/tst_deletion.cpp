// Deleting a customer with everything under its number, and taking one
// history row back out of the customer's totals.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "ShopRows.h"
#include "customers/Deletion.h"
#include "platform/Prompter.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QTest>
#include <memory>

using namespace store;

namespace {
// Every table the cascade empties for a customer, in its order.
const QStringList kHistory{"Inout", "Pet", "InoutChk", "SangpumOut", "Hotel", "Clinic", "Cross"};
} // namespace

// Tests the removal of one history row, which also takes its amounts off the customer and puts
// sold goods back in stock, and the removal of a customer with its history, which restores no
// stock. Each case inserts rows, calls reloadAll() so that the Dm tables see them, and only then
// selectCustomer(), because most history lists follow the current customer. Results are checked in
// the file and in the tables on screen. Failures are forced with a trigger that refuses a delete,
// to show that either the whole change happens or none of it.
class TstDeletion : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    // The fixture owns the object, so the pointer is valid only between init() and cleanup().
    ScriptedPrompter* prompts = nullptr;  // the fixture's, by the names the cases use
    QString dbFile;

    QString disk(const QString& sql) const { return diskValue(dbFile, sql); }
    int count(const QString& table, const QString& gono) const
    {
        return disk(QString("SELECT count(*) FROM \"%1\" WHERE Gono = '%2'").arg(table, gono)).toInt();
    }
    // Joins five fields into one string so that a single comparison covers them all, for example
    // 250000.0|10000.0|500000.0|4.0|2026-11-30. Numbers appear as SQLite writes reals, with a
    // decimal part. A NULL in one field would make the whole result NULL.
    QString totals(const QString& gono) const
    {
        return disk(QString("SELECT Outpay || '|' || BonusJanPay || '|' || MiPay || '|' || Incount || '|' || "
                            "LastDate FROM Gomast WHERE Gono = '%1'")
                        .arg(gono));
    }

    // Visits and last date are fixed, because taking a row back must leave both alone.
    void addCustomer(const QString& gono, double outpay, double bonus, double mipay)
    {
        insert("Gomast", {{"Gono", gono}, {"Name", "고객" + gono}, {"Outpay", outpay}, {"BonusJanPay", bonus},
                          {"MiPay", mipay}, {"Incount", 4}, {"LastDate", "2026-11-30"}});
    }

    // One row in each table the cascade covers, plus what it must leave.
    void addHistory(const QString& gono)
    {
        insert("Inout", {{"Gono", gono}, {"OutPay", 30000}});
        insert("Pet", {{"Gono", gono}, {"PetName", "초코"}, {"SalesPay", 300000}});
        insert("InoutChk", {{"Gono", gono}, {"OutPay", 50000}});
        // The two units matter to the cascade test: if the cascade put goods back, the stock would
        // rise from 5 to 7.
        insert("SangpumOut", {{"Gono", gono}, {"SangpumCode", 17}, {"Su", 2}, {"OutPay", 20000}});
        insert("Hotel", {{"Gono", gono}, {"PetName", "초코"}});
        insert("Clinic", {{"Gono", gono}, {"OutPay", 15000}});
        insert("Cross", {{"Gono", gono}, {"OutPay", 200000}});
        insert("Yeyak", {{"gono", gono}, {"YDate", "2026-12-20"}});
    }

    void reloadAll()
    {
        for (Table* t : Dm->tables())
            t->refresh();
    }

    // Has to follow reloadAll(): a row inserted by the test is not found before that. It also
    // decides which rows most of the history lists show.
    void selectCustomer(const QString& gono) { QVERIFY(Dm->DbGomast->locate("Gono", gono, false)); }

    // Returns null when no table has the name, so a misspelt name in the data has to be caught by
    // the caller.
    Table* dmTable(const QString& name) const
    {
        for (Table* t : Dm->tables())
            if (t->name() == name)
                return t;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        prompts = &fixture->prompts;
        dbFile = fixture->dbFile;
        // Product 17 with a stock of 5 is the starting point for the stock figures in the cases.
        insert("Sangpum", {{"SangpumCode", 17}, {"SangPumName", "사료 2kg"}, {"Jaego", 5}});
        // This entry mentions the customer only in its text and has no customer number, so the
        // cascade must leave it.
        insert("Account", {{"GDate", "2026-12-01"}, {"InOutText", "고객00001 입금"}, {"Inpay", 10000}});
    }
    void cleanup()
    {
        fixture.reset();
    }

    // ---- one history row ---------------------------------------------------------

    void takeBack_data()
    {
        // For the pet row the sums are 250,000 - 300,000 = -50,000, 10,000 - 3,000 = 7,000 and
        // 500,000 - 100,000 = 400,000. The InPay of 200,000 changes none of the totals.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("totalsAfter");   // Outpay|BonusJanPay|MiPay|Incount|LastDate
        QTest::addColumn<int>("stockAfter");

        // The customer starts at 250,000 | 10,000 | 500,000, visits 4, last 2026-11-30; stock 5.
        // A pet sale never raised Outpay, yet its price comes off it; negatives are stored as they come.
        QTest::newRow("pet") << "Pet"
                             << QVariantMap{{"SalesPay", 300000}, {"BonusPoint", 3000}, {"MiPay", 100000},
                                            {"InPay", 200000}}
                             << "-50000.0|7000.0|400000.0|4.0|2026-11-30" << 5;
        // 250,000 - 20,000 = 230,000 and 10,000 - 200 = 9,800, and the two units go back: 5 + 2 =
        // 7.
        QTest::newRow("goods, 2 units") << "SangpumOut"
                                        << QVariantMap{{"SangpumCode", 17}, {"Su", 2}, {"OutPay", 20000},
                                                       {"BonusPoint", 200}, {"MiPay", 0}}
                                        << "230000.0|9800.0|500000.0|4.0|2026-11-30" << 7;
        // A payment sits in the goods table but sold nothing. Product code 0 doesn't exist, which
        // must not be an error; only the 500 points come off, and the 50,000 paid leaves MiPay as
        // it was.
        QTest::newRow("payment, no such product") << "SangpumOut"
                                                  << QVariantMap{{"Ggubun", "입금"}, {"SangpumCode", 0},
                                                                 {"Su", 0}, {"OutPay", 0}, {"InPay", 50000},
                                                                 {"BonusPoint", 500}, {"MiPay", 0}}
                                                  << "250000.0|9500.0|500000.0|4.0|2026-11-30" << 5;
        QTest::newRow("grooming") << "Inout"
                                  << QVariantMap{{"OutPay", 30000}, {"BonusPoint", 600}, {"MiPay", 10000}}
                                  << "220000.0|9400.0|490000.0|4.0|2026-11-30" << 5;
        // Points are not rounded: 10,000 - 25.025 stays 9974.975.
        QTest::newRow("clinic, fractional points") << "Clinic"
                                                   << QVariantMap{{"OutPay", 1001}, {"BonusPoint", 25.025},
                                                                  {"MiPay", 1001}}
                                                   << "248999.0|9974.975|498999.0|4.0|2026-11-30" << 5;
        QTest::newRow("breeding") << "Cross"
                                  << QVariantMap{{"OutPay", 200000}, {"BonusPoint", 4000}, {"MiPay", 0}}
                                  << "50000.0|6000.0|500000.0|4.0|2026-11-30" << 5;
        QTest::newRow("hotel stay") << "InoutChk"
                                    << QVariantMap{{"OutPay", 90000}, {"BonusPoint", 900}, {"MiPay", 30000}}
                                    << "160000.0|9100.0|470000.0|4.0|2026-11-30" << 5;
        // A guest row carries no amounts, so it is deleted and the customer is left as it was.
        QTest::newRow("hotel guest, no totals") << "Hotel" << QVariantMap{{"PetName", "두부"}}
                                                << "250000.0|10000.0|500000.0|4.0|2026-11-30" << 5;
    }
    void takeBack()
    {
        QFETCH(QString, table);
        QFETCH(QVariantMap, row);
        QFETCH(QString, totalsAfter);
        QFETCH(int, stockAfter);

        addCustomer("00001", 250000, 10000, 500000);
        addCustomer("00002", 70000, 700, 7000);
        row["Gono"] = "00001";
        // The returned key is the row's No, by which the target is told apart from its twin below.
        const qint64 target = insert(table, row);
        // Another row of the same customer and one of another customer stay.
        QVariantMap sibling = row;
        // The twin has the same customer and the same amounts. A delete that matched on values
        // instead of No would remove both.
        const qint64 kept = insert(table, sibling);
        sibling["Gono"] = "00002";
        insert(table, sibling);
        reloadAll();
        selectCustomer("00001");
        Table* t = dmTable(table);
        QVERIFY(t);
        // deleteHistoryRow works on the row the table stands on, so the target has to be made
        // current, and that after the customer is selected.
        QVERIFY(t->locate("No", target));

        deletion::deleteHistoryRow(t);

        // The amounts come off once, although two equal rows existed.
        QCOMPARE(totals("00001"), totalsAfter);
        QCOMPARE(totals("00002"), QString("70000.0|700.0|7000.0|4.0|2026-11-30"));
        QCOMPARE(disk(QString("SELECT count(*) FROM \"%1\" WHERE No = %2").arg(table).arg(target)), QString("0"));
        QCOMPARE(disk(QString("SELECT count(*) FROM \"%1\" WHERE No = %2").arg(table).arg(kept)), QString("1"));
        QCOMPARE(count(table, "00002"), 1);
        QCOMPARE(disk("SELECT Jaego FROM Sangpum WHERE SangpumCode = 17").toDouble(), double(stockAfter));
        // What the screen shows is what is on disk.
        QCOMPARE(Dm->DbGomast->fieldByName("MiPay").asFloat(), totalsAfter.section('|', 2, 2).toDouble());
        QVERIFY(!Dm->DbGomast->editing());
        QVERIFY(!t->editing());
        // No question was asked: deleteHistoryRow deletes at once, and asking the user beforehand
        // is the caller's part.
        QVERIFY(prompts->entries.isEmpty());
    }

    void takeBackKeepsTheProductInView()
    {
        insert("Sangpum", {{"SangpumCode", 3}, {"SangPumName", "목줄"}, {"Jaego", 1}});
        addCustomer("00001", 0, 0, 0);
        insert("SangpumOut", {{"Gono", "00001"}, {"SangpumCode", 17}, {"Su", 3}});
        reloadAll();
        selectCustomer("00001");
        // The product on screen is made a different one from the product being returned, so a
        // cursor moved for the stock update would show.
        QVERIFY(Dm->DbSangpum->locate("SangpumCode", 3));
        deletion::deleteHistoryRow(Dm->DbSangpumOut);
        // 5 + 3 = 8 for product 17, while product 3 stays current with its own stock of 1.
        QCOMPARE(disk("SELECT Jaego FROM Sangpum WHERE SangpumCode = 17"), QString("8.0"));
        QCOMPARE(Dm->DbSangpum->fieldByName("SangpumCode").asInteger(), 3);
        QCOMPARE(Dm->DbSangpum->fieldByName("Jaego").asInteger(), 1);
    }

    // The customer is posted before the row goes: a failure at the delete
    // must take the customer's new totals and the stock back with it.
    void takeBackFailureChangesNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariantMap>("row");
        // With the goods row, both the stock and the customer's totals are at stake; the pet row
        // covers a table that has no stock to restore.
        QTest::newRow("goods") << "SangpumOut"
                               << QVariantMap{{"SangpumCode", 17}, {"Su", 2}, {"OutPay", 20000}, {"MiPay", 40000}};
        QTest::newRow("pet") << "Pet" << QVariantMap{{"SalesPay", 300000}, {"MiPay", 40000}};
    }
    void takeBackFailureChangesNothing()
    {
        QFETCH(QString, table);
        QFETCH(QVariantMap, row);
        addCustomer("00001", 250000, 10000, 500000);
        row["Gono"] = "00001";
        insert(table, row);
        reloadAll();
        selectCustomer("00001");
        // Taken from the file before the attempt, so it is the state a complete rollback must
        // bring back.
        const QString before = totals("00001");
        // A TEMP trigger exists only on the connection that made it, here the one the deletion
        // uses. RAISE(ABORT) makes the delete fail with an error.
        Dm->db()->exec(QString("CREATE TEMP TRIGGER refuse BEFORE DELETE ON \"%1\" BEGIN SELECT RAISE(ABORT, "
                               "'refused'); END")
                           .arg(table));

        QVERIFY_THROWS_EXCEPTION(Error, deletion::deleteHistoryRow(dmTable(table)));

        QCOMPARE(totals("00001"), before);
        QCOMPARE(count(table, "00001"), 1);
        QCOMPARE(disk("SELECT Jaego FROM Sangpum WHERE SangpumCode = 17"), QString("5.0"));
        // A rollback restores the file but not values already held in memory, so the tables are
        // checked too: MiPay must show 500,000 and not 460,000, and for goods the stock must show
        // 5 and not 7.
        QCOMPARE(Dm->DbGomast->fieldByName("MiPay").asFloat(), 500000.0);
        QCOMPARE(Dm->DbSangpum->fieldByName("Jaego").asFloat(), 5.0);
        QVERIFY(!Dm->DbGomast->editing());
        // A transaction left open would keep later changes from being committed.
        QCOMPARE(Dm->db()->transactionDepth(), 0);
    }

    void emptyListsDeleteNothing()
    {
        addCustomer("00001", 250000, 10000, 500000);
        reloadAll();
        selectCustomer("00001");
        const QString before = totals("00001");
        // With no current row there is nothing to take back, so each call must return without an
        // error and without touching the customer.
        for (Table* t : {Dm->DbPet, Dm->DbSangpumOut, Dm->DbInout, Dm->DbHotel})
            deletion::deleteHistoryRow(t);
        QCOMPARE(totals("00001"), before);

        // The same for a whole customer: with Gomast empty, deleteCustomer() has to return
        // quietly.
        Dm->db()->exec("DELETE FROM Gomast");
        reloadAll();
        deletion::deleteCustomer();
        QCOMPARE(Dm->DbGomast->recordCount(), 0);
    }

    // ---- the whole customer --------------------------------------------------------------

    void customerCascade()
    {
        addCustomer("00001", 250000, 10000, 500000);
        addCustomer("00002", 70000, 700, 7000);
        addHistory("00001");
        addHistory("00002");
        reloadAll();
        selectCustomer("00001");
        // Two rows, because the hotel list shows the guests of all customers and not only the
        // current one. After the cascade it must hold one.
        QCOMPARE(Dm->DbHotel->recordCount(), 2);

        deletion::deleteCustomer();

        QCOMPARE(disk("SELECT count(*) FROM Gomast WHERE Gono = '00001'"), QString("0"));
        // Each table is checked for both customers, so a delete that reached too far is noticed as
        // well as one that missed rows.
        for (const QString& t : kHistory) {
            QCOMPARE(count(t, "00001"), 0);
            QCOMPARE(count(t, "00002"), 1);
        }
        // Reservations stay although their customer is gone.
        QCOMPARE(disk("SELECT count(*) FROM Yeyak WHERE gono = '00001'"), QString("1"));
        QCOMPARE(disk("SELECT count(*) FROM Account"), QString("1"));
        QCOMPARE(disk("SELECT Jaego FROM Sangpum WHERE SangpumCode = 17"), QString("5.0")); // no stock back
        // The screen moves on to the next customer, and no list shows a deleted row.
        QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), QString("00002"));
        QCOMPARE(Dm->DbHotel->recordCount(), 1);
        // These lists follow the current customer, so their single row must now belong to 00002,
        // which shows that they were read again after the move.
        for (Table* t : {Dm->DbPet, Dm->DbInout, Dm->DbSangpumOut, Dm->DbInoutChk, Dm->DbClinic, Dm->DbCross}) {
            QCOMPARE(t->recordCount(), 1);
            QCOMPARE(t->fieldByName("Gono").asString(), QString("00002"));
        }
        QCOMPARE(Dm->db()->transactionDepth(), 0);
    }

    void customerCascadeFailureLeavesEverything_data()
    {
        QTest::addColumn<QString>("refusingTable");
        // In the order of kHistory, five tables are already emptied when Clinic refuses, so their
        // rows have to come back.
        QTest::newRow("in the middle") << "Clinic";
        QTest::newRow("the customer itself") << "Gomast";
    }
    void customerCascadeFailureLeavesEverything()
    {
        QFETCH(QString, refusingTable);
        addCustomer("00001", 250000, 10000, 500000);
        addHistory("00001");
        reloadAll();
        selectCustomer("00001");
        // The trigger is set after the rows are loaded and refuses only deletes, so the cascade
        // gets as far as this table before it fails.
        Dm->db()->exec(QString("CREATE TEMP TRIGGER refuse BEFORE DELETE ON \"%1\" BEGIN SELECT RAISE(ABORT, "
                               "'refused'); END")
                           .arg(refusingTable));

        QVERIFY_THROWS_EXCEPTION(Error, deletion::deleteCustomer());

        QCOMPARE(disk("SELECT count(*) FROM Gomast WHERE Gono = '00001'"), QString("1"));
        for (const QString& t : kHistory)
            QCOMPARE(count(t, "00001"), 1);
        // The lists show the rows again, too.
        QCOMPARE(Dm->DbGomast->fieldByName("Gono").asString(), QString("00001"));
        // These are the five tables emptied before Clinic, so they are the ones that could still
        // look empty on screen after the rollback.
        for (Table* t : {Dm->DbInout, Dm->DbPet, Dm->DbInoutChk, Dm->DbSangpumOut, Dm->DbHotel})
            QCOMPARE(t->recordCount(), 1);
        QCOMPARE(Dm->db()->transactionDepth(), 0);

        // Nothing is left locked: once the obstacle is gone it deletes.
        Dm->db()->exec("DROP TRIGGER refuse");
        // The second attempt runs on the same tables without a reload, so it succeeds only if the
        // failed one left no open transaction or edit behind.
        deletion::deleteCustomer();
        QCOMPARE(disk("SELECT count(*) FROM Gomast"), QString("0"));
    }

    // ---- questions ----------------------------------------------------------------------------

    void questions_data()
    {
        // The texts are compared character by character, including the leading blank in the pet
        // question and the two carriage returns.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("text");
        QTest::newRow("customer") << "Gomast" << "고객의 모든정보가 삭제됩니다.\r\r삭제할 까요?";
        QTest::newRow("pet") << "Pet" << " 선택된 동물정보가 삭제됩니다.\r\r삭제할 까요?";
        QTest::newRow("sales") << "SangpumOut" << "선택된 판매정보가 삭제됩니다.\r\r삭제할 까요?";
        QTest::newRow("grooming") << "Inout" << "선택된 시술정보가 삭제됩니다.\r\r삭제할 까요?";
        QTest::newRow("hotel guest") << "Hotel" << "선택된 동물 입실정보가 삭제됩니다.\r\r삭제할 까요?";
        QTest::newRow("clinic") << "Clinic" << "선택된 진료내역 정보가 삭제됩니다.\r\r삭제할 까요?";
        QTest::newRow("breeding") << "Cross" << "선택된 교배내역 정보가 삭제됩니다.\r\r삭제할 까요?";
        QTest::newRow("hotel history") << "InoutChk" << "선택된 동물호텔 이용 내역정보가 삭제됩니다.\r\r삭제할 까요?";
        // A table that isn't one of the customer's lists has no question. fromUtf8 turns a missing
        // text into a null string, which compares equal to the QString() expected here.
        QTest::newRow("not a customer list") << "Sangpum" << QString();
    }
    void questions()
    {
        QFETCH(QString, table);
        QFETCH(QString, text);
        // The question comes as UTF-8 bytes, so it has to be decoded as such before the Korean
        // text can be compared.
        QCOMPARE(QString::fromUtf8(deletion::question(dmTable(table))), text);
    }
};

QTEST_MAIN(TstDeletion)
#include "tst_deletion.moc"
