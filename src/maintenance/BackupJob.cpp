#include "maintenance/BackupJob.h"
#include "base/Clock.h"
#include "base/ProgramDir.h"
#include "maintenance/FileSync.h"
#include "store/CreateDB.h"
#include "store/DataLock.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/SqliteFile.h"
#include "store/uDm.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>
#include <memory>

using store::Error;

namespace backup {

const QString kAutoPrefix = QStringLiteral("Auto_");
const QString kDamagedSuffix = QStringLiteral("_damaged");

namespace {

// Work files of a run in the backup folder start with this (the archive
// being written, and libzip's own temporary beside it), so a backup folder
// that is also the data directory does not pack them, and the next run
// knows what a killed one left. No finished archive's name starts so.
const QString kWorkPrefix = QStringLiteral(".vetly-backup-");
// Held by the run working in a backup folder; only its holder removes
// leftovers there, so a run never removes another's live work file.
const QString kFolderLock = kWorkPrefix + QStringLiteral("lock");
// The snapshot's folder in the system's temporary folder, with its owner's lock.
const QString kSnapshotPrefix = QStringLiteral("vetly-snapshot-");
const QString kSnapshotLock = QStringLiteral("owner.lock");

// A lock file that a run was killed while writing names no owner, and
// QLockFile never takes such a file over (age is no test for us), so it
// would keep every later run from cleaning up. It goes once it is old
// enough not to be one being written this moment; file times are the
// disk's, so this compares with the machine's time, not a pinned day.
void dropUnreadableLock(const QString& path)
{
    const QFileInfo f(path);
    if (!f.exists())
        return;
    QLockFile probe(path);
    qint64 pid = 0;
    QString host, app;
    if (probe.getLockInfo(&pid, &host, &app))
        return;
    if (f.lastModified().toUTC().secsTo(Clock::systemUtc()) >= 10)
        QFile::remove(path);
}

// What a killed run left in the backup folder: its half-written archive,
// libzip's temporary file, and QLockFile's ".rmlock" of a stale lock.
void removeLeftovers(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& n : dir.entryList({kWorkPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System))
        if (n != kFolderLock)
            QFile::remove(dir.filePath(n));
}

// A killed run's snapshot in the system's temporary folder: a full copy of
// the database, which nobody else would ever remove on some systems. Its
// lock names a process that is gone; the lock stays until everything else
// has gone, so a run killed while removing it leaves it stale for the next.
// An empty folder without a lock is one being set up this moment (its
// owner locks it before writing anything): left.
void removeStaleSnapshots()
{
    const QDir tmp(QDir::tempPath());
    for (const QString& n : tmp.entryList({kSnapshotPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QDir dir(tmp.filePath(n));
        if (!QFileInfo::exists(dir.filePath(kSnapshotLock))
            && dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            continue;
        dropUnreadableLock(dir.filePath(kSnapshotLock));
        QLockFile owner(dir.filePath(kSnapshotLock));
        owner.setStaleLockTime(0);   // only a dead owner makes it stale, never its age
        if (!owner.tryLock(0))
            continue;
        for (const QFileInfo& f : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (f.fileName() == kSnapshotLock)
                continue;
            if (f.isDir() && !f.isSymLink())
                QDir(f.filePath()).removeRecursively();
            else
                QFile::remove(f.filePath());
        }
        owner.unlock();
        tmp.rmdir(n);
    }
}

} // namespace

QString storedBackupPath(store::Database& db)
{
    QSqlQuery q = db.prepare(QStringLiteral("SELECT \"BackupPath\" FROM \"Setup\" LIMIT 1"));
    if (!q.exec())
        store::Database::check(q, QStringLiteral("기초 설정을 읽을 수 없습니다."));
    return q.next() ? q.value(0).toString() : QString();
}

namespace {

// The database's own side files: never packed, since one of them restored
// beside another database would be played into it.
bool databaseSideFile(const QString& name)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (name.compare(store::CreateDB::kDatabaseFile + QLatin1String(suffix), Qt::CaseInsensitive) == 0)
            return true;
    // The running program's lock belongs to this computer and this moment.
    return name.compare(store::DataLock::kFileName, Qt::CaseInsensitive) == 0;
}

// An archive sent to the trash comes back to its place; the system trash's
// note of where it came from goes with it.
bool bringBack(const QString& trashed, const QString& original)
{
    if (!QFile::rename(trashed, original))
        return false;
    const QFileInfo t(trashed);
    if (t.dir().dirName() == QLatin1String("files")) {
        QDir info(t.dir());
        if (info.cd(QStringLiteral("../info")))
            QFile::remove(info.filePath(t.fileName() + QStringLiteral(".trashinfo")));
    }
    return true;
}

// The system's trash. When the user's trash folder cannot be made (a home
// that is read-only or missing, a data folder that is a file), Qt still
// "succeeds": it makes files/ and info/ in the current folder and moves the
// archive there, answering with a relative path. That is no trash: the
// archive goes back and the caller takes the Trash folder.
bool systemTrash(const QString& file, QString* whereTo)
{
    const QDir here = QDir::current();
    const bool hadFiles = here.exists(QStringLiteral("files"));
    const bool hadInfo = here.exists(QStringLiteral("info"));
    QString to;
    if (!QFile::moveToTrash(file, &to))
        return false;
    if (QDir::isAbsolutePath(to)) {
        *whereTo = to;
        return true;
    }
    const QString landed = here.absoluteFilePath(to);
    if (!bringBack(landed, file)) {
        *whereTo = landed; // not lost: the caller names where it is
        return true;
    }
    if (!hadFiles)
        here.rmdir(QStringLiteral("files"));
    if (!hadInfo)
        here.rmdir(QStringLiteral("info"));
    return false;
}

// Beside the archive when the system has no trash: backup folder/Trash,
// numbered when that name is taken already.
bool trashFolder(const QString& file, QString* whereTo)
{
    const QFileInfo info(file);
    QDir trash(info.absoluteDir().filePath(QStringLiteral("Trash")));
    if (!trash.exists() && !QDir().mkpath(trash.path()))
        return false;
    QString target = trash.filePath(info.fileName());
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = trash.filePath(QStringLiteral("%1 (%2).%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
    if (!QFile::rename(file, target))
        return false;
    *whereTo = target;
    return true;
}

Result fail(Result r, const QString& why)
{
    r.ok = false;
    r.message = why;
    return r;
}

} // namespace

QString folderFor(const QString& backupPath)
{
    const QString p = backupPath.trimmed();
    if (p.isEmpty())
        return ProgramDir::file(QStringLiteral("Backup"));
    return QDir::cleanPath(QDir(ProgramDir::path()).absoluteFilePath(QDir::fromNativeSeparators(p)));
}

QString archiveName(const QString& prefix, bool damaged)
{
    return prefix + Clock::now().toString(QStringLiteral("yyMMdd_hhmm")) + (damaged ? kDamagedSuffix : QString())
           + QStringLiteral(".zip");
}

QString databaseDamage(const QString& file)
{
    return store::sqlitefile::Reader(file).damage(10);
}

QString folder(TDm& dm) { return folderFor(storedBackupPath(*dm.db())); }

Result make(TDm& dm, const QString& prefix, const Events& events)
{
    QString where;
    try {
        where = folder(dm);
    } catch (const Error& e) {
        return fail({}, e.text());
    }
    return make(*dm.db(), dm.dataDir(), where, prefix, events);
}

Result make(store::Database& db, const QString& dataDir, const QString& folder, const QString& prefix,
            const Events& events)
{
    Result r;
    if (dataDir.trimmed().isEmpty())
        return fail(r, QStringLiteral("자료 폴더가 정해져 있지 않습니다."));
    const QDir data(dataDir);
    if (!data.exists())
        return fail(r, QStringLiteral("자료 폴더가 없습니다.\r%1").arg(QDir::toNativeSeparators(dataDir)));
    if (db.transactionDepth() > 0)
        return fail(r, QStringLiteral("저장 중인 자료가 있어 백업할 수 없습니다."));
    if (!QDir().mkpath(folder))
        return fail(r, QStringLiteral("백업 폴더를 만들 수 없습니다.\r%1").arg(QDir::toNativeSeparators(folder)));

    // One run at a time cleans the folder; a run that finds another at
    // work leaves the cleaning to a later one.
    dropUnreadableLock(QDir(folder).filePath(kFolderLock));
    QLockFile folderLock(QDir(folder).filePath(kFolderLock));
    folderLock.setStaleLockTime(0);
    if (folderLock.tryLock(0))
        removeLeftovers(folder);
    removeStaleSnapshots();

    // The snapshot goes to the system's temporary folder, which the system
    // clears too, never to the backup folder.
    QTemporaryDir snapshotDir(QDir(QDir::tempPath()).filePath(kSnapshotPrefix + QStringLiteral("XXXXXX")));
    QLockFile snapshotOwner(snapshotDir.filePath(kSnapshotLock));
    snapshotOwner.setStaleLockTime(0);
    if (!snapshotDir.isValid() || !snapshotOwner.tryLock(0))
        return fail(r, QStringLiteral("임시 폴더에 파일을 만들 수 없습니다.\r%1")
                           .arg(QDir::toNativeSeparators(QDir::tempPath())));
    const QString copyPath = snapshotDir.filePath(store::CreateDB::kDatabaseFile);
    QString damage;
    try {
        store::sqlitefile::copyLive(db, copyPath);
        damage = databaseDamage(copyPath);
    } catch (const Error& e) {
        return fail(r, QStringLiteral("백업하지 못했습니다.\r%1").arg(e.text()));
    }
    // A damaged database is still packed (it may be all there is), under a
    // name that never passes for, nor replaces, a good archive.
    r.archivePath = QDir(folder).filePath(archiveName(prefix, !damage.isEmpty()));
    if (events.named)
        events.named(r.archivePath);

    QTemporaryFile work(QDir(folder).filePath(kWorkPrefix + QStringLiteral("XXXXXX.zip")));
    if (!work.open())
        return fail(r, QStringLiteral("백업 폴더에 파일을 만들 수 없습니다.\r%1\r%2")
                           .arg(QDir::toNativeSeparators(folder), work.errorString()));
    const QString workPath = work.fileName();
    work.close();

    QList<ziparchive::InputFile> inputs;
    QStringList names;
    try {
        const QString live = store::CreateDB::databasePath(dataDir);
        inputs << ziparchive::InputFile{copyPath, store::CreateDB::kDatabaseFile, QFileInfo(live).lastModified()};
        names << store::CreateDB::kDatabaseFile;
        QDir::Filters filter = QDir::Files | QDir::Hidden | QDir::NoSymLinks;
#ifdef Q_OS_WIN
        filter |= QDir::System;
#endif
        for (const QFileInfo& f : data.entryInfoList(filter, QDir::Name)) {
            const QString n = f.fileName();
            if (n.compare(store::CreateDB::kDatabaseFile, Qt::CaseInsensitive) == 0 || databaseSideFile(n)
                || n.startsWith(kWorkPrefix))
                continue;
            inputs << ziparchive::InputFile{f.absoluteFilePath(), n, f.lastModified()};
            names << n;
        }
        r.files = ziparchive::write(workPath, inputs, events);
        if (events.saving)
            events.saving();
        ziparchive::verify(workPath, names);
        if (!filesync::file(workPath))
            throw Error(QStringLiteral("백업 파일을 디스크에 기록하지 못했습니다.\r%1").arg(QDir::toNativeSeparators(workPath)));
    } catch (const Error& e) {
        return fail(r, QStringLiteral("백업하지 못했습니다.\r%1").arg(e.text()));
    }

    // The older archive of the same name leaves only now that its
    // successor is known to be good, and comes back should the successor
    // not take its name: the folder is never without an archive of it.
    QString trashed;
    if (QFileInfo::exists(r.archivePath)) {
        if (!systemTrash(r.archivePath, &trashed) && !trashFolder(r.archivePath, &trashed))
            return fail(r, QStringLiteral("같은 이름의 이전 백업 파일을 옮길 수 없습니다.\r%1")
                               .arg(QDir::toNativeSeparators(r.archivePath)));
        if (events.setAside)
            events.setAside(trashed);
    }
    if (!QFile::rename(workPath, r.archivePath)) {
        QString why = QStringLiteral("백업 파일을 저장하지 못했습니다.\r%1").arg(QDir::toNativeSeparators(r.archivePath));
        if (!trashed.isEmpty() && !bringBack(trashed, r.archivePath))
            why += QStringLiteral("\r이전 백업 파일은 여기에 있습니다: %1").arg(QDir::toNativeSeparators(trashed));
        return fail(r, why);
    }
    r.replacedTo = trashed;
    work.setAutoRemove(false);
    filesync::folder(folder);
    if (!damage.isEmpty()) {
        r.damaged = true;
        return fail(r, QStringLiteral("데이터 파일이 손상되었습니다.\r"
                                      "백업 파일은 만들었지만 손상된 자료가 들어 있어 믿을 수 없습니다.\r%1\r\r"
                                      "구입처에 문의하세요. 손상되기 전의 백업 파일로 복구할 수도 있습니다.\r(%2)")
                           .arg(QDir::toNativeSeparators(r.archivePath), damage.section(QLatin1Char('\r'), 0, 0)));
    }
    r.ok = true;
    return r;
}

} // namespace backup

int runUnattendedBackup(QTextStream& out, QTextStream& err)
{
    using store::CreateDB;
    auto plain = [](QString s) { return s.replace(QLatin1Char('\r'), QLatin1Char('\n')); };
    const auto located = CreateDB::locate();
    if (!located.ok) {
        err << plain(located.message) << Qt::endl;
        return 1;
    }
    if (!located.note.isEmpty())
        err << plain(located.note) << Qt::endl;
    // Not taken while the program runs on the directory: the snapshot is
    // consistent all the same.
    store::DataLock lock(located.dataDir);
    const bool ours = lock.tryLock(0);
    const QString file = CreateDB::databasePath(located.dataDir);
    int stamp = 0;
    const CreateDB::Content content = CreateDB::inspect(file, &stamp);
    if (content == CreateDB::Content::Foreign || content == CreateDB::Content::Newer) {
        err << plain(CreateDB::refusal(content, file, stamp)) << Qt::endl;
        return 1;
    }
    // Nothing there yet: a new shop is prepared as a start prepares it, so
    // its first archive holds its tables. A shop that is there is archived
    // as it is, before anything is written to it: a damaged one may fail
    // create-or-repair, and is all the more worth keeping.
    if (ours && (content == CreateDB::Content::Missing || content == CreateDB::Content::Empty)) {
        auto prepared = CreateDB::createOrRepair(located.dataDir);
        if (prepared.ok)
            prepared = CreateDB::upgrade(prepared);
        if (!prepared.ok) {
            err << plain(prepared.message) << Qt::endl;
            return 1;
        }
    }
    try {
        store::Database db(file);
        // Where the shop wants its archives; a Setup that cannot be read
        // (damaged, or an old layout without the field) sends them to the default.
        QString where;
        try {
            where = backup::folderFor(backup::storedBackupPath(db));
        } catch (const Error&) {
            where = backup::folderFor(QString());
        }
        const backup::Result r = backup::make(db, located.dataDir, where, QString());
        if (r.damaged) {
            // Kept, under its damaged name; the status tells the scheduler.
            out << QDir::toNativeSeparators(r.archivePath) << Qt::endl;
            err << plain(r.message) << Qt::endl;
            return 3;
        }
        if (!r.ok) {
            err << plain(r.message) << Qt::endl;
            return 1;
        }
        out << QDir::toNativeSeparators(r.archivePath) << Qt::endl;
    } catch (const Error& e) {
        err << plain(e.text()) << Qt::endl;
        return 1;
    }
    return 0;
}
