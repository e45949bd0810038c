#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A made-up busy shop, twenty years of it (2006-2025), written straight into
// a new program directory so the store can be timed at the size real shops
// reach. The same size and seed always give the same rows.
namespace shopgen {

constexpr quint64 kSeed = 0x5645544C59ULL;

struct Size {
    int customers = 20000;
    int pets = 30000;
    int history = 400000;     // Inout, Clinic, SangpumOut, InoutChk and Cross together
    int products = 2000;
    int stockMoves = 100000;  // SangpumIn
    int cashBook = 20000;     // Account

    // Every count times f, never below one.
    Size scaled(double f) const;
};

struct Report {
    QString programDir;
    QString dataDir;
    QString databaseFile;
    QList<QPair<QString, int>> rows;  // per table, in the order they were written
    qint64 totalRows = 0;
    qint64 bytes = 0;                 // database file size after the commit
    qint64 elapsedMs = 0;             // creation and fill together
};

// Creates every table under dir (which becomes the program directory) and
// fills them in one transaction. Refuses a directory that already holds a
// database, so a real shop is never written into. Throws store::Error.
Report generate(const QString& dir, const Size& size = Size(), quint64 seed = kSeed);

// The data directory of a shop already generated under dir; empty when dir
// holds no database or its customer table is empty.
QString existingShop(const QString& dir);

// The shop a benchmark runs on: the one already in $VETLY_BENCH_SHOP, or a
// new one generated there (or, without the variable, into a temporary folder
// kept alive by keep). Prints what it did on stderr; throws on failure.
QString benchShop(std::unique_ptr<QTemporaryDir>& keep);

} // namespace shopgen
