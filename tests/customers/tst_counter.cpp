// The keyboard card reader's buffer and the reservation alert's window.
#include "ShopFixture.h"
#include "customers/KbReader.h"
#include "customers/ReservationAlert.h"
#include "store/uDm.h"
#include <QTest>
#include <memory>

// Checks two pieces of the counter without any window: cutting a customer number out of the digits
// a keyboard card reader types, and deciding whether a reservation falls within the alert's lead
// time. Both are table-driven, and init and cleanup run around each data row, so a row never sees
// the reservation of the one before.
class TstCounter : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ShopFixture> fixture;
    // Owned by the fixture; not valid between cleanup and the next init.
    TDm* dm = nullptr;  // the fixture's, by the names the cases use

    void reserve(const QString& date, const QString& time)
    {
        dm->db()->exec("INSERT INTO Yeyak (gono, gName, YDate, YTime) VALUES ('00001', '손님', ?, ?)", {date, time});
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ShopFixture>();
        dm = fixture->dm.get();
    }
    void cleanup()
    {
        fixture.reset();
    }

    void keyboardReaderCutsTheNumber_data()
    {
        // The start counts from 1: with start 3 and length 5, "9912345000" loses "99" and gives
        // "12345". Non-digits are dropped before counting, and a buffer shorter than the length
        // gives what it has.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("number");
        QTest::newRow("whole card") << "00123" << 1 << 5 << "00123";
        QTest::newRow("number inside") << "9912345000" << 3 << 5 << "12345";
        QTest::newRow("letters ignored") << "A1-2B3" << 1 << 5 << "123";
        QTest::newRow("start past the data") << "123" << 7 << 5 << "";
    }
    void keyboardReaderCutsTheNumber()
    {
        QFETCH(QString, typed);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, number);
        KbReader r;
        for (QChar c : typed)
            r.feed(c);
        // Taking also empties the buffer, even when the start lies past the data and nothing comes
        // back, so old digits cannot join the next card.
        QCOMPARE(r.take(start, length), number);
        QVERIFY(!r.hasDigits()); // emptied in every case
    }

    void alertWindow_data()
    {
        // The window includes now and excludes its end: at 10:00 with 30 minutes, 10:00 is due,
        // 10:30 and 09:59 are not. An alim of 0 counts as 30.
        QTest::addColumn<QString>("now");
        QTest::addColumn<int>("alim");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("due");
        QTest::newRow("20 minutes away, alim 0 means 30") << "2026-12-15 10:00" << 0 << "2026-12-15" << "10:20" << true;
        QTest::newRow("40 minutes away") << "2026-12-15 10:00" << 0 << "2026-12-15" << "10:40" << false;
        QTest::newRow("at the end of the window") << "2026-12-15 10:00" << 30 << "2026-12-15" << "10:30" << false;
        QTest::newRow("right now") << "2026-12-15 10:00" << 30 << "2026-12-15" << "10:00" << true;
        QTest::newRow("already past") << "2026-12-15 10:00" << 30 << "2026-12-15" << "09:59" << false;
        QTest::newRow("another day") << "2026-12-15 10:00" << 30 << "2026-12-16" << "10:10" << false;
        QTest::newRow("longer lead") << "2026-12-15 10:00" << 60 << "2026-12-15" << "10:45" << true;
        // The window runs from 23:50 to 00:20, so date and time must be compared together: 00:10
        // on the next day is inside, 00:30 is not.
        QTest::newRow("after midnight") << "2026-12-15 23:50" << 30 << "2026-12-16" << "00:10" << true;
        QTest::newRow("before midnight, window crossing") << "2026-12-15 23:50" << 30 << "2026-12-15" << "23:55" << true;
        QTest::newRow("tomorrow beyond the window") << "2026-12-15 23:50" << 30 << "2026-12-16" << "00:30" << false;
    }
    void alertWindow()
    {
        QFETCH(QString, now);
        QFETCH(int, alim);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(bool, due);
        reserve(date, time);
        // The moment is passed in, so the result does not hang on the machine's clock.
        QCOMPARE(reservation::due(dm->db(), QDateTime::fromString(now, "yyyy-MM-dd HH:mm"), alim), due);
    }
};

QTEST_GUILESS_MAIN(TstCounter)
#include "tst_counter.moc"
