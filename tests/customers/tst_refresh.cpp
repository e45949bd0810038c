// The yearly refresh dialog, the greeting check and its window.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "customers/ui/uBirthDayCalcu.h"
#include "customers/ui/uMessage.h"
#include "base/Clock.h"
#include "platform/Prompter.h"
#include "store/uDm.h"
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {
// Compared character for character with the prompt the refresh shows, so the closing full stop
// counts.
const QString kDone = QStringLiteral("완료 되었습니다.");
}

// Each case starts from a new fixture, puts its rows in through the Dm tables and then runs the
// dialog, greetingCheck or window directly. Windows opened along the way are met by handlers
// registered on the prompter beforehand. Results are read from what those handlers recorded or
// from the database file.
class TstRefresh : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    // Points into the object that fixture owns, so it may be used only between init and cleanup.
    ScriptedPrompter* prompts = nullptr;  // the fixture's, by the names the cases use
    QString dbFile;
    // One entry per greeting window opened, holding its two lines. It keeps growing until cleared,
    // so a case that runs the check twice has to empty it in between.
    QList<QStringList> greeted;

    // The name is fixed because the expected greetings contain it. bEm is fixed too, and with it
    // the refresh case expects the month and day of birth to carry over unchanged.
    void addCustomer(const QString& gono, const QString& birth, const QString& yBirth, const QString& yMarry)
    {
        store::Table* t = Dm->DbGomast;
        t->append();
        t->fieldByName(QStringLiteral("Gono")).setAsString(gono);
        t->fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("김하나"));
        t->fieldByName(QStringLiteral("BirthDay")).setAsString(birth);
        t->fieldByName(QStringLiteral("bEm")).setAsString(QStringLiteral("양"));
        t->fieldByName(QStringLiteral("ybirthDay")).setAsString(yBirth);
        t->fieldByName(QStringLiteral("yMarryday")).setAsString(yMarry);
        t->post();
    }

    // Sets how many days around today a birthday and an anniversary are greeted. It edits the
    // first DbSetup row, so that row has to exist already.
    void setWindows(double birth, double marry)
    {
        store::Table* s = Dm->DbSetup;
        s->first();
        s->edit();
        s->fieldByName(QStringLiteral("BirthChk")).setAsFloat(birth);
        s->fieldByName(QStringLiteral("MarryChk")).setAsFloat(marry);
        s->post();
    }

    // Counts from the program's own clock, not the machine's: with today at 2026-12-15, day(-1) is
    // 2026-12-14.
    static QString day(int fromToday) { return Clock::today().addDays(fromToday).toString(QStringLiteral("yyyy-MM-dd")); }

    // Finds by exact caption at any depth below w, and gives nullptr when no button has that text.
    static QPushButton* button(QWidget* w, const QString& text)
    {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        // The literal dates in greetingTexts_data and the year in refreshDialog are worked out
        // from this day, so another default date would break them.
        fixture = std::make_unique<ScreenFixture>();   // 2026-12-15
        prompts = &fixture->prompts;
        dbFile = fixture->dbFile;
        greeted.clear();
        prompts->onDialog<TFrmMessage>([this](TFrmMessage& d) { greeted << QStringList{d.firstLine(), d.secondLine()}; });
    }
    void cleanup()
    {
        fixture.reset();
    }

    // ---- the refresh dialog --------------------------------------------------------

    void refreshDialog_data()
    {
        QTest::addColumn<int>("customers");
        QTest::newRow("three customers") << 3;
        QTest::newRow("no customers") << 0;
    }
    void refreshDialog()
    {
        QFETCH(int, customers);
        // The stored yearly birthday starts as 2025-01-01, so a refresh that skipped a row would
        // show. Both %1 marks take the same i: for 2 the birth date is 1982-04-02. The pattern
        // holds only for one-digit i.
        for (int i = 1; i <= customers; ++i)
            addCustomer(QStringLiteral("000%1").arg(i), QStringLiteral("198%1-04-0%1").arg(i), QStringLiteral("2025-01-01"),
                        QString());

        TFrmBirthDayCalcu dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("금년 생일 정리"));
        bool hasText = false;
        for (QLabel* l : dlg.findChildren<QLabel*>())
            hasText |= l->text() == QStringLiteral("금년 생일 / 기념일를 양력으로 정리합니다.");
        QVERIFY(hasText);
        QPushButton* run = button(&dlg, QStringLiteral("정리"));
        // Checks the pointer before the click below uses it.
        QVERIFY(run && button(&dlg, QStringLiteral("닫기")));
        dlg.show();
        QTest::mouseClick(run, Qt::LeftButton);

        QCOMPARE(prompts->texts(), QStringList{kDone});
        QCOMPARE(dlg.bar()->value(), dlg.bar()->maximum());
        // With no customers the maximum is still 1, so the bar can end full. A Qt bar with a range
        // of 0 to 0 would show a busy indicator instead.
        QCOMPARE(dlg.bar()->maximum(), qMax(customers, 1));
        QVERIFY(run->isEnabled());
        QVERIFY(dlg.isVisible());
        // The birth year itself counts as one in Nai. For i = 1, born in 1981, 2026 - 1980 - 1 + 1
        // gives 46, so the row reads 2026-04-01|46.
        for (int i = 1; i <= customers; ++i)
            QCOMPARE(diskValue(dbFile, QStringLiteral("SELECT ybirthDay || '|' || Nai FROM Gomast WHERE Gono = '000%1'").arg(i)),
                     QStringLiteral("2026-04-0%1|%2").arg(i).arg(2026 - 1980 - i + 1));
    }

    // ---- the greeting check ----------------------------------------------------------

    void greetingWindow_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("greets");
        // With a window of one day the edge is included on both sides: offsets -1 and 1 greet, -2
        // and 2 do not.
        QTest::newRow("two days ago") << -2 << false;
        QTest::newRow("yesterday") << -1 << true;
        QTest::newRow("today") << 0 << true;
        QTest::newRow("tomorrow") << 1 << true;
        QTest::newRow("in two days") << 2 << false;
    }
    void greetingWindow()
    {
        QFETCH(int, offset);
        QFETCH(bool, greets);
        setWindows(1, 1);
        addCustomer(QStringLiteral("0001"), QStringLiteral("1980-01-01"), day(offset), QString());
        greetingCheck(nullptr);
        QCOMPARE(greeted.size(), greets ? 1 : 0);

        // The anniversary has its own window.
        Dm->DbGomast->edit();
        // The birthday is blanked so that only the anniversary can cause the second greeting.
        Dm->DbGomast->fieldByName(QStringLiteral("ybirthDay")).setAsString(QString());
        Dm->DbGomast->fieldByName(QStringLiteral("yMarryday")).setAsString(day(offset));
        Dm->DbGomast->post();
        greeted.clear();
        greetingCheck(nullptr);
        QCOMPARE(greeted.size(), greets ? 1 : 0);
    }

    void greetingTexts_data()
    {
        QTest::addColumn<QString>("yBirth");
        QTest::addColumn<QString>("yMarry");
        QTest::addColumn<QStringList>("lines");
        // Windows: birthday 3 days, anniversary 5.
        const QString near1 = QStringLiteral("2026-12-12"), near2 = QStringLiteral("2026-12-20"),
                      far = QStringLiteral("2026-06-01");
        // Both dates sit on the edge of their windows, 3 days before and 5 days after the 15th.
        // They share one window, not one each.
        QTest::newRow("both") << near1 << near2
                              << QStringList{"김하나님의 2026-12-12일 생일과", "2026-12-20일 기념일를 축하드립니다."};
        QTest::newRow("birthday only") << near1 << far << QStringList{"김하나님의 2026-12-12일", "생일을 축하드립니다."};
        // The first line ends in a space here, unlike the birthday one, and the comparison is
        // exact.
        QTest::newRow("anniversary only") << far << near2 << QStringList{"김하나님의 2026-12-20일 ", "기념일을 축하드립니다."};
        // A date one digit short is passed over without holding back the anniversary.
        QTest::newRow("anniversary, birthday unreadable")
            << "2026-12-1" << near2 << QStringList{"김하나님의 2026-12-20일 ", "기념일을 축하드립니다."};
        // Four days away is outside the birthday's 3 but inside the anniversary's 5, so mixing up
        // the two settings would fail here.
        QTest::newRow("birthday past its window") << "2026-12-19" << far << QStringList();
        QTest::newRow("neither") << far << QString() << QStringList();
        QTest::newRow("a day that is no date") << "2026-12-32" << "    -  -" << QStringList();
    }
    void greetingTexts()
    {
        QFETCH(QString, yBirth);
        QFETCH(QString, yMarry);
        QFETCH(QStringList, lines);
        setWindows(3, 5);
        addCustomer(QStringLiteral("0001"), QStringLiteral("1980-01-01"), yBirth, yMarry);
        greetingCheck(nullptr);
        // No lines means that no window opened at all, which differs from a window with blank
        // lines.
        QCOMPARE(greeted, lines.isEmpty() ? QList<QStringList>() : QList<QStringList>{lines});
    }

    void greetingWithNoCustomer()
    {
        setWindows(1, 1);
        greetingCheck(nullptr);
        QVERIFY(greeted.isEmpty());
    }

    // ---- the greeting window ------------------------------------------------------------

    void messageWindowCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("picture") << "picture";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Esc") << "esc";
    }
    void messageWindowCloses()
    {
        QFETCH(QString, how);
        TFrmMessage w({QStringLiteral("김하나님의 2026-12-14일"), QStringLiteral("생일을 축하드립니다.")});
        QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(w.firstLine(), QStringLiteral("김하나님의 2026-12-14일"));
        QCOMPARE(w.secondLine(), QStringLiteral("생일을 축하드립니다."));
        QCOMPARE(w.closeButton()->text(), QStringLiteral("닫기"));
        QCOMPARE(w.picture()->geometry(), w.rect());
        QVERIFY(!w.picture()->pixmap().isNull());
        w.show();
        // Waiting until it is really on screen makes the last check mean that the window closed,
        // not that it never appeared.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.isVisible());

        // Any name without a branch of its own ends in the Esc case, so a new data row needs a new
        // branch.
        if (how == "button")
            QTest::mouseClick(w.closeButton(), Qt::LeftButton);
        else if (how == "picture")
            QTest::mouseClick(w.picture(), Qt::LeftButton, {}, QPoint(20, 20));
        else if (how == "enter")
            QTest::keyClick(&w, Qt::Key_Return);
        else
            QTest::keyClick(&w, Qt::Key_Escape);
        // Checked without running the event loop again, so the window has to hide while the click
        // or key is being handled.
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TstRefresh)
#include "tst_refresh.moc"
