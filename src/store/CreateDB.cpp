#include "store/CreateDB.h"
#include "store/DataLock.h"
#include "base/Clock.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>
#include <functional>
#include <sqlite3.h>

namespace store {

const QString CreateDB::kAlias = QStringLiteral("AnimoraII");
const QString CreateDB::kAliasFile = QStringLiteral("Alias.ini");
const QString CreateDB::kIniFile = QStringLiteral("Vetly.ini");
const QString CreateDB::kDatabaseFile = QStringLiteral("Vetly.sqlite");

namespace {

// Kept relative in Alias.ini and Setup, so a shop folder copied or moved
// whole reads, writes and backs up its own data, never the original's.
const QString kDefaultData = QStringLiteral("Data");
const QString kDefaultBackup = QStringLiteral("Backup");

QString defaultDataDir() { return ProgramDir::file(kDefaultData); }

bool samePath(const QString& a, const QString& b)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(a)) == QDir::cleanPath(QDir::fromNativeSeparators(b));
}

QString columnSql(const TableDef& t, const FieldDef& f)
{
    QString s = quoteId(f.name) + QLatin1Char(' ') + QLatin1String(sqlType(f.type));
    const bool single = t.primary.size() == 1 && t.primary.first().compare(f.name, Qt::CaseInsensitive) == 0;
    if (f.type == FieldType::Auto)
        s += QLatin1String(" PRIMARY KEY AUTOINCREMENT");
    else if (single)
        s += QLatin1String(" NOT NULL PRIMARY KEY");
    return s;
}

QString createSql(const TableDef& t, const QString& name, const QStringList& extra = {}, bool temporary = false)
{
    QStringList cols;
    for (const FieldDef& f : t.fields)
        cols << columnSql(t, f);
    cols += extra;
    if (t.primary.size() > 1) {
        QStringList keys;
        for (const QString& k : t.primary)
            keys << quoteId(k);
        cols << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QLatin1String(", ")));
    }
    return QStringLiteral("CREATE %1TABLE %2 (%3)")
        .arg(temporary ? QStringLiteral("TEMP ") : QString(), quoteId(name), cols.join(QLatin1String(", ")));
}

void createSecondaryIndexes(Database& db, const TableDef& t, bool onlyMissing, bool temporary = false)
{
    for (const IndexDef& ix : t.indexes) {
        QStringList cols;
        for (const QString& f : ix.fields)
            cols << quoteId(f) + QLatin1String(" COLLATE NOCASE");
        db.exec(QStringLiteral("CREATE INDEX %1%2%3 ON %4 (%5)")
                    .arg(onlyMissing ? QStringLiteral("IF NOT EXISTS ") : QString(),
                         temporary ? QStringLiteral("temp.") : QString(), quoteId(physicalIndexName(t, ix)),
                         quoteId(t.name), cols.join(QLatin1String(", "))));
    }
}

void insertDefaultSetup(Database& db)
{
    db.exec(QStringLiteral(
                "INSERT INTO \"Setup\" (\"Reader\", \"Port\", \"ReadStart\", \"ReadEnd\", \"CashSale\", \"CreditSale\", "
                "\"CashSisul\", \"CreditSisul\", \"CashClinic\", \"CreditClinic\", \"CashHotel\", \"CreditHotel\", "
                "\"CashCross\", \"CreditCross\", \"BirthChk\", \"MarryChk\", \"BackupDate\", \"BackupChk\", "
                "\"BackupPath\", \"Printer\", \"Port2\", \"PrinterUse\", \"TitleStr\", \"EndStr\", \"Title\", \"Alim\") "
                "VALUES (?, ?, 1, 5, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 1, 1, ?, 0, ?, ?, ?, 0, NULL, NULL, NULL, 30)"),
            {QStringLiteral("KBTYPE"), QStringLiteral("NONE"), Clock::todayText(), kDefaultBackup,
             QStringLiteral("NONE"), QStringLiteral("NONE")});
}

CreateDB::Result fail(const QString& message)
{
    CreateDB::Result r;
    r.ok = false;
    r.message = message;
    return r;
}

} // namespace

bool CreateDB::ensureAlias(const QString& name, QString* why)
{
    IniFile aliases(ProgramDir::file(kAliasFile));
    if (aliases.status() == IniFile::LoadStatus::Unreadable) {
        if (why)
            *why = aliases.errorString();
        return false;
    }
    if (aliases.hasSection(name.trimmed())) {
        // The default written out in full by an earlier version: the same
        // folder, now kept relative. Best effort; the mapping is unchanged.
        const QString path = aliases.readString(name.trimmed(), QStringLiteral("PATH")).trimmed();
        if (QDir::isAbsolutePath(path) && samePath(path, defaultDataDir())) {
            aliases.writeString(name.trimmed(), QStringLiteral("PATH"), kDefaultData);
            aliases.save();
        }
        return true;
    }
    const QString dir = defaultDataDir();
    if (!QFileInfo(dir).isDir() && !QDir().mkdir(dir)) {
        if (why)
            *why = dir;
        return false;
    }
    aliases.writeString(name.trimmed(), QStringLiteral("TYPE"), QStringLiteral("STANDARD"));
    aliases.writeString(name.trimmed(), QStringLiteral("PATH"), kDefaultData);
    aliases.writeString(name.trimmed(), QStringLiteral("ENABLE BCD"), QStringLiteral("FALSE"));
    aliases.writeString(name.trimmed(), QStringLiteral("DEFAULT DRIVER"), QStringLiteral("SQLITE"));
    if (!aliases.save()) {
        if (why)
            *why = aliases.errorString();
        return false;
    }
    return true;
}

QString CreateDB::aliasPath(const QString& name)
{
    IniFile aliases(ProgramDir::file(kAliasFile));
    const QString path = aliases.readString(name.trimmed(), QStringLiteral("PATH")).trimmed();
    if (aliases.status() != IniFile::LoadStatus::Ok || path.isEmpty())
        return defaultDataDir();
    // A relative path is taken from the program directory, so a shop folder can move whole.
    return QDir::cleanPath(QDir(ProgramDir::path()).absoluteFilePath(path));
}

QString CreateDB::foreignDataDir(const QString& name)
{
    IniFile aliases(ProgramDir::file(kAliasFile));
    const QString path = QDir::fromNativeSeparators(aliases.readString(name.trimmed(), QStringLiteral("PATH")).trimmed());
    if (aliases.status() != IniFile::LoadStatus::Ok || !QDir::isAbsolutePath(path))
        return QString();
    const QString data = QDir::cleanPath(path);
    const QString home = QDir::cleanPath(ProgramDir::path());
    auto within = [](const QString& inner, const QString& outer) {
        return inner == outer || inner.startsWith(outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/'));
    };
    if (within(data, home))
        return QString();
    // A folder above the data that has its own alias or settings is another
    // program directory; folders above ours do not count.
    for (QDir up(data); up.cdUp();) {
        const QString p = QDir::cleanPath(up.path());
        if (within(home, p))
            break;
        if (QFileInfo::exists(up.filePath(kAliasFile)) || QFileInfo::exists(up.filePath(kIniFile)))
            return data;
        if (up.isRoot())
            break;
    }
    return QString();
}

QString CreateDB::foreignDataNote(const QString& dataDir)
{
    return QStringLiteral("이 프로그램 폴더의 데이터 경로가 다른 프로그램 폴더의 자료를 가리킵니다.\r%1\r\r"
                          "복사하거나 옮긴 폴더라면 원래 가게의 자료를 읽고 쓰고 백업합니다. "
                          "이 폴더의 자료를 쓰려면 %2의 PATH를 Data로 고치세요.")
        .arg(QDir::toNativeSeparators(dataDir), QDir::toNativeSeparators(ProgramDir::file(kAliasFile)));
}

CreateDB::Content CreateDB::inspect(const QString& file, int* stamp)
{
    if (stamp)
        *stamp = 0;
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return Content::Missing;
    if (info.isFile() && info.size() == 0)
        return Content::Empty;
    // Read-only and through SQLite alone: a file of another program comes
    // out exactly as it went in (the store's connection would set its
    // journal mode, which a file in WAL mode keeps in its header).
    // A reader of a file in WAL mode makes its -wal and -shm files beside
    // it; read as immutable, it makes nothing. (Ours are never in WAL mode.)
    QByteArray header(100, '\0');
    {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            header = f.read(100);
    }
    const bool wal = header.size() >= 20 && header.startsWith(QByteArray("SQLite format 3\0", 16))
                     && (header.at(18) == 2 || header.at(19) == 2);
    const QByteArray name = wal ? QUrl::fromLocalFile(file).toEncoded() + "?immutable=1" : QFile::encodeName(file);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY | (wal ? SQLITE_OPEN_URI : 0), nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return Content::Unreadable;
    }
    sqlite3_busy_timeout(db, 2000);
    QStringList names;
    int version = 0;
    bool ok = true;
    auto each = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK)
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                row(st);
        ok = ok && rc == SQLITE_DONE;
        sqlite3_finalize(st);
    };
    // Anything in the schema counts, views and triggers too; SQLite's own
    // entries (sqlite_sequence, automatic indexes) do not.
    each("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'", [&](sqlite3_stmt* st) {
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower();
    });
    each("PRAGMA user_version", [&](sqlite3_stmt* st) { version = sqlite3_column_int(st, 0); });
    sqlite3_close(db);
    if (!ok)
        return Content::Unreadable;
    if (stamp)
        *stamp = version;
    if (names.isEmpty())
        return Content::Empty;
    // Every layout this program ever had holds these two.
    if (!names.contains(QStringLiteral("gomast")) || !names.contains(QStringLiteral("setup")))
        return Content::Foreign;
    return version > kCurrentVersion ? Content::Newer : Content::Ours;
}

QString CreateDB::refusal(Content c, const QString& file, int stamp)
{
    if (c == Content::Foreign)
        return QStringLiteral("다른 프로그램의 데이터 파일입니다.\r%1\r\r"
                              "이 파일에는 손대지 않았습니다. 데이터 경로(Alias.ini)를 확인하거나 "
                              "파일을 다른 곳으로 옮긴 뒤 다시 시작하세요.")
            .arg(QDir::toNativeSeparators(file));
    if (c == Content::Newer)
        return QStringLiteral("새 버전의 Vetly가 만든 데이터 파일입니다.\r%1\r\r"
                              "이 프로그램(자료 버전 %2)으로는 열 수 없습니다(파일의 자료 버전 %3). "
                              "이 파일에는 손대지 않았습니다. Vetly를 새 버전으로 업데이트하세요.")
            .arg(QDir::toNativeSeparators(file))
            .arg(kCurrentVersion)
            .arg(stamp);
    return QString();
}

QString CreateDB::databasePath(const QString& dataDir) { return QDir(dataDir).filePath(kDatabaseFile); }

void CreateDB::createTable(Database& db, const QString& table)
{
    const TableDef* t = findTable(table);
    if (!t)
        throw Error(QStringLiteral("알 수 없는 테이블입니다: %1").arg(table));
    db.exec(createSql(*t, t->name));
    createSecondaryIndexes(db, *t, false);
}

void CreateDB::createWorkTable(Database& db, const QString& table)
{
    const TableDef* t = findTable(table);
    if (!t)
        throw Error(QStringLiteral("알 수 없는 테이블입니다: %1").arg(table));
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quoteId(t->name)));
    db.exec(createSql(*t, t->name, {}, true));
    createSecondaryIndexes(db, *t, false, true);
}

bool CreateDB::primaryMissing(Database& db, const QString& table)
{
    const TableDef* t = findTable(table);
    if (!t || t->primary.isEmpty() || !db.tableExists(t->name))
        return false;
    QSqlQuery q(db.sql());
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteId(t->name))))
        Database::check(q, QStringLiteral("테이블 구조를 읽을 수 없습니다."));
    QStringList keys;
    while (q.next())
        if (q.value(5).toInt() > 0)
            keys << q.value(1).toString();
    if (keys.size() != t->primary.size())
        return true;
    for (const QString& k : t->primary)
        if (!keys.contains(k, Qt::CaseInsensitive))
            return true;
    return false;
}

void CreateDB::repairTable(Database& db, const QString& table)
{
    const TableDef* t = findTable(table);
    if (!t)
        throw Error(QStringLiteral("알 수 없는 테이블입니다: %1").arg(table));
    Transaction tx(db);
    // Old indexes would keep their names through the rename and clash.
    for (const QString& ix : db.indexes(t->name))
        db.exec(QStringLiteral("DROP INDEX %1").arg(quoteId(ix)));
    const QString old = t->name + QStringLiteral("__repair");
    db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteId(t->name), quoteId(old)));

    // Columns the layout does not know are kept, after the known ones.
    QStringList extra, shared;
    QSqlQuery q(db.sql());
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteId(old))))
        Database::check(q, QStringLiteral("테이블 구조를 읽을 수 없습니다."));
    while (q.next()) {
        const QString col = q.value(1).toString();
        if (t->field(col))
            shared << quoteId(t->field(col)->name);
        else {
            extra << quoteId(col) + QLatin1Char(' ') + q.value(2).toString();
            shared << quoteId(col);
        }
    }
    q.finish();
    db.exec(createSql(*t, t->name, extra));
    db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                .arg(quoteId(t->name), shared.join(QLatin1String(", ")), quoteId(old)));
    db.exec(QStringLiteral("DROP TABLE %1").arg(quoteId(old)));
    createSecondaryIndexes(db, *t, false);
    tx.commit();
}

CreateDB::Result CreateDB::locate()
{
    Result r;
    if (!ensureAlias(kAlias))
        return fail(QStringLiteral("데이터 경로를 설정할 수 없습니다."));

    const QString dataDir = aliasPath(kAlias);
    if (dataDir.isEmpty())
        return fail(QStringLiteral("데이터 경로를 알 수 없습니다."));

    if (!QFileInfo(dataDir).isDir() && !QDir().mkdir(dataDir))
        return fail(QStringLiteral("데이터 경로를 만들 수 없습니다."));
    r.dataDir = dataDir;
    const QString elsewhere = foreignDataDir(kAlias);
    if (!elsewhere.isEmpty())
        r.note = foreignDataNote(elsewhere);
    r.ok = true;
    return r;
}

int CreateDB::storedVersion(Database& db)
{
    QSqlQuery q(db.sql());
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        Database::check(q, QStringLiteral("데이터 파일의 버전을 읽을 수 없습니다."));
    return q.value(0).toInt();
}

namespace {

// The columns the old layouts lacked are all there: the directory was made
// by this program, before the layout version was kept in the database.
bool hasCurrentColumns(Database& db)
{
    auto has = [&](const QString& table, const QString& column) {
        return db.tableExists(table) && db.columns(table).contains(column, Qt::CaseInsensitive);
    };
    return has(QStringLiteral("Gomast"), QStringLiteral("IssueCnt")) && has(QStringLiteral("Setup"), QStringLiteral("Title"))
           && has(QStringLiteral("Setup"), QStringLiteral("BackupPath")) && has(QStringLiteral("Setup"), QStringLiteral("Alim"));
}

bool hasAnyTable(Database& db)
{
    for (const TableDef& t : schema())
        if (db.tableExists(t.name))
            return true;
    return false;
}

} // namespace

CreateDB::Result CreateDB::createOrRepair(const QString& dataDirGiven, bool acceptEmpty)
{
    Result r;
    if (dataDirGiven.isEmpty()) {
        r = locate();
        if (!r.ok)
            return r;
    } else {
        r.dataDir = dataDirGiven;
    }
    r.ok = false;

    IniFile ini(ProgramDir::file(kIniFile));
    if (ini.status() == IniFile::LoadStatus::Unreadable)
        return fail(QStringLiteral("설정 파일을 읽을 수 없습니다.\r%1\r%2").arg(ini.path(), ini.errorString()));
    const bool iniKnowsShop = ini.hasKey(QStringLiteral("VerInfo"), QStringLiteral("Ver"));

    int stamp = 0;
    const Content content = inspect(databasePath(r.dataDir), &stamp);
    if (content == Content::Foreign || content == Content::Newer) {
        Result refused = fail(refusal(content, databasePath(r.dataDir), stamp));
        refused.dataDir = r.dataDir;
        return refused;
    }
    try {
        Database db(databasePath(r.dataDir));
        const bool hasTables = hasAnyTable(db);
        if (!hasTables && iniKnowsShop && !acceptEmpty) {
            // An empty file where a shop was: a disk or copy went wrong. Starting
            // a new shop over it silently would look like every customer is gone.
            Result empty = fail(QStringLiteral("데이터 파일이 비어 있습니다.\r%1").arg(databasePath(r.dataDir)));
            empty.dataDir = r.dataDir;
            empty.emptyDatabase = true;
            return empty;
        }
        // The version kept in the database wins over the ini, which an editor
        // or a full disk may have spoiled.
        const int stored = storedVersion(db);
        if (!hasTables || stored >= kCurrentVersion || hasCurrentColumns(db))
            r.version = kCurrentVersion;
        else
            r.version = ini.exists() ? ini.readInteger(QStringLiteral("VerInfo"), QStringLiteral("Ver"), 4) : kCurrentVersion;

        createTables(db, r);
    } catch (const Error& e) {
        return fail(e.text());
    }
    r.ok = true;
    return r;
}

void CreateDB::createTables(Database& db, Result& r)
{
    Transaction tx(db);
    if (r.version < kCurrentVersion && db.tableExists(QStringLiteral("Zipcode")))
        db.exec(QStringLiteral("DROP TABLE \"Zipcode\""));

    for (const TableDef& t : schema()) {
        if (!db.tableExists(t.name)) {
            createTable(db, t.name);
            if (t.name == QLatin1String("Gomast"))
                r.gomastCreated = true;
            if (t.name == QLatin1String("Setup")) {
                r.setupCreated = true;
                insertDefaultSetup(db);
            }
        } else if (primaryMissing(db, t.name)) {
            repairTable(db, t.name);
        } else {
            // A lost secondary index only slows searches down; put it back quietly.
            createSecondaryIndexes(db, t, true);
        }
    }
    const TableDef& audit = auditTable();
    if (!db.tableExists(audit.name))
        createTable(db, audit.name);
    else if (primaryMissing(db, audit.name))
        repairTable(db, audit.name);
    else
        createSecondaryIndexes(db, audit, true);
    tx.commit();
}

void CreateDB::addColumns(Database& db, const Result& created)
{
    const int version = created.version;
    if (version != 3 && version != 4)
        return;
    auto alter = [&](const QString& table, const QString& column, const char* type) {
        try {
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quoteId(table), quoteId(column), QLatin1String(type)));
        } catch (const Error&) {
            // Columns already there: the layout is newer than the ini says.
        }
    };
    if (version == 3 && db.tableExists(QStringLiteral("Gomast")) && !created.gomastCreated)
        alter(QStringLiteral("Gomast"), QStringLiteral("IssueCnt"), "INTEGER");
    if (db.tableExists(QStringLiteral("Setup")) && !created.setupCreated) {
        if (version == 3)
            alter(QStringLiteral("Setup"), QStringLiteral("Title"), "TEXT");
        alter(QStringLiteral("Setup"), QStringLiteral("BackupPath"), "TEXT");
        alter(QStringLiteral("Setup"), QStringLiteral("alim"), "INTEGER");
    }
}

QString CreateDB::bringUpToDate(const QString& file)
{
    int stamp = 0;
    const Content content = inspect(file, &stamp);
    if (content == Content::Newer)
        return refusal(content, file, stamp);
    if (content != Content::Ours && content != Content::Unreadable)
        return QStringLiteral("이 프로그램의 자료 파일이 아닙니다.");
    try {
        Database db(file);
        Result r;
        // A database from before the version was kept in it, without the
        // newest columns: the oldest layout, whose steps add what is missing.
        r.version = storedVersion(db) >= kCurrentVersion || hasCurrentColumns(db) ? kCurrentVersion : 3;
        createTables(db, r);
        addColumns(db, r);
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(qMax(storedVersion(db), kCurrentVersion)));
    } catch (const Error& e) {
        return e.text();
    }
    return QString();
}

CreateDB::Result CreateDB::upgrade(const Result& created)
{
    Result r = created;
    try {
        Database db(databasePath(created.dataDir));
        addColumns(db, created);
        // Written at every start: it is also the proof that the file takes
        // writes, before the user types a whole customer into a read-only shop.
        try {
            db.exec(QStringLiteral("PRAGMA user_version = %1").arg(qMax(storedVersion(db), kCurrentVersion)));
        } catch (const Error& e) {
            r.ok = false;
            r.message = QStringLiteral("데이터 파일에 기록할 수 없습니다.\r%1\r\r데이터 폴더와 파일에 쓰기 권한이 있는지 확인하세요.\r(%2)")
                            .arg(db.file(), e.text());
            return r;
        }
        // The backup folder's default written out in full by an earlier
        // version: the same folder, now kept relative to the program directory.
        if (db.tableExists(QStringLiteral("Setup")) && db.columns(QStringLiteral("Setup")).contains(QStringLiteral("BackupPath"), Qt::CaseInsensitive)) {
            const QString full = ProgramDir::file(kDefaultBackup);
            db.exec(QStringLiteral("UPDATE \"Setup\" SET \"BackupPath\" = ? WHERE \"BackupPath\" IN (?, ?)"),
                    {kDefaultBackup, full, QDir::toNativeSeparators(full)});
        }
    } catch (const Error& e) {
        r.ok = false;
        r.message = e.text();
        return r;
    }
    IniFile ini(ProgramDir::file(kIniFile));
    if (ini.readInteger(QStringLiteral("VerInfo"), QStringLiteral("Ver"), -1) != kCurrentVersion) {
        ini.writeInteger(QStringLiteral("VerInfo"), QStringLiteral("Ver"), kCurrentVersion);
        if (!ini.save()) {
            // The database keeps its version, but per-screen choices could not
            // be kept either: better to say so now than lose them silently.
            r.ok = false;
            r.message = QStringLiteral("설정 파일에 버전을 기록할 수 없습니다.\r%1\r%2").arg(ini.path(), ini.errorString());
            return r;
        }
    }
    r.ok = true;
    return r;
}

CreateDB::Result CreateDB::prepareForCommand(std::unique_ptr<DataLock>& lock)
{
    Result prepared = locate();
    if (!prepared.ok)
        return prepared;
    lock = std::make_unique<DataLock>(prepared.dataDir);
    if (lock->tryLock(0)) {
        const QString note = prepared.note;
        prepared = createOrRepair(prepared.dataDir);
        if (prepared.ok)
            prepared = upgrade(prepared);
        prepared.note = note;
        return prepared;
    }
    // Held by a running program, which would never have opened such a file;
    // something else holds it then, and it is still not ours to read.
    int stamp = 0;
    const Content content = inspect(databasePath(prepared.dataDir), &stamp);
    if (content == Content::Foreign || content == Content::Newer) {
        prepared.ok = false;
        prepared.message = refusal(content, databasePath(prepared.dataDir), stamp);
    }
    return prepared;
}

CreateDB::Result CreateDB::run()
{
    const Result created = createOrRepair();
    if (!created.ok)
        return created;
    return upgrade(created);
}

} // namespace store
