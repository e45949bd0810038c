// The data module: shared tables, the customer's histories following the
// customer, durability of every post and delete, grid metadata.
#include "DiskReader.h"
#include "ShopFixture.h"
#include "store/uDm.h"
#include <QTest>
#include <memory>

using namespace store;

// Each case gets a new shop fixture and works through the tables of its TDm, where the current
// customer or vendor decides which linked rows are shown. Rows go in through those tables, and the
// result is read either from the linked tables' counts or from the database file itself by
// diskRows and diskValue. The dm pointer is borrowed from the fixture, so it holds good from
// init() until cleanup() resets the fixture. The last cases close tables, and in one the
// connection as well, and check what is there after opening again.
class TstDm : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ShopFixture> fixture;
    TDm* dm = nullptr;  // the fixture's, by the names the cases use
    QString file;

    // The order given here is the order of the numbers in the counts() comparisons, so the second
    // number is Inout's.
    QList<Table*> histories() const
    {
        return {dm->DbPet, dm->DbInout, dm->DbSangpumOut, dm->DbInoutChk, dm->DbClinic, dm->DbCross};
    }
    // The posted customer stays current, so the linked histories switch to this customer before
    // the call returns.
    void addCustomer(const QString& gono)
    {
        dm->DbGomast->append();
        dm->DbGomast->fieldByName("Gono").setAsString(gono);
        dm->DbGomast->fieldByName("Name").setAsString("손님" + gono);
        dm->DbGomast->post();
    }
    // Counts what the current customer lets through, not the whole tables: after a second customer
    // is added it gives six zeros although seven history rows exist.
    QList<int> counts() const
    {
        QList<int> out;
        for (Table* t : histories())
            out << t->recordCount();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ShopFixture>();
        dm = fixture->dm.get();
        file = fixture->dbFile;
    }
    void cleanup()
    {
        fixture.reset();
    }

    void opensEveryTable()
    {
        QCOMPARE(dm->tables().size(), 26);
        for (Table* t : dm->tables())
            QVERIFY2(t->active(), qPrintable(t->name()));
        QCOMPARE(dm->DbSetup->recordCount(), 1);
        QCOMPARE(dm->DbSetup->fieldByName("Reader").asString(), QString("KBTYPE"));
        // The analysis query starts closed; analyzeSumsShowSeparators() sets its SQL before
        // opening it.
        QVERIFY(!dm->QrAnalyze->active());
    }

    void historiesFollowTheCustomer()
    {
        addCustomer("00001");
        // One row for this customer in each of the six histories, two in Inout.
        for (Table* t : histories()) {
            t->append();
            // The key has to be there before anything is typed, so it is checked between append()
            // and post().
            QCOMPARE(t->fieldByName("Gono").asString(), QString("00001"));
            t->post();
        }
        dm->DbInout->append();
        dm->DbInout->post();
        QCOMPARE(counts(), QList<int>({1, 2, 1, 1, 1, 1}));

        addCustomer("00002");
        QCOMPARE(counts(), QList<int>({0, 0, 0, 0, 0, 0})); // an empty customer shows six empty lists
        // The lists must fill again from the move alone; nothing is reopened or refreshed.
        dm->DbGomast->first();
        QCOMPARE(counts(), QList<int>({1, 2, 1, 1, 1, 1}));

        // Vendors and their stock-in rows follow the same way.
        dm->DbCompany->append();
        dm->DbCompany->fieldByName("Code").setAsInteger(7);
        dm->DbCompany->post();
        dm->DbSangpumIn->append();
        // Nobody sets Companycode here, so the 7 can only come from the current vendor.
        QCOMPARE(dm->DbSangpumIn->fieldByName("Companycode").asInteger(), 7);
        dm->DbSangpumIn->post();
        QCOMPARE(dm->DbSangpumIn->recordCount(), 1);
    }

    void postsAndDeletesAreOnDiskAtOnce()
    {
        addCustomer("00001");
        dm->DbInout->append();
        dm->DbInout->fieldByName("SiSulName").setAsString("전체미용");
        dm->DbInout->fieldByName("OutPay").setAsFloat(30000);
        dm->DbInout->post();
        // The amount reads 30000.0 because it is stored as a real number.
        QCOMPARE(diskRows(file, "SELECT Gono, SiSulName, OutPay FROM Inout"), QVariantList({"00001|전체미용|30000.0"}));
        dm->DbInout->deleteRecord();
        // Nothing is closed or committed by hand after the delete, so the count is 0 only if
        // deleteRecord() commits by itself.
        QCOMPARE(diskValue(file, "SELECT count(*) FROM Inout"), QString("0"));
    }

    void gridMetadata()
    {
        auto info = [](Table* t, const char* f) { return t->fieldInfo(t->fieldIndex(f)); };
        QVERIFY(!info(dm->DbInout, "Gono").visible);
        QVERIFY(!info(dm->DbInout, "Code").visible);
        QVERIFY(!info(dm->DbInout, "GMonth").visible);
        QVERIFY(!info(dm->DbGomast, "Tel12").visible);
        QVERIFY(!info(dm->DbGomast, "Memo").visible);
        QVERIFY(!info(dm->DbGomast, "No").visible);
        // No is hidden in Gomast and shown here, so visibility goes by table and field, not by
        // field name alone. The OutPay captions below differ by table in the same way.
        QVERIFY(info(dm->DbAccount, "No").visible);
        QVERIFY(info(dm->DbGomast, "Gono").visible);
        QCOMPARE(info(dm->DbInout, "OutPay").caption, QString("시술금액"));
        QCOMPARE(info(dm->DbClinic, "OutPay").caption, QString("진료금액"));
        // The part after the semicolon is the form for negative amounts; Style's format below has
        // a single part.
        QCOMPARE(info(dm->DbInout, "OutPay").displayFormat, QString(",0;-,0"));
        QCOMPARE(info(dm->DbStyle, "OutPay").displayFormat, QString(",0"));
        // A field without a caption of its own is headed by its field name.
        QCOMPARE(info(dm->DbAccount, "Inpay").caption, QString("Inpay"));
        QCOMPARE(info(dm->DbSetup, "CashSale").displayFormat, QString());
        QVERIFY(info(dm->DbGomast, "No").readOnly);
    }

    void analyzeSumsShowSeparators()
    {
        addCustomer("00001");
        // Two rows, so the total must come from the SUM: 1000000 + 234567 = 1234567, long enough
        // for two separators.
        for (int pay : {1000000, 234567}) {
            dm->DbSangpumOut->append();
            dm->DbSangpumOut->fieldByName("Su").setAsInteger(pay);
            dm->DbSangpumOut->post();
        }
        dm->QrAnalyze->setSql("SELECT Gono, SUM(Su) AS Total FROM SangpumOut GROUP BY Gono");
        dm->QrAnalyze->open();
        QCOMPARE(dm->QrAnalyze->fieldByName("Total").displayText(), QString("1,234,567"));
        // Column 1 is Total, the second in the SELECT; the grid must show the same text as the
        // field.
        const QModelIndex cell = dm->DsAnalyze->index(0, 1);
        QCOMPARE(dm->DsAnalyze->data(cell).toString(), QString("1,234,567"));
        // Digits in a text column are left alone: 00001 must not become 1.
        QCOMPARE(dm->QrAnalyze->fieldByName("Gono").displayText(), QString("00001"));
    }

    void closeAndReopen()
    {
        addCustomer("00001");
        dm->closeAll();
        for (Table* t : dm->tables())
            QVERIFY(!t->active());
        // The connection stayed open, so openAll() is enough here, without prepareConnection().
        dm->openAll();
        QCOMPARE(dm->DbGomast->recordCount(), 1);
        QCOMPARE(dm->DbGomast->fieldByName("Gono").asString(), QString("00001"));
    }

    // The goods lines stay on the connection: the file's table is never
    // written, and a reopened connection (after a restore) has them again.
    void goodsLinesStayOffTheFile()
    {
        Table* lines = dm->DbSangpumIntmp;
        // The second round works on the reopened connection, so the lines must be writable there
        // and not merely readable.
        for (int i = 0; i < 2; ++i) {
            lines->append();
            lines->fieldByName("SangpumCode").setAsInteger(17);
            lines->fieldByName("SangpumName").setAsString("강아지 사료 2kg");
            lines->fieldByName("Su").setAsInteger(2);
            lines->post();
            QCOMPARE(lines->recordCount(), 1);
            QCOMPARE(diskValue(file, "SELECT count(*) FROM SangpumInTmp"), QString("0"));

            // The order matters: tables are closed before their connection, and
            // prepareConnection() runs before openAll() because what lived on the old connection
            // ended with it.
            dm->closeAll();
            dm->db()->sql().close();
            QVERIFY(dm->db()->sql().open());
            dm->prepareConnection();
            dm->openAll();
            // The line went with the old connection, which is why the next round counts 1 again
            // and not 2.
            QCOMPARE(lines->recordCount(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TstDm)
#include "tst_dm.moc"
