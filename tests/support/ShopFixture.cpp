/*
 * Builds a shop in a temporary program directory, a failed preparation ending the run through
 * qFatal, and takes it down in reverse order.
 */
#include "ShopFixture.h"
#include "base/Login.h"
#include "store/CreateDB.h"
#include <QDir>

ShopFixture::ShopFixture(const QDateTime& now, DataModule module)
{
    login::setHashRoundsForTests(kHashRounds);
    home = std::make_unique<TestHome>(now);
    const auto r = store::CreateDB::run();
    if (!r.ok)
        qFatal("shop not prepared: %s", qPrintable(r.message));
    dataDir = r.dataDir;
    dbFile = store::CreateDB::databasePath(dataDir);
    if (module == WithDataModule)
        reopen();
}

ShopFixture::~ShopFixture()
{
    Dm = nullptr;
    dm.reset();
    home.reset();
    login::setHashRoundsForTests(0);
}

QString ShopFixture::data(const QString& name) const { return QDir(dataDir).filePath(name); }

QString ShopFixture::backupDir() const { return home->file(QStringLiteral("Backup")); }

void ShopFixture::reopen()
{
    Dm = nullptr;
    dm.reset();
    // Built only after the old module is destroyed, so two never hold the file at once.
    dm = std::make_unique<TDm>(dataDir);
    Dm = dm.get();
}
