// Start-up's create-or-repair and upgrade of the data directory.
#include "DiskReader.h"
#include "ForeignDatabase.h"
#include "TestHome.h"
#include "base/IniFile.h"
#include "store/CreateDB.h"
#include "store/Database.h"
#include "store/Table.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace store;

namespace {

// What a freshly made table must look like. The index names are written without the table name in
// front and in the order the indexes are created, since the test reads them back in that order.
struct Expected {
    const char* table;
    int fields;
    const char* primary;   // "" for none
    const char* indexes;   // secondary index names, ';'-separated
};

// The data model as the shop's data directory must hold it, typed out on its own.
const Expected kTables[] = {
    {"Account", 9, "No", "iGDate;iNo2;iGaejungcode"},
    {"Barcode", 5, "No", ""},
    {"CarePay", 4, "No", "ICareName;ICode"},
    {"Clinic", 17, "No", "IGONO_GDATE"},
    {"ClinicStyle", 4, "No", "IClinicName;ICode"},
    {"Clinictmp", 5, "No", ""},
    {"Company", 13, "No", "ICode;ISangho"},
    {"Contract", 5, "No", ""},
    {"Cross", 19, "No", "IGONO_GDATE"},
    {"Damdang", 11, "No", "ICode"},
    {"GAEJUNG", 4, "No", "iGaejungCode"},
    {"Gomast", 44, "No", "IGONO;INAME;ITEL13"},
    {"Hotel", 10, "No", ""},
    {"Inout", 17, "No", "IGONO_GDATE"},
    {"InoutChk", 14, "No", "IGono"},
    {"Label", 6, "No", ""},
    {"Pet", 18, "No", "IGONO"},
    {"Sangpum", 8, "SangpumCode", "ISANGPUMNAME;IBarcode"},
    {"SangpumIn", 13, "No", "ICOMPANYCODE_GDATE"},
    {"SangpumInTmp", 10, "No", "ISANGPUMCODE"},
    {"SangpumOut", 18, "No", "IGono_GDate"},
    {"UserList", 4, "Num", ""},
    {"Yeyak", 11, "Num", ""},
    {"Setup", 27, "No", ""},
    {"Style", 4, "No", "IStyleName;ICode"},
    {"Temp1", 12, "Gdate", ""},
    {"Emoticon", 3, "Num", ""},
    {"User", 12, "No", ""},
    {"Zipcode", 9, "Num", "Idong"},
};

// Replaces what the file held. The folder must exist already, as opening a file does not create
// one, and the bytes are on disk on return because f closes when it goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Start-up is tested from outside: a test usually lets CreateDB::run() make a current shop, spoils
// it with raw SQL or by writing files, runs start-up again and reads the result back from disk.
// Every test has a TestHome of its own, so none sees what another left. Connections opened to
// spoil a shop are closed before start-up runs again.
class TstCreateDb : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestHome> home;
    // Where the default alias puts the database. A test whose alias points elsewhere has to build
    // its own path.
    QString dbFile() const { return home->file("Data/Vetly.sqlite"); }
    // Lists the columns in table order, which lets the upgrade tests check where an added column
    // ended up. A table that does not exist gives an empty list.
    QStringList columnsOf(const QString& table)
    {
        QStringList out;
        for (const QVariant& v : diskRows(dbFile(), QString("SELECT name FROM pragma_table_info('%1')").arg(table)))
            out << v.toString();
        return out;
    }
    // An older directory: its database carries no layout version of its own.
    void setVersion(int v)
    {
        IniFile ini(home->file("Vetly.ini"));
        ini.writeInteger("VerInfo", "Ver", v);
        QVERIFY(ini.save());
        // 0 is SQLite's value for a version never set. Left at 43, the number in the database
        // would outweigh the older one just written to the ini, and no upgrade would take place.
        sql("PRAGMA user_version = 0");
    }
    // Reads the ini from disk again on each call; -1 means that the entry is missing.
    int version() { return IniFile(home->file("Vetly.ini")).readInteger("VerInfo", "Ver", -1); }
    // Turns a current directory into an older one with raw SQL.
    void sql(const QString& text)
    {
        // The connection lives for this one statement, so none of ours is open when start-up next
        // works on the file.
        Database db(dbFile());
        db.exec(text);
    }
    // A single marker row. Afterwards a count of 1 says the postal table was kept, and 0 says it
    // was made anew.
    void fillZipcode()
    {
        sql("INSERT INTO Zipcode (Zipcode, Sido, Dong) VALUES ('135080', '서울', '역삼동')");
    }
    // The CREATE texts of the whole database in one string, sorted by name so that the order of
    // creation does not matter. Two equal dumps mean that no table, index or trigger definition
    // was altered.
    QString schemaDump() { return diskRows(dbFile(), "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name)").value(0).toString(); }

private Q_SLOTS:
    void init() { home = std::make_unique<TestHome>(); }
    void cleanup() { home.reset(); }

    // The first run in an empty home has to produce the complete layout, which is compared here
    // with the list typed out above rather than with the program's own schema.
    void freshStartCreatesEverything()
    {
        const auto r = CreateDB::run();
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.dataDir, home->dataDir());
        QVERIFY(r.gomastCreated && r.setupCreated);
        QVERIFY(QFile::exists(dbFile()));
        QCOMPARE(version(), 43);
        // Relative, so the shop folder can be copied or moved whole.
        IniFile alias(home->file("Alias.ini"));
        QCOMPARE(alias.readString("AnimoraII", "PATH"), QString("Data"));

        // The shop's 29 tables and the change log.
        QCOMPARE(diskValue(dbFile(), "SELECT count(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%'"),
                 QString("30"));
        QCOMPARE(diskValue(dbFile(), "SELECT count(*) FROM pragma_table_info('Audit')"), QString("8"));
        for (const Expected& e : kTables) {
            const QString t = QString::fromLatin1(e.table);
            QCOMPARE(columnsOf(t).size(), e.fields);
            // If a table had no primary key the list would be empty, and value(0) would then give
            // an empty string, the same as "" in the expected list.
            const QString pk = diskRows(dbFile(), QString("SELECT name FROM pragma_table_info('%1') WHERE pk > 0").arg(t))
                                   .value(0).toString();
            QCOMPARE(pk, QString::fromLatin1(e.primary));
            QStringList idx;
            // Indexes that SQLite makes by itself have no SQL text and are passed over. The stored
            // names carry the table in front, so Gomast_IGONO loses 7 characters and is compared
            // as IGONO.
            for (const QVariant& v : diskRows(dbFile(), QString("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='%1' AND sql IS NOT NULL ORDER BY rowid").arg(t)))
                idx << v.toString().mid(t.size() + 1);
            QCOMPARE(idx.join(';'), QString::fromLatin1(e.indexes));
        }
        QCOMPARE(columnsOf("Setup"),
                 QStringList({"No", "Reader", "Port", "ReadStart", "ReadEnd", "CashSale", "CreditSale", "CashSisul",
                              "CreditSisul", "CashClinic", "CreditClinic", "CashHotel", "CreditHotel", "CashCross",
                              "CreditCross", "BirthChk", "MarryChk", "BackupDate", "BackupChk", "BackupPath", "Printer",
                              "Port2", "PrinterUse", "TitleStr", "EndStr", "Title", "Alim"}));
        // diskRows() gives a row as one string, its fields joined by a bar and NULL written as
        // <null>. The 27 values stand in the column order checked just above.
        QCOMPARE(diskRows(dbFile(), "SELECT * FROM Setup"),
                 QVariantList({QString("1|KBTYPE|NONE|1.0|5.0|10.0|10.0|10.0|10.0|10.0|10.0|10.0|10.0|10.0|10.0|1.0|1.0|"
                                       "2026-12-15|0.0|Backup|NONE|NONE|0|<null>|<null>|<null>|30")}));
        QCOMPARE(diskValue(dbFile(), "SELECT count(*) FROM User"), QString("0"));
    }

    void upToDateDirectoryIsLeftAlone()
    {
        QVERIFY(CreateDB::run().ok);
        // A row of the shop's own data, which a needless rebuild of the postal table would lose.
        sql("INSERT INTO Zipcode (Zipcode, Dong) VALUES ('123456', '동')");
        const QString before = schemaDump();
        const QVariantList setup = diskRows(dbFile(), "SELECT * FROM Setup");
        const auto r = CreateDB::run();
        QVERIFY(r.ok);
        QVERIFY(!r.gomastCreated && !r.setupCreated);
        QCOMPARE(schemaDump(), before);
        QCOMPARE(diskRows(dbFile(), "SELECT * FROM Setup"), setup);
        QCOMPARE(diskValue(dbFile(), "SELECT count(*) FROM Zipcode"), QString("1"));
    }

    void aliasIsKeptWhateverItsPathOrCase()
    {
        const QString elsewhere = home->file("Shop2");
        // The section name is in lower case with blanks inside the brackets, and must still be
        // recognised. Were it not, start-up would add a second section and use the default folder;
        // the checks on sections() and dbFile() rule out both.
        writeFile(home->file("Alias.ini"), QString("[ animoraii ]\nPATH=%1\n").arg(elsewhere).toUtf8());
        const auto r = CreateDB::run();
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.dataDir, elsewhere);
        // The folder was not there before, so start-up has made it. It does so for one missing
        // level; startFailures() covers the case of two.
        QVERIFY(QFile::exists(elsewhere + "/Vetly.sqlite"));
        QVERIFY(!QFile::exists(dbFile()));
        QCOMPARE(IniFile(home->file("Alias.ini")).sections(), QStringList({"animoraii"}));
    }

    void version3GainsColumnsAndFreshPostalTable()
    {
        QVERIFY(CreateDB::run().ok);
        // Takes away the columns a version 3 shop did not have yet, so that the upgrade has
        // something to add.
        sql("ALTER TABLE Gomast DROP COLUMN IssueCnt");
        for (const char* c : {"Title", "BackupPath", "Alim"})
            sql(QString("ALTER TABLE Setup DROP COLUMN %1").arg(c));
        fillZipcode();
        setVersion(3);
        const auto r = CreateDB::run();
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(columnsOf("Gomast").last(), QString("IssueCnt"));
        // Setup has 24 of its 27 columns left after the drops, so the added ones begin at position
        // 24. The last is spelled alim here, unlike in a fresh database.
        QCOMPARE(columnsOf("Setup").mid(24), QStringList({"Title", "BackupPath", "alim"}));
        // The upgrade from this version replaces the postal table, so the marker row goes, but the
        // index must be there again.
        QCOMPARE(diskValue(dbFile(), "SELECT count(*) FROM Zipcode"), QString("0"));
        QCOMPARE(diskValue(dbFile(), "SELECT count(*) FROM sqlite_master WHERE name='Zipcode_Idong'"), QString("1"));
        QCOMPARE(version(), 43);
        // Fields are reached by name whatever their place.
        Database db(dbFile());
        // Reaches the added alim column under the spelling Alim and at its new place, then checks
        // on disk that the value arrived in it.
        Table setup(&db, "Setup");
        setup.open();
        setup.edit();
        setup.fieldByName("Alim").setAsInteger(15);
        setup.post();
        QCOMPARE(diskValue(dbFile(), "SELECT alim FROM Setup"), QString("15"));
    }

    void version4GainsOnlySetupColumns()
    {
        QVERIFY(CreateDB::run().ok);
        for (const char* c : {"BackupPath", "Alim"})
            sql(QString("ALTER TABLE Setup DROP COLUMN %1").arg(c));
        fillZipcode();
        setVersion(4);
        QVERIFY(CreateDB::run().ok);
        // Nothing was dropped from Gomast this time, so a count above 44 would mean that the
        // upgrade had added a column twice.
        QCOMPARE(columnsOf("Gomast").size(), 44);
        QCOMPARE(columnsOf("Setup").mid(25), QStringList({"BackupPath", "alim"}));
        QCOMPARE(diskValue(dbFile(), "SELECT count(*) FROM Zipcode"), QString("0"));
        QCOMPARE(version(), 43);
    }

    void missingIniKeepsPostalTable()
    {
        QVERIFY(CreateDB::run().ok);
        fillZipcode();
        QVERIFY(QFile::remove(home->file("Vetly.ini")));
        const auto r = CreateDB::run(); // the upgrade's ALTERs find the columns there and are ignored
        QVERIFY2(r.ok, qPrintable(r.message));
        // A missing ini must not be taken for a version old enough to have its postal table
        // replaced. The ini is written again with the current version.
        QCOMPARE(diskValue(dbFile(), "SELECT count(*) FROM Zipcode"), QString("1"));
        QCOMPARE(columnsOf("Setup").size(), 27);
        QCOMPARE(version(), 43);
    }

    // The layout version lives in the database too: whatever happened to the
    // ini, a current shop keeps its postal directory and its settings.
    void spoiledIniKeepsPostalRowsAndSettings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("stamped");   // made before the version was kept in the database
        const QByteArray utf16("\xFF\xFE[\0V\0e\0r\0I\0n\0f\0o\0]\0\r\0\n\0V\0e\0r\0=\0\x34\0\x33\0", 34);
        QTest::newRow("junk") << QByteArray("\x13\x8f\xff garbage", 12) << true;
        QTest::newRow("emptied") << QByteArray() << true;
        QTest::newRow("UTF-16") << utf16 << true;
        // A readable ini that claims an older version. Taken at its word it would start the
        // upgrade that empties the postal table, as version4GainsOnlySetupColumns() shows; the
        // number kept in the database has to win.
        QTest::newRow("says version 4") << QByteArray("[VerInfo]\nVer=4\n") << true;
        // Here neither place gives a usable version, and the rows must be kept all the same.
        QTest::newRow("junk, database from before the stamp") << QByteArray("\x13\x8f\xff garbage", 12) << false;
    }
    void spoiledIniKeepsPostalRowsAndSettings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, stamped);
        QVERIFY(CreateDB::run().ok);
        QCOMPARE(diskValue(dbFile(), "PRAGMA user_version"), QString("43"));
        fillZipcode();
        // Both values differ from the defaults of 30 and 10.0, so a Setup row made anew would be
        // noticed.
        sql("UPDATE Setup SET Alim = 15, CashSale = 2.5");
        if (!stamped)
            sql("PRAGMA user_version = 0");
        writeFile(home->file("Vetly.ini"), ini);
        // Taken after the shop was altered, so the comparison below covers what this second start
        // does and nothing earlier.
        const QString before = schemaDump();

        const auto r = CreateDB::run();
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(diskValue(dbFile(), "SELECT count(*) FROM Zipcode"), QString("1"));
        QCOMPARE(diskRows(dbFile(), "SELECT Alim, CashSale FROM Setup"), QVariantList({"15|2.5"}));
        QCOMPARE(schemaDump(), before);
        // Both records of the version must be in order again at the end, including the stamp that
        // one data row had set to 0.
        QCOMPARE(diskValue(dbFile(), "PRAGMA user_version"), QString("43"));
        QCOMPARE(version(), 43);
    }

    void emptyDatabaseWhereAShopWasIsNotStartedAnew()
    {
        QVERIFY(CreateDB::run().ok);
        QFile f(dbFile());
        // To SQLite a file of zero bytes is a valid database without tables, so opening it raises
        // no error. Start-up has to notice by itself that a shop used to be here, which Vetly.ini
        // still tells.
        QVERIFY(f.resize(0));
        auto r = CreateDB::run();
        QVERIFY(!r.ok);
        QVERIFY(r.emptyDatabase);
        QVERIFY2(r.message.startsWith("데이터 파일이 비어 있습니다."), qPrintable(r.message));
        // The refusal must leave the file at zero bytes, so that nothing has been created before
        // the user answers.
        QCOMPARE(QFileInfo(f).size(), 0);
        // Asked and answered: a new shop in its place.
        r = CreateDB::createOrRepair(r.dataDir, true);
        QVERIFY2(r.ok, qPrintable(r.message));
        QVERIFY(r.gomastCreated && r.setupCreated);
        // Without an ini saying a shop was there, an empty file is simply a new shop.
        QVERIFY(QFile::remove(home->file("Vetly.ini")));
        // The same empty file as before, this time without the ini, so the outcome depends on the
        // ini alone.
        QVERIFY(f.resize(0));
        QVERIFY(CreateDB::run().ok);
    }

    // Another program's database, or ours from a newer program, where ours
    // should be: refused with its own message, the file as it was, whether
    // or not Vetly.ini says a shop was here.
    void filesNotOursAreRefusedUntouched_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("withIni");
        QTest::addColumn<QString>("message");
        const QString foreign = "다른 프로그램의 데이터 파일입니다.";
        const QString newer = "새 버전의 Vetly가 만든 데이터 파일입니다.";
        QTest::newRow("foreign, Vetly.ini") << "foreign" << true << foreign;
        QTest::newRow("foreign, no Vetly.ini") << "foreign" << false << foreign;
        QTest::newRow("foreign in WAL mode") << "wal" << false << foreign;
        // A database with a view but no tables: counting tables would make it look empty, yet it
        // belongs to someone.
        QTest::newRow("only a view") << "view" << true << foreign;
        QTest::newRow("newer layout") << "newer" << true << newer;
        QTest::newRow("newer layout, no Vetly.ini") << "newer" << false << newer;
    }
    void filesNotOursAreRefusedUntouched()
    {
        QFETCH(QString, file);
        QFETCH(bool, withIni);
        QFETCH(QString, message);
        QByteArray before;
        if (file == "newer") {
            QVERIFY(CreateDB::run().ok);
            // One above the current 43, on a database that is ours in every other respect.
            sql("PRAGMA user_version = 44");
            QFile f(dbFile());
            QVERIFY(f.open(QIODevice::ReadOnly));
            before = f.readAll();
        } else if (file == "view") {
            // Start-up has not run in this case, so the data folder has to be made first. The file
            // is then written through SQLite's C interface, which leaves in it nothing but the
            // view.
            QVERIFY(QDir().mkpath(home->dataDir()));
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(dbFile().toUtf8().constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, "CREATE VIEW answer AS SELECT 42", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
            QFile f(dbFile());
            QVERIFY(f.open(QIODevice::ReadOnly));
            before = f.readAll();
        } else {
            before = writeForeignDatabase(dbFile(), file == "wal");
        }
        if (withIni) {
            IniFile ini(home->file("Vetly.ini"));
            ini.writeInteger("VerInfo", "Ver", 43);
            QVERIFY(ini.save());
        } else {
            // Needed for the newer layout, where the run() above has already written an ini; in
            // the other cases there is none to remove.
            QFile::remove(home->file("Vetly.ini"));
        }
        const auto r = CreateDB::run();
        QVERIFY(!r.ok);
        QVERIFY(!r.emptyDatabase);
        QVERIFY2(r.message.startsWith(message + "\r" + dbFile()), qPrintable(r.message));
        // Compares the whole folder and not just the database, so a journal or WAL file left
        // beside it by merely looking inside would fail the test as well.
        QCOMPARE(folderBytes(home->dataDir()), (QMap<QString, QByteArray>{{"Vetly.sqlite", before}}));
        // A refused start neither creates the ini nor takes it away.
        QCOMPARE(QFile::exists(home->file("Vetly.ini")), withIni);
        // A restore judges an archive's database the same way.
        const QString why = CreateDB::bringUpToDate(dbFile());
        // The message for a newer layout is the same in both places, while the other kinds get a
        // wording of their own here.
        QVERIFY2(why.startsWith(file == "newer" ? message : QString("이 프로그램의 자료 파일이 아닙니다.")), qPrintable(why));
        QCOMPARE(folderBytes(home->dataDir()), (QMap<QString, QByteArray>{{"Vetly.sqlite", before}}));
    }

    // Paths written in full by an earlier version become relative when they
    // are the defaults; an alias into another program directory's data is
    // told at start, one into our own folder or elsewhere is not.
    void defaultPathsBecomeRelative()
    {
        writeFile(home->file("Alias.ini"), QString("[AnimoraII]\nPATH=%1\n").arg(home->dataDir()).toUtf8());
        QVERIFY(CreateDB::run().ok);
        // The backup folder written in full, though it is the default one inside the home, so the
        // next start should shorten it to Backup.
        sql(QString("UPDATE Setup SET BackupPath = '%1'").arg(home->file("Backup")));
        const auto r = CreateDB::run();
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.dataDir, home->dataDir());
        QCOMPARE(IniFile(home->file("Alias.ini")).readString("AnimoraII", "PATH"), QString("Data"));
        QCOMPARE(diskValue(dbFile(), "SELECT BackupPath FROM Setup"), QString("Backup"));
        // A folder the shop chose stays as it was chosen.
        sql("UPDATE Setup SET BackupPath = '/mnt/usb/backup'");
        QVERIFY(CreateDB::run().ok);
        QCOMPARE(diskValue(dbFile(), "SELECT BackupPath FROM Setup"), QString("/mnt/usb/backup"));
    }
    void aliasIntoAnotherProgramFolderIsTold_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("told");
        // The names in angle brackets are replaced in the test itself, because the temporary
        // folders have no path until then.
        QTest::newRow("another shop's Data") << "<other>/Data" << true;
        QTest::newRow("deeper in another shop") << "<other>/keep/Data" << true;
        QTest::newRow("a plain folder") << "<plain>/Data" << false;
        QTest::newRow("our own, in full") << "<home>/Shop2" << false;
        QTest::newRow("relative") << "Shop2" << false;
    }
    void aliasIntoAnotherProgramFolderIsTold()
    {
        QFETCH(QString, path);
        QFETCH(bool, told);
        QTemporaryDir outside;
        const QString other = outside.filePath("shopA"), plain = outside.filePath("plain");
        QVERIFY(QDir().mkpath(other + "/keep") && QDir().mkpath(plain));
        // This Alias.ini is the one thing that sets shopA apart from the plain folder, and so what
        // makes it count as a program folder. The keep/Data row shows that it is also found from
        // further down.
        writeFile(other + "/Alias.ini", "[AnimoraII]\nPATH=Data\n");
        path.replace("<other>", other).replace("<plain>", plain).replace("<home>", home->path());
        writeFile(home->file("Alias.ini"), QString("[AnimoraII]\nPATH=%1\n").arg(path).toUtf8());
        // Calls locate() alone: the path is judged without a database being created in the folder
        // it points to.
        const auto r = CreateDB::locate();
        QVERIFY2(r.ok, qPrintable(r.message));
        // The note is a remark and not a failure, so r.ok holds in both cases and the text alone
        // makes the difference.
        QCOMPARE(!r.note.isEmpty(), told);
        if (told)
            QVERIFY2(r.note.startsWith("이 프로그램 폴더의 데이터 경로가 다른 프로그램 폴더의 자료를 가리킵니다.\r" + path),
                     qPrintable(r.note));
    }

    void tableWithoutPrimaryKeyIsRepaired()
    {
        QVERIFY(CreateDB::run().ok);
        {
            Database db(dbFile());
            // CREATE TABLE AS copies columns and rows but neither the primary key nor the indexes,
            // which gives the damaged table this test needs.
            db.exec("CREATE TABLE Old AS SELECT * FROM Gomast");
            db.exec("DROP TABLE Gomast");
            db.exec("ALTER TABLE Old RENAME TO Gomast");
            // The numbers 5 and 9 leave a gap, so a repair that counted the rows afresh as 1 and 2
            // would be caught.
            db.exec("INSERT INTO Gomast (No, Gono, Name, Memo) VALUES (5, '00005', '오래된', '메모'), (9, '00009', '손님', NULL)");
        }
        // Makes sure the damage is really there; otherwise the checks after the repair would prove
        // nothing.
        QCOMPARE(diskValue(dbFile(), "SELECT count(*) FROM pragma_table_info('Gomast') WHERE pk > 0"), QString("0"));
        const auto r = CreateDB::run();
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(diskValue(dbFile(), "SELECT name FROM pragma_table_info('Gomast') WHERE pk > 0"), QString("No"));
        QCOMPARE(diskRows(dbFile(), "SELECT No, Gono, Name, Memo FROM Gomast ORDER BY No"),
                 QVariantList({"5|00005|오래된|메모", "9|00009|손님|<null>"}));
        // The indexes were lost together with the dropped table, so the repair has to make all
        // three again.
        QCOMPARE(diskValue(dbFile(), "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='Gomast' ORDER BY name)"),
                 QString("Gomast_IGONO,Gomast_INAME,Gomast_ITEL13"));
        Database db(dbFile());
        Table t(&db, "Gomast");
        t.open();
        t.append();
        t.fieldByName("Gono").setAsString("00010");
        t.post();
        QCOMPARE(t.fieldByName("No").asInteger(), 10); // numbering goes on after the kept rows
    }

    void startFailures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("alias file unreadable") << "aliasdir" << "데이터 경로를 설정할 수 없습니다.";
        QTest::newRow("Data cannot be made") << "datafile" << "데이터 경로를 설정할 수 없습니다.";
        QTest::newRow("alias path two levels down") << "deep" << "데이터 경로를 만들 수 없습니다.";
        QTest::newRow("not a database") << "garbage" << "데이터 파일을 열 수 없습니다.";
        QTest::newRow("Vetly.ini unreadable") << "inidir" << "설정 파일을 읽을 수 없습니다.";
    }
    void startFailures()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QByteArray garbage(4096, 'x');
        if (setup == "aliasdir") {
            // A folder in the place of the ini: the name exists but cannot be read as a file. The
            // inidir case does the same with Vetly.ini.
            QVERIFY(QDir().mkdir(home->file("Alias.ini")));
        } else if (setup == "datafile") {
            // A plain file holds the name Data, so the folder cannot be created.
            writeFile(home->file("Data"), "not a folder");
        } else if (setup == "deep") {
            // Neither a nor b exists. Start-up makes a single missing folder but refuses a path
            // that lacks two.
            writeFile(home->file("Alias.ini"), QString("[AnimoraII]\nPATH=%1\n").arg(home->file("a/b")).toUtf8());
        } else if (setup == "garbage") {
            QVERIFY(QDir().mkdir(home->dataDir()));
            writeFile(dbFile(), garbage);
        } else if (setup == "inidir") {
            // A full shop with a postal row comes first, so that the last check can tell whether
            // the failed start touched it.
            QVERIFY(CreateDB::run().ok);
            fillZipcode();
            QVERIFY(QFile::remove(home->file("Vetly.ini")));
            QVERIFY(QDir().mkdir(home->file("Vetly.ini")));
        }
        const auto r = CreateDB::run();
        QVERIFY(!r.ok);
        QVERIFY2(r.message.startsWith(message), qPrintable(r.message));
        if (setup == "garbage") {
            QFile f(dbFile());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), garbage); // never overwritten
            // No journal, copy or other side file may remain next to the file that could not be
            // opened.
            QCOMPARE(QDir(home->dataDir()).entryList(QDir::Files), QStringList({"Vetly.sqlite"}));
        }
        // An ini that is there but unreadable has to stop the start before any upgrade, so the
        // postal row is still in place.
        if (setup == "inidir")
            QCOMPARE(diskValue(dbFile(), "SELECT count(*) FROM Zipcode"), QString("1"));
    }
};

QTEST_GUILESS_MAIN(TstCreateDb)
#include "tst_createdb.moc"
