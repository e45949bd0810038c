#include "maintenance/RestoreJob.h"
#include "maintenance/FileSync.h"
#include "store/CreateDB.h"
#include "store/DataLock.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include "store/SqliteFile.h"
#include "store/uDm.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <limits>

using store::CreateDB;
using store::Error;

namespace restore {

const QString kDataProblem =
    QStringLiteral("복구한 자료에 문제가 있거나, 프로그램 버전과 맞지 않습니다.\r\r구입처에 문의하세요");
const QString kArchiveDataProblem =
    QStringLiteral("압축 파일의 데이터 파일이 손상되었거나, 프로그램 버전과 맞지 않아 복구하지 않았습니다.\r"
                   "지금의 자료는 그대로 있습니다. 다른 백업 파일을 고르거나 구입처에 문의하세요.");

namespace {

const QString kRefused = QStringLiteral("복구할 수 없는 압축 파일입니다.");
// Inside the work folder: the archive's files, and the data directory's
// files they replace. Two folders, so no entry name can meet the other.
const QString kUnpacked = QStringLiteral("new");
const QString kPrevious = QStringLiteral("old");

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The database's side files: one of them beside another database would be
// played into it at the next open, so they are neither restored nor left.
QStringList sideFiles()
{
    return {CreateDB::kDatabaseFile + QStringLiteral("-journal"), CreateDB::kDatabaseFile + QStringLiteral("-wal"),
            CreateDB::kDatabaseFile + QStringLiteral("-shm")};
}

bool isSideFile(const QString& name)
{
    for (const QString& s : sideFiles())
        if (sameName(name, s))
            return true;
    return false;
}

bool present(const QString& path)
{
    const QFileInfo f(path);
    return f.exists() || f.isSymLink();
}

// The connection is shut while its file is swapped (Windows refuses to
// replace an open file, and elsewhere it would go on reading the old one),
// then set up as the store sets up every connection.
void reconnect(store::Database& db, TDm& dm)
{
    QSqlDatabase& c = db.sql();
    if (!c.isOpen() && !c.open())
        throw Error(QStringLiteral("데이터 파일을 열 수 없습니다.\r%1\r%2").arg(db.file(), c.lastError().text()));
    db.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    db.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    db.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    dm.prepareConnection();
}

} // namespace

QString checkDatabase(const QString& file)
{
    store::sqlitefile::Reader db(file);
    QString why = db.damage();
    try {
        for (const store::TableDef& t : store::schema()) {
            if (!why.isEmpty())
                break;
            const QStringList columns = db.columns(t.name);
            if (columns.isEmpty()) {
                why = QStringLiteral("'%1' 테이블이 없습니다.").arg(t.name);
                break;
            }
            for (const store::FieldDef& f : t.fields)
                if (!columns.contains(f.name, Qt::CaseInsensitive)) {
                    why = QStringLiteral("'%1' 테이블에 '%2' 필드가 없습니다.").arg(t.name, f.name);
                    break;
                }
        }
    } catch (const store::sqlitefile::ReadError& e) {
        why = e.text();
    }
    return why;
}

Job::Job(TDm& dm, const QString& archive) : m_dm(dm), m_archive(archive) {}

Job::~Job() = default;

bool Job::refuse(const QString& why, const QString& name)
{
    m_message = kRefused + QStringLiteral("\r") + why;
    if (!name.isEmpty())
        m_message += QStringLiteral(" : ") + name;
    return false;
}

bool Job::inspect()
{
    m_take.clear();
    m_names.clear();
    try {
        m_reader = std::make_unique<ziparchive::Reader>(m_archive);
    } catch (const Error& e) {
        return refuse(e.text());
    }
    const QDir data(m_dm.dataDir());
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Characters no file name may hold on Windows, and control characters.
    static const QRegularExpression badChars(QStringLiteral("[<>:\"|?*\\x00-\\x1f]"));
    QSet<QString> seen;
    qint64 total = 0;
    for (const ziparchive::Entry& e : m_reader->entries()) {
        const QString& n = e.name;
        if (n.isEmpty())
            return refuse(QStringLiteral("이름이 없는 항목이 있습니다."));
        if (n.startsWith(QLatin1Char('/')) || n.startsWith(QLatin1Char('\\'))
            || (n.size() >= 2 && n.at(1) == QLatin1Char(':') && n.at(0).isLetter()))
            return refuse(QStringLiteral("절대 경로로 된 항목입니다"), n);
        const QStringList parts = n.split(separators);
        if (parts.contains(QStringLiteral("..")))
            return refuse(QStringLiteral("상위 폴더(..)를 가리키는 항목입니다"), n);
        if (e.folder || parts.size() > 1)
            return refuse(QStringLiteral("폴더가 들어 있는 항목입니다"), n);
        if (e.link)
            return refuse(QStringLiteral("링크 항목입니다"), n);
        if (n == QLatin1String(".") || n.contains(badChars) || n.endsWith(QLatin1Char('.')) || n.endsWith(QLatin1Char(' ')))
            return refuse(QStringLiteral("파일 이름으로 쓸 수 없는 항목입니다"), n);
        if (e.encrypted)
            return refuse(QStringLiteral("암호가 걸린 항목입니다"), n);
        if (!e.methodSupported)
            return refuse(QStringLiteral("지원하지 않는 압축 방식의 항목입니다"), n);
        if (seen.contains(n.toLower()))
            return refuse(QStringLiteral("같은 이름이 두 번 들어 있습니다"), n);
        seen.insert(n.toLower());
        // The running program's lock is not data: the live one stays.
        if (isSideFile(n) || sameName(n, store::DataLock::kFileName))
            continue;
        const QString target = sameName(n, CreateDB::kDatabaseFile) ? CreateDB::kDatabaseFile : n;
        if (QFileInfo(data.filePath(target)).isDir())
            return refuse(QStringLiteral("자료 폴더에 같은 이름의 폴더가 있습니다"), n);
        if (e.size < 0 || total > std::numeric_limits<qint64>::max() - e.size)
            return refuse(QStringLiteral("크기가 올바르지 않은 항목입니다"), n);
        total += e.size;
        m_take << e;
        m_names << target;
    }
    if (m_take.isEmpty())
        return refuse(QStringLiteral("복구할 파일이 들어 있지 않습니다."));
    // The declared sizes are what extraction will write; an archive that
    // claims more than the disk holds is refused before a byte is written.
    const QStorageInfo disk(m_dm.dataDir());
    const qint64 free = disk.isValid() ? disk.bytesAvailable() : -1;
    if (free >= 0 && total > free)
        return refuse(QStringLiteral("풀린 크기(%L1 바이트)가 자료 폴더 디스크의 남은 공간(%L2 바이트)보다 큽니다.")
                          .arg(total)
                          .arg(free));
    return true;
}

bool Job::extract(const ziparchive::Progress& progress)
{
    if (!m_reader)
        return refuse(QStringLiteral("압축 파일을 먼저 검사해야 합니다."));
    // Inside the data directory: the same disk, so moving into place is a
    // rename, and nothing is written anywhere else.
    m_work = std::make_unique<QTemporaryDir>(QDir(m_dm.dataDir()).filePath(QStringLiteral(".vetly-restore-XXXXXX")));
    if (!m_work->isValid() || !QDir(m_work->path()).mkpath(kUnpacked)) {
        m_message = QStringLiteral("자료 폴더에 임시 폴더를 만들 수 없습니다.\r%1").arg(m_work->errorString());
        m_work.reset();
        return false;
    }
    const QDir unpacked(m_work->filePath(kUnpacked));
    qint64 all = 0;
    for (const ziparchive::Entry& e : m_take)
        all += e.size;
    qint64 before = 0;
    try {
        for (int i = 0; i < m_take.size(); ++i) {
            const ziparchive::Entry& e = m_take[i];
            const QString file = unpacked.filePath(m_names[i]);
            if (progress.fileStarted)
                progress.fileStarted(m_names[i]);
            m_reader->extract(e, file, [&](qint64 done) {
                if (progress.moved)
                    progress.moved(done, e.size, before + done, all);
            });
            if (!filesync::file(file))
                throw Error(QStringLiteral("파일을 디스크에 기록하지 못했습니다.\r%1").arg(file));
            before += e.size;
        }
    } catch (const Error& e) {
        // Nothing of a refused archive stays in the data directory.
        m_work.reset();
        return refuse(e.text());
    }
    if (m_names.contains(CreateDB::kDatabaseFile)) {
        // An archive of an older layout is brought up to date the way a start
        // does it, in the work folder, before it is judged.
        const QString file = unpacked.filePath(CreateDB::kDatabaseFile);
        QString why = CreateDB::bringUpToDate(file);
        if (why.isEmpty())
            why = checkDatabase(file);
        if (!why.isEmpty()) {
            m_work.reset();
            m_dataProblem = true;
            m_message = kArchiveDataProblem + QStringLiteral("\r\r") + why;
            return false;
        }
    }
    return true;
}

QString Job::previousFolder() const
{
    return m_work ? QDir(m_work->path()).filePath(kPrevious) : QString();
}

void Job::undo(const QStringList& moved, const QStringList& placed)
{
    const QDir data(m_dm.dataDir());
    const QDir previous(m_work->filePath(kPrevious));
    for (const QString& n : placed)
        QFile::remove(data.filePath(n));
    for (const QString& n : moved)
        if (!QFile::rename(previous.filePath(n), data.filePath(n)))
            m_left = true;
}

bool Job::install(const ziparchive::Progress& progress)
{
    if (!m_work || !m_work->isValid())
        return refuse(QStringLiteral("압축을 먼저 풀어야 합니다."));
    store::Database& db = *m_dm.db();
    if (db.transactionDepth() > 0) {
        m_message = QStringLiteral("저장 중인 자료가 있어 복구할 수 없습니다.");
        return false;
    }
    const QDir data(m_dm.dataDir());
    const QDir work(m_work->filePath(kUnpacked));
    const QDir previous(m_work->filePath(kPrevious));
    if (!QDir(m_work->path()).mkpath(kPrevious)) {
        m_message = QStringLiteral("자료 폴더에 임시 폴더를 만들 수 없습니다.\r%1").arg(previous.path());
        return false;
    }
    const bool withDatabase = m_names.contains(CreateDB::kDatabaseFile);
    QStringList moved, placed;
    qint64 all = 0;
    for (const ziparchive::Entry& e : m_take)
        all += e.size;
    qint64 done = 0;

    m_dm.closeAll();
    if (withDatabase)
        db.closeConnection();
    QString failure;
    bool reopening = false;
    try {
        // The previous files are kept aside until the tables open on the new ones.
        QStringList replace = m_names;
        if (withDatabase)
            replace += sideFiles();
        for (const QString& n : replace) {
            if (!present(data.filePath(n)))
                continue;
            if (!QFile::rename(data.filePath(n), previous.filePath(n)))
                throw Error(QStringLiteral("자료 파일을 옮기지 못했습니다.\r%1").arg(data.filePath(n)));
            moved << n;
        }
        for (int i = 0; i < m_names.size(); ++i) {
            const QString& n = m_names[i];
            if (progress.fileStarted)
                progress.fileStarted(n);
            if (!QFile::rename(work.filePath(n), data.filePath(n)))
                throw Error(QStringLiteral("복구한 파일을 자료 폴더로 옮기지 못했습니다.\r%1").arg(data.filePath(n)));
            placed << n;
            done += m_take[i].size;
            if (progress.moved)
                progress.moved(m_take[i].size, m_take[i].size, done, all);
        }
        filesync::folder(data.path());
        reopening = true;
        if (withDatabase)
            reconnect(db, m_dm);
        m_dm.openAll();
        // The previous files go with the work folder.
        m_work.reset();
        return true;
    } catch (const Error& e) {
        failure = e.text();
    }

    // Back to the files as they were, open again.
    m_dm.closeAll();
    if (withDatabase)
        db.closeConnection();
    undo(moved, placed);
    filesync::folder(data.path());
    try {
        if (withDatabase)
            reconnect(db, m_dm);
        m_dm.openAll();
    } catch (const Error&) {
        m_left = true;
    }
    if (m_left) {
        // What could not be put back stays in the work folder, not deleted with it.
        m_work->setAutoRemove(false);
        m_dataProblem = true;
        m_endsSession = true;
        m_message = kDataProblem;
        return false;
    }
    m_work.reset();
    if (reopening) {
        m_dataProblem = true;
        m_endsSession = true;
        m_message = kDataProblem;
    } else {
        m_message = failure;
    }
    return false;
}

} // namespace restore
