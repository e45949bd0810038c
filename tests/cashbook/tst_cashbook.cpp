// The cash book's rules: entry order within a day, the running balances, the
// period deletion with its carry row, and the account codes.
#include "DiskReader.h"
#include "ShopFixture.h"
#include "cashbook/CashBook.h"
#include "store/Database.h"
#include "store/Error.h"
#include <QSqlQuery>
#include <QTest>
#include <memory>

using namespace store;

// Runs the cash book functions on a new shop database for each test and checks the results mostly
// with SQL on the database file. Cash rows go in through add(), which leaves their balance empty;
// recalculate() then runs through the book by date and row number and fills Janpay. Tests that
// look at balances therefore call it after adding or deleting rows. The account code and date
// tests do without cash rows.
class TstCashBook : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ShopFixture> shop;

    // Reads by the path of the file and not through the open table, so a check sees what was
    // written and not what the table holds.
    QVariantList disk(const QString& sql) const { return diskRows(shop->dbFile, sql); }

    // A row as the entry dialog saves it.
    void add(const QString& date, double in, double out, const QString& text = QStringLiteral("잡비"),
             const QString& code = QStringLiteral("0001"))
    {
        Table* a = Dm->DbAccount;
        a->append();
        a->fieldByName("GaejungCode").setAsString(code);
        a->fieldByName("GaejungName").setAsString(QStringLiteral("소모품비"));
        a->fieldByName("InOutText").setAsString(text);
        a->fieldByName("Inpay").setAsFloat(in);
        a->fieldByName("Outpay").setAsFloat(out);
        // saveRow() gives the row its date and numbers and stores it; Janpay stays NULL until
        // recalculate().
        cashbook::saveRow(a, date);
    }
    // InOutText|Janpay of every row in the book's order.
    QVariantList balances() const
    {
        // In SQL a NULL joined to a text gives NULL, so without ifnull() a row not yet
        // recalculated would lose its name as well.
        return disk("SELECT InOutText || '|' || ifnull(Janpay, '') FROM Account ORDER BY GDate, No");
    }

private Q_SLOTS:
    void init() { shop = std::make_unique<ShopFixture>(); }
    void cleanup() { shop.reset(); }

    void rowsOfOneDayKeepEntryOrder()
    {
        add("2026-12-01", 1001, 0, "가");
        add("2026-12-01", 0, 25.025, "나");
        add("2026-12-01", 500, 0, "다");
        // No2 is each row's own number, so the day lists in entry order.
        QCOMPARE(disk("SELECT InOutText FROM Account WHERE No2 = No ORDER BY GDate, No2"),
                 (QVariantList{"가", "나", "다"}));
        QCOMPARE(disk("SELECT count(*) FROM Account WHERE Janpay IS NOT NULL"), QVariantList{"0"});
        // Returns the number of rows. The balances are 1001, then 1001 - 25.025 = 975.975, then
        // 975.975 + 500 = 1475.975.
        QCOMPARE(cashbook::recalculate(), 3);
        QCOMPARE(balances(), (QVariantList{"가|1001.0", "나|975.975", "다|1475.975"}));

        // A row dated before moves every later balance, and only those.
        add("2026-11-30", 0, 2000, "전날");
        add("2026-12-02", 10, 0, "다음날");
        cashbook::recalculate();
        // The new first row starts the book at -2000, so the three old balances drop by 2000 (1001
        // becomes -999), and the last row adds its 10 to -524.025.
        QCOMPARE(balances(),
                 (QVariantList{"전날|-2000.0", "가|-999.0", "나|-1024.025", "다|-524.025", "다음날|-514.025"}));
    }

    void recalculationKeepsTheInvariant()
    {
        // Empty book: nothing written, nothing made.
        QCOMPARE(cashbook::recalculate(), 0);
        QCOMPARE(disk("SELECT count(*) FROM Account"), QVariantList{"0"});

        // The days are out of order and one comes twice, so entry order and book order differ.
        const char* days[] = {"2026-03-05", "2026-01-02", "2026-03-05", "2025-12-31", "2026-02-14"};
        // Income is 0 for every third row and otherwise 25.025 * i; only every fourth row has an
        // expense. Row 4 gets 100.1 in and 337.3 out, row 3 gets neither.
        for (int i = 0; i < 40; ++i)
            add(days[i % 5], i % 3 ? 1001 * 0.025 * i : 0, i % 4 ? 0 : 333.3 + i, QString::number(i));
        // An amount left empty counts as 0.
        Dm->db()->exec("UPDATE Account SET Inpay = NULL WHERE InOutText = '1'");
        int told = -1;
        // told keeps the last step reported, which has to reach the total.
        QCOMPARE(cashbook::recalculate([&](int done, int total) { QVERIFY(done <= total); told = done; }), 40);
        QCOMPARE(told, 40);
        QSqlQuery q(Dm->db()->sql());
        // The sum below is only right in the order the balances run in: by date, and by No within
        // a day.
        QVERIFY(q.exec("SELECT ifnull(Inpay, 0), ifnull(Outpay, 0), Janpay FROM Account ORDER BY GDate, No"));
        double balance = 0;
        int rows = 0;
        while (q.next()) {
            balance += q.value(0).toDouble() - q.value(1).toDouble();
            // The invariant: a balance is the one before it plus income less expense. QCOMPARE
            // allows doubles a tiny relative difference, so rounding in the sums does not fail it.
            QCOMPARE(q.value(2).toDouble(), balance);
            ++rows;
        }
        QCOMPARE(rows, 40);
        // The open table shows the new balances too.
        Table* a = Dm->DbAccount;
        // In date order the last record is the end of the book, so its Janpay must be the closing
        // balance summed above.
        a->setIndexName("iGDate");
        a->last();
        QCOMPARE(a->fieldByName("Janpay").asFloat(), balance);
    }

    void periodDeletionLeavesOneCarryRow()
    {
        add("2026-10-31", 100, 0, "before");
        add("2026-11-01", 4000, 0, "in1");
        add("2026-11-15", 6000, 1000, "in2");
        add("2026-11-30", 0, 2000, "in3");
        add("2026-12-01", 50, 20, "after1");
        add("2026-12-09", 0, 7.5, "after2");
        cashbook::recalculate();
        // Taken before the deletion. The balances run 100, 4100, 9100, 7100, 7130, 7122.5, so the
        // two after the period are 7130 and 7122.5.
        const QVariantList afterBefore = disk("SELECT Janpay FROM Account WHERE InOutText LIKE 'after%' ORDER BY No");
        const QVariantList wholeBefore = disk("SELECT total(Inpay) || '|' || total(Outpay) FROM Account");

        // Both ends belong to the period: the rows of the 1st and the 30th go too. Income is 4000
        // + 6000, expense 1000 + 2000.
        const cashbook::PeriodSums sums = cashbook::deletePeriod("2026-11-01", "2026-11-30");
        QCOMPARE(sums.in, 10000.0);
        QCOMPARE(sums.out, 3000.0);
        // The carry row is dated on the last day of the period, so it sorts before December
        // although it was written last. Its balance is empty until the next recalculation.
        QCOMPARE(disk("SELECT GDate || '|' || GaejungCode || '|' || GaejungName || '|' || InOutText || '|' || Inpay "
                      "|| '|' || Outpay || '|' || ifnull(Janpay, '<empty>') || '|' || (No2 = No) FROM Account "
                      "WHERE GaejungCode = '0000'"),
                 QVariantList{"2026-11-30|0000|자료삭제|2026-11-01~2026-11-30|10000.0|3000.0|<empty>|1"});
        QCOMPARE(disk("SELECT InOutText FROM Account WHERE GaejungCode <> '0000' ORDER BY No"),
                 (QVariantList{"before", "after1", "after2"}));
        QCOMPARE(disk("SELECT total(Inpay) || '|' || total(Outpay) FROM Account"), wholeBefore);
        cashbook::recalculate();
        // 100 + 10000 - 3000 gives 7100 at the end of November again, so the later balances come
        // out as they were.
        QCOMPARE(disk("SELECT Janpay FROM Account WHERE InOutText LIKE 'after%' ORDER BY No"), afterBefore);

        // A period with nothing in it still gets its carry row, of zeros.
        const cashbook::PeriodSums none = cashbook::deletePeriod("2020-01-01", "2020-01-31");
        QCOMPARE(none.in + none.out, 0.0);
        QCOMPARE(disk("SELECT Inpay || '|' || Outpay FROM Account WHERE InOutText = '2020-01-01~2020-01-31'"),
                 QVariantList{"0.0|0.0"});
    }

    void failedPeriodDeletionKeepsEveryRow()
    {
        add("2026-11-01", 4000, 0, "in1");
        add("2026-11-15", 6000, 1000, "in2");
        const QVariantList before = disk("SELECT * FROM Account ORDER BY No");
        // The carry row cannot be written: the deletion before it must not stay.
        Dm->db()->exec("CREATE TRIGGER nocarry BEFORE INSERT ON Account WHEN NEW.GaejungCode = '0000' "
                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        bool refused = false;
        try {
            cashbook::deletePeriod("2026-11-01", "2026-11-30");
        } catch (const store::Error&) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(disk("SELECT * FROM Account ORDER BY No"), before);
        // The open table must show both rows again, not just the file.
        QCOMPARE(Dm->DbAccount->recordCount(), 2);
    }

    void accountCodes()
    {
        QCOMPARE(cashbook::nextAccountCode(), QString("0001"));
        Table* g = Dm->DbGaejung;
        for (int i = 0; i < 5; ++i) {
            g->append();
            // Asked for anew after the row before is posted, so the codes count up from the
            // accounts already stored.
            g->fieldByName("GaejungCode").setAsString(cashbook::nextAccountCode());
            g->fieldByName("GaejungName").setAsString(QStringLiteral("임대료"));
            g->post();
        }
        QCOMPARE(disk("SELECT group_concat(GaejungCode) FROM GAEJUNG"), QVariantList{"0001,0002,0003,0004,0005"});
        QVERIFY(g->locate("GaejungCode", "0005"));
        g->deleteRecord();
        // The code of the deleted last account is given out again: the number follows from the
        // accounts present, not from a counter that remembers.
        QCOMPARE(cashbook::nextAccountCode(), QString("0005"));
    }

    void periodDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("full") << "2026-02-28" << true;
        QTest::newRow("two-digit year") << "26-02-28" << false;
        QTest::newRow("blank mask") << "    -  -" << false;
        // Right in shape, but February 2026 has 28 days, so shape alone does not make a date.
        QTest::newRow("no such day") << "2026-02-30" << false;
        QTest::newRow("empty") << "" << false;
    }
    void periodDates()
    {
        QFETCH(QString, text);
        // QTEST compares with the "ok" column of the current row by itself, so that column needs
        // no QFETCH.
        QTEST(cashbook::isDate(text), "ok");
    }
};

QTEST_GUILESS_MAIN(TstCashBook)
#include "tst_cashbook.moc"
