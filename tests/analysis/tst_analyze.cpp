// The analysis lists without a screen: what each kind's query returns and in
// which order under a period, range conditions and a sort; the checks on what
// the user types; saved column layouts; column totals; e-mail recipients.
#include "ShopFixture.h"
#include "analysis/Analyze.h"
#include "base/IniFile.h"
#include "store/Error.h"
#include "store/Query.h"
#include <QTest>
#include <memory>

using namespace analysis;
using store::Query;

Q_DECLARE_METATYPE(QList<Condition>)

class TstAnalyze : public QObject {
    Q_OBJECT
private:
    // init() and cleanup() run around every test function and every data row. The expected lists
    // name all matching rows, so they hold only if no rows are left from the case before.
    std::unique_ptr<ShopFixture> shop;

    // Binds the values by position: the first goes to :p0, the second to :p1 and so on. It works
    // on QrTotal so that QrAnalyze, the query under test, is left alone.
    static void exec(const QString& sql, const QVariantList& values)
    {
        Query* q = Dm->QrTotal;
        q->setSql(sql);
        for (int i = 0; i < values.size(); ++i)
            q->setParam(QStringLiteral("p%1").arg(i), values[i]);
        q->execSql();
    }
    // An omitted e-mail or amount is bound as an invalid QVariant, which is how the tests make
    // customers with empty fields.
    static void customer(const QString& gono, const QString& name, const QVariant& email = {},
                         const QVariant& outpay = {})
    {
        exec("INSERT INTO Gomast (Gono, Name, Email, Outpay) VALUES (:p0, :p1, :p2, :p3)",
             {gono, name, email, outpay});
    }
    // The rows share one customer number, pet and treatment; tests tell them apart by name. The
    // amount is bound before the staff, unlike the order of the parameters.
    static void grooming(const QString& date, const QString& name, const QString& staff, double amount)
    {
        exec("INSERT INTO Inout (Gono, Name, PetName, GDate, SiSulName, OutPay, Damdang) "
             "VALUES ('00001', :p0, '초코', :p1, '전체미용', :p2, :p3)",
             {name, date, amount, staff});
    }
    // stock goes to Jaego and proper to Jukjung, the two columns that decide whether a product
    // counts as short in kind 3.
    static void product(int code, const QString& name, double price, double stock, double proper)
    {
        exec("INSERT INTO Sangpum (SangpumCode, SangPumName, OutPay, Jaego, Jukjung) VALUES (:p0, :p1, :p2, :p3, :p4)",
             {code, name, price, stock, proper});
    }
    // Opens a request on the analysis query as the screen does.
    static Query* open(const Request& r)
    {
        // buildQuery() sets the statement and its values, and the titles are applied once the
        // query is open. The returned query is the shared one, so the next call replaces the
        // result an earlier caller was given.
        Query* q = Dm->QrAnalyze;
        buildQuery(*q, r);
        q->open();
        applyTitles(*q, r.kind);
        return q;
    }
    // Gives one field as text in the order of the records, so a comparison checks the sorting
    // along with the selection.
    static QStringList column(Query* q, const QString& field)
    {
        QStringList out;
        const int c = q->fieldIndex(field);
        for (int r = 0; r < q->recordCount(); ++r)
            out << q->valueAt(r, c).toString();
        return out;
    }
    // Returns an empty string when fn throws nothing, so a missing refusal fails the caller's
    // check on the message. Exceptions of other types pass through and fail the test.
    static QString errorOf(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (const store::Error& e) {
            return e.text();
        }
        return {};
    }

private Q_SLOTS:
    void init() { shop = std::make_unique<ShopFixture>(); }
    void cleanup() { shop.reset(); }

    void groomingOfMarchWithStaffRange()
    {
        // The dates sit on the edges of the period: 02-29 and 04-01 miss it by a day, while 03-01
        // and 03-31 must be included. Of the six rows inside, staff "D" and "Cathy" fall out of
        // the range, which leaves four.
        grooming("2024-02-29", "윤서연", "B", 10000);
        grooming("2024-03-15", "김민준", "C", 25000.5);
        grooming("2024-03-01", "이서준", "A", 30000);
        grooming("2024-03-10", "박지우", "D", 18000);
        grooming("2024-03-20", "최하은", "Cathy", 22000);
        grooming("2024-03-31", "정도윤", "B", 35000);
        grooming("2024-03-15", "강예린", "Bora", 15000);
        grooming("2024-04-01", "조시우", "A", 40000);

        Request r;
        r.kind = 5;
        r.from = "2024-03-01";
        r.to = "2024-03-31";
        r.conditions << makeCondition(5, "Damdang", "A", "C");
        Query* q = open(r);
        // In the period, staff between "A" and "C" as text ("Cathy" sorts
        // after "C"); by date, a tie in entry order.
        QCOMPARE(column(q, "Name"), (QStringList{"이서준", "김민준", "강예린", "정도윤"}));
        // Row 1 is 김민준 with 25000.5; the fraction must come through unrounded.
        QCOMPARE(column(q, "OutPay").at(1), QString("25000.5"));
        // The grid's titles and hidden fields of the kind.
        QCOMPARE(q->fieldByName("SiSulName").info().caption, QString("시술명"));
        QCOMPARE(q->fieldByName("Bigo").info().caption, QString("비  고"));
        QVERIFY(!q->fieldByName("No").info().visible);
        QVERIFY(!q->fieldByName("GMonth").info().visible);
        QVERIFY(q->fieldByName("Gono").info().visible);
    }

    void numberRanges_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("codes");
        // Products: 100 (999.5, short), 200 (1000, short), 1500 (2500.75, enough),
        // 3000 (5000, short), 5000 (5000.5, short), 12000 (300, short).
        QTest::newRow("price with separators") << 1 << "OutPay" << "1,000" << "5,000"
                                               << QStringList{"200", "1500", "3000"};
        // 1500, 3000 and 5000 lie between 1000 and 5000, so the upper bound is included.
        QTest::newRow("code with separators") << 1 << "SangpumCode" << "1,000" << "5,000"
                                              << QStringList{"1500", "3000", "5000"};
        // Numbers, not texts: "12000" would sort before "200" as text.
        QTest::newRow("code as number") << 1 << "SangpumCode" << "150" << "12000"
                                        << QStringList{"200", "1500", "3000", "5000", "12000"};
        // Product 1500 is within the code range but has 10 in stock against a proper 5, so kind 3
        // leaves it out.
        QTest::newRow("below proper stock, code range") << 3 << "SangpumCode" << "150" << "5000"
                                                        << QStringList{"200", "3000", "5000"};
        // Both ends are included: 999.5 and 1000 are exactly the prices of products 100 and 200.
        // Rounding the lower bound up to 1000 would lose product 100.
        QTest::newRow("below proper stock, fractions") << 3 << "OutPay" << "999.5" << "1000"
                                                       << QStringList{"100", "200"};
    }
    void numberRanges()
    {
        QFETCH(int, kind);
        QFETCH(QString, field);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, codes);
        product(100, "강아지 사료 1kg", 999.5, 1, 5);
        product(200, "고양이 모래", 1000, 0, 3);
        product(1500, "목줄", 2500.75, 10, 5);
        product(3000, "하네스", 5000, 2, 4);
        product(5000, "이동장", 5000.5, 0, 1);
        product(12000, "간식", 300, 0, 10);

        Request r;
        r.kind = kind;
        r.conditions << makeCondition(kind, field, from, to);
        // makeCondition() has already dropped the thousands separators, so "1,000" is kept as
        // "1000".
        QCOMPARE(r.conditions[0].from, QString(from).remove(','));
        QCOMPARE(column(open(r), "SangpumCode"), codes);
    }

    void customersSortedDescending()
    {
        customer("00001", "김철수");
        customer("00002", "이민호");
        customer("00003", "박영희");
        customer("00004", "가나다");
        Request r;
        // The sort names the field as "NAME" while the table has Name; case must not matter,
        // neither for the query nor for finding the caption.
        r.sort = Sort{"NAME", true};
        QCOMPARE(sortLine(0, *r.sort), QString("내림차순 : 성명"));
        QCOMPARE(column(open(r), "Name"), (QStringList{"이민호", "박영희", "김철수", "가나다"}));
        // Without a sort the kind's own order applies, which for customers is the customer number.
        r.sort.reset();
        QCOMPARE(column(open(r), "Gono"), (QStringList{"00001", "00002", "00003", "00004"}));
        QCOMPARE(sortLine(0, Sort{"Juso11", false}), QString("오름차순 : 자택주소1"));
    }

    // Whatever is typed reaches the query as a value: quotes, percent signs
    // and underscores match only themselves.
    void typedTextIsPlainValue_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("percent") << "%" << "%" << QStringList{"%"};
        QTest::newRow("apostrophe") << "O'Neil" << "O'Neil" << QStringList{"O'Neil"};
        QTest::newRow("double quote") << "\"김\"" << "\"김\"" << QStringList{"\"김\""};
        QTest::newRow("underscore") << "김_" << "김_" << QStringList{"김_"};
        // If the text were pasted into the statement, the added condition could match every
        // customer. As a value it equals nobody's name, so the list is empty.
        QTest::newRow("injection") << "a' or '1'='1" << "a' or '1'='1" << QStringList{};
    }
    void typedTextIsPlainValue()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, names);
        int gono = 0;
        // Gives the numbers 00001 to 00006. 김철 is there for the underscore row: with the
        // underscore as a wildcard, "김_" would find it too.
        for (const char* n : {"%", "O'Neil", "\"김\"", "김_", "김철", "Zed"})
            customer(QString::number(++gono).rightJustified(5, '0'), n);
        Request r;
        r.conditions << makeCondition(0, "Name", from, to);
        Query* q = open(r);
        QCOMPARE(column(q, "Name"), names);
        // The typed text must not appear in the statement itself, only among its parameters.
        QVERIFY(!q->sql().contains(from));
    }

    void refusedInput_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters for a price") << 1 << "OutPay" << "천원" << "5,000" << "" << "숫자를 입력하세요";
        // The lower bound is fine here, so the upper one must be checked as well, and the message
        // has to quote what was typed.
        QTest::newRow("letters for a code") << 1 << "SangpumCode" << "1" << "A10" << "" << "'A10' 대신";
        // The field name becomes part of the statement and cannot be bound like a value, so a name
        // the table does not have is refused.
        QTest::newRow("field not in table") << 0 << "Name;drop" << "a" << "b" << "" << "없습니다";
        QTest::newRow("two-digit year") << 7 << "Name" << "a" << "b" << "24-03-01" << "연도 네 자리";
        // This is what a date box with an input mask holds when nothing has been typed.
        QTest::newRow("blank period") << 7 << "Name" << "a" << "b" << "    -  -" << "날짜가 올바르지";
        QTest::newRow("no such day") << 5 << "Name" << "a" << "b" << "2024-02-30" << "날짜가 올바르지";
    }
    void refusedInput()
    {
        QFETCH(int, kind);
        QFETCH(QString, field);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, period);
        QFETCH(QString, message);
        Query* q = Dm->QrAnalyze;
        // A marker statement: if it is still there after the refusal, buildQuery() threw before
        // changing the query, and a list already on the screen would survive.
        q->setSql("select 1");
        const QString e = errorOf([&] {
            Request r;
            r.kind = kind;
            // Rows without a period get a valid start date, so the condition is the one thing
            // wrong with them.
            r.from = period.isEmpty() ? "2024-01-01" : period;
            r.to = "2024-12-31";
            r.conditions << makeCondition(kind, field, from, to);
            buildQuery(*q, r);
        });
        QVERIFY2(e.contains(message), qPrintable(e));
        QCOMPARE(q->sql(), QString("select 1"));
    }

    void eleventhConditionRefused()
    {
        QList<Condition> list;
        // Fills the list to the limit with lower bounds 00000 to 00009, all distinct, so the last
        // entry shows whether the refused eleventh changed anything.
        for (int i = 0; i < kMaxConditions; ++i)
            addCondition(list, makeCondition(0, "Gono", QString::number(i).rightJustified(5, '0'), "99999"));
        const QString e = errorOf([&] { addCondition(list, makeCondition(0, "Name", "가", "하")); });
        QVERIFY2(e.contains("10개까지"), qPrintable(e));
        QCOMPARE(list.size(), 10);
        QCOMPARE(list.last().from, QString("00009"));
        // Ten conditions still make one query that runs.
        customer("00050", "김철수");
        Request r;
        r.conditions = list;
        // Customer 00050 satisfies all ten conditions, because the narrowest of them runs from
        // 00009 to 99999.
        QCOMPARE(column(open(r), "Gono"), QStringList{"00050"});
        QCOMPARE(conditionLine(0, list[3]), QString("고객번호 :00003-->99999"));
    }

    void arrangeLayout_data()
    {
        QTest::addColumn<QStringList>("saved");   // "position=field,width"
        QTest::addColumn<QStringList>("expected"); // "field,width"
        const QStringList none;
        // The fields start as Gono, Name, Tel1, Email. A saved field goes to its saved position
        // and the others keep their order around it; -1 means that no width was saved.
        QTest::newRow("moved to the front, widened")
            << QStringList{"0=Name,200"} << QStringList{"Name,200", "Gono,-1", "Tel1,-1", "Email,-1"};
        QTest::newRow("whole layout")
            << QStringList{"0=Email,90", "1=Tel1,80", "2=Gono,70", "3=Name,60"}
            << QStringList{"Email,90", "Tel1,80", "Gono,70", "Name,60"};
        // Juso99 is not among the fields, but its position still counts: Name stays at 2, and
        // Gono, the first field without a saved place, fills the gap at 1.
        QTest::newRow("missing field skipped")
            << QStringList{"0=Email,90", "1=Juso99,50", "2=Name,60"}
            << QStringList{"Email,90", "Gono,-1", "Name,60", "Tel1,-1"};
        // Position 40 is beyond the four fields, so Gono ends up last.
        QTest::newRow("past the end")
            << QStringList{"40=Gono,55"} << QStringList{"Name,-1", "Tel1,-1", "Email,-1", "Gono,55"};
        // The position is still used when the width cannot be read; the width falls back to -1.
        QTest::newRow("width not a number") << QStringList{"1=Email,넓게"}
                                            << QStringList{"Gono,-1", "Email,-1", "Name,-1", "Tel1,-1"};
    }
    void arrangeLayout()
    {
        QFETCH(QStringList, saved);
        QFETCH(QStringList, expected);
        IniFile ini(shop->home->file("Vetly.ini"));
        // The part before the equals sign is the key, the column's position; the rest is the
        // value, field and width.
        for (const QString& s : saved)
            ini.writeString(layoutSection(0), s.section('=', 0, 0), s.section('=', 1));
        const auto layout = readLayout(ini, 0);
        QStringList got;
        for (const LayoutColumn& c : arrange({"Gono", "Name", "Tel1", "Email"}, layout))
            got << c.field + "," + QString::number(c.width);
        QCOMPARE(got, expected);
    }

    void layoutKeptInIni()
    {
        const QString path = shop->home->file("Vetly.ini");
        {
            // The inner scope drops this object, so the values checked below are read back from
            // the saved file.
            IniFile ini(path);
            writeLayout(ini, 0, {{"Name", 180}, {"Gono", 90}});
            QVERIFY(ini.save());
        }
        IniFile ini(path);
        QCOMPARE(layoutSection(0), QString("GRID_analyze회원 등록 현황"));
        QCOMPARE(ini.readString("GRID_analyze회원 등록 현황", "0"), QString("Name,180"));
        QCOMPARE(ini.readString("GRID_analyze회원 등록 현황", "1"), QString("Gono,90"));
        // Saving again writes the section anew: no key left from a longer layout.
        writeLayout(ini, 0, {{"Gono", 70}});
        QVERIFY(!ini.hasKey(layoutSection(0), "1"));
    }

    void columnTotals_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("sum");
        QTest::addColumn<QString>("average");
        // The divisor is the number of rows, empty ones included: 3000 / 3 = 1000, not 3000 / 2 =
        // 1500.
        QTest::newRow("empty counted in divisor") << QVariantList{1000, 2000, QVariant()} << "3,000" << "1,000";
        // The fractions are added before rounding: 1000.5 + 2000.25 + 0.25 = 3001, and 3001 / 3 =
        // 1000.33 is shown as 1,000.
        QTest::newRow("fractions") << QVariantList{1000.5, 2000.25, 0.25} << "3,001" << "1,000";
        QTest::newRow("nothing") << QVariantList{QVariant(), 0} << "0" << "0";
        QTest::newRow("refunds") << QVariantList{-4500, 1500} << "-3,000" << "-1,500";
    }
    void columnTotals()
    {
        QFETCH(QVariantList, values);
        QFETCH(QString, sum);
        QFETCH(QString, average);
        for (int i = 0; i < values.size(); ++i)
            customer(QString("0000%1").arg(i), "고객", {}, values[i]);
        Query* q = open(Request{});
        const Totals t = totals(*q, q->fieldIndex("Outpay"));
        QCOMPARE(t.sumText, sum);
        QCOMPARE(t.averageText, average);
    }

    void mailRecipientsOfCustomers()
    {
        customer("00001", "김철수");
        customer("00002", "이민호", "@petshop.kr");
        customer("00003", "박영희", " young@petshop.kr ");
        Query* q = open(Request{});
        QList<int> steps;
        // The customer without an address and the one with nothing before the @ are skipped. The
        // blanks around the third address are kept.
        QCOMPARE(mailRecipients(*q, [&](int done, int total) { steps << done * 10 + total; }),
                 QStringList{" young@petshop.kr "});
        // Packs both progress arguments into one number: 13 is row 1 of 3. Skipped rows are
        // reported too, so the progress still reaches the total.
        QCOMPARE(steps, (QList<int>{13, 23, 33}));
        QVERIFY(isMailAddress("a@b"));
        // Blanks before the @ do not count as a name.
        QVERIFY(!isMailAddress("   @b.kr"));
        QVERIFY(!isMailAddress("kim.petshop.kr"));
    }
};

// No widgets are used, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TstAnalyze)
#include "tst_analyze.moc"
