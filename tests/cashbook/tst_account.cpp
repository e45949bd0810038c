// The cash book screens: the entry dialog's keyboard path and its saves, the
// list and its totals, deletion, the account codes and the period deletion.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "cashbook/CashBook.h"
#include "cashbook/ui/uAccount.h"
#include "cashbook/ui/uAccountInput.h"
#include "cashbook/ui/uGaejung.h"
#include "cashbook/ui/uRebuild.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "store/uDm.h"
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace store;

namespace {

// Gives the widget the focus first, so that a check of the focus widget afterwards shows where the
// key itself moved it.
void key(QWidget* w, Qt::Key k)
{
    w->setFocus();
    QTest::keyClick(w, k);
}

} // namespace

// Drives the real screens on a database that is set up anew for each test. A dialog is handled by
// a callback given to prompts before the call that opens it, and questions get their answers the
// same way, so the order is always script first, click second. Results are mostly read back from
// the database file, and the totals and row counts from the screen and its query.
class TstAccount : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    // Points into fixture, so it is valid only from init() until cleanup().
    ScriptedPrompter* prompts = nullptr;

    // Queries the database file by its path instead of Dm's open tables, so the checks see what
    // was really stored. Most queries join their columns with '|' so that each row compares as one
    // string.
    QVariantList disk(const QString& sql) const { return diskRows(fixture->dbFile, sql); }

    // The kind, 수입, 지출 or empty, decides which amount box the entry dialog goes to after the text.
    void account(const QString& code, const QString& name, const QString& kind)
    {
        Table* g = Dm->DbGaejung;
        g->append();
        g->fieldByName("GaejungCode").setAsString(code);
        g->fieldByName("GaejungName").setAsString(name);
        g->fieldByName("InorOut").setAsString(kind);
        g->post();
    }
    // Books on account 0001 whichever amount is given and leaves the storing to saveRow(). A test
    // that looks at balances calls recalculate() itself.
    void row(const QString& date, double in, double out, const QString& text)
    {
        Table* a = Dm->DbAccount;
        a->append();
        a->fieldByName("GaejungCode").setAsString("0001");
        a->fieldByName("GaejungName").setAsString("매출");
        a->fieldByName("InOutText").setAsString(text);
        a->fieldByName("Inpay").setAsFloat(in);
        a->fieldByName("Outpay").setAsFloat(out);
        cashbook::saveRow(a, date);
    }
    // Puts the list on the row whose text is given.
    static void select(const QString& text)
    {
        // On a match the query is left standing on that row, the one deleteClicked() and
        // editClicked() then work on.
        Query* q = Dm->QrAnalyze;
        for (q->first(); q->recNo() > 0; q->next()) {
            if (q->fieldByName("InOutText").asString() == text)
                return;
            // Leaves at the last record, so the loop does not depend on what next() does there.
            if (q->recNo() == q->recordCount())
                break;
        }
        QFAIL(qPrintable("not listed: " + text));
    }

private Q_SLOTS:
    void init()
    {
        // A fixed moment, so the entry dialog can be expected to open with 2026-12-15.
        fixture = std::make_unique<ScreenFixture>(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        prompts = &fixture->prompts;
        // One account of each kind: income, expense and none.
        account("0001", "매출", "수입");
        account("0002", "임대료", "지출");
        account("0003", "기타", "");
    }
    void cleanup() { fixture.reset(); }

    void entryByKeyboard()
    {
        TFrmAccount screen;
        // Counts runs of the callback. If the dialog never opened, none of the checks inside would
        // run and the test would otherwise not notice.
        int round = 0;
        prompts->onDialog<TFrmAccountInPut>([&](TFrmAccountInPut& d) {
            activate(d);
            QCOMPARE(d.dateBox()->dateText(), QString("2026-12-15"));
            // Income account: Enter in the text goes to the income amount.
            QTest::keyClicks(d.codeBox(), "1");
            // Enter looks the account up, and a short code is enough: "1" finds 0001, fills in its
            // name and moves on to the text.
            key(d.codeBox(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), d.textBox());
            QCOMPARE(d.nameBox()->text(), QString("매출"));
            typeHangul(d.textBox(), "미용실 매출");
            key(d.textBox(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.inBox()));
            d.inBox()->setText("1001.5");
            key(d.inBox(), Qt::Key_Return);
            QVERIFY(qobject_cast<QPushButton*>(QApplication::focusWidget()));
            // Stores the row and keeps the dialog open for the next one, so all three entries are
            // made in a single dialog.
            d.continueClicked();
            // Expense account, typed as "02": the expense amount.
            d.codeBox()->clear();
            QTest::keyClicks(d.codeBox(), "02");
            // Down must lead through the boxes just as Return did above.
            key(d.codeBox(), Qt::Key_Down);
            typeHangul(d.textBox(), "12월 임대료");
            key(d.textBox(), Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.outBox()));
            // The thousands separator is accepted; the amount is stored as 500000.0.
            d.outBox()->setText("500,000");
            d.continueClicked();
            // An account of no kind keeps the cursor in the text.
            d.codeBox()->clear();
            QTest::keyClicks(d.codeBox(), "3");
            key(d.codeBox(), Qt::Key_Return);
            key(d.textBox(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), d.textBox());
            ++round;
            d.reject(); // the third, unsaved row goes
        });
        screen.addClicked();
        QCOMPARE(round, 1);
        // Janpay is still null after these saves, shown as '-', and the closing 1 says that No2
        // equals No.
        QCOMPARE(disk("SELECT GDate || '|' || GaejungCode || '|' || GaejungName || '|' || InOutText || '|' || "
                      "ifnull(Inpay, 0.0) || '|' || ifnull(Outpay, 0.0) || '|' || ifnull(Janpay, '-') || '|' || (No2 = No) "
                      "FROM Account ORDER BY No"),
                 (QVariantList{"2026-12-15|0001|매출|미용실 매출|1001.5|0.0|-|1",
                               "2026-12-15|0002|임대료|12월 임대료|0.0|500000.0|-|1"}));
        // Listed with their totals.
        QCOMPARE(Dm->QrAnalyze->recordCount(), 2);
        QCOMPARE(screen.inTotal()->value(), 1001.5);
        QCOMPARE(screen.outTotal()->value(), 500000.0);
        QCOMPARE(screen.difference()->value(), 1001.5 - 500000);

        // "저장F9" saves and recalculates every balance.
        prompts->onDialog<TFrmAccountInPut>([&](TFrmAccountInPut& d) {
            // Entered last but dated a day earlier, so the balances have to follow the date and
            // not the order of entry.
            d.setDate("2026-12-14");
            d.setCode("1");
            d.pickAccount();
            d.inBox()->setText("10");
            d.saveClicked();
        });
        screen.addClicked();
        // In date order: 10, then 10 + 1001.5 = 1011.5, then 1011.5 - 500000 = -498988.5.
        QCOMPARE(disk("SELECT Janpay FROM Account ORDER BY GDate, No"),
                 (QVariantList{"10.0", "1011.5", "-498988.5"}));
    }

    // Entered by a click, the code box selects its code as Tab does, so a
    // typed code replaces it instead of joining it.
    void clickedCodeBoxTakesANewCode()
    {
        prompts->onDialog<TFrmAccountInPut>([&](TFrmAccountInPut& d) {
            activate(d);
            d.setCode("3");
            d.pickAccount();
            QCOMPARE(d.codeBox()->text(), QString("0003"));
            QCOMPARE(QApplication::focusWidget(), d.textBox());
            QLineEdit* code = d.codeBox();
            // Clicks near the right edge, beyond the digits, where a mere cursor placement would
            // put it at the end and typing "1" would give 00031.
            QTest::mouseClick(code, Qt::LeftButton, {}, QPoint(code->width() - 6, code->height() / 2));
            QCOMPARE(QApplication::focusWidget(), code);
            QTest::keyClicks(code, "1");
            QCOMPARE(code->text(), QString("1"));
            key(code, Qt::Key_Return);
            QCOMPARE(d.nameBox()->text(), QString("매출"));
            // Already in the box, a click only places the cursor.
            code->setFocus();
            code->setText("0002");
            QTest::mouseClick(code, Qt::LeftButton, {}, QPoint(code->width() - 6, code->height() / 2));
            QVERIFY(!code->hasSelectedText());
            d.reject();
        });
        TFrmAccount screen;
        screen.addClicked();
        QVERIFY(disk("SELECT count(*) FROM Account") == QVariantList{"0"});
    }

    void badDateIsRefused()
    {
        TFrmAccount screen;
        prompts->onDialog<TFrmAccountInPut>([&](TFrmAccountInPut& d) {
            d.setDate("2026-13-01");
            d.setCode("1");
            d.pickAccount();
            d.inBox()->setText("10");
            d.saveClicked();
            // The refusal quotes the date as typed and leaves the row in edit, so the corrected
            // date can be saved from the same dialog and just one row results.
            QCOMPARE(prompts->last(), QString("날짜를 바르게 입력하세요.\r2026-13-01"));
            QVERIFY(Dm->DbAccount->editing());
            d.setDate("2026-12-01");
            d.saveClicked();
        });
        screen.addClicked();
        QCOMPARE(disk("SELECT GDate || '|' || Janpay FROM Account"), QVariantList{"2026-12-01|10.0"});
    }

    void listAndDeletion()
    {
        row("2026-12-01", 100, 0, "첫째");
        row("2026-12-10", 0, 30, "둘째");
        row("2026-12-12", 5, 0, "셋째");
        // Fills in the running balances 100, 70 and 75.
        cashbook::recalculate();
        TFrmAccount screen;
        screen.date1()->setDateText("2026-12-01");
        screen.date2()->setDateText("2026-12-10"); // a new end date lists at once
        QCOMPARE(Dm->QrAnalyze->recordCount(), 2);
        // The third row lies outside the period, so the totals cover two rows: 100 - 30 = 70.
        QCOMPARE(screen.inTotal()->value() - screen.outTotal()->value(), screen.difference()->value());
        QCOMPARE(screen.difference()->value(), 70.0);
        DbGrid* g = screen.grid();
        QStringList headers;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            headers << g->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"월일", "계정코드", "계정명", "내  역", "입금", "출금", "잔금"}));

        // Deleting recalculates: the later row moves, the earlier does not.
        select("둘째");
        screen.deleteClicked();
        // Without the 30 paid out the last balance is 100 + 5 = 105. That row is outside the
        // listed period, yet it is recalculated too.
        QCOMPARE(disk("SELECT InOutText || '|' || Janpay FROM Account ORDER BY GDate"),
                 (QVariantList{"첫째|100.0", "셋째|105.0"}));
        QCOMPARE(Dm->QrAnalyze->recordCount(), 1);

        // A row another window removed meanwhile.
        select("첫째");
        // Removes the row behind the screen's back. DbAccount is refreshed but QrAnalyze is not,
        // so the list still stands on a row the table no longer has.
        Dm->db()->exec("DELETE FROM Account WHERE InOutText = '첫째'");
        Dm->DbAccount->refresh();
        prompts->clear();
        screen.deleteClicked();
        QCOMPARE(prompts->texts(), QStringList{"찾을 수 없습니다."});
        // ...and "수정" on it opens nothing.
        screen.editClicked();
        QVERIFY(prompts->texts("dialog").isEmpty());
    }

    void accountCodes()
    {
        // Drops the accounts made by init(), so that numbering starts again at 0001.
        Dm->db()->exec("DELETE FROM GAEJUNG");
        Dm->DbGaejung->refresh();
        TFrmGaejung list;
        QStringList codes;
        // This one callback serves both clicks on add below, which is why codes ends up with two
        // entries.
        prompts->onDialog<TFrmRefInput>([&](TFrmRefInput& d) {
            codes << d.edit("GaejungCode")->text();
            QVERIFY(d.edit("GaejungCode")->isReadOnly());
            typeHangul(d.edit("GaejungName"), "관리비");
            d.choice("InorOut")->setCurrentText("지출");
            d.okClicked();
        });
        list.addClicked();
        list.addClicked();
        // The screen hands out the next number itself; the code box is read-only.
        QCOMPARE(codes, (QStringList{"0001", "0002"}));
        QCOMPARE(disk("SELECT GaejungCode || '|' || GaejungName || '|' || InorOut FROM GAEJUNG ORDER BY No"),
                 (QVariantList{"0001|관리비|지출", "0002|관리비|지출"}));
        prompts->answer(true);
        list.deleteClicked();
        QCOMPARE(prompts->texts("ask"), QStringList{"계정코드를 삭제하시겠습니까?"});
        QCOMPARE(disk("SELECT count(*) FROM GAEJUNG"), QVariantList{"1"});
    }

    void periodDeletion_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QVariant>("yes");   // null: refused before the question
        QTest::addColumn<QVariantList>("rows");
        // The period's rows give way to a single one on account 0000, dated the last day and named
        // after the period, holding their sums: 4000 + 6000 = 10000 in and 0 + 3000 = 3000 out.
        // Rows a day outside either end stay.
        QTest::newRow("deleted") << "2026-11-01" << "2026-11-30" << QVariant(true)
                                 << QVariantList{"2026-10-31|before", "2026-11-30|2026-11-01~2026-11-30|10000.0|3000.0",
                                                 "2026-12-01|after"};
        QTest::newRow("answered no") << "2026-11-01" << "2026-11-30" << QVariant(false)
                                     << QVariantList{"2026-10-31|before", "2026-11-01|in", "2026-11-30|in",
                                                     "2026-12-01|after"};
        QTest::newRow("two-digit year") << "26-11-01" << "2026-11-30" << QVariant()
                                        << QVariantList{"2026-10-31|before", "2026-11-01|in", "2026-11-30|in",
                                                        "2026-12-01|after"};
        QTest::newRow("blank") << "" << "" << QVariant()
                               << QVariantList{"2026-10-31|before", "2026-11-01|in", "2026-11-30|in",
                                               "2026-12-01|after"};
    }
    void periodDeletion()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QVariant, yes);
        QFETCH(QVariantList, rows);
        row("2026-10-31", 1, 0, "before");
        row("2026-11-01", 4000, 0, "in");
        row("2026-11-30", 6000, 3000, "in");
        row("2026-12-01", 0, 1, "after");
        TFrmRebuild dlg;
        dlg.fromBox()->setDateText(from);
        dlg.toBox()->setDateText(to);
        // An answer is scripted only where the question is expected; the refused rows must stop
        // before it.
        if (!yes.isNull())
            prompts->answer(yes);
        dlg.deleteClicked();
        if (yes.isNull()) {
            QCOMPARE(prompts->texts(), QStringList{"기간을 설정하세요..."});
            QVERIFY(dlg.result() != QDialog::Accepted);
        } else {
            QCOMPARE(prompts->texts("ask"), QStringList{"선택한 기간의 자료를 삭제합니다.?\r\r삭제 할까요?."});
        }
        // Adds the amounts only for account 0000, the summary row, so the ordinary rows stay short
        // in the expected lists.
        QCOMPARE(disk("SELECT GDate || '|' || InOutText || CASE WHEN GaejungCode = '0000' THEN '|' || Inpay || '|' "
                      "|| Outpay ELSE '' END FROM Account ORDER BY GDate, No"),
                 rows);
    }
};

// The screens are widgets, so this program needs a full QApplication.
QTEST_MAIN(TstAccount)
#include "tst_account.moc"
