// Lunar dates, this year's birthday and anniversary, the Korean age, and the
// yearly refresh of every customer.
#include "DiskReader.h"
#include "ShopFixture.h"
#include "customers/Birthdays.h"
#include "customers/Greeting.h"
#include "customers/YearlyRefresh.h"
#include "customers/SolarLunar.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QTest>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace {
// A date mask with no digits typed. It is neither null nor empty, so a test for those alone would
// take it for a date.
const QString kBlank = QStringLiteral("    -  -");

// SQLite calls this at each commit of the hooked connection, with the pointer given at
// registration. Returning 0 lets the commit go on; any other value would turn it into a rollback.
int countCommit(void* counter)
{
    ++*static_cast<int*>(counter);
    return 0;
}
} // namespace

// Checks the date rules from the bottom up: the lunar conversion, then this year's date and the
// age for single values, then refreshYear(), which applies them to the whole customer table. The
// conversion answers with an empty string when there is no such date, the other two with an empty
// optional. The refresh tests put customers in with add() and read the database file back to see
// which fields changed and which kept their old value.
class TstBirthdays : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ShopFixture> fixture;
    QString dbFile;

    // Filled by position in the tests, so the order of the members matters: number, birthday, its
    // calendar (양 solar, 음 lunar), this year's birthday, age, then wedding day, its calendar and
    // this year's anniversary.
    struct Customer {
        QString gono, birth, bEm, yBirth;
        int nai;
        QString marry, mEm, yMarry;
    };

    void add(const Customer& c)
    {
        store::Table* t = Dm->DbGomast;
        t->append();
        // A null QString leaves the field unset, so it ends up NULL, while an empty text or a
        // blank mask is still written. That keeps a customer without a date apart from one with a
        // blank date.
        auto set = [t](const char* field, const QString& v) {
            if (!v.isNull())
                t->fieldByName(QString::fromLatin1(field)).setAsString(v);
        };
        set("Gono", c.gono);
        set("Name", QStringLiteral("고객") + c.gono);
        set("BirthDay", c.birth);
        set("bEm", c.bEm);
        set("ybirthDay", c.yBirth);
        t->fieldByName(QStringLiteral("Nai")).setAsInteger(c.nai);
        set("MarryDay", c.marry);
        set("mEm", c.mEm);
        set("yMarryday", c.yMarry);
        t->post();
    }

    // ybirthDay|Nai|yMarryday as on disk.
    QString onDisk(const QString& gono) const
    {
        // The columns come back joined by "|", with NULL as <null>, for example
        // "2026-03-07|47|<null>".
        return diskValue(dbFile, QStringLiteral("SELECT ybirthDay, Nai, yMarryday FROM Gomast WHERE Gono = '%1'").arg(gono));
    }

private Q_SLOTS:
    void init()
    {
        // The same day that the tests hand to refreshYear().
        fixture = std::make_unique<ShopFixture>(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        dbFile = fixture->dbFile;
    }
    void cleanup()
    {
        fixture.reset();
    }

    // ---- lunar to solar ------------------------------------------------------------

    // Expected dates from the Korean almanac: New Year (1-1) and Chuseok (8-15),
    // leap months, the ends of the supported years, and the one month of 1900-2050
    // where ICU's new moon falls on the other side of midnight in Korea.
    void lunarToSolar_data()
    {
        QTest::addColumn<QString>("lunar");
        QTest::addColumn<bool>("leap");
        QTest::addColumn<QString>("solar");
        QTest::newRow("설날 2024") << "2024-01-01" << false << "2024-02-10";
        QTest::newRow("설날 2025") << "2025-01-01" << false << "2025-01-29";
        QTest::newRow("설날 2026") << "2026-01-01" << false << "2026-02-17";
        QTest::newRow("추석 2024") << "2024-08-15" << false << "2024-09-17";
        QTest::newRow("추석 2025") << "2025-08-15" << false << "2025-10-06";
        QTest::newRow("추석 2026") << "2026-08-15" << false << "2026-09-25";
        // Fifteen days after the Chuseok of the row above: 25 September + 15 = 10 October.
        QTest::newRow("30th of a long month") << "2026-08-30" << false << "2026-10-10";
        QTest::newRow("1900") << "1900-01-01" << false << "1900-01-31";
        QTest::newRow("2100") << "2100-01-01" << false << "2100-02-09";
        // A leap month has the same number as the month before it, so the text alone does not tell
        // them apart; the flag does.
        QTest::newRow("leap 2nd month 2023") << "2023-02-01" << true << "2023-03-22";
        QTest::newRow("leap 6th month 2025, last day") << "2025-06-29" << true << "2025-08-22";
        QTest::newRow("2017 2nd month starts on the 26th") << "2017-02-01" << false << "2017-02-26";
        // With 26 February as day 1, 28 February is day 3 and 27 March day 30. The month before
        // has only 29 days, so in the next row the 30th gives nothing.
        QTest::newRow("2017 2nd month has 30 days") << "2017-02-30" << false << "2017-03-27";
        QTest::newRow("2017 1st month has 29 days") << "2017-01-30" << false << "";
        QTest::newRow("30th of a 29-day month") << "2026-02-30" << false << "";
        QTest::newRow("30th of a 29-day leap month") << "2025-06-30" << true << "";
        // The flag is not dropped when the year has no such leap month: the answer is empty, not
        // the ordinary 6th month.
        QTest::newRow("leap month the year lacks") << "2024-06-01" << true << "";
        QTest::newRow("31st") << "2026-01-31" << false << "";
        QTest::newRow("month 13") << "2026-13-01" << false << "";
        QTest::newRow("before 1900") << "1899-12-01" << false << "";
        QTest::newRow("after 2100") << "2101-01-01" << false << "";
        // From here on the text itself is malformed, which also gives an empty result and no
        // exception.
        QTest::newRow("not 10 characters") << "2026-1-01" << false << "";
        QTest::newRow("letters") << "2026-0a-01" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void lunarToSolar()
    {
        QFETCH(QString, lunar);
        QFETCH(bool, leap);
        QFETCH(QString, solar);
        QCOMPARE(TSolarLunar::toSolar(lunar, leap), solar);
        // The object has to agree with the static call above. Its leap flag is set before the
        // date.
        TSolarLunar c;
        c.IntercalaryMoon = leap;
        c.setLunarDate(lunar);
        // The lunar text is kept as given even when it converts to nothing.
        QCOMPARE(c.LunarDate(), lunar);
        QCOMPARE(c.SolarDate(), solar);
    }

    // ---- this year's date and age --------------------------------------------------

    void thisYearDate_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("expected");   // "-" = left unchanged
        // For a solar date the year is replaced and the rest copied without a calendar check,
        // which is why the next row gives a 29 February that 2026 does not have.
        QTest::newRow("solar") << "1999-05-20" << "양" << 2026 << "2026-05-20";
        QTest::newRow("solar 29 Feb kept as text") << "1988-02-29" << "양" << 2026 << "2026-02-29";
        QTest::newRow("lunar 8-15") << "1975-08-15" << "음" << 2026 << "2026-09-25";
        QTest::newRow("lunar 8-15 next year") << "1975-08-15" << "음" << 2027 << "2027-09-15";
        // Lunar 2026-11-25 falls on 2 January 2027, outside the year asked for, so the answer
        // comes from lunar 2025. Two rows below, the 1st of the same month is 9 December 2026 and
        // stays in lunar 2026.
        QTest::newRow("lunar 11th month into January") << "1970-11-25" << "음" << 2026 << "2026-01-13";
        QTest::newRow("lunar 12th month into January") << "1960-12-10" << "음" << 2026 << "2026-01-28";
        QTest::newRow("lunar 11th month within the year") << "1970-11-01" << "음" << 2026 << "2026-12-09";
        QTest::newRow("lunar day this month lacks") << "1980-04-30" << "음" << 2026 << "-";
        // The 12th month that falls in 2026 belongs to lunar 2025 and has 29 days, so there is no
        // date and the stored one stays.
        QTest::newRow("lunar 30th lacking in last year's month") << "1980-12-30" << "음" << 2026 << "-";
        QTest::newRow("other calendar text") << "1980-03-07" << "" << 2026 << "-";
        QTest::newRow("blank mask") << kBlank << "양" << 2026 << "-";
        QTest::newRow("solar month-day copied as written") << "1980-13-07" << "양" << 2026 << "2026-13-07";
        QTest::newRow("lunar, not a date") << "1980-13-07" << "음" << 2026 << "-";
        QTest::newRow("empty") << "" << "양" << 2026 << "-";
    }
    void thisYearDate()
    {
        QFETCH(QString, stored);
        QFETCH(QString, calendar);
        QFETCH(int, year);
        QFETCH(QString, expected);
        const std::optional<QString> got = birthdays::thisYearDate(stored, calendar, year);
        // An empty optional turns into the "-" that marks "left unchanged" in the table.
        QCOMPARE(got.value_or(QStringLiteral("-")), expected);
    }

    void koreanAge()
    {
        // The birth year counts as 1, so 2026 - 1980 + 1 = 47, whatever the month. A missing age
        // becomes -1 and fails the comparison.
        QCOMPARE(birthdays::koreanAge(QStringLiteral("1980-03-07"), 2026).value_or(-1), 47);
        QCOMPARE(birthdays::koreanAge(QStringLiteral("2026-01-01"), 2026).value_or(-1), 1);
        QVERIFY(!birthdays::koreanAge(kBlank, 2026));
        QCOMPARE(birthdays::koreanAge(QStringLiteral("1980"), 2026).value_or(-1), 47); // only the year is read
        // The text does not begin with a four-digit year, so there is no age rather than a wrong
        // one.
        QVERIFY(!birthdays::koreanAge(QStringLiteral("80-03-07"), 2026));
    }

    // ---- the yearly refresh --------------------------------------------------------

    void refreshEveryCustomer()
    {
        const QString n; // a field left NULL
        // The old dates are all from 2025, so a field that was refreshed stands out from one that
        // was kept.
        const QList<Customer> customers{
            {"0001", "1980-03-07", "양", "2025-03-07", 46, n, n, n},
            {"0002", "1975-08-15", "음", "2025-10-06", 51, n, n, n},
            {"0003", "1960-12-10", "음", "2025-01-09", 66, n, n, n},
            {"0004", kBlank, "양", "2025-01-01", 33, kBlank, "양", "2025-02-02"},
            {"0005", n, n, "2025-04-04", 20, n, n, n},
            // The lunar day does not exist: the age waits too; the anniversary goes on.
            {"0006", "1980-04-30", "음", "2025-04-01", 46, "2001-10-03", "음", "2025-11-21"},
            // The anniversary follows its own calendar, not the birthday's.
            {"0007", "1970-06-01", "음", "2025-06-25", 56, "1999-05-20", "양", "2025-05-20"},
            {"0008", "1990-01-01", "?", "2025-01-01", 36, "2010-10-10", "?", "2025-10-10"},
            // Typed dates that are not calendar dates are still dates the user gave.
            {"0009", "1985-02-30", "양", "2025-02-28", 41, "2000-4-5", "양", "2025-04-05"},
            {"0010", "1985-13-01", "음", "2025-01-01", 41, n, n, n},
        };
        for (const Customer& c : customers)
            add(c);
        // Puts the table on a customer in the middle; the refresh goes through all of them and
        // must come back to this one.
        Dm->DbGomast->setRecNo(3);
        const QString shown = Dm->DbGomast->fieldByName(QStringLiteral("Gono")).asString();

        int commits = 0;
        // Hooked only after the customers are in, so that their own commits are not counted.
        sqlite3_commit_hook(Dm->db()->handle(), countCommit, &commits);
        QList<QPair<int, int>> steps;
        const int rows = birthdays::refreshYear(QDate(2026, 3, 2), [&](int done, int total) { steps << qMakePair(done, total); });
        // The hook holds the address of a local variable, so it has to be gone before this
        // function ends.
        sqlite3_commit_hook(Dm->db()->handle(), nullptr, nullptr);

        QCOMPARE(rows, 10);
        QCOMPARE(steps.size(), 10);
        QCOMPARE(steps.first(), qMakePair(1, 10));
        QCOMPARE(steps.last(), qMakePair(10, 10));
        // One commit for ten customers: the refresh is a single transaction.
        QCOMPARE(commits, 1);
        QCOMPARE(Dm->DbGomast->fieldByName(QStringLiteral("Gono")).asString(), shown);
        QCOMPARE(Dm->DbGomast->state(), store::Table::State::Browse);

        QCOMPARE(onDisk("0001"), QStringLiteral("2026-03-07|47|<null>"));
        QCOMPARE(onDisk("0002"), QStringLiteral("2026-09-25|52|<null>"));
        QCOMPARE(onDisk("0003"), QStringLiteral("2026-01-28|67|<null>"));
        // A blank birthday gives neither date nor age, and the blank wedding day keeps its old
        // anniversary.
        QCOMPARE(onDisk("0004"), QStringLiteral("2025-01-01|33|2025-02-02"));
        QCOMPARE(onDisk("0005"), QStringLiteral("2025-04-04|20|<null>"));
        // The year 1980 alone would give 47, but the missing lunar day holds the age at 46. The
        // anniversary is worked out separately: lunar 10-03 is 11 November 2026.
        QCOMPARE(onDisk("0006"), QStringLiteral("2025-04-01|46|2026-11-11"));
        QCOMPARE(onDisk("0007"), QStringLiteral("2026-07-14|57|2026-05-20"));
        // An unknown calendar holds back both dates but not the age: 2026 - 1990 + 1 = 37.
        QCOMPARE(onDisk("0008"), QStringLiteral("2025-01-01|37|2025-10-10"));
        // Only the year is exchanged, so "2000-4-5" becomes "2026-4-5" with no zeros added.
        QCOMPARE(onDisk("0009"), QStringLiteral("2026-02-30|42|2026-4-5"));
        // A lunar month 13 cannot be converted, so the age stays at 41 too; for the solar 0009 the
        // text is copied and the age moves to 42.
        QCOMPARE(onDisk("0010"), QStringLiteral("2025-01-01|41|<null>"));
    }

    void refreshWithNoCustomers()
    {
        int calls = 0;
        QCOMPARE(birthdays::refreshYear(QDate(2026, 3, 2), [&](int, int) { ++calls; }), 0);
        // With no customers the progress call is not made at all, so a receiver never sees a total
        // of 0.
        QCOMPARE(calls, 0);
    }

    // A failure part way leaves every customer as it was, not half the shop.
    void refreshFailureChangesNothing()
    {
        add({"0001", "1980-03-07", "양", "2025-03-07", 46, QString(), QString(), QString()});
        add({"0002", "1981-03-07", "양", "2025-03-07", 45, QString(), QString(), QString()});
        add({"0003", "1982-03-07", "양", "2025-03-07", 44, QString(), QString(), QString()});
        // The exception comes out of the progress call for the second of three customers, in the
        // middle of the transaction.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, birthdays::refreshYear(QDate(2026, 3, 2), [](int done, int) {
            if (done == 2)
                throw std::runtime_error("stop");
        }));
        // These two were already handled when it stopped, so their old date in the file shows that
        // the work was rolled back.
        for (const char* gono : {"0001", "0002"})
            QCOMPARE(diskValue(dbFile, QStringLiteral("SELECT ybirthDay FROM Gomast WHERE Gono = '%1'").arg(gono)),
                     QStringLiteral("2025-03-07"));
        QCOMPARE(Dm->DbGomast->state(), store::Table::State::Browse);
        // The table must be usable after the exception as well: out of edit state, controls
        // enabled, and showing the old date.
        QVERIFY(!Dm->DbGomast->controlsDisabled());
        QCOMPARE(Dm->DbGomast->fieldByName(QStringLiteral("ybirthDay")).asString(), QStringLiteral("2025-03-07"));
    }
};

QTEST_GUILESS_MAIN(TstBirthdays)
#include "tst_birthdays.moc"
