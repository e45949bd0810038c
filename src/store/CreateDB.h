#pragma once
#include <QString>
#include <memory>

// Finding the data directory through the alias, creating or repairing every
// table, and bringing older layouts up to the current one. Runs once at
// start-up before anything opens a table.
namespace store {

class Database;
class DataLock;

class CreateDB {
public:
    static const QString kAlias;            // "AnimoraII"
    static const QString kAliasFile;        // under the program directory
    static const QString kIniFile;          // "Vetly.ini"
    static const QString kDatabaseFile;     // "Vetly.sqlite"
    static constexpr int kCurrentVersion = 43;

    struct Result {
        bool ok = false;
        QString message;     // what to show when !ok; the program then ends
        QString dataDir;
        // Told at start, the start goes on: the alias names another program
        // directory's data (see foreignDataDir).
        QString note;
        bool gomastCreated = false;
        bool setupCreated = false;
        // The database file holds no table while Vetly.ini says the shop
        // existed: nothing was created; createOrRepair(dir, true) starts anew.
        bool emptyDatabase = false;
        int version = kCurrentVersion; // the layout found before the upgrade
    };

    // What a database file holds, read without writing a byte to it.
    enum class Content {
        Missing,     // no file: a new shop
        Empty,       // no table, view or anything else in it
        Ours,        // our layout, at most the current version
        Foreign,     // tables, but not Gomast and Setup: another program's file
        Newer,       // ours, stamped by a newer program
        Unreadable   // not a database, or it cannot be read: the store says why
    };
    static Content inspect(const QString& file, int* stamp = nullptr);
    // The refusal for a foreign or newer file; empty for the others.
    static QString refusal(Content c, const QString& file, int stamp);

    // Every step, in order. On failure nothing more is done.
    static Result run();
    // For a command run without a window: the data directory found and,
    // unless the program has it open (it is prepared then, and preparing it
    // again under the running program is not ours to do), prepared as a
    // start prepares it. lock is left holding the directory when it could
    // be taken, for the rest of the command.
    static Result prepareForCommand(std::unique_ptr<DataLock>& lock);
    // The alias and the data directory (made when missing); no table touched.
    static Result locate();
    // dataDir empty: locate() first.
    static Result createOrRepair(const QString& dataDir = QString(), bool acceptEmpty = false);
    static Result upgrade(const Result& created);
    // The layout version kept in the database itself.
    static int storedVersion(Database& db);
    // One database file (a restored one) brought to the current layout by the
    // same steps as a start: missing tables, keys and columns added, the
    // version stamped. Empty, or why it failed.
    static QString bringUpToDate(const QString& file);

    // The alias: present (name compared trimmed, ignoring case) or added
    // with PATH = <program directory>/Data. False with a reason on failure.
    static bool ensureAlias(const QString& name, QString* why = nullptr);
    // The alias's PATH; <program directory>/Data when it cannot be read.
    static QString aliasPath(const QString& name);
    // The data directory when the alias names the data of another program
    // directory by an absolute path (a shop folder copied or moved whole,
    // still reading the original's data); empty otherwise.
    static QString foreignDataDir(const QString& name);
    // The note the start shows for it.
    static QString foreignDataNote(const QString& dataDir);
    static QString databasePath(const QString& dataDir);

    // Creates one table with its indexes (used by start-up and by screens
    // that rebuild work tables).
    static void createTable(Database& db, const QString& table);
    // The same table as a temporary one of this connection, hiding the
    // file's: for lines that never outlive their dialog, whose every save
    // would otherwise wait for the disk. Gone with the connection.
    static void createWorkTable(Database& db, const QString& table);
    // True when the table exists but its primary key is not in place.
    static bool primaryMissing(Database& db, const QString& table);
    static void repairTable(Database& db, const QString& table);

private:
    static void createTables(Database& db, Result& r);
    static void addColumns(Database& db, const Result& created);
};

} // namespace store
