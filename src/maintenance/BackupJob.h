#pragma once
#include "maintenance/ZipArchive.h"
#include <QString>
#include <functional>

class QTextStream;
class TDm;

namespace store {
class Database;
}

// Backing up the data directory into one ZIP archive in the backup folder.
// The database goes in as a snapshot taken through SQLite's own backup, so
// the archive is consistent while the program has the file open; the
// snapshot is checked before it is packed, so a damaged database never
// passes for a good backup. The archive is written under a work name, read
// back entry by entry and only then given its real name, so a failure never
// leaves half an archive where a good one is expected. Work files a killed
// run left behind are removed by the next run.
namespace backup {

extern const QString kAutoPrefix;   // "Auto_": the automatic backup and the restore's safety archive
extern const QString kDamagedSuffix; // "_damaged": before ".zip" when the database failed its check

struct Events : ziparchive::Progress {
    std::function<void(const QString& archivePath)> named;  // the path, once it is known
    std::function<void()> saving;                           // checking and moving it into place
    std::function<void(const QString& whereTo)> setAside;   // the older archive of the same name went there
};

struct Result {
    bool ok = false;
    // The archive was written and kept at archivePath, under the damaged
    // name, but the database in it failed its check: ok is false and
    // message says so.
    bool damaged = false;
    QString message;       // why it failed, for the user
    QString archivePath;
    int files = 0;
    QString replacedTo;    // where an older archive of the same name went
};

// The backup folder for a stored BackupPath: the program directory + "Backup"
// when blank; a relative path counts from the program directory.
QString folderFor(const QString& backupPath);
// Setup.BackupPath as stored. Throws store::Error.
QString storedBackupPath(store::Database& db);
// The data module's backup folder (Setup.BackupPath). Throws store::Error.
QString folder(TDm& dm);
// The archive's file name at Clock::now(): prefix + "YYMMDD_hhmm.zip", or
// prefix + "YYMMDD_hhmm_damaged.zip".
QString archiveName(const QString& prefix = QString(), bool damaged = false);

// Empty when SQLite's quick check finds nothing wrong with the database
// file; otherwise what it found.
QString databaseDamage(const QString& file);

// The data module's database and data directory into its backup folder.
Result make(TDm& dm, const QString& prefix = QString(), const Events& events = {});
// The same with everything named: the database connection to snapshot, the
// data directory whose files go in, and the folder the archive goes to.
Result make(store::Database& db, const QString& dataDir, const QString& folder, const QString& prefix,
            const Events& events = {});

} // namespace backup

// "vetly --backup": the same archive as "자료 백업", without a window, of
// the data directory as it is (a new shop is prepared first, as a start
// does; another program's file or a newer layout is refused untouched). Prints the
// archive's path and returns 0; on failure prints the reason to err and
// returns 1; when the database is damaged prints the damaged archive's path,
// the reason to err, and returns 3.
int runUnattendedBackup(QTextStream& out, QTextStream& err);
