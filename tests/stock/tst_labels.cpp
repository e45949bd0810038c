// Barcode labels: the work table's rows (blanks first, copies per flagged
// line), the price text, the blank count, the sheet's positions on a
// rendered page, the symbols scanned back from a 300 dpi rendering, and the
// dialog's messages.
#include "ScreenFixture.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/uPreview.h"
#include "stock/Barcode.h"
#include "stock/Labels.h"
#include "stock/ui/uBarPrint.h"
#include "store/uDm.h"
#include <QLineEdit>
#include <QProgressBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using labels::LabelLine;
using store::Table;

namespace {

// Returns the work table as one "barcode|name|price" string per row, so a test can compare a whole
// row or cut out one part with section(). ORDER BY No matters because the tests index into the
// list by sheet position.
QStringList barcodeRows()
{
    QStringList out;
    QSqlQuery q = Dm->db()->prepare("SELECT Barcode, SangpumName, Danga FROM Barcode ORDER BY No");
    q.exec();
    while (q.next())
        out << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
    return out;
}

// Built by the same rule the program uses, so the expected rows follow it. For kB the payload is
// 880000000002, its weighted sum is 8 + 24 + 6 = 38, and the check digit 2 makes it 8800000000022.
const QString kA = barcode::forProduct(1);   // 8800000000015
const QString kB = barcode::forProduct(2);

// Lines of 3 and 2 labels, and lines that give none.
QList<LabelLine> stockIn()
{
    // Only the first and third lines yield labels, 3 + 2 = 5. The others each fail for one reason:
    // flag off, empty barcode, quantity zero, quantity negative.
    return {{kA, "강아지 사료", 3, 1500, true},
            {"8800000000999", "안 찍는 상품", 5, 100, false},
            {kB, "고양이 모래", 2, 50, true},
            {"", "바코드 없는 상품", 2, 100, true},
            {kA, "수량 0", 0, 100, true},
            {kA, "반품 줄", -1, 100, true}};
}

// Dark pixels inside a rectangle given in mm of an image of the page at dpi.
int ink(const QImage& img, const QRectF& mm, int dpi)
{
    const qreal s = dpi / 25.4;
    // Clipping to the image keeps pixel() within bounds when rounding pushes a cell past the edge.
    // A rectangle wholly outside becomes empty, the loops do not run and the result is 0.
    const QRect r = QRectF(mm.x() * s, mm.y() * s, mm.width() * s, mm.height() * s).toRect() & img.rect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

} // namespace

class TstLabels : public QObject {
    Q_OBJECT
private:
    // Qt Test runs init and cleanup around every test function and every data row, so each case
    // gets its own fixture. The _data functions run before init and must not use it.
    std::unique_ptr<ScreenFixture> fixture;
    // Points into the fixture and is not owned. It is valid only between init and cleanup.
    ScriptedPrompter* prompts = nullptr;

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        prompts = &fixture->prompts;
    }
    void cleanup() { fixture.reset(); }

    void priceText_data()
    {
        QTest::addColumn<double>("pay");
        QTest::addColumn<QString>("text");
        // The C++ literal holds a single backslash, which stands in the stored text where the
        // printed page shows the won sign.
        QTest::newRow("1,500") << 1500.0 << "\\1,500";
        // Amounts below 100 are padded with zeros to three digits, so 50 becomes 050.
        QTest::newRow("three digits at least") << 50.0 << "\\050";
        QTest::newRow("zero") << 0.0 << "\\000";
        QTest::newRow("12,345") << 12345.0 << "\\12,345";
        QTest::newRow("millions") << 1234567.0 << "\\1,234,567";
    }
    void priceText()
    {
        QFETCH(double, pay);
        QFETCH(QString, text);
        QCOMPARE(labels::priceText(pay), text);
    }

    void blankCount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("count");
        QTest::newRow("4") << "4" << 4;
        // Surrounding spaces are ignored. Zero is a valid count, which is why refused input is
        // reported as -1 and not as 0.
        QTest::newRow("spaces") << " 0 " << 0;
        QTest::newRow("decimal") << "2.5" << -1;
        QTest::newRow("letters") << "네개" << -1;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void blankCount()
    {
        QFETCH(QString, typed);
        QFETCH(int, count);
        QCOMPARE(labels::blankCount(typed), count);
    }

    void blanksThenCopiesOfFlaggedLines()
    {
        // Leaves one row behind from an earlier print. If fill did not clear the table first, the
        // count below would be 10 rows instead of 9.
        labels::fill({{kB, "지난번", 1, 10, true}}, 0);   // emptied at every print
        QCOMPARE(labels::fill(stockIn(), 4), 9);
        const QStringList rows = barcodeRows();
        QCOMPARE(rows.size(), 9);
        // A blank position is a row of its own with barcode "0", so the blanks push the real
        // labels along the sheet: rows 0 to 3 are blank, 4 to 6 are kA, 7 and 8 are kB.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(rows[i].section('|', 0, 0), QString("0"));
        for (int i = 4; i < 7; ++i)
            QCOMPARE(rows[i], kA + "|강아지 사료|\\1,500");
        for (int i = 7; i < 9; ++i)
            QCOMPARE(rows[i], kB + "|고양이 모래|\\050");
    }

    void longNameIsCutToTheTable()
    {
        // 40 bytes of name into a 20-byte field: cut, not refused.
        QCOMPARE(labels::fill({{kA, "아주아주긴이름의강아지사료특대용량", 1, 100, true}}, 0), 1);
        // Ten syllables at two bytes each fill the 20 bytes exactly, so the cut falls between
        // characters.
        QCOMPARE(barcodeRows().value(0).section('|', 1, 1), QString("아주아주긴이름의강아"));
    }

    void scratchLinesReadTheStockIn()
    {
        Table* t = Dm->DbSangpumIntmp;
        for (int i = 0; i < 2; ++i) {
            t->append();
            t->fieldByName("SangpumCode").setAsInteger(i + 1);
            t->fieldByName("BarCode").setAsString(i ? kB : kA);
            t->fieldByName("SangpumName").setAsString(i ? "고양이 모래" : "강아지 사료");
            t->fieldByName("Su").setAsInteger(3 - i);
            t->fieldByName("SalePay").setAsFloat(i ? 50 : 1500);
            // Only the first line is flagged. scratchLines must still return both, with the flag
            // carried along, because leaving lines out is done later by fill.
            t->fieldByName("prnstatus").setAsBoolean(i == 0);
            t->post();
        }
        const QList<LabelLine> lines = labels::scratchLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].barcode, kA);
        QCOMPARE(lines[0].su, 3);
        QCOMPARE(lines[0].salePay, 1500.0);
        QVERIFY(lines[0].print);
        QCOMPARE(lines[1].name, QString("고양이 모래"));
        QVERIFY(!lines[1].print);
    }

    // 4 blanks, 3 + 2 labels: on the page the first four positions stay
    // empty, the next five carry a label, the rest of the sheet is empty.
    void sheetLeavesTheBlanksEmpty()
    {
        labels::fill(stockIn(), 4);
        // document() takes no lines: it builds the page from the work table, so fill has to run
        // first.
        const report::Document d = TFrmBarPrint::document();
        QCOMPARE(d.pageCount(), 1);
        QCOMPARE(d.pageMm, QSizeF(210, 297));
        const int dpi = 60;
        const QImage img = report::renderImage(d, 0, dpi);
        // The label height is given in pixels of 1/96 inch: 80.126 * 25.4 / 96 is about 21.2 mm.
        const qreal h = 80.126 * 25.4 / 96;
        // Positions run left to right, five to a row, from a corner at 5 mm and 12 mm. Position 7,
        // for example, is column 2 of row 1, so x = 5 + 2 * 40.6 = 86.2 mm.
        auto cell = [h](int pos) { return QRectF(5 + (pos % 5) * 40.6, 12 + (pos / 5) * h, 40.6, h); };
        for (int pos = 0; pos < 15; ++pos) {
            const bool label = pos >= 4 && pos < 9;
            // The threshold of 50 dark pixels lets a few stray ones from a neighbouring cell pass
            // without counting as a label.
            QVERIFY2((ink(img, cell(pos), dpi) > 50) == label, qPrintable(QString::number(pos)));
        }
        // The fifth position's symbol and texts where the label puts them.
        QList<report::Item> fifth;
        // Items are assigned to a cell by their top left corner, so a text box reaching past the
        // cell still belongs to it.
        for (const report::Item& it : d.pages[0].items)
            if (cell(4).contains(it.mm.topLeft()))
                fifth << it;
        QCOMPARE(fifth.size(), 4);
        QCOMPARE(fifth[0].kind, report::Item::Barcode);
        QCOMPARE(fifth[0].text, kA);
        // The symbol starts 12.34 pixels, about 3.26 mm, inside the cell, whose left edge is at 5
        // + 4 * 40.6 = 167.4 mm.
        QVERIFY(qAbs(fifth[0].mm.x() - (5 + 162.4 + 12.34 * 25.4 / 96)) < 0.01);
        QCOMPARE(fifth[1].text, QString("강아지 사료"));
        QCOMPARE(fifth[2].text, QString("가격 : "));
        QCOMPARE(fifth[3].text, QString("₩1,500"));
    }

    // Each label cut from a 300 dpi page (a printer at 100 %) and decoded
    // on its own, so every position is checked, the blank one too.
    void labelsScanBack()
    {
        const QString zbar = QStandardPaths::findExecutable("zbarimg");
        if (zbar.isEmpty())
            QSKIP("zbarimg is not installed");
        QList<LabelLine> lines = stockIn();
        lines << LabelLine{"12345", "짧은 바코드", 1, 100, true};   // not EAN-13: texts only
        labels::fill(lines, 1);
        const int dpi = 300;
        const QImage page = report::renderImage(TFrmBarPrint::document(), 0, dpi);
        const qreal s = dpi / 25.4, h = 80.126 * 25.4 / 96;
        QTemporaryDir dir;
        QStringList scanned;
        // One blank, 3 + 2 labels and the short barcode make seven positions, 0 to 6.
        for (int pos = 0; pos < 7; ++pos) {
            const QRect cell = QRectF((5 + (pos % 5) * 40.6) * s, (12 + (pos / 5) * h) * s, 40.6 * s, h * s).toRect();
            const QString png = dir.filePath(QString("label%1.png").arg(pos));
            QVERIFY(page.copy(cell).save(png));
            QProcess p;
            p.start(zbar, {"--raw", "-q", png});
            QVERIFY(p.waitForFinished(30000));
            scanned << QString::fromLatin1(p.readAllStandardOutput()).trimmed();
        }
        // Position 0 is the blank and position 6 the label without bars, so both give an empty
        // string. Only the wait is checked, not the exit code, as finding no symbol is an expected
        // outcome here.
        QCOMPARE(scanned, (QStringList{"", kA, kA, kA, kB, kB, ""}));
    }

    void dialogPrintsAndNamesUnscannable()
    {
        QList<LabelLine> lines = stockIn();
        // The right check digit for this payload is 5, as in kA, so the ending 6 makes it 13
        // digits that still are not a valid EAN-13.
        lines << LabelLine{"8800000000016", "틀린 검사숫자", 1, 100, true};
        TFrmBarPrint dlg(lines);
        QCOMPARE(dlg.blankBox()->text(), QString("0"));
        dlg.blankBox()->setText("2");
        QString pages;
        // The handler must be registered before printClicked, which opens the preview and returns
        // only when it is done.
        prompts->onDialog<TFrmPreview>([&](TFrmPreview& p) { pages = p.pageText(); });
        dlg.printClicked();
        QCOMPARE(pages, QString("1 / 1"));
        // Two blanks, the 3 + 2 stock labels and the one with the bad check digit, which is
        // printed as text and so still takes a row.
        QCOMPARE(barcodeRows().size(), 2 + 3 + 2 + 1);
        QCOMPARE(prompts->texts("message"), QStringList{"바코드가 EAN-13 형식이 아니어서 막대 없이 인쇄한 상품:\r\r틀린 검사숫자"});
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.lineBar()->value(), dlg.lineBar()->maximum());
    }

    void badBlankCountPrintsNothing()
    {
        labels::fill({{kB, "지난번", 1, 10, true}}, 0);
        TFrmBarPrint dlg(stockIn());
        dlg.blankBox()->setText("1.5");
        dlg.printClicked();
        QCOMPARE(prompts->texts("message"), QStringList{"라벨 공란수는 0 이상의 정수로 입력하세요."});
        QVERIFY(prompts->texts("dialog").isEmpty());
        // The row of the earlier print is still there, so the blank count is checked before the
        // work table is emptied.
        QCOMPARE(barcodeRows(), QStringList{kB + "|지난번|\\010"});
        // Rejected is also the value a QDialog starts with, so this shows only that printClicked
        // did not accept the dialog.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    void nothingToPrint()
    {
        // The only line has a quantity but no flag, so no label results and the preview must not
        // open.
        TFrmBarPrint dlg({{kA, "안 찍는 상품", 3, 100, false}});
        dlg.printClicked();
        QCOMPARE(prompts->texts("message"), QStringList{"인쇄할 상품이 없습니다."});
        QVERIFY(prompts->texts("dialog").isEmpty());
    }
};

// Supplies main() with a QApplication for the widgets. The moc include below is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstLabels)
#include "tst_labels.moc"
