// The change log as the viewer reads it: which rows each filter lists and in
// what order, over a small log written by real posts at pinned times, and
// each row put into words.
#include "ShopFixture.h"
#include "base/Clock.h"
#include "base/Login.h"
#include "dataio/AuditLog.h"
#include "store/Error.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <QTest>
#include <memory>

using auditlog::LogSet;
using store::Table;

// One small log is built by initTestCase through real table posts, with the global clock and login
// set before them, and the later slots read it through LogSet and the auditlog functions. Times
// are pinned a second or a day apart on purpose, so the expected lists can name rows by time and
// catch an edge that is off by one. The slots share this one log: a slot that posted to a table
// would add a row and break the lists and counts of the others. changeText and keysAndTitles work
// on literal JSON and need none of those rows.
class TstAuditLog : public QObject {
    Q_OBJECT
private:
    // Lives from initTestCase to cleanupTestCase, so one log serves all slots.
    std::unique_ptr<ShopFixture> shop;

    // Sets the time and account that later posts are logged with. Both are global and stay until
    // the next call, so it must come before the post it describes. A null account means nobody is
    // logged in.
    static void at(const char* when, const char* account)
    {
        Clock::pin(QDateTime::fromString(QString::fromLatin1(when), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        if (account)
            login::current() = {true, QString::fromUtf8(account), login::kUnrestricted};
        else
            login::current() = {};
    }
    // The Outpay of 250000 is the old value that rowInWords expects to see in the later change.
    static void newCustomer(const QString& gono, const QString& name)
    {
        Table* t = Dm->DbGomast;
        t->append();
        t->fieldByName("Gono").setAsString(gono);
        t->fieldByName("Name").setAsString(name);
        t->fieldByName("Outpay").setAsFloat(250000);
        t->post();
    }
    // Fills in just the customer number, so the log row of such a post has a single change line;
    // rowInWords relies on that for the Pet row.
    static void newRow(Table* t, const QString& gono)
    {
        t->append();
        t->fieldByName("Gono").setAsString(gono);
        t->post();
    }

    // The At of each listed row, top to bottom.
    static QStringList listed(LogSet& log)
    {
        // No two log rows share a pinned time, so comparing times checks both which rows are
        // listed and their order.
        QStringList out;
        for (int r = 0; r < log.recordCount(); ++r)
            out << log.valueAt(r, LogSet::At).toString();
        return out;
    }

private Q_SLOTS:
    // Eight rows; the Pet row is posted after the change that is later by
    // the clock, so newest first is by time, not by posting order.
    void initTestCase()
    {
        shop = std::make_unique<ShopFixture>();
        // One second before the Pet row at midnight: the two rows sit on either side of a day
        // border.
        at("2024-02-29 23:59:59", "김관리");
        newCustomer("00001", "김하나");
        // The last second of a day, which a period ending on that day must still include.
        at("2024-03-01 23:59:59", "박직원");
        QVERIFY(Dm->DbGomast->locate("Gono", "00001"));
        Dm->DbGomast->edit();
        // A value with thousands and a fraction, so the text must show both: 251,001.5.
        Dm->DbGomast->fieldByName("Outpay").setAsFloat(251001.5);
        Dm->DbGomast->post();
        at("2024-03-01 00:00:00", "김관리");
        newRow(Dm->DbPet, "00001");
        at("2024-03-02 10:00:00", "박직원");
        // Read as a pattern, this number would also match 00001 and 001; the filter must find this
        // row alone.
        newCustomer("00%", "이퍼센트");
        at("2024-03-02 10:00:01", "박직원");
        // A quote would end an SQL string if the filter text were pasted into the statement.
        newCustomer("0'1", "박따옴");
        at("2024-03-02 10:00:02", "박직원");
        // The pattern 0_1 would match this number and 0'1, so the underscore case has something to
        // find wrongly.
        newCustomer("001", "최셋");
        at("2024-03-03 08:00:00", nullptr);
        newRow(Dm->DbInout, "00001");
        at("2024-03-03 09:00:00", "김관리");
        QVERIFY(Dm->DbGomast->locate("Gono", "001", false));
        // The customer goes but its log rows stay, so the filter for 001 later finds both the
        // insert and this delete.
        Dm->DbGomast->deleteRecord();
    }
    void cleanupTestCase()
    {
        // The login is global state and outlives the shop, so it is put back to logged out.
        login::current() = {};
        shop.reset();
    }

    void filters_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("gono");
        QTest::addColumn<QStringList>("rows");
        // A null string leaves that filter open.
        const QString all = QString();
        // From and to name whole days: the same day twice covers 00:00:00 up to 23:59:59.
        QTest::newRow("one day, both edges in") << "2024-03-01" << "2024-03-01" << all << all << all
                                                << QStringList{"2024-03-01 23:59:59", "2024-03-01 00:00:00"};
        QTest::newRow("the day before ends at midnight") << "2024-02-01" << "2024-02-29" << all << all << all
                                                         << QStringList{"2024-02-29 23:59:59"};
        QTest::newRow("everything, newest first")
            << "2024-02-29" << "2024-03-03" << all << all << all
            << QStringList{"2024-03-03 09:00:00", "2024-03-03 08:00:00", "2024-03-02 10:00:02", "2024-03-02 10:00:01",
                           "2024-03-02 10:00:00", "2024-03-01 23:59:59", "2024-03-01 00:00:00", "2024-02-29 23:59:59"};
        QTest::newRow("account") << "2024-01-01" << "2024-12-31" << "박직원" << all << all
                                 << QStringList{"2024-03-02 10:00:02", "2024-03-02 10:00:01", "2024-03-02 10:00:00",
                                                "2024-03-01 23:59:59"};
        // The text is the start of 박직원, so a match by prefix or part would list four rows here.
        QTest::newRow("account is exact") << "2024-01-01" << "2024-12-31" << "박" << all << all << QStringList{};
        QTest::newRow("table") << "2024-01-01" << "2024-12-31" << all << "Pet" << all
                               << QStringList{"2024-03-01 00:00:00"};
        // The customer filter reaches across tables: these rows come from Inout, Gomast, Pet and
        // Gomast.
        QTest::newRow("customer") << "2024-01-01" << "2024-12-31" << all << all << "00001"
                                  << QStringList{"2024-03-03 08:00:00", "2024-03-01 23:59:59", "2024-03-01 00:00:00",
                                                 "2024-02-29 23:59:59"};
        QTest::newRow("customer, blanks around") << "2024-01-01" << "2024-12-31" << all << all << " 00001 "
                                                 << QStringList{"2024-03-03 08:00:00", "2024-03-01 23:59:59",
                                                                "2024-03-01 00:00:00", "2024-02-29 23:59:59"};
        QTest::newRow("a percent matches only itself") << "2024-01-01" << "2024-12-31" << all << all << "00%"
                                                       << QStringList{"2024-03-02 10:00:00"};
        QTest::newRow("a quote matches only itself") << "2024-01-01" << "2024-12-31" << all << all << "0'1"
                                                     << QStringList{"2024-03-02 10:00:01"};
        QTest::newRow("an underscore is no wildcard") << "2024-01-01" << "2024-12-31" << all << all << "0_1"
                                                      << QStringList{};
        QTest::newRow("new and deleted row of one customer")
            << "2024-01-01" << "2024-12-31" << all << all << "001"
            << QStringList{"2024-03-03 09:00:00", "2024-03-02 10:00:02"};
        // The conditions are joined by "and": the other row of that day, from Inout, has no
        // account and another customer.
        QTest::newRow("combined") << "2024-03-03" << "2024-03-03" << "김관리" << "Gomast" << "001"
                                  << QStringList{"2024-03-03 09:00:00"};
        // The insert of 001 falls on this day, but 박직원 made it, so the account still rules it out.
        QTest::newRow("combined, period outside") << "2024-03-02" << "2024-03-02" << "김관리" << "Gomast" << "001"
                                                  << QStringList{};
    }
    void filters()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, account);
        QFETCH(QString, table);
        QFETCH(QString, gono);
        QFETCH(QStringList, rows);
        LogSet log(Dm->db());
        // The five filters are matched by position and are all strings, so swapping two of them
        // would still compile.
        log.open({from, to, account, table, gono});
        QCOMPARE(listed(log), rows);
    }

    void badPeriodKeepsTheList_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank start") << "    -  -" << "2024-03-03" << "시작 날짜가 올바르지 않습니다";
        // The start is a real leap day and the end is not a day at all, so the message must be
        // about the end.
        QTest::newRow("no such day") << "2024-02-29" << "2024-02-30" << "종료 날짜가 올바르지 않습니다";
        QTest::newRow("two-digit year") << "24-03-01" << "2024-03-03" << "시작 날짜가 올바르지 않습니다";
        // Both dates are valid by themselves; just their order is wrong, which has its own
        // message.
        QTest::newRow("start after end") << "2024-03-03" << "2024-03-01" << "기간이 올바르지 않습니다";
    }
    // A good period is opened first so that there is a list to lose. The failing open must throw
    // before it touches those rows.
    void badPeriodKeepsTheList()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        LogSet log(Dm->db());
        log.open({"2024-03-01", "2024-03-01", {}, {}, {}});
        try {
            log.open({from, to, {}, {}, {}});
            // QFAIL leaves the slot, so the checks below run only after open has thrown.
            QFAIL("no error");
        } catch (const store::Error& e) {
            // Just the start of the message is fixed here; what follows it is left open.
            QVERIFY2(e.text().startsWith(message), qPrintable(e.text()));
        }
        QCOMPARE(listed(log), QStringList({"2024-03-01 23:59:59", "2024-03-01 00:00:00"}));
        // Counting a period refuses the same bad dates as listing it, instead of returning 0.
        QVERIFY_THROWS_EXCEPTION(store::Error, auditlog::countPeriod(*Dm->db(), from, to));
    }

    void choicesAndCount()
    {
        // No account for the row made before a login.
        QCOMPARE(auditlog::accounts(*Dm->db()), QStringList({"김관리", "박직원"}));
        // By the names the shop reads: 고객, 동물, 미용.
        QCOMPARE(auditlog::tables(*Dm->db()), QStringList({"Gomast", "Pet", "Inout"}));
        // Two rows on the first day and three on the second, both days counted whole.
        QCOMPARE(auditlog::countPeriod(*Dm->db(), "2024-03-01", "2024-03-02"), 5);
    }

    // A listed row in words, as the grid and the detail box show it.
    void rowInWords()
    {
        LogSet log(Dm->db());
        // Newest first puts the customer change of 23:59:59 at row 0 and the Pet row of midnight
        // at row 1.
        log.open({"2024-03-01", "2024-03-01", {}, {}, {}});
        QCOMPARE(log.valueAt(0, LogSet::Account).toString(), QStringLiteral("박직원"));
        QCOMPARE(log.valueAt(0, LogSet::Table).toString(), QStringLiteral("고객"));
        QCOMPARE(log.valueAt(0, LogSet::Action).toString(), QStringLiteral("수정"));
        QCOMPARE(log.valueAt(0, LogSet::Gono).toString(), QStringLiteral("00001"));
        // The key is the row number of the first customer posted, not the customer number 00001.
        QCOMPARE(log.valueAt(0, LogSet::Key).toString(), QStringLiteral("번호: 1"));
        // Name was not touched by the edit, so it does not appear among the changes.
        QCOMPARE(log.valueAt(0, LogSet::Changes).toString(), QStringLiteral("매출금액: 250,000 → 251,001.5"));
        QCOMPARE(log.valueAt(1, LogSet::Table).toString(), QStringLiteral("동물"));
        // Record numbers start at 1 while valueAt counts rows from 0, so this selects the row read
        // above as 0.
        log.setRecNo(1);
        QCOMPARE(log.currentLines(), QStringList({"매출금액: 250,000 → 251,001.5"}));
        log.setRecNo(2);
        QCOMPARE(log.currentLines(), QStringList({"고객번호: (없음) → 00001"}));
    }

    // The changes are JSON with an [old, new] pair for each field; the expected text shows how a
    // pair is worded for the given table and action.
    void changeText_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("changes");
        QTest::addColumn<QString>("text");
        // The JSON starts with OutPay, yet the text starts with the product name: order follows
        // the table, not the JSON. The comma inside a value is kept as it is.
        QTest::newRow("change: field order, captions, thousands, fraction kept")
            << "SangpumOut" << "수정" << R"j({"OutPay":[1234567,25.025],"Su":[2,3],"SangpumName":["사료","사료, 대"]})j"
            << "상품명: 사료 → 사료, 대, 수량: 2 → 3, 금액: 1,234,567 → 25.025";
        // An empty string and a null read the same, (없음), on either side of the arrow.
        QTest::newRow("change to and from empty")
            << "Gomast" << "수정" << R"j({"Handphone":["010-1234-5678",""],"Email":[null,"a@b.kr"],"MiPay":[-1500.5,null]})j"
            << "이동전화: 010-1234-5678 → (없음), 미수금액: -1,500.5 → (없음), 이메일: (없음) → a@b.kr";
        // No, the empty Juno and the null Memo are left out, but a 0 counts as a value and stays.
        QTest::newRow("new row: only what it holds, its number left to the key")
            << "Gomast" << "신규" << R"j({"No":[null,7],"Gono":[null,"00007"],"Name":[null,"김하나"],"Juno":[null,""],"Incount":[null,0],"Memo":[null,null]})j"
            << "고객번호: (없음) → 00007, 성명: (없음) → 김하나, 방문: (없음) → 0";
        // The same omissions apply to the old side. The raw string needs its j delimiter, because
        // the picture text contains a bracket followed by a quote, which would end a plain one.
        QTest::newRow("deleted row")
            << "Pet" << "삭제" << R"j({"No":[3,null],"Gono":["00001",null],"PetName":["초코",null],"SalesPay":[300000,null],"Pic":["(20480 bytes)",null],"Memo":["",null]})j"
            << "고객번호: 00001 → (없음), 동물명: 초코 → (없음), 판매가: 300,000 → (없음), 사진: (20,480바이트) → (없음)";
        // A code is a number without thousands separators: 1234, not 1,234.
        QTest::newRow("codes and yes/no plain")
            << "Sangpum" << "수정" << R"j({"SangpumCode":[1234,1235],"prnstatus":[0,1]})j"
            << "코드: 1234 → 1235, 출력: 아니오 → 예";
        // Both sides hold the same mask, and the field is still listed as changed.
        QTest::newRow("password never shown")
            << "UserList" << "수정" << R"j({"Passwd":["***","***"],"Level":["기능제한","제한없음"]})j"
            << "비밀번호: *** → ***, 사용권한: 기능제한 → 제한없음";
        // The doubled backslashes leave escapes for the JSON reader to decode; the line break then
        // becomes one blank.
        QTest::newRow("a memo on one line") << "Hotel" << "수정" << "{\"Memo\":[\"밥 두 번\\r\\n산책\",\"밥 세 번\"]}"
                                            << "메모: 밥 두 번 산책 → 밥 세 번";
        // A removal shows its count alone, without the arrow to (없음) that a deleted row gets.
        QTest::newRow("a removal of old rows") << "Audit" << "정리" << R"j({"삭제 건수":[12345,null]})j"
                                                << "삭제 건수: 12,345";
    }
    void changeText()
    {
        QFETCH(QString, table);
        QFETCH(QString, action);
        QFETCH(QString, changes);
        QFETCH(QString, text);
        QCOMPARE(auditlog::changeText(table, action, changes), text);
    }

    void keysAndTitles()
    {
        QCOMPARE(auditlog::keyText("Sangpum", R"j({"SangpumCode":1234})j"), QStringLiteral("코드: 1234"));
        QCOMPARE(auditlog::keyText("Audit", R"j({"시작일":"2024-04-01","종료일":"2024-04-02"})j"),
                 QStringLiteral("시작일: 2024-04-01, 종료일: 2024-04-02"));
        QCOMPARE(auditlog::tableTitle("InoutChk"), QStringLiteral("호텔 이용"));
        // A table without a title comes back under its own name.
        QCOMPARE(auditlog::tableTitle("NoSuchTable"), QStringLiteral("NoSuchTable"));
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstAuditLog)
#include "tst_auditlog.moc"
