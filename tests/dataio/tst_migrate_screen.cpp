// The migration window: the suggested tables and fields, a changed choice,
// the dry run before the write, the question, the cancel, and a folder
// without tables.
#include "ParadoxWriter.h"
#include "ScreenFixture.h"
#include "dataio/ui/uMigrate.h"
#include "store/Database.h"
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace paradoxtest;

namespace {

// Drives the migration window through its boxes and click slots, then counts rows in the shop
// through Dm. A run goes from openDir, which fills the boxes with suggestions, over dryRunClicked,
// which enables the write button, to migrateClicked, which asks before it writes. A changed field
// choice disables the button until the next dry run. Answers are set in the fixture's prompts
// before the click that asks, because the question comes up while that click is still running.
int rows(const QString& table)
{
    QSqlQuery q = Dm->db()->prepare(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table));
    q.exec();
    q.next();
    return q.value(0).toInt();
}

// The first column ends with the table's name in parentheses; matching the opening bracket too
// keeps "(Pet)" from hitting a longer name that merely ends in Pet. Gives -1 when no row fits.
int tableRow(const TFrmMigrate& dlg, const QString& table)
{
    for (int r = 0; r < dlg.tableGrid()->rowCount(); ++r)
        if (dlg.tableGrid()->item(r, 0)->text().endsWith(QStringLiteral("(%1)").arg(table)))
            return r;
    return -1;
}

// Sees just the fields of the table that showTable() put in the grid, so call that first; gives -1
// when the name is not there.
int fieldRow(const TFrmMigrate& dlg, const QString& field)
{
    for (int r = 0; r < dlg.fieldGrid()->rowCount(); ++r)
        if (dlg.fieldGrid()->item(r, 0)->text() == field)
            return r;
    return -1;
}

// The customer name column is called 성명, not Name, so the suggestion has to match it by more than
// an equal name. Customer numbers are padded to five digits: 1 becomes 00001.
void writeDir(const QString& dir)
{
    Writer g({{QStringLiteral("GONO"), Alpha, 16}, {QStringLiteral("성명"), Alpha, 20}, {QStringLiteral("OUTPAY"), Money, 8}});
    for (int i = 1; i <= 30; ++i)
        g.add({QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("손님%1").arg(i), 0.0});
    Writer::save(dir, QStringLiteral("GOMAST"), g.write());
    Writer s({{QStringLiteral("Code"), Long, 4}, {QStringLiteral("StyleName"), Alpha, 20}, {QStringLiteral("OutPay"), Money, 8}});
    s.add({1, QStringLiteral("목욕"), 15000.0});
    Writer::save(dir, QStringLiteral("Style"), s.write());
}

} // namespace

class TstMigrateScreen : public QObject {
    Q_OBJECT
private slots:
    // A fresh shop per test. The windows are locals of their tests, so they are gone before
    // cleanup() takes the shop away.
    void init() { m_shop = std::make_unique<ScreenFixture>(); }
    void cleanup() { m_shop.reset(); }

    void suggestCheckAskWrite()
    {
        QTemporaryDir dir;
        writeDir(dir.path());
        TFrmMigrate dlg;
        dlg.openDir(dir.path());
        const int g = tableRow(dlg, QStringLiteral("Gomast"));
        QVERIFY(g >= 0);
        QCOMPARE(dlg.sourceBox(g)->currentData().toString(), QStringLiteral("GOMAST.DB"));
        // Entry 0 means no source: the folder holds no table for Pet.
        QCOMPARE(dlg.sourceBox(tableRow(dlg, QStringLiteral("Pet")))->currentIndex(), 0);
        dlg.showTable(g);
        QCOMPARE(dlg.fieldBox(fieldRow(dlg, QStringLiteral("Name")))->currentData().toString(), QStringLiteral("성명"));
        QVERIFY(dlg.dryRunButton()->isEnabled());
        QVERIFY(!dlg.migrateButton()->isEnabled());   // not before a dry run

        // The price list is left out by hand; the dry run says what will go in.
        dlg.sourceBox(tableRow(dlg, QStringLiteral("Style")))->setCurrentIndex(0);
        dlg.dryRunClicked();
        QVERIFY2(dlg.reportView()->toPlainText().contains(QStringLiteral("찾은 행 30, 기록할 행 30, 문제 0")),
                 qPrintable(dlg.reportView()->toPlainText()));
        QVERIFY(!dlg.reportView()->toPlainText().contains(QStringLiteral("Style")));
        QVERIFY(dlg.migrateButton()->isEnabled());
        // A changed field needs its own dry run.
        dlg.showTable(g);
        dlg.fieldBox(fieldRow(dlg, QStringLiteral("Outpay")))->setCurrentIndex(0);
        QVERIFY(!dlg.migrateButton()->isEnabled());
        dlg.dryRunClicked();

        m_shop->prompts.answer(false);
        dlg.migrateClicked();
        QCOMPARE(rows(QStringLiteral("Gomast")), 0);
        m_shop->prompts.answer(true);
        dlg.migrateClicked();
        QCOMPARE(rows(QStringLiteral("Gomast")), 30);
        QCOMPARE(rows(QStringLiteral("Style")), 0);
        QVERIFY2(m_shop->prompts.last().startsWith(QStringLiteral("30행을 가져왔습니다.")), qPrintable(m_shop->prompts.last()));
        QVERIFY(!dlg.migrateButton()->isEnabled());
        // The slot is called directly although its button is disabled, and must still not add the
        // 30 rows a second time.
        dlg.migrateClicked();
        QCOMPARE(rows(QStringLiteral("Gomast")), 30);

        // The same layout next time: the table left out stays out.
        TFrmMigrate again;
        again.openDir(dir.path());
        QCOMPARE(again.sourceBox(tableRow(again, QStringLiteral("Style")))->currentIndex(), 0);
    }

    void cancelWritesNothing()
    {
        QTemporaryDir dir;
        writeDir(dir.path());
        TFrmMigrate dlg;
        dlg.openDir(dir.path());
        dlg.dryRunClicked();
        m_shop->prompts.answer(true);
        // Queued before the call, because migrateClicked() does not return until it is done; the
        // cancel gets its turn when events are processed inside that call.
        QTimer::singleShot(0, &dlg, &TFrmMigrate::cancelClicked);
        dlg.migrateClicked();
        QCOMPARE(rows(QStringLiteral("Gomast")), 0);
        QCOMPARE(rows(QStringLiteral("Style")), 0);
        QCOMPARE(m_shop->prompts.last(), QStringLiteral("취소했습니다. 아무것도 기록하지 않았습니다."));
        QVERIFY(dlg.migrateButton()->isEnabled());   // it may still be written
    }

    void folderWithoutTables()
    {
        QTemporaryDir dir;
        TFrmMigrate dlg;
        dlg.openDir(dir.path());
        QVERIFY(m_shop->prompts.last().contains(QStringLiteral("Paradox 표(.DB 파일)가 없습니다")));
        QCOMPARE(dlg.tableGrid()->rowCount(), 0);
        QVERIFY(!dlg.dryRunButton()->isEnabled());
    }

private:
    std::unique_ptr<ScreenFixture> m_shop;
};

QTEST_MAIN(TstMigrateScreen)
#include "tst_migrate_screen.moc"
