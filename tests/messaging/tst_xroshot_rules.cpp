// The message window's rules: which numbers are usable, how a customer list
// becomes recipients, how they are cut into batches, the byte limit of a
// message and the send time.
#include "ShopFixture.h"
#include "base/Clock.h"
#include "messaging/XroshotRules.h"
#include "store/Error.h"
#include "store/Query.h"
#include "store/uDm.h"
#include <QTest>
#include <memory>

using namespace messaging;

// Drives the message rules as plain function calls, without a window or a service. Most checks are
// table-driven: a slot ending in _data fills the rows, and the slot of the same name runs once per
// row and fetches its columns. Loading recipients is the exception, running real queries on a shop
// database, and the time checks pin the shared clock, which cleanup releases. The two declarations
// below make the enums known to Qt's meta type system, so that numberChosen_data can use them as
// column types.
Q_DECLARE_METATYPE(messaging::MessageKind)
Q_DECLARE_METATYPE(messaging::PreferredNumber)

namespace {

Recipient person(const QString& name, const QString& mobile, const QString& home, bool selected = true)
{
    Recipient r;
    r.name = name;
    r.mobile = mobile;
    r.home = home;
    r.selected = selected;
    return r;
}

// Reduces a plan to its batch sizes, so that one comparison covers the number of batches, their
// order and how full each one is.
QList<int> counts(const BatchPlan& plan)
{
    QList<int> out;
    for (const Batch& b : plan.batches)
        out << b.count;
    return out;
}

} // namespace

class TstXroshotRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test row, so a time pinned by sendTimes or suggestedHourCrossesMidnight does
    // not carry over into the next one, even when a check fails half way.
    void cleanup() { Clock::unpin(); }

    void numbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("mobile");
        QTest::newRow("seoul home") << "02-123-4567" << "021234567" << "";
        QTest::newRow("mobile") << "010-1234-5678" << "01012345678" << "01012345678";
        // Ten digits are enough for a mobile number when they start with 01, and such a number
        // passes as a home number too.
        QTest::newRow("old mobile, blanks") << "011 234 5678" << "0112345678" << "0112345678";
        QTest::newRow("seven digits") << "123-4567" << "" << "";
        // Nine digits, as many as the accepted 021234567, so here the first digit alone decides.
        QTest::newRow("not starting 0") << "2123-45678" << "" << "";
        QTest::newRow("ten digits not 01") << "031-234-5678" << "0312345678" << "";
        // Long enough for a home number but one digit short for a mobile: 010123456 has nine
        // digits, while the ten of 0112345678 above pass.
        QTest::newRow("nine digits from 01") << "010-123-456" << "010123456" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void numbers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, home);
        QFETCH(QString, mobile);
        QCOMPARE(homeNumber(typed), home);
        QCOMPARE(mobileNumber(typed), mobile);
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("listed");
        // Colon and semicolon separate the entries of a recipient list, "name:number;", so a name
        // that kept them would break the list apart.
        QTest::newRow("blank, colon, semicolon") << "홍 길:동;" << "홍길동";
        QTest::newRow("nothing left") << " :; " << "성명없음";
        QTest::newRow("empty") << "" << "성명없음";
        QTest::newRow("kept") << "Kim-A.B" << "Kim-A.B";
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, listed);
        QCOMPARE(recipientName(name), listed);
    }

    // Both sources through real queries: the analysis list over Gomast with
    // its split home number, and the reservation list with its own fields.
    void loadsInOrderAndSkipsRowsWithoutNumber()
    {
        ShopFixture shop;
        auto* db = Dm->db();
        const QString gomast = QStringLiteral(
            "INSERT INTO Gomast (Gono, Name, Tel11, Tel12, Tel13, Handphone) VALUES (?, ?, ?, ?, ?, ?)");
        db->exec(gomast, {"1", "홍 길:동;", "02", "123", "4567", "010-1234-5678"});
        db->exec(gomast, {"2", "짧은번호", "", "123", "4567", "016-123-4567"});
        // The only row to be skipped: its split number joins to 4567, and 0212345678 in the mobile
        // field does not start with 01.
        db->exec(gomast, {"3", "번호없음", "", "", "4567", "02-1234-5678"});
        db->exec(gomast, {"4", "", "031", "777", "0202", ""});
        store::Query q(db);
        q.setSql("SELECT Name, Tel11, Tel12, Tel13, Handphone FROM Gomast ORDER BY Gono DESC");
        q.open();
        // Puts the cursor in the middle of the list, so that a loader that left it at either end
        // would be noticed below.
        q.setRecNo(2);
        QList<QPair<int, int>> steps;
        const RecipientList list =
            loadRecipients(FromAnalysis, q, [&](int done, int total) { steps << qMakePair(done, total); });
        // The query runs from Gono 4 down to 1 and Gono 3 drops out, so rows 0, 1 and 2 are
        // customers 4, 2 and 1.
        QCOMPARE(list.rows.size(), 3);
        QCOMPARE(list.skipped, 1);
        QCOMPARE(list.rows[0].name, QString("성명없음"));
        QCOMPARE(list.rows[0].home, QString("0317770202"));
        QCOMPARE(list.rows[0].mobile, QString());
        QCOMPARE(list.rows[1].name, QString("짧은번호"));
        QCOMPARE(list.rows[1].home, QString());
        QCOMPARE(list.rows[1].mobile, QString("0161234567"));
        QCOMPARE(list.rows[2].name, QString("홍길동"));
        QCOMPARE(list.rows[2].home, QString("021234567"));
        QCOMPARE(list.rows[2].mobile, QString("01012345678"));
        QVERIFY(list.rows[2].selected);
        // Progress is told for each row read, the skipped one included: four steps for three
        // recipients.
        QCOMPARE(steps.size(), 4);
        QCOMPARE(steps.last(), qMakePair(4, 4));
        QCOMPARE(q.recNo(), 2);   // the list's own cursor stays where it was

        db->exec("INSERT INTO Yeyak (gName, Tel, HandPhone, YDate) VALUES (?, ?, ?, ?)",
                 {"김 예약", "02-555-0101", "", "2026-12-15"});
        db->exec("INSERT INTO Yeyak (gName, Tel, HandPhone, YDate) VALUES (?, ?, ?, ?)",
                 {"박예약", "", "010 9876 5432", "2026-12-16"});
        store::Query y(db);
        y.setSql("SELECT * FROM Yeyak ORDER BY YDate");
        y.open();
        // Without a progress function the loader works just the same.
        const RecipientList booked = loadRecipients(FromReservations, y);
        QCOMPARE(booked.rows.size(), 2);
        QCOMPARE(booked.rows[0].name, QString("김예약"));
        QCOMPARE(booked.rows[0].home, QString("025550101"));
        QCOMPARE(booked.rows[1].mobile, QString("01098765432"));

        // A list without the source's fields is an error, not an empty list.
        store::Query other(db);
        other.setSql("SELECT Gono FROM Gomast");
        other.open();
        QVERIFY_THROWS_EXCEPTION(store::Error, loadRecipients(FromAnalysis, other));
    }

    void batchSizes_data()
    {
        QTest::addColumn<int>("people");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("sizes");
        // An entry "김:01012345678;" takes 15 bytes, so 100 of them are 1500 bytes and the count of
        // 100 closes the batch, not the 3300 bytes.
        QTest::newRow("250 short") << 250 << "김" << QList<int>{100, 100, 50};
        // 13 syllables and a letter: 27 bytes, so "name:01012345678;" is 40
        // bytes (27 characters would fit 100 a batch).
        QTest::newRow("40-byte entries")
            << 200 << "가나다라마바사아자차카타파A" << QList<int>{82, 82, 36};
        // 10,000 people fill 100 batches of 100, the largest send that is still accepted.
        QList<int> hundred;
        for (int i = 0; i < 100; ++i)
            hundred << 100;
        QTest::newRow("exactly 10,000") << 10000 << "김" << hundred;
        // One person too many gives no batches at all rather than the first 10,000; tooMany tells
        // this apart from the equally empty plan for nobody.
        QTest::newRow("10,001") << 10001 << "김" << QList<int>{};
        QTest::newRow("nobody") << 0 << "김" << QList<int>{};
    }
    void batchSizes()
    {
        QFETCH(int, people);
        QFETCH(QString, name);
        QFETCH(QList<int>, sizes);
        // Nobody here has a home number; the text kind goes to the mobile even though Home is
        // asked for.
        QVector<Recipient> rows(people, person(name, "01012345678", ""));
        const BatchPlan plan = buildBatches(rows, MessageKind::Text, PreferredNumber::Home);
        QCOMPARE(counts(plan), sizes);
        QCOMPARE(plan.tooMany, people > 10000);
        QCOMPARE(plan.total, plan.tooMany ? 0 : people);
        for (const Batch& b : plan.batches) {
            // With 40-byte entries 82 make 3280 bytes and one more would make 3320, so the byte
            // limit closes the batch before the count does.
            QVERIFY(messageBytes(b.recipients) <= 3300);
            QCOMPARE(b.recipients.count(';'), b.count);
        }
    }

    void numberChosen_data()
    {
        QTest::addColumn<MessageKind>("kind");
        QTest::addColumn<PreferredNumber>("prefer");
        QTest::addColumn<QString>("list");
        // The first person has only a home number and is left out of a text message, but gets a
        // voice message whichever number is preferred.
        QTest::newRow("text: mobile only") << MessageKind::Text << PreferredNumber::Home
                                           << "둘:01022222222;셋:01033333333;";
        QTest::newRow("voice, home first") << MessageKind::Voice << PreferredNumber::Home
                                           << "하나:021111111;둘:01022222222;셋:023333333;";
        QTest::newRow("voice, mobile first") << MessageKind::Voice << PreferredNumber::Mobile
                                             << "하나:021111111;둘:01022222222;셋:01033333333;";
    }
    void numberChosen()
    {
        QFETCH(MessageKind, kind);
        QFETCH(PreferredNumber, prefer);
        QFETCH(QString, list);
        // The third person has both numbers but is not selected, so the name must be missing from
        // each of the expected lists.
        const QVector<Recipient> rows{person("하나", "", "021111111"), person("둘", "01022222222", ""),
                                      person("빠짐", "01044444444", "024444444", false),
                                      person("셋", "01033333333", "023333333")};
        const BatchPlan plan = buildBatches(rows, kind, prefer);
        QCOMPARE(plan.batches.size(), 1);
        QCOMPARE(plan.batches[0].recipients, list);
        QCOMPARE(plan.total, plan.batches[0].count);
    }

    void cut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("kept");
        const QString ascii79 = QString(79, 'a');
        QTest::newRow("fits") << "안녕하세요 *^^*" << 80 << "안녕하세요 *^^*";
        QTest::newRow("40 syllables") << QString(40, QChar(0xAC00)) << 80 << QString(40, QChar(0xAC00));
        QTest::newRow("41 syllables") << QString(41, QChar(0xAC00)) << 80 << QString(40, QChar(0xAC00));
        // The first syllable would take bytes 80 and 81; half of it cannot be kept, so the result
        // is 79 bytes, one under the limit.
        QTest::newRow("straddling syllable dropped") << ascii79 + "가나" << 80 << ascii79;
        QTest::newRow("ascii to the byte") << ascii79 + "bc" << 80 << ascii79 + "b";
        QTest::newRow("voice") << QString(501, QChar(0xD55C)) << 1000 << QString(500, QChar(0xD55C));
    }
    void cut()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, kept);
        QCOMPARE(cutToBytes(text, limit), kept);
        QVERIFY(messageBytes(kept) <= limit);
    }

    void sendTimes_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<QString>("time");
        // The clock stands at 2026-12-15 10:00:00.
        QTest::newRow("now + 0.003 day") << false << "" << "" << "" << "20261215100419";
        // A chosen time that has passed gives an empty string, the same answer as for a date that
        // cannot be read.
        QTest::newRow("09:00 chosen at 10:00") << true << "2026-12-15" << "09" << "00" << "";
        // A time equal to the clock still counts as usable; only an earlier one is refused.
        QTest::newRow("this very minute") << true << "2026-12-15" << "10" << "00" << "20261215100000";
        QTest::newRow("later today") << true << "2026-12-15" << "10" << "10" << "20261215101000";
        // 23:50 is later in the day than 10:00, so this row fails if the hours are compared
        // without the date.
        QTest::newRow("yesterday evening") << true << "2026-12-14" << "23" << "50" << "";
        QTest::newRow("tomorrow early") << true << "2026-12-16" << "00" << "00" << "20261216000000";
        QTest::newRow("blank date") << true << "    -  -" << "09" << "00" << "";
        QTest::newRow("no such day") << true << "2026-02-30" << "09" << "00" << "";
    }
    void sendTimes()
    {
        Clock::pin(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        QFETCH(bool, on);
        QFETCH(QString, date);
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(QString, time);
        QCOMPARE(sendTime(Schedule{on, date, hour, minute}), time);
    }

    void suggestedHourCrossesMidnight()
    {
        Clock::pin(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        QCOMPARE(suggestedHour(), 11);
        // With 1 hour 12 minutes added, 10:00 gives 11:12 and so hour 11, while 22:50 gives 00:02
        // and so hour 0, not 24.
        Clock::pin(QDateTime(QDate(2026, 12, 15), QTime(22, 50)));
        QCOMPARE(suggestedHour(), 0);
    }
};

// Starts a QCoreApplication only, so a test that creates a widget cannot live in this program.
QTEST_GUILESS_MAIN(TstXroshotRules)
#include "tst_xroshot_rules.moc"
