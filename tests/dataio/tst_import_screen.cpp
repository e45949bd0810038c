// The import screen: the mapping grid, the preview, the problems, the
// confirmation and the kept mapping; a file that cannot be read.
#include "ScreenFixture.h"
#include "dataio/ui/uImport.h"
#include "store/Database.h"
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>
#include <memory>
#include <xlsxwriter.h>

namespace {

// Counts the rows in the database itself, so the tests judge what was stored and not what the
// screen says about it.
int customers()
{
    QSqlQuery q = Dm->db()->prepare(QStringLiteral("SELECT count(*) FROM Gomast"));
    q.exec();
    q.next();
    return q.value(0).toInt();
}

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The position of a title in the list is its column index, so a test can look a column up by title
// and read its cells. Each column needs a header item, because Qt returns null for one that was
// never set.
QStringList headerTitles(const QTableWidget* t)
{
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << t->horizontalHeaderItem(c)->text();
    return out;
}

} // namespace

class TstImportScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() before and cleanup() after each test function, so each starts with its
    // own shop, files and recorded prompts.
    void init() { m_shop = std::make_unique<ScreenFixture>(); }
    void cleanup() { m_shop.reset(); }

    void mapPreviewConfirmAndKeep();
    void unreadableFileKeepsTheScreen();
    void workbookSheetsAndTarget();
    void tooLargeOrCalledOffKeepsTheScreen();

private:
    // Writes into the fixture's home directory and returns the full path. A short write counts as
    // a failure and ends the run. The QFile is closed on return, so the bytes are on disk before a
    // screen opens the path.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_shop->home->file(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    std::unique_ptr<ScreenFixture> m_shop;
};

void TstImportScreen::mapPreviewConfirmAndKeep()
{
    const QString path = writeFile(QStringLiteral("list.csv"),
                                   QStringLiteral("성명,생일,메모칸\r\n김철수,1985-03-07,x\r\n이영희,모름,y\r\n").toUtf8());
    {
        // This screen is destroyed at the end of the block, so the second one below can know the
        // choice only if it was kept outside the screen.
        TFrmImport dlg;
        dlg.openFile(path);
        // One row for each column of the file, not for each record.
        QCOMPARE(dlg.mappingGrid()->rowCount(), 3);
        QCOMPARE(dlg.fieldBox(0)->currentData().toString(), QStringLiteral("Name"));
        QCOMPARE(dlg.fieldBox(1)->currentData().toString(), QStringLiteral("BirthDay"));
        QCOMPARE(dlg.fieldBox(2)->currentIndex(), 0);
        QCOMPARE(dlg.fieldBox(2)->itemText(0), QStringLiteral("(가져오지 않음)"));
        QCOMPARE(items(dlg.problemList()), QStringList{QStringLiteral("3번째 줄: 생일 (BirthDay) '모름'은(는) 날짜가 아닙니다. 예: 1985-03-07")});
        QVERIFY(!dlg.importButton()->isEnabled());

        // Leaving the column out makes the file clean.
        dlg.fieldBox(1)->setCurrentIndex(0);
        QVERIFY(items(dlg.problemList()).isEmpty());
        QVERIFY(dlg.importButton()->isEnabled());
        QCOMPARE(dlg.previewGrid()->rowCount(), 2);
        // Gono is not in the file, yet the preview shows the number the import will give. In an
        // empty shop record index 1 gets 00002. Looking the columns up by title keeps the test
        // free of their order.
        const QStringList titles = headerTitles(dlg.previewGrid());
        const int name = int(titles.indexOf(QStringLiteral("성명 (Name)")));
        const int number = int(titles.indexOf(QStringLiteral("고객번호 (Gono)")));
        QVERIFY2(name >= 0 && number >= 0, qPrintable(titles.join(QLatin1Char(','))));
        QCOMPARE(dlg.previewGrid()->item(1, name)->text(), QStringLiteral("이영희"));
        QCOMPARE(dlg.previewGrid()->item(1, number)->text(), QStringLiteral("00002"));
        QVERIFY(!titles.contains(QStringLiteral("생일 (BirthDay)")));

        // "아니오" writes nothing; "예" writes both and says so.
        m_shop->prompts.answer(false);
        dlg.importClicked();
        QCOMPARE(m_shop->prompts.texts(QStringLiteral("ask")), QStringList{QStringLiteral("2건을 가져오시겠습니까?")});
        QCOMPARE(customers(), 0);
        m_shop->prompts.answer(true);
        dlg.importClicked();
        QCOMPARE(customers(), 2);
        QVERIFY(m_shop->prompts.last().startsWith(QStringLiteral("2건을 가져왔습니다.")));
        // Not a second time from the same screen.
        QVERIFY(!dlg.importButton()->isEnabled());
        // Calling the slot directly goes past the disabled button, so the slot itself has to
        // refuse the repeat.
        dlg.importClicked();
        QCOMPARE(customers(), 2);
    }
    // The same header next time: the columns as chosen, not as suggested.
    TFrmImport again;
    again.openFile(path);
    // Without a kept mapping this would be BirthDay again, as the first screen suggested.
    QCOMPARE(again.fieldBox(1)->currentIndex(), 0);
    QCOMPARE(again.fieldBox(0)->currentData().toString(), QStringLiteral("Name"));
}

void TstImportScreen::unreadableFileKeepsTheScreen()
{
    const QString good = writeFile(QStringLiteral("good.csv"), QByteArray("Name,Handphone\n A,010\n"));
    // The length is given because the bytes contain zeros; without it QByteArray would stop at the
    // first one. 8 + 4 + 4 bytes make 16.
    const QString bad = writeFile(QStringLiteral("photo.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    TFrmImport dlg;
    dlg.openFile(good);
    QVERIFY(dlg.importButton()->isEnabled());
    dlg.openFile(bad);
    QCOMPARE(m_shop->prompts.texts(QStringLiteral("error")).size(), 1);
    QVERIFY(m_shop->prompts.last().startsWith(QStringLiteral("텍스트 파일이 아닙니다.")));
    // The path, the grid's two rows and the enabled button all still belong to good.csv.
    QVERIFY(dlg.findChild<QLineEdit*>()->text() == good);
    QCOMPARE(dlg.mappingGrid()->rowCount(), 2);
    QVERIFY(dlg.importButton()->isEnabled());
}

void TstImportScreen::workbookSheetsAndTarget()
{
    const QString path = m_shop->home->file(QStringLiteral("two.xlsx"));
    lxw_workbook* wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet* a = workbook_add_worksheet(wb, "고객");
    lxw_worksheet* b = workbook_add_worksheet(wb, "동물");
    worksheet_write_string(a, 0, 0, "성명", nullptr);
    worksheet_write_string(a, 1, 0, "김철수", nullptr);
    worksheet_write_string(b, 0, 0, "고객번호", nullptr);
    worksheet_write_string(b, 0, 1, "동물명", nullptr);
    worksheet_write_string(b, 1, 0, "1", nullptr);
    worksheet_write_string(b, 1, 1, "초코", nullptr);
    // libxlsxwriter writes the file only here and frees the workbook with its sheets, so this must
    // come before openFile() and the pointers are not used after it.
    QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));

    TFrmImport dlg;
    dlg.openFile(path);
    QVERIFY(dlg.sheetBox()->isEnabled());
    QCOMPARE(dlg.sheetBox()->count(), 2);
    // The first sheet is shown at once. Its only column is the name, and that is enough to import
    // a customer.
    QCOMPARE(dlg.mappingGrid()->rowCount(), 1);
    QVERIFY(dlg.importButton()->isEnabled());

    // Sheet and target are set apart from each other; the mapping is checked only after both, when
    // the two columns of the second sheet are matched against the animal fields. The cell "1" is
    // reported as 00001, so the number is padded before the customer is looked up.
    dlg.sheetBox()->setCurrentIndex(1);
    dlg.targetBox()->setCurrentIndex(1);
    QCOMPARE(dlg.mappingGrid()->rowCount(), 2);
    QCOMPARE(dlg.fieldBox(0)->currentData().toString(), QStringLiteral("Gono"));
    QCOMPARE(dlg.fieldBox(1)->currentData().toString(), QStringLiteral("PetName"));
    // No customer 1 in the shop yet.
    QCOMPARE(items(dlg.problemList()), QStringList{QStringLiteral("2번째 줄: 고객번호 00001인 고객이 없습니다. 고객을 먼저 가져오세요.")});
    QVERIFY(!dlg.importButton()->isEnabled());
}

void TstImportScreen::tooLargeOrCalledOffKeepsTheScreen()
{
    const QString good = writeFile(QStringLiteral("good.csv"), QByteArray("Name,Handphone\n A,010\n"));
    const QString huge = writeFile(QStringLiteral("huge.csv"), "Name\n" + QByteArray(1100000, 'a'));
    QByteArray lines = "Name,Memo\n";
    // Each line has 9 + 1 + 202 + 1 = 213 bytes, about 19 MB in all. That is far more than
    // huge.csv and is still read at the end, so huge.csv is refused for its single value of
    // 1,100,000 letters and not for its file size.
    for (int i = 0; i < 90000; ++i)
        lines += "김철수,\"" + QByteArray(200, 'm') + "\"\n";
    const QString big = writeFile(QStringLiteral("big.csv"), lines);
    TFrmImport dlg;
    dlg.openFile(good);

    dlg.openFile(huge);
    QCOMPARE(m_shop->prompts.texts(QStringLiteral("error")).size(), 1);
    QVERIFY2(m_shop->prompts.last().startsWith(QStringLiteral("파일이 너무 커서 가져올 수 없습니다.")),
             qPrintable(m_shop->prompts.last()));
    QCOMPARE(dlg.findChild<QLineEdit*>()->text(), good);

    // 취소 while the file is read aside: nothing said, nothing changed.
    bool found = false;
    // The timer fires once openFile() lets events run, which it must do while reading. The
    // progress dialog has to be a child of the screen to be found here, and found makes the test
    // fail if it never appeared.
    QTimer::singleShot(0, &dlg, [&] {
        if (auto* p = dlg.findChild<QProgressDialog*>())
            if (auto* button = p->findChild<QPushButton*>()) {
                found = true;
                button->click();
            }
    });
    dlg.openFile(big);
    QVERIFY(found);
    // The one error is still that of huge.csv; calling off adds none.
    QCOMPARE(m_shop->prompts.texts(QStringLiteral("error")).size(), 1);
    QCOMPARE(dlg.findChild<QLineEdit*>()->text(), good);
    QCOMPARE(dlg.mappingGrid()->rowCount(), 2);

    // Uninterrupted, the same file is read.
    dlg.openFile(big);
    // Both files have two columns, so it is the path that shows the new file was taken.
    QCOMPARE(dlg.findChild<QLineEdit*>()->text(), big);
    QCOMPARE(dlg.mappingGrid()->rowCount(), 2);
}

QTEST_MAIN(TstImportScreen)
#include "tst_import_screen.moc"
