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

namespace store {

const QString CreateDB::kAlias = QStringLiteral("AnimoraII");
const QString CreateDB::kAliasFile = QStringLiteral("Alias.ini");
const QString CreateDB::kIniFile = QStringLiteral("Vetly.ini");
const QString CreateDB::kDatabaseFile = QStringLiteral("Vetly.sqlite");

namespace {

QString defaultDataDir() { return ProgramDir::file(QStringLiteral("Data")); }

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
            {QStringLiteral("KBTYPE"), QStringLiteral("NONE"), Clock::todayText(),
             ProgramDir::file(QStringLiteral("Backup")), QStringLiteral("NONE"), QStringLiteral("NONE")});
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
    if (aliases.hasSection(name.trimmed()))
        return true;
    const QString dir = defaultDataDir();
    if (!QFileInfo(dir).isDir() && !QDir().mkdir(dir)) {
        if (why)
            *why = dir;
        return false;
    }
    aliases.writeString(name.trimmed(), QStringLiteral("TYPE"), QStringLiteral("STANDARD"));
    aliases.writeString(name.trimmed(), QStringLiteral("PATH"), dir);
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
    try {
        Database db(file);
        // Every layout this program ever had holds these two.
        if (!db.tableExists(QStringLiteral("Gomast")) || !db.tableExists(QStringLiteral("Setup")))
            return QStringLiteral("이 프로그램의 자료 파일이 아닙니다.");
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
        prepared = createOrRepair(prepared.dataDir);
        if (prepared.ok)
            prepared = upgrade(prepared);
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
