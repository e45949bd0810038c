// The "자료 내보내기" window: from the menu, the kept folder, a run to the
// end, a stopped run, and the messages.
#include "ScreenFixture.h"
#include "base/IniFile.h"
#include "base/Login.h"
#include "dataio/ui/uDataExport.h"
#include "frame/uMain.h"
#include "store/Database.h"
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Drives the export window inside the test process, with ScreenFixture's prompts standing in for
// the user and recording each dialog, message and error. The first test goes through the main
// menu, the others build the window directly. start() returns only when the run has ended, so
// anything meant to happen during a run has to be queued before the call. Each test and data row
// gets a new shop with one customer from init().
class TstDataExportScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<ScreenFixture> f;

    static QStringList entries(const QString& dir)
    {
        // Hidden entries count too, so a leftover dot file would fail the stopped run.
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->dm->db()->exec("INSERT INTO Gomast (Gono, Name) VALUES ('00001', '김철수')");
    }
    void cleanup() { f.reset(); }

    // From the menu; the folder chosen is kept for the next time.
    void runsToTheEndAndKeepsTheFolder()
    {
        QTemporaryDir out;
        const QString dir = QDir::toNativeSeparators(out.filePath("내보내기"));
        // The handler must be registered before trigger(), which opens the window and returns
        // after it closes.
        f->prompts.onDialog<TFrmDataExport>([&](TFrmDataExport& d) {
            QVERIFY(!d.stopButton()->isEnabled());
            d.folderBox()->setText(dir);
            d.start();
            QCOMPARE(d.bar()->value(), d.bar()->maximum());
            QVERIFY2(d.statusLabel()->text().startsWith("표 "), qPrintable(d.statusLabel()->text()));
            d.closeButton()->click();
        });
        login::current() = {true, "마스터", "마스터"};
        TFrmMain main;
        main.action("자료 내보내기")->trigger();
        QCOMPARE(f->prompts.texts("dialog"), QStringList{"TFrmDataExport"});
        QCOMPARE(f->prompts.texts("message"), QStringList{"완료되었습니다."});
        QVERIFY(QFileInfo(dir + "/Vetly.xlsx").isFile());
        QVERIFY(QFile(dir + "/Gomast.csv").size() > 0);

        // A new window that never ran already shows the folder, and the INI file holds the same
        // text.
        TFrmDataExport again;
        QCOMPARE(again.folderBox()->text(), dir);
        QCOMPARE(IniFile(f->home->file("Vetly.ini")).readString("DataExport", "Folder"), dir);
    }

    // "중지" pressed while it runs, and closing the window while it runs:
    // the run ends with nothing written and the window stays until it has.
    void stoppedRunLeavesNothing_data()
    {
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("중지") << false;
        QTest::newRow("window closed") << true;
    }
    void stoppedRunLeavesNothing()
    {
        QFETCH(bool, byClosing);
        QTemporaryDir out;
        TFrmDataExport d;
        d.folderBox()->setText(out.path());
        bool stopEnabled = false;
        // The zero timer fires as soon as start() lets events through, that is, in the middle of
        // the run. The button states are stored and checked later, because a failed QVERIFY here
        // would leave only the lambda and not the test.
        QTimer::singleShot(0, &d, [&] {
            stopEnabled = d.stopButton()->isEnabled() && !d.startButton()->isEnabled();
            if (byClosing)
                d.reject();
            else
                d.stopButton()->click();
        });
        d.start();
        QVERIFY(stopEnabled);
        QCOMPARE(f->prompts.texts("message"), QStringList{"중지되었습니다. 내보낸 파일은 없습니다."});
        QCOMPARE(entries(out.path()), QStringList());
        QVERIFY(d.startButton()->isEnabled());
        QVERIFY(!d.stopButton()->isEnabled());
    }

    void messages()
    {
        TFrmDataExport d;
        d.folderBox()->setText("  ");
        d.start();
        QCOMPARE(f->prompts.texts("error"), QStringList{"내보낼 폴더를 정하세요."});

        QTemporaryDir out;
        QFile file(out.filePath("afile"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString dir = QDir::toNativeSeparators(out.filePath("afile/sub"));
        d.folderBox()->setText(dir);
        d.start();
        // The recorded errors add up over the test, so index 1 is this second run's message.
        QCOMPARE(f->prompts.texts("error").value(1), "폴더를 만들 수 없습니다.\r" + dir);
        QVERIFY(d.startButton()->isEnabled() && d.closeButton()->isEnabled());

        // The folder of the place chosen for the workbook.
        f->prompts.answer(out.filePath("다른 곳/Vetly.xlsx"));
        // The answer is a workbook path, of which browse() keeps the folder part. That folder does
        // not exist, and is accepted all the same.
        d.browse();
        QCOMPARE(d.folderBox()->text(), QDir::toNativeSeparators(out.filePath("다른 곳")));
    }
};

QTEST_MAIN(TstDataExportScreen)
#include "tst_dataexport_screen.moc"
