// The cleanup: every shared table's indexes rebuilt in the fixed order, then
// the file rewritten; the rows, their order and the current rows stay, the
// file shrinks after deletions, and a failure leaves the tables open.
#include "MaintSupport.h"
#include "maintenance/DataRebuild.h"
#include "store/Audit.h"
#include "store/Database.h"
#include "store/Error.h"
#include <QTest>
#include <stdexcept>

namespace {

QStringList g_statements;

int trace(unsigned, void*, void* stmt, void*)
{
    const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))).trimmed();
    if (sql.startsWith("REINDEX") || sql.startsWith("VACUUM"))
        g_statements << sql;
    return 0;
}

QVariantList indexes(const QString& dbFile)
{
    return diskRows(dbFile, "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' ORDER BY name");
}

} // namespace

class TstMaintRebuild : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Shop> shop;

private Q_SLOTS:
    void init() { shop = std::make_unique<Shop>(); }
    void cleanup() { shop.reset(); }

    void packsEveryTableInOrderAndKeepsTheRows()
    {
        shop->addCustomers(400);
        // Deleted behind the change log, whose rows would take up the freed pages.
        store::audit::uninstall(*shop->dm->db());
        shop->dm->db()->exec("DELETE FROM Gomast WHERE Gono BETWEEN '00050' AND '00350'");
        shop->dm->db()->exec("DELETE FROM Pet WHERE Gono BETWEEN '00050' AND '00350'");
        QVERIFY(shop->dm->DbGomast->locate("Gono", "00002"));
        shop->dm->DbPet->last();
        const qint64 petRow = shop->dm->DbPet->rowId();
        const auto rows = allRows(shop->dbFile);
        const auto idx = indexes(shop->dbFile);
        const qint64 size = QFileInfo(shop->dbFile).size();
        QVERIFY(diskValue(shop->dbFile, "PRAGMA freelist_count").toInt() > 0);

        QList<int> positions;
        g_statements.clear();
        sqlite3_trace_v2(shop->dm->db()->handle(), SQLITE_TRACE_STMT, trace, nullptr);
        datarebuild::run(*shop->dm, [&](int p) { positions << p; });
        sqlite3_trace_v2(shop->dm->db()->handle(), 0, nullptr, nullptr);

        QList<int> bar;
        for (int p = 0; p <= datarebuild::kSteps; ++p)
            bar << p;
        QCOMPARE(positions, bar);
        QStringList expected;
        for (const char* t : {"User", "Setup", "Damdang", "Style", "CarePay", "Sangpum", "Company", "SangpumIn",
                              "SangpumInTmp", "Barcode", "Gomast", "Pet", "Inout", "SangpumOut", "InoutChk", "Hotel",
                              "Account", "GAEJUNG", "Label", "ClinicStyle", "Clinic", "Clinictmp", "Cross"})
            expected << QString("REINDEX \"%1\"").arg(t);
        expected << "VACUUM";
        QCOMPARE(g_statements, expected);

        QCOMPARE(allRows(shop->dbFile), rows);
        QCOMPARE(indexes(shop->dbFile), idx);
        QVERIFY2(QFileInfo(shop->dbFile).size() < size,
                 qPrintable(QString("%1 -> %2").arg(size).arg(QFileInfo(shop->dbFile).size())));
        QCOMPARE(diskValue(shop->dbFile, "PRAGMA freelist_count"), QString("0"));
        QCOMPARE(diskValue(shop->dbFile, "PRAGMA integrity_check"), QString("ok"));
        // Where the user was: the same customer, his pets, the same pet.
        for (store::Table* t : shop->dm->tables())
            QVERIFY2(t->active(), qPrintable(t->name()));
        QCOMPARE(shop->dm->DbGomast->fieldByName("Gono").asString(), QString("00002"));
        QCOMPARE(shop->dm->DbPet->recordCount(), 2);
        QCOMPARE(shop->dm->DbPet->rowId(), petRow);
    }

    // Another program holds the file for writing: the first table's pack
    // fails with the store's text, and every table is open again.
    void failureLeavesTheTablesOpen()
    {
        shop->addCustomer("00001", "김철수", 1);
        shop->dm->db()->exec("PRAGMA busy_timeout=50");
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(shop->dbFile.toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        QList<int> positions;
        QString error;
        try {
            datarebuild::run(*shop->dm, [&](int p) { positions << p; });
        } catch (const store::Error& e) {
            error = e.text();
        }
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        QVERIFY2(error.contains("locked"), qPrintable(error));
        // Tables without indexes need no lock; the first with indexes stops the run.
        QVERIFY(positions.size() < datarebuild::kSteps);
        for (int i = 0; i < positions.size(); ++i)
            QCOMPARE(positions[i], i);
        for (store::Table* t : shop->dm->tables())
            QVERIFY2(t->active(), qPrintable(t->name()));
        QCOMPARE(shop->dm->DbGomast->fieldByName("Name").asString(), QString("김철수"));
    }

    // Whatever stops the run midway, even something that is not the
    // store's, the tables are open again and the reason comes as the
    // store's error, which every screen shows.
    void anyFailureLeavesTheTablesOpen_data()
    {
        QTest::addColumn<bool>("storeError");
        QTest::newRow("store error") << true;
        QTest::newRow("other exception") << false;
    }
    void anyFailureLeavesTheTablesOpen()
    {
        QFETCH(bool, storeError);
        shop->addCustomer("00001", "김철수", 1);
        const auto rows = allRows(shop->dbFile);
        QString error;
        try {
            datarebuild::run(*shop->dm, [&](int p) {
                if (p == 3 && storeError)
                    throw store::Error("멈춤");
                if (p == 3)
                    throw std::runtime_error("stopped");
            });
        } catch (const store::Error& e) {
            error = e.text();
        } catch (...) {
            error = "<not the store's error>";
        }
        QCOMPARE(error, QString(storeError ? "멈춤" : "stopped"));
        for (store::Table* t : shop->dm->tables())
            QVERIFY2(t->active(), qPrintable(t->name()));
        QCOMPARE(shop->dm->DbGomast->fieldByName("Name").asString(), QString("김철수"));
        QCOMPARE(allRows(shop->dbFile), rows);
    }
};

QTEST_GUILESS_MAIN(TstMaintRebuild)
#include "tst_maint_rebuild.moc"
