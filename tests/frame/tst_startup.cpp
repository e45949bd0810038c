// The window's start up to the data module: the data directory found,
// locked and prepared, every message through the prompter.
#include "DiskReader.h"
#include "ForeignDatabase.h"
#include "TestHome.h"
#include "base/IniFile.h"
#include "frame/Startup.h"
#include "platform/Prompter.h"
#include "store/CreateDB.h"
#include "store/DataLock.h"
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using store::CreateDB;

// Runs startup::prepareData() on data folders in different states and checks how the start ends.
// It either returns the data directory to use, or an empty one with exit code 1. Each case
// prepares files below a fresh TestHome, scripts the prompter's answers where a question could
// come up, and then reads the recorded messages. Where the start must refuse, the database file is
// also compared with its earlier content.
class TstStartup : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestHome> home;
    std::unique_ptr<ScriptedPrompter> prompts;
    QString dbFile() const { return home->file("Data/Vetly.sqlite"); }
    void writeIni()
    {
        IniFile ini(home->file("Vetly.ini"));
        // 43 is also the layout number the start reports as its own in newerLayoutEndsTheStart().
        ini.writeInteger("VerInfo", "Ver", 43);
        QVERIFY(ini.save());
    }
    QByteArray bytes(const QString& file)
    {
        QFile f(file);
        // A file that cannot be opened gives a marker text, so it is never mistaken for an empty
        // one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    void init()
    {
        home = std::make_unique<TestHome>();
        prompts = std::make_unique<ScriptedPrompter>();
    }
    void cleanup()
    {
        prompts.reset();
        home.reset();
    }

    // Whatever the answer would be, no question is asked: the start ends
    // with the refusal, the file as it was.
    void foreignDatabaseEndsTheStart_data()
    {
        QTest::addColumn<bool>("withIni");
        QTest::newRow("with Vetly.ini") << true;
        QTest::newRow("without Vetly.ini") << false;
    }
    void foreignDatabaseEndsTheStart()
    {
        QFETCH(bool, withIni);
        // The helper returns the file's bytes, which are compared again after the refusal.
        const QByteArray before = writeForeignDatabase(dbFile());
        if (withIni)
            writeIni();
        // The scripted answer is yes, so a question asked by mistake would be agreed to and the
        // start could go on. The empty "ask" list below shows that none came up.
        prompts->answer(true);
        bool splashHidden = false;
        // The callback lets the start take the splash screen away, which must have happened by the
        // time it ends with a message.
        const startup::Data d = startup::prepareData([&] { splashHidden = true; });
        QVERIFY(d.dataDir.isEmpty());
        QCOMPARE(d.exitCode, 1);
        QVERIFY(splashHidden);
        QCOMPARE(prompts->texts("ask"), QStringList());
        QCOMPARE(prompts->texts("error").size(), 1);
        // The message must name the file, so the path is part of the expected beginning. value(0)
        // gives an empty string when there is no entry.
        QVERIFY2(prompts->texts("error").value(0).startsWith("다른 프로그램의 데이터 파일입니다.\r" + dbFile()),
                 qPrintable(prompts->texts("error").value(0)));
        QCOMPARE(bytes(dbFile()), before);
        // The refused start must not leave a new Vetly.ini behind either.
        QCOMPARE(QFile::exists(home->file("Vetly.ini")), withIni);
    }

    void newerLayoutEndsTheStart()
    {
        // Makes a proper database first, so that the raised layout number is the only thing that
        // can stop the start.
        QVERIFY(CreateDB::run().ok);
        {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(dbFile().toUtf8().constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, "PRAGMA user_version = 50", nullptr, nullptr, nullptr), SQLITE_OK);
            // The connection is closed before the bytes are read and the start runs, so the change
            // is complete and no handle stays open on the file.
            sqlite3_close(db);
        }
        const QByteArray before = bytes(dbFile());
        const startup::Data d = startup::prepareData();
        QVERIFY(d.dataDir.isEmpty());
        QCOMPARE(d.exitCode, 1);
        QVERIFY2(prompts->last().startsWith("새 버전의 Vetly가 만든 데이터 파일입니다."), qPrintable(prompts->last()));
        // The message tells both numbers: 43 for this program and 50 for the file.
        QVERIFY2(prompts->last().contains("자료 버전 43") && prompts->last().contains("자료 버전 50"), qPrintable(prompts->last()));
        QCOMPARE(bytes(dbFile()), before);
    }

    // An empty file where a shop was: only a clear "예" starts anew, and
    // "아니오" is what Enter gives.
    void emptyDatabaseStartsAnewOnlyOnYes_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("아니오") << false;
        QTest::newRow("예") << true;
    }
    void emptyDatabaseStartsAnewOnlyOnYes()
    {
        QFETCH(bool, yes);
        // The database is created and then cut to 0 bytes, which leaves the rest of the shop
        // folder as a used one would be.
        QVERIFY(CreateDB::run().ok);
        QFile f(dbFile());
        QVERIFY(f.resize(0));
        prompts->answer(yes);
        const startup::Data d = startup::prepareData();
        QCOMPARE(prompts->entries.size(), 1);
        QCOMPARE(prompts->entries[0].kind, QString("ask"));
        QVERIFY(prompts->entries[0].text.startsWith("데이터 파일이 비어 있습니다."));
        QVERIFY(prompts->entries[0].defaultNo);
        if (yes) {
            QCOMPARE(d.dataDir, home->dataDir());
            // Read from the file on disk: the new database already holds its one settings record.
            QCOMPARE(diskValue(dbFile(), "SELECT count(*) FROM Setup"), QString("1"));
        } else {
            QVERIFY(d.dataDir.isEmpty());
            QCOMPARE(d.exitCode, 1);
            // After a no the file is still there and still empty, so nothing was created before
            // the answer.
            QCOMPARE(QFileInfo(dbFile()).size(), 0);
        }
    }

    // The box the real prompter shows for such a question.
    void cautionQuestionDefaultsToNo()
    {
        const auto box = DialogPrompter::questionBox("새 자료로 시작하시겠습니까?", Prompter::Kind::Caution, nullptr);
        QVERIFY(box->defaultButton());
        QCOMPARE(box->defaultButton()->text(), QString("아니오"));
        // An ordinary question keeps yes as its default, so the no above comes from the Caution
        // kind alone.
        const auto plain = DialogPrompter::questionBox("저장하시겠습니까?", Prompter::Kind::Question, nullptr);
        QCOMPARE(plain->defaultButton()->text(), QString("예"));
    }

    // A shop folder copied whole from one made before paths were kept
    // relative: the start says whose data it is about to use, then goes on.
    void aliasIntoAnotherShopIsTold()
    {
        // The other shop is outside the test's home folder, so the alias really leads away from
        // it.
        QTemporaryDir outside;
        const QString shopA = outside.filePath("shopA");
        QVERIFY(QDir().mkpath(shopA + "/Data"));
        QFile a(shopA + "/Alias.ini");
        QVERIFY(a.open(QIODevice::WriteOnly));
        // The other shop's own alias is relative and means its own Data folder.
        a.write("[AnimoraII]\nPATH=Data\n");
        a.close();
        QFile alias(home->file("Alias.ini"));
        QVERIFY(alias.open(QIODevice::WriteOnly));
        // The alias in this home holds the full path of the other shop's data, as a copied folder
        // would.
        alias.write(QString("[AnimoraII]\nPATH=%1/Data\n").arg(shopA).toUtf8());
        alias.close();
        const startup::Data d = startup::prepareData();
        // The start follows the alias and does not fall back to its own Data folder. The warning
        // is the only sign to the user, so it must contain that path.
        QCOMPARE(d.dataDir, shopA + "/Data");
        QCOMPARE(prompts->texts("warning").size(), 1);
        QVERIFY2(prompts->texts("warning").value(0).contains(shopA + "/Data"), qPrintable(prompts->last()));
        QCOMPARE(prompts->texts("error"), QStringList());
    }
};

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
