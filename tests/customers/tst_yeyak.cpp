// Reservations: adding (the weekday kept), changing, cancelling, the customer
// search, and what the screen shows when it is active again.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "customers/ui/uYeyak.h"
#include "customers/ui/uYeyakInput.h"
#include "customers/ui/uYeyakSelect.h"
#include "messaging/ui/uXroshot.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "platform/report/Report.h"
#include "platform/report/uPreview.h"
#include "store/uDm.h"
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace store;

// Cases put reservations in either by plain SQL or through the input dialog, drive the screen by
// calling its click methods, and check the stored rows as well as the open query. A dialog blocks
// the call that opens it, so its handler is registered first and does the typing while that call
// is running.
class TstYeyak : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    ScriptedPrompter* prompts = nullptr;

    // Reads the database file itself instead of the Dm queries, so a change that was never saved
    // cannot pass. Queries here select one expression per row, joining columns with '|' where
    // several matter.
    QVariantList disk(const QString& sql) const { return diskRows(fixture->dbFile, sql); }

    void customer(const QString& gono, const QString& name, const QString& tel, const QString& hp)
    {
        Table* g = Dm->DbGomast;
        g->append();
        g->fieldByName("Gono").setAsString(gono);
        g->fieldByName("Name").setAsString(name);
        g->fieldByName("Tel1").setAsString(tel);
        g->fieldByName("HandPhone").setAsString(hp);
        g->post();
    }
    // Goes past the input dialog, so YWeek stays unset; changeAndCancel uses that to tell an
    // edited row from untouched ones. Call it before the screen is built or searched, since it
    // refreshes no list.
    void reservation(const QString& name, const QString& date, const QString& time)
    {
        Dm->db()->exec("INSERT INTO Yeyak (gName, YDate, YTime, Bigo) VALUES (?, ?, ?, '미용')", {name, date, time});
    }

private Q_SLOTS:
    void init()
    {
        // A Tuesday.
        fixture = std::make_unique<ScreenFixture>(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
        prompts = &fixture->prompts;
        Table* d = Dm->DbDamdang;
        // The add case counts on exactly these two names in the staff box and picks the second.
        for (const char* n : {"박미용", "이원장"}) {
            d->append();
            d->fieldByName("code").setAsString(QString::number(d->recordCount() + 1));
            d->fieldByName("Name").setAsString(QString::fromUtf8(n));
            d->post();
        }
    }
    void cleanup() { fixture.reset(); }

    void addKeepsTheWeekdayAndListsTodayAgain()
    {
        // Dated today, so it is the one row the screen lists when it opens and again after the
        // add.
        reservation("오늘손님", "2026-12-15", "10:00");
        TFrmYeyak screen;
        QCOMPARE(Dm->QrYeyak->recordCount(), 1);
        // A failed QCOMPARE in here leaves only the lambda, so applyClicked is not reached and the
        // stored row is missing as well.
        prompts->onDialog<TFrmYeyakInput>([](TFrmYeyakInput& d) {
            QCOMPARE(d.windowTitle(), QString("예약 추가"));
            QCOMPARE(d.box("GDate")->text(), QString("2026-12-15"));
            QCOMPARE(d.damdang()->count(), 2);
            d.box("YDate")->setText("2026-12-20");
            // Only digits are typed; the field supplies the colon, giving 14:30.
            QTest::keyClicks(d.box("YTime"), "1430");
            d.box("gName")->setText("김하나");
            d.damdang()->setCurrentText("이원장");
            d.box("Bigo")->setText("목욕 + 가위컷, 발톱 정리");
            d.applyClicked();
        });
        // A wider range than today's, so that the fall back to today after the dialog can be seen.
        screen.fromBox()->setDateText("2026-12-01");
        screen.toBox()->setDateText("2026-12-31");
        screen.addClicked();
        // In SQL, joining with a NULL gives NULL, so the full text also proves that no column was
        // left unset. The weekday follows the reserved day, not the day of entry: the 15th is a
        // Tuesday, so the 20th is a Sunday, 일.
        QCOMPARE(disk("SELECT gName || '|' || GDate || '|' || YDate || '|' || YTime || '|' || YWeek || '|' || Damdang "
                      "|| '|' || Bigo FROM Yeyak WHERE gName = '김하나'"),
                 QVariantList{"김하나|2026-12-15|2026-12-20|14:30|일|이원장|목욕 + 가위컷, 발톱 정리"});
        // Active again: today's list, not the range typed before.
        QCOMPARE(screen.fromBox()->dateText(), QString("2026-12-15"));
        QCOMPARE(screen.toBox()->dateText(), QString("2026-12-15"));
        // The new reservation is for the 20th and so is not in this list; only 오늘손님 is.
        QCOMPARE(Dm->QrYeyak->recordCount(), 1);
        QStringList headers;
        for (int c = 0; c < screen.grid()->model()->columnCount(); ++c)
            headers << screen.grid()->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"고객번호", "성명", "전화번호", "이동전화", "접수일", "예약일", "예약시간",
                                       "요일", "담당자", "내용"}));
    }

    void changeAndCancel()
    {
        reservation("첫째", "2026-12-15", "09:30");
        reservation("둘째", "2026-12-15", "11:00");
        reservation("셋째", "2026-12-15", "15:00");
        TFrmYeyak screen;
        // Record numbers start at 1, so this is 둘째, as the handler confirms.
        Dm->QrYeyak->setRecNo(2);
        prompts->onDialog<TFrmYeyakInput>([](TFrmYeyakInput& d) {
            QCOMPARE(d.windowTitle(), QString("예약 수정"));
            QCOMPARE(d.box("gName")->text(), QString("둘째"));
            QCOMPARE(d.timeText(), QString("11:00"));
            d.box("Bigo")->setText("호텔 2박");
            d.applyClicked();
        });
        screen.editClicked();
        // Saving the dialog fills in the weekday of the edited row, 화 for the 15th. The other two
        // keep their empty one, which shows that only the current row was written.
        QCOMPARE(disk("SELECT gName || '|' || Bigo || '|' || ifnull(YWeek, '') FROM Yeyak ORDER BY Num"),
                 (QVariantList{"첫째|미용|", "둘째|호텔 2박|화", "셋째|미용|"}));
        // After the list is read again the cursor is back on the edited row, not on the first one.
        // The cancel steps below depend on that.
        QCOMPARE(Dm->QrYeyak->fieldByName("gName").asString(), QString("둘째"));

        // Cancel asks once and removes exactly the current row.
        prompts->answer(false);
        screen.cancelClicked();
        QCOMPARE(disk("SELECT count(*) FROM Yeyak"), QVariantList{"3"});
        prompts->answer(true);
        screen.cancelClicked();
        // The refused question is recorded too, hence two entries.
        QCOMPARE(prompts->texts("ask"), (QStringList{"예약을 취소 합니다.\r\r취소  할까요?",
                                                     "예약을 취소 합니다.\r\r취소  할까요?"}));
        QCOMPARE(disk("SELECT gName FROM Yeyak ORDER BY Num"), (QVariantList{"첫째", "셋째"}));
        QCOMPARE(Dm->QrYeyak->recordCount(), 2);
    }

    void searchFillsTheCustomer()
    {
        customer("1001", "김하나", "02-555-0101", "010-1234-5678");
        customer("1002", "박두리", "031-777-0202", "010-9876-5432");
        customer("1003", "김세나", "", "010-2222-3333");
        TFrmYeyakInput d;
        // Starts at a count no list can have, so a dialog that never opened would fail the check.
        int listed = -1;
        prompts->onDialog<TFrmYeyakSelect>([&](TFrmYeyakSelect& s) {
            listed = Dm->QrTotal->recordCount();
            QCOMPARE(s.grid()->model()->headerData(2, Qt::Horizontal).toString(), QString("전화번호"));
            Dm->QrTotal->first();
            // The loop has no end check of its own; it stops because 박두리 was added above and an
            // empty search lists everyone.
            while (Dm->QrTotal->fieldByName("Name").asString() != "박두리")
                Dm->QrTotal->next();
            s.chooseClicked();
        });
        // An empty name lists every customer.
        d.searchClicked();
        QCOMPARE(listed, 3);
        QCOMPARE(d.box("gono")->text(), QString("1002"));
        QCOMPARE(d.box("gName")->text(), QString("박두리"));
        QCOMPARE(d.box("Tel")->text(), QString("031-777-0202"));
        QCOMPARE(d.box("HandPhone")->text(), QString("010-9876-5432"));
        // The query is open only while the choice is being made; the dialog's boxes hold their own
        // copies afterwards.
        QVERIFY(!Dm->QrTotal->active());

        // Takes the place of the handler above for the next search.
        prompts->onDialog<TFrmYeyakSelect>([&](TFrmYeyakSelect& s) {
            listed = Dm->QrTotal->recordCount();
            s.reject();
        });
        d.box("gName")->setText("김");
        d.searchClicked();
        // 김 matches 김하나 and 김세나 but not 박두리.
        QCOMPARE(listed, 2);
        QCOMPARE(d.box("gono")->text(), QString("1002")); // cancelled: unchanged
    }

    void badInputIsRefused_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("message");
        // Each row has one bad field and one good one, so the message can come only from the field
        // under test. The refused text follows after \r, except for a blank date, which has
        // nothing to show.
        QTest::newRow("blank date") << "" << "1000" << "예약일을 바르게 입력하세요.";
        QTest::newRow("no such day") << "2026-02-30" << "1000" << "예약일을 바르게 입력하세요.\r2026-02-30";
        // One digit leaves the rest of the mask blank, so the message shows 1, a space, the colon
        // and two more spaces.
        QTest::newRow("half a time") << "2026-12-16" << "1" << "예약시간을 바르게 입력하세요.\r1 :  ";
        QTest::newRow("25 o'clock") << "2026-12-16" << "2500" << "예약시간을 바르게 입력하세요.\r25:00";
    }
    void badInputIsRefused()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        TFrmYeyakInput d;
        // The cast is unchecked and relies on the YDate box being a DateEdit.
        static_cast<DateEdit*>(d.box("YDate"))->setDateText(date);
        d.box("YTime")->setFocus();
        // In a masked field the cursor position decides which slot a key fills, so typing has to
        // start at the first digit.
        d.box("YTime")->setCursorPosition(0);
        QTest::keyClicks(d.box("YTime"), time);
        d.applyClicked();
        QTEST(prompts->last(), "message");
        QCOMPARE(disk("SELECT count(*) FROM Yeyak"), QVariantList{"0"});
        // A refusal must neither store a row nor accept the dialog.
        QVERIFY(d.result() != QDialog::Accepted);
    }

    // A time left wholly blank is allowed and stored as the empty mask, unlike the half-filled one
    // refused above. The date was not touched either, so it is today's default, a Tuesday.
    void blankTimeIsKept()
    {
        TFrmYeyakInput d;
        d.applyClicked();
        QCOMPARE(disk("SELECT YDate || '|' || YTime || '|' || YWeek FROM Yeyak"), QVariantList{"2026-12-15|  :  |화"});
    }

    void printedList()
    {
        reservation("김하나", "2026-12-03", "10:00");
        reservation("박두리", "2026-12-15", "14:30");
        reservation("다음달", "2027-01-02", "09:00");
        TFrmYeyak screen;
        screen.fromBox()->setDateText("2026-12-01");
        screen.toBox()->setDateText("2026-12-31");
        screen.findClicked();
        // Takes only the two dates; the heading is made from their month and day digits, here 1201
        // and 1231.
        const report::Document d = TFrmYeyak::document("2026-12-01", "2026-12-31");
        QVERIFY(d.pageMm.width() > d.pageMm.height());
        // Looks at the first page only, which is enough for two reservations.
        QStringList t;
        for (const report::Item& it : d.pages.first().items)
            if (it.kind == report::Item::Text)
                t << it.text;
        QVERIFY(t.contains("(1201~1231) 일  예약자 명단"));
        QVERIFY(t.contains("예약 내용"));
        // If the name were missing, indexOf would give -1 and mid(-1, 1) an empty list, so this
        // fails. The order check below would let -1 through.
        QCOMPARE(t.mid(t.indexOf("김하나"), 1), QStringList{"김하나"});
        QVERIFY(t.indexOf("김하나") < t.indexOf("박두리"));
        QVERIFY(!t.contains("다음달"));
        QVERIFY(t.contains("총 예약자 수 : 2"));
        prompts->onDialog<TFrmPreview>([](TFrmPreview&) {});
        screen.printClicked();
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmPreview"});
    }

    void messageHandsTheListToTheMessageWindow()
    {
        // Written out here because the helper sets no phone numbers. The space in the name and the
        // hyphens are there to be stripped.
        Dm->db()->exec("INSERT INTO Yeyak (gName, YDate, YTime, Tel, HandPhone) VALUES (?, ?, ?, ?, ?)",
                       {"김 하나", "2026-12-15", "10:00", "02-123-4567", "010-1234-5678"});
        TFrmYeyak screen;
        screen.fromBox()->setDateText("2026-12-01");
        screen.toBox()->setDateText("2026-12-31");
        screen.findClicked();
        QVector<messaging::Recipient> listed;
        // The recipients are copied out while the dialog still exists; the checks run after it has
        // closed.
        prompts->onDialog<TFrmXroshot>([&](TFrmXroshot& d) {
            d.readListClicked();
            listed = d.recipients();
        });
        screen.messageClicked();
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmXroshot"});
        // A failed QCOMPARE returns from the case, so listed[0] is not reached when the list is
        // empty.
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0].name, QString("김하나"));
        QCOMPARE(listed[0].mobile, QString("01012345678"));
        QCOMPARE(listed[0].home, QString("021234567"));
    }

    void messageOnAnEmptyList()
    {
        TFrmYeyak screen;
        screen.messageClicked();
        // The notice is the only thing recorded, so no message window opened.
        QCOMPARE(prompts->texts(), QStringList{"발송할 명단이 없습니다."});
    }
};

QTEST_MAIN(TstYeyak)
#include "tst_yeyak.moc"
