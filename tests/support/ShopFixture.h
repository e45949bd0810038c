#pragma once
#include "TestHome.h"
#include "store/uDm.h"
#include <QDateTime>
#include <QString>
#include <memory>

// A fresh shop for one test: a temporary program directory with the clock
// pinned, the data directory prepared as a start prepares it, and the data
// module open as Dm. Destroyed: Dm cleared, the folder gone.
//
// While it lives, new password hashes take few rounds (stored forms carry
// their rounds, so they still verify): a test that makes accounts would
// otherwise spend most of its time hashing.
class ShopFixture {
public:
    enum DataModule { WithDataModule, WithoutDataModule };
    static constexpr int kHashRounds = 1000;

    explicit ShopFixture(const QDateTime& now = TestHome::defaultNow(), DataModule module = WithDataModule);
    virtual ~ShopFixture();
    ShopFixture(const ShopFixture&) = delete;
    ShopFixture& operator=(const ShopFixture&) = delete;

    std::unique_ptr<TestHome> home;
    std::unique_ptr<TDm> dm;   // also Dm; a test may reset it to work on the closed file
    QString dataDir;
    QString dbFile;            // Vetly.sqlite in the data directory

    // A file in the data directory, and the default backup folder.
    QString data(const QString& name) const;
    QString backupDir() const;
    // The data module again on the file as it is now on disk (after a test
    // changed it behind the store's back).
    void reopen();
};
