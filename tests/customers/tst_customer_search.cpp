// Finding customers by part of a name or a number: the typed text matched
// literally, Latin letters in either case only where the search says so.
#include "ShopFixture.h"
#include "customers/CustomerSearch.h"
#include "store/Database.h"
#include "store/Query.h"
#include <QTest>
#include <memory>

// Checks two customer lookups against a small fixed set of rows: openSearch finds a piece of text
// in the column chosen by SearchBy, and openByName lists customers by name. init() builds a new
// shop database and fills it before each case, so no case depends on another. The _data functions
// give the typed text and the customer numbers expected, and column() turns the opened query into
// a list that is compared in order as well as in content.
class TstCustomerSearch : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ShopFixture> shop;

    // Starts with first(), so the result doesn't depend on where the query stood. A query without
    // rows is at eof at once and gives an empty list, which is what the "none" cases compare with.
    static QStringList column(store::Query& q, const QString& field)
    {
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName(field).asString();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        shop = std::make_unique<ShopFixture>();
        // Each row is there for a case: 00002 and 00003 carry a literal % and _ and differ in AB
        // and ab, 00004 has empty text, and 00005 has NULL in all three searched columns.
        const QList<QVariantList> customers = {
            {"00001", "Kim Mina", "0212345678", "010-1111-2222"},
            {"00002", "kimchi%", "0299990000", "010-AB-33"},
            {"00003", "박_하나", "0311234567", "010-ab-44"},
            {"00004", QString(""), "", ""},
            {"00005", QVariant(), QVariant(), QVariant()},
            {"00006", "김민아", "0212340000", "011-1234-5678"},
        };
        for (const QVariantList& c : customers)
            Dm->db()->exec("INSERT INTO Gomast (Gono, Name, Tel13, Handphone) VALUES (?, ?, ?, ?)", c);
        // The NULL pet name of 00003 must not match, nor disturb a search by pet.
        Dm->db()->exec("INSERT INTO Pet (Gono, PetName, PetKinds) VALUES ('00006', 'Coco', '푸들'), "
                       "('00001', '초코', '말티즈'), ('00003', NULL, '믹스')");
    }
    void cleanup() { shop.reset(); }

    void search_data()
    {
        QTest::addColumn<int>("by");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");   // Gono of each row, in order
        const int name = int(customer::SearchBy::Name), pet = int(customer::SearchBy::Pet),
                  tel = int(customer::SearchBy::Tel), mobile = int(customer::SearchBy::Mobile);
        QTest::newRow("name, either case") << name << "KIM" << QStringList{"00001", "00002"};
        QTest::newRow("name, Hangul") << name << "민아" << QStringList{"00006"};
        // As an unescaped LIKE wildcard, % would match every row with a name; only "kimchi%"
        // contains the character itself.
        QTest::newRow("name, % is a %") << name << "%" << QStringList{"00002"};
        QTest::newRow("name, _ is a _") << name << "_" << QStringList{"00003"};
        QTest::newRow("name, a quote") << name << "'" << QStringList{};
        // Empty text finds nothing here, whereas openByName takes it as a request for all named
        // customers.
        QTest::newRow("name, empty") << name << "" << QStringList{};
        QTest::newRow("pet, either case") << pet << "coCO" << QStringList{"00006"};
        QTest::newRow("pet, Hangul") << pet << "초" << QStringList{"00001"};
        // The digits may stand anywhere: 0212345678, 0311234567 and 0212340000 all contain 1234.
        QTest::newRow("telephone") << tel << "1234" << QStringList{"00001", "00003", "00006"};
        QTest::newRow("telephone, none") << tel << "777" << QStringList{};
        // 010-AB-33 of 00002 stays out, since this column is compared with case.
        QTest::newRow("mobile, case kept") << mobile << "ab" << QStringList{"00003"};
        QTest::newRow("mobile, dash") << mobile << "-1234-" << QStringList{"00006"};
    }
    void search()
    {
        QFETCH(int, by);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        store::Query q(Dm->db());
        customer::openSearch(&q, customer::SearchBy(by), text);
        QCOMPARE(column(q, "Gono"), found);
    }

    void byName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("found");   // gono of each row, by name
        QTest::newRow("as written") << "Kim" << QStringList{"00001"};
        QTest::newRow("other case: none") << "kim Mina" << QStringList{};
        QTest::newRow("%") << "%" << QStringList{"00002"};
        // Every named customer, the empty name too; none without a name.
        QTest::newRow("empty") << "" << QStringList{"00004", "00001", "00002", "00006", "00003"};
    }
    void byName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, found);
        store::Query q(Dm->db());
        // The expected order is by character code: the empty name, "Kim Mina", "kimchi%", then 김
        // before 박.
        customer::openByName(&q, name);
        QCOMPARE(column(q, "gono"), found);
        QCOMPARE(q.fieldCount(), 4);
    }
};

QTEST_GUILESS_MAIN(TstCustomerSearch)
#include "tst_customer_search.moc"
