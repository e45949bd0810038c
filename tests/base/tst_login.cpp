// Password storage and the rights rule.
#include "base/Login.h"
#include <QTest>

// Checks storedForm() and matches() as a pair, since a form is salted and can't be compared with a
// fixed text.
class TstLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test, a failed one included, so a lowered round count cannot
    // leak into the next. Zero brings back the built-in count.
    void cleanup() { login::setHashRoundsForTests(0); }

    void storedFormChecksAndHidesThePassword()
    {
        const QString a = login::storedForm("1234");
        const QString b = login::storedForm("1234");
        QVERIFY(a != b);                 // salted
        QVERIFY(!a.contains("1234"));
        QVERIFY(login::matches("1234", a));
        QVERIFY(login::matches("1234", b));
        QVERIFY(!login::matches("1235", a));
        QVERIFY(!login::matches("", a));
        QVERIFY(a.size() <= 128);        // fits UserList.Passwd
    }

    void emptyAndDamagedForms()
    {
        QCOMPARE(login::storedForm(""), QString());
        QVERIFY(login::matches("", ""));
        QVERIFY(!login::matches("x", ""));
        QString damaged = login::storedForm("0000");
        // Swaps in a character sure to differ: 'A' becomes 'B', anything else 'A'. The third from
        // the end lies before any base64 padding, which is two characters at most.
        damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
        QVERIFY(!login::matches("0000", damaged));
        QVERIFY(!login::matches("0000", "plain0000"));
        // The right shape is not enough: a form that claims zero rounds is refused.
        QVERIFY(!login::matches("0000", "pbkdf2-sha256$0$AA==$AA=="));
    }

    // A form carries the rounds it was made with: the program's 60,000, or the
    // few a test asks for; each verifies whatever the setting is later.
    void roundsTravelWithTheStoredForm()
    {
        const QString shipped = login::storedForm("1234");
        // The form's fields are parted by '$', and the one at index 1 holds the rounds.
        QCOMPARE(shipped.section('$', 1, 1), QString("60000"));
        login::setHashRoundsForTests(1000);
        const QString quick = login::storedForm("1234");
        QCOMPARE(quick.section('$', 1, 1), QString("1000"));
        QVERIFY(login::matches("1234", quick));
        QVERIFY(!login::matches("1235", quick));
        QVERIFY(login::matches("1234", shipped));
        login::setHashRoundsForTests(0);
        QCOMPARE(login::hashRounds(), 60000);
        QVERIFY(login::matches("1234", quick));
        QCOMPARE(login::storedForm("1234").section('$', 1, 1), QString("60000"));
    }

    void rights()
    {
        // Of these three texts only the first restricts; the master's counts as unrestricted.
        QVERIFY(login::isRestricted("기능제한"));
        QVERIFY(!login::isRestricted("제한없음"));
        QVERIFY(!login::isRestricted("마스터"));
        QCOMPARE(login::initialPassword().size(), 4);
    }
};

QTEST_GUILESS_MAIN(TstLogin)
#include "tst_login.moc"
