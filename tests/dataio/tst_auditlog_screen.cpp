// The change log's viewer: who may open it, the list after 조회 and the
// selected row's lines, the export of what the list shows, and removing a
// period only after a yes.
#include "ScreenFixture.h"
#include "base/Clock.h"
#include "base/Login.h"
#include "dataio/AuditLog.h"
#include "dataio/ui/uAuditLog.h"
#include "frame/uMain.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using store::Table;

// Drives the real viewer window against a log of four rows, with scripted answers in place of
// dialogs. Before each slot init builds a new shop, pins today and posts the rows, so the purge in
// one slot cannot disturb another. A slot sets the boxes, runs the query or clicks a button, then
// compares the grid's display text and the texts the prompter collected. Answers have to be queued
// before the action that asks for them.
class TstAuditLogScreen : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    // Points into the fixture, so it is valid only between init and cleanup.
    ScriptedPrompter* prompts = nullptr;

    static void at(const QDateTime& when, const QString& account)
    {
        Clock::pin(when);
        login::current() = {true, account, login::kUnrestricted};
    }
    // Leaves Outpay unset, which is why the later change of that field reads (없음) → 12,500.
    static void customer(const QString& gono, const QString& name)
    {
        Table* t = Dm->DbGomast;
        t->append();
        t->fieldByName("Gono").setAsString(gono);
        t->fieldByName("Name").setAsString(name);
        t->post();
    }
    // Today is 2024-03-07 14:00. Four rows this week, one a month ago.
    void shopWithLog()
    {
        const QDate today(2024, 3, 7);
        // Thirty days back is 2024-02-06, outside the week the viewer opens on.
        at(QDateTime(today.addDays(-30), QTime(9, 0)), "김관리");
        customer("00001", "김하나");
        // Six days back at midnight is the very first second of the seven-day period, 2024-03-01
        // 00:00:00.
        at(QDateTime(today.addDays(-6), QTime(0, 0)), "김관리");
        customer("00002", "이둘");
        at(QDateTime(today.addDays(-1), QTime(18, 30)), "박직원");
        QVERIFY(Dm->DbGomast->locate("Gono", "00001"));
        // Two fields change in one post, giving one log row with two change lines.
        Dm->DbGomast->edit();
        Dm->DbGomast->fieldByName("Name").setAsString("김한나");
        Dm->DbGomast->fieldByName("Outpay").setAsFloat(12500);
        Dm->DbGomast->post();
        at(QDateTime(today, QTime(10, 0)), "박직원");
        customer("00003", "박셋");
        // Leaves the clock at 14:00 with an unrestricted user, so the viewer can be used and a
        // removal is logged at a known time.
        at(QDateTime(today, QTime(14, 0)), "김관리");
    }
    // Reads what the grid displays, not the log behind it, so captions and number formats are
    // tested too.
    static QStringList gridColumn(const TFrmAuditLog& w, int column)
    {
        QStringList out;
        const QAbstractItemModel* m = w.grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, column).data().toString();
        return out;
    }
    static QStringList captions(const TFrmAuditLog& w)
    {
        QStringList out;
        const QAbstractItemModel* m = w.grid()->model();
        for (int c = 0; c < m->columnCount(); ++c)
            out << m->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    // Counts in the table itself, whatever the viewer's filters show. A failed query gives -1,
    // which no expected count can equal.
    static int logRows()
    {
        QSqlQuery q = Dm->db()->prepare("SELECT count(*) FROM Audit");
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>(QDateTime(QDate(2024, 3, 7), QTime(14, 0)));
        prompts = &fixture->prompts;
        shopWithLog();
    }
    void cleanup()
    {
        login::current() = {};
        // Cleared before the fixture that owns the prompter is destroyed.
        prompts = nullptr;
        fixture.reset();
    }

    // Tries both ways in, the direct call and the main window's menu action, first with a
    // restricted login and then with an unrestricted one. Each way leaves one text, so two equal
    // texts are expected.
    void restrictedLevelCannotOpenIt()
    {
        login::current() = {true, QStringLiteral("직원"), login::kRestricted};
        QVERIFY(!TFrmAuditLog::execute(nullptr));
        {
            // The block destroys the main window before the collected texts are checked.
            TFrmMain main;
            main.action("변경 기록")->trigger();
        }
        QCOMPARE(prompts->texts("message"), QStringList({"사용권한이 없습니다.", "사용권한이 없습니다."}));
        QCOMPARE(prompts->texts("dialog"), QStringList{});

        // Drops the two refusals, so the checks below see only what the second login causes.
        prompts->clear();
        login::current() = {true, QStringLiteral("김관리"), login::kUnrestricted};
        QVERIFY(TFrmAuditLog::execute(nullptr));
        {
            TFrmMain main;
            main.action("변경 기록")->trigger();
        }
        QCOMPARE(prompts->texts("dialog"), QStringList({"TFrmAuditLog", "TFrmAuditLog"}));
        QCOMPARE(prompts->texts("message"), QStringList{});
    }

    void listAfterQueryAndTheSelectedRow()
    {
        TFrmAuditLog w;
        // Opened on the last seven days, today included, every account and table.
        QCOMPARE(w.date1()->dateText(), QStringLiteral("2024-03-01"));
        QCOMPARE(w.date2()->dateText(), QStringLiteral("2024-03-07"));
        QCOMPARE(w.accountBox()->itemText(0), QStringLiteral("(전체)"));
        QCOMPARE(w.tableBox()->itemText(0), QStringLiteral("(전체)"));
        QCOMPARE(w.tableBox()->itemText(1), QStringLiteral("고객"));
        QCOMPARE(captions(w), QStringList({"일시", "사용자", "테이블", "구분", "고객번호", "키", "변경 내용"}));
        // The rows are there before any query is run: opening the window already lists its default
        // period. The row of 2024-02-06 is left out.
        QCOMPARE(gridColumn(w, 0), QStringList({"2024-03-07 10:00:00", "2024-03-06 18:30:00", "2024-03-01 00:00:00"}));
        QCOMPARE(w.countLabel()->text(), QStringLiteral("3"));

        QVERIFY(w.chooseAccount("박직원"));
        w.queryClicked();
        QCOMPARE(gridColumn(w, 0), QStringList({"2024-03-07 10:00:00", "2024-03-06 18:30:00"}));
        QCOMPARE(gridColumn(w, 3), QStringList({"신규", "수정"}));
        // The cell joins the changes with a comma; the detail box below puts one on each line.
        QCOMPARE(gridColumn(w, 6).at(1), QStringLiteral("성명: 김하나 → 김한나, 매출금액: (없음) → 12,500"));

        // Selecting a row in the grid is what fills the detail box.
        w.grid()->setCurrentIndex(w.grid()->model()->index(1, 0));
        QCOMPARE(w.detail()->toPlainText(), QStringLiteral("성명: 김하나 → 김한나\n매출금액: (없음) → 12,500"));

        // The customer box with a wildcard finds nothing, the number itself its rows.
        w.date1()->setDateText("2024-01-01");
        // As a pattern this would match all three customers, so an empty list shows the text is
        // taken literally.
        w.gonoBox()->setText("0000%");
        w.queryClicked();
        QCOMPARE(gridColumn(w, 0), QStringList{});
        // An empty list also empties the detail box, which still held the lines of the row
        // selected before.
        QCOMPARE(w.detail()->toPlainText(), QString());
        w.gonoBox()->setText("00001");
        w.queryClicked();
        // The account is still 박직원 from above, so the insert of 00001 by 김관리 stays out although
        // the period now covers it.
        QCOMPARE(gridColumn(w, 0), QStringList({"2024-03-06 18:30:00"}));

        // A bad date: the message, and the list as it was.
        w.date1()->setDateText("2024-02-30");
        // Clicked through the button, a bad date ends as an error shown by the prompter.
        w.button("조회")->click();
        QCOMPARE(prompts->texts("error").size(), 1);
        QVERIFY(prompts->texts("error").at(0).startsWith("시작 날짜가 올바르지 않습니다"));
        QCOMPARE(gridColumn(w, 0), QStringList({"2024-03-06 18:30:00"}));
    }

    // The filters are set away from their defaults first, so an export of the whole log would fail
    // the comparison.
    void exportWritesWhatIsShown()
    {
        QTemporaryDir dir;
        TFrmAuditLog w;
        w.date1()->setDateText("2024-01-01");
        QVERIFY(w.chooseAccount("김관리"));
        w.queryClicked();
        const QString path = dir.filePath("변경기록.txt");
        // Queued before the trigger, because the file name is asked for while the export runs.
        prompts->answer(path);
        w.exportMenu()->actions().at(1)->trigger();
        QCOMPARE(prompts->texts("save"), QStringList{"텍스트 파일 만들기"});
        QCOMPARE(prompts->last(), QStringLiteral("완료되었습니다."));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The text file is in the Korean Windows code page, not UTF-8; the error check below fails
        // on bytes that do not decode.
        QStringDecoder cp949("windows-949");
        const QString text = cp949.decode(f.readAll());
        QVERIFY(!cp949.hasError());
        // The file starts with a blank line, and a row ends with a comma before its CR LF. The
        // order is the grid's, newest first.
        QCOMPARE(text, QStringLiteral("\r\n"
                                      "2024-03-01 00:00:00,김관리,고객,신규,00002,번호: 2,고객번호: (없음) → 00002, 성명: (없음) → 이둘,\r\n"
                                      "2024-02-06 09:00:00,김관리,고객,신규,00001,번호: 1,고객번호: (없음) → 00001, 성명: (없음) → 김하나,\r\n"));

        // The spreadsheet gets the same rows.
        const QString xlsx = dir.filePath("변경기록");
        // Given without an extension; the export adds .xlsx itself, as the last check shows.
        prompts->answer(xlsx);
        bool opened = false;
        // Stands in for opening the document. It notes whether the file already exists at that
        // moment, so the workbook must be written before it is opened.
        w.openDocument = [&](const QString& p) { return opened = QFile::exists(p); };
        w.exportMenu()->actions().at(0)->trigger();
        QVERIFY(opened);
        QVERIFY(QFile::exists(xlsx + ".xlsx"));
    }

    void purgeAsksFirst()
    {
        TFrmAuditLog w;
        w.date1()->setDateText("2024-02-01");
        w.date2()->setDateText("2024-03-01");
        prompts->answer(false);
        w.button("기간 삭제")->click();
        // The rows of 2024-02-06 and 2024-03-01 00:00:00 are the two; the end day counts in full.
        QCOMPARE(prompts->texts("ask"), QStringList{"2024-02-01 ~ 2024-03-01 기간의 변경 기록 2건을 삭제하시겠습니까?"});
        // After a no the log keeps its four rows, and the refusal itself is not logged.
        QCOMPARE(logRows(), 4);

        prompts->answer(true);
        w.button("기간 삭제")->click();
        QCOMPARE(prompts->texts("error"), QStringList{});
        QCOMPARE(logRows(), 3);   // two gone, the removal's own row added
        // The list is asked again: the period is empty but for nothing; today shows the removal.
        QCOMPARE(gridColumn(w, 0), QStringList{});
        w.date2()->setDateText("2024-03-07");
        w.chooseAccount({});
        w.queryClicked();
        // The removal's own row comes first, at the pinned 14:00, outside the period just cleared.
        QCOMPARE(gridColumn(w, 0), QStringList({"2024-03-07 14:00:00", "2024-03-07 10:00:00", "2024-03-06 18:30:00"}));
        QCOMPARE(gridColumn(w, 2).at(0), QStringLiteral("변경 기록"));
        QCOMPARE(gridColumn(w, 3).at(0), QStringLiteral("정리"));
        // The key of a removal is the period it covered, and its change text is the number of rows
        // removed.
        QCOMPARE(gridColumn(w, 5).at(0), QStringLiteral("시작일: 2024-02-01, 종료일: 2024-03-01"));
        QCOMPARE(gridColumn(w, 6).at(0), QStringLiteral("삭제 건수: 2"));

        // Nothing left there: said so, nothing asked.
        prompts->clear();
        // Back to the period just emptied; the start date is still 2024-02-01.
        w.date2()->setDateText("2024-03-01");
        w.button("기간 삭제")->click();
        QCOMPARE(prompts->texts("ask"), QStringList{});
        QCOMPARE(prompts->texts("message"), QStringList{"2024-02-01 ~ 2024-03-01 기간의 변경 기록이 없습니다."});
    }
};

// The viewer is made of widgets, so this test needs a full GUI application.
QTEST_MAIN(TstAuditLogScreen)
#include "tst_auditlog_screen.moc"
