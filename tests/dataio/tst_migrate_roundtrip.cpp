// The round trip: a generated shop written out as Paradox tables with our
// own names, migrated into an empty shop, every table's rows equal.
#include "ParadoxShop.h"
#include "ShopFixture.h"
#include "base/Clock.h"
#include "cashbook/CashBook.h"
#include "customers/YearlyRefresh.h"
#include "dataio/Migration.h"
#include "shopgen.h"
#include "store/Database.h"
#include <QTemporaryDir>
#include <QtTest>

class TestMigrateRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void everyTableComesBackEqual()
    {
        ShopFixture shop;   // the empty shop, and the pinned clock
        QTemporaryDir genDir, paradoxDir;
        const shopgen::Report gen = shopgen::generate(genDir.path(), shopgen::Size().scaled(0.01));
        const QStringList tables = migration::targetTables();
        QHash<QString, QStringList> before;
        {
            // What a migration does after the rows are in, done to the
            // original too, so both sides are compared as the shop keeps them.
            TDm original(gen.dataDir);
            Dm = &original;
            birthdays::refreshYear(Clock::today());
            cashbook::recalculate();
            paradoxtest::writeShopAsParadox(*original.db(), paradoxDir.path(), tables);
            for (const QString& t : tables)
                before.insert(t, paradoxtest::tableRows(*original.db(), t));
        }
        Dm = shop.dm.get();

        const migration::Source source = migration::scan(paradoxDir.path());
        const migration::Mapping mapping = migration::suggest(source);
        for (const migration::TableMap& m : mapping) {
            QCOMPARE(m.source.section('.', 0, 0), m.target);
            QCOMPARE(m.fields.size(), qsizetype(migration::targetFields(m.target).size()));
        }
        const migration::Report r = migration::migrate(source, mapping);
        QCOMPARE(r.problemCount(), 0);
        QVERIFY(r.totals.isEmpty());
        int compared = 0;
        for (const QString& t : tables) {
            const QStringList after = paradoxtest::tableRows(*shop.dm->db(), t);
            QCOMPARE(after.size(), before[t].size());
            for (int i = 0; i < after.size(); ++i)
                QVERIFY2(after[i] == before[t][i], qPrintable(QStringLiteral("%1 row %2:\n%3\n%4").arg(t).arg(i + 1).arg(before[t][i], after[i])));
            compared += int(after.size());
        }
        QVERIFY(compared > 5000);
    }
};

QTEST_GUILESS_MAIN(TestMigrateRoundTrip)
#include "tst_migrate_roundtrip.moc"
