// The analysis list written out: the spreadsheet read back from its XML,
// the text file byte for byte, the number formats carried over, and the
// places that cannot be written.
#include "ShopFixture.h"
#include "analysis/Export.h"
#include "store/Error.h"
#include "store/Query.h"
#include "store/uDm.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>

using analysis::ExportColumn;

namespace {

// The member goes to standard output (-p), so nothing is unpacked to disk. A timeout, a failed
// start or a non-zero exit code gives an empty array; an XML reader over that stops at its first
// read, so the helpers below return empty results instead of hanging.
QByteArray unzipMember(const QString& zip, const QString& member)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// One cell of the sheet: its kind ("n" number, "s" text) and its value.
struct Cell {
    // Anything not typed as a number counts as "s", inline strings included.
    QString kind;
    QString value;
    // Position in the cellXfs list, so it indexes the result of styleFormats() directly; 0 when
    // the cell names no style.
    int style = 0;
};

// The first sheet as cell reference → cell, texts resolved through the
// shared strings (or kept inline, as a workbook written row by row has them).
QHash<QString, Cell> readSheet(const QString& xlsx)
{
    // Cells refer to a shared text by its position, so there must be exactly one entry per si
    // element, in file order. IncludeChildElements joins the pieces of a text that is split into
    // formatted runs.
    QStringList shared;
    QXmlStreamReader ss(unzipMember(xlsx, QStringLiteral("xl/sharedStrings.xml")));
    while (!ss.atEnd())
        if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == QLatin1String("si"))
            shared << ss.readElementText(QXmlStreamReader::IncludeChildElements);

    QHash<QString, Cell> cells;
    QXmlStreamReader x(unzipMember(xlsx, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    // Kept outside the loop because a cell arrives in two steps: its c element gives reference,
    // kind and style, and the v element inside gives the value later.
    Cell cell;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("c")) {
            ref = x.attributes().value("r").toString();
            const QString t = x.attributes().value("t").toString();
            // In the sheet format a missing type attribute means a number, just as "n" does.
            cell = {t.isEmpty() || t == QLatin1String("n") ? QStringLiteral("n") : QStringLiteral("s"), {},
                    x.attributes().value("s").toInt()};
            if (t == QLatin1String("inlineStr")) {
                // An inline text has no v element, so the cell is read to its end here and its t
                // pieces are joined. The atEnd() test ends the loop on a truncated file.
                while (!(x.isEndElement() && x.name() == QLatin1String("c")) && !x.atEnd()) {
                    x.readNext();
                    if (x.isStartElement() && x.name() == QLatin1String("t"))
                        cell.value += x.readElementText();
                }
                cells.insert(ref, cell);
            }
        } else if (x.isStartElement() && x.name() == QLatin1String("v")) {
            // A number or shared text is stored only once its v element turns up. A cell that has
            // a style but no value therefore gets no entry, which the contains() checks for empty
            // cells depend on.
            const QString v = x.readElementText();
            // For a text, v holds an index: "4" stands for the fifth shared string. An index out
            // of range gives an empty text.
            cell.value = cell.kind == QLatin1String("s") ? shared.value(v.toInt()) : v;
            cells.insert(ref, cell);
        }
    }
    return cells;
}

// The number format of each cell style (index into cellXfs), by its code.
QStringList styleFormats(const QString& xlsx)
{
    // Holds just the formats the workbook declares itself. A style that uses a built-in format id
    // finds no code here and is listed as an empty string.
    QHash<int, QString> codes;
    QStringList out;
    QXmlStreamReader x(unzipMember(xlsx, QStringLiteral("xl/styles.xml")));
    // xf elements also occur under cellStyleXfs. Counting those as well would shift every index
    // against the s attribute of the cells, so only the ones inside cellXfs are taken.
    bool inXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("numFmt"))
            codes.insert(x.attributes().value("numFmtId").toInt(), x.attributes().value("formatCode").toString());
        // Matches both the opening and the closing tag; isStartElement() turns the flag on at the
        // first and off at the second.
        if (x.name() == QLatin1String("cellXfs"))
            inXfs = x.isStartElement();
        // Styles without a format code are added too, as empty strings, to keep list position and
        // style index equal. One pass is enough because numFmts stands before cellXfs in the
        // styles part.
        if (inXfs && x.isStartElement() && x.name() == QLatin1String("xf"))
            out << codes.value(x.attributes().value("numFmtId").toInt());
    }
    return out;
}

// Column widths of the sheet, by column number.
QHash<int, double> columnWidths(const QString& xlsx)
{
    QHash<int, double> out;
    QXmlStreamReader x(unzipMember(xlsx, QStringLiteral("xl/worksheets/sheet1.xml")));
    // An entry that spans several columns is recorded under its first column only.
    while (!x.atEnd())
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("col"))
            out.insert(x.attributes().value("min").toInt(), x.attributes().value("width").toDouble());
    return out;
}

// A file that cannot be opened looks the same as an empty one; the comparisons here expect
// content, so they fail in both cases.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test starts from a new fixture and an empty temporary folder, with the three-row list open
// on row 2. The export tests write into that folder, read the result back independently of the
// writer, and check that the list is still on row 2.
class TstExport : public QObject {
    Q_OBJECT
private:
    // Must exist before sales() runs, which reaches the database through Dm.
    std::unique_ptr<ShopFixture> fixture;
    std::unique_ptr<QTemporaryDir> out;
    // Borrowed from Dm, not owned; sales() sets it anew before every test.
    store::Query* q = nullptr;

    // Three sales lines: leading-zero numbers, Hangul (one syllable only
    // windows-949 has), a fraction, a negative, and empty numbers.
    void sales()
    {
        auto add = [](const QVariantList& v) {
            Dm->db()->exec("INSERT INTO SangpumOut (Gono, Name, Su, Danga, OutPay, BonusPoint) VALUES (?,?,?,?,?,?)",
                           v);
        };
        // A null QVariant makes an empty number, as opposed to the 0.0 in the third row, which has
        // to come out as a value.
        add({"00012", "김철수", 3, 1.5, 1234567.0, QVariant()});
        add({"00034", "똠얌", -2, 1000.0, -2000.0, 20.0});
        // In binary floating point 0.1 + 0.2 is 0.30000000000000004, so the text file shows
        // whether the digits are limited: it must say 0.3.
        add({"00056", QVariant(), QVariant(), 0.1 + 0.2, QVariant(), 0.0});
        q = Dm->QrAnalyze;
        q->setSql("SELECT Gono, Name, Su, Danga, OutPay, BonusPoint FROM SangpumOut ORDER BY No");
        q->open();
        // The labels go to the fields in SELECT order. The fifth is left empty on purpose of the
        // title check, which then expects the field name OutPay as the heading.
        const QStringList titles{"고객번호", "성명", "수량", "단가", "", "적립금액"};
        for (int i = 0; i < titles.size(); ++i)
            q->field(i).setDisplayLabel(titles[i]);
        // The middle row of three, so an export that leaves the list on its first or last row is
        // noticed.
        q->setRecNo(2);
    }
    QString file(const QString& name) const { return out->filePath(name); }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ShopFixture>();
        out = std::make_unique<QTemporaryDir>();
        sales();
    }
    void cleanup()
    {
        out.reset();
        fixture.reset();
    }

    void spreadsheetFormat_data()
    {
        // Left the format as the list has it, right the same format as the spreadsheet must get
        // it.
        QTest::addColumn<QString>("ours");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("analysis list") << "###,##0;-###,##0" << "#,##0;-#,##0";
        // A separator with no digit places before it is filled up to full thousands grouping.
        QTest::newRow("short separator") << ",0;-,0" << "#,##0;-#,##0";
        QTest::newRow("one decimal") << "#,##0.0" << "#,##0.0";
        // Left alone, because turning it into #,##0 would drop the leading zeros of small numbers:
        // 5 must show as 005.
        QTest::newRow("three digits at least") << "#,000" << "#,000";
        // In a spreadsheet format a comma after the last digit place divides the shown value by
        // 1000, so it has to go.
        QTest::newRow("trailing separator would scale") << "#,##0," << "#,##0";
        QTest::newRow("no separator") << "0.00" << "0.00";
        QTest::newRow("quoted text kept") << "#,##0\"원\";\"-\"" << "#,##0\"원\";\"-\"";
        QTest::newRow("empty") << "" << "";
    }
    void spreadsheetFormat()
    {
        QFETCH(QString, ours);
        QFETCH(QString, sheet);
        QCOMPARE(analysis::spreadsheetFormat(ours), sheet);
    }

    void spreadsheetReadsBack()
    {
        if (QStandardPaths::findExecutable("unzip").isEmpty())
            QSKIP("unzip is not installed");
        const QString path = file("목록.xlsx");
        // In the call below each pair is a field index and its grid width. Sheet columns A to F
        // thus hold fields 0, 3, 2, 4, 5 and 1.
        QList<QPair<int, int>> calls;
        // Name last, price before quantity: the given order, not the data set's.
        analysis::writeXlsx(path, *q, {{0, 60}, {3, 150}, {2, 40}, {4, 80}, {5, 80}, {1, 80}},
                            [&](int done, int total) { calls << qMakePair(done, total); });
        QCOMPARE(q->recNo(), 2);
        // Only the closing report is fixed, three rows of three; how many come before it is left
        // open.
        QCOMPARE(calls.last(), qMakePair(3, 3));

        const QHash<QString, Cell> cells = readSheet(path);
        const QStringList titles{"고객번호", "단가", "수량", "OutPay", "적립금액", "성명"};
        for (int c = 0; c < titles.size(); ++c) {
            // Column letters are counted up from A, so c = 0 gives A1 and c = 5 gives F1.
            const Cell title = cells.value(QChar('A' + c) + QString("1"));
            QCOMPARE(title.kind, QString("s"));
            QCOMPARE(title.value, titles[c]);
        }
        // Texts stay texts (leading zeros kept), numbers are numbers.
        QCOMPARE(cells.value("A2").kind, QString("s"));
        QCOMPARE(cells.value("A2").value, QString("00012"));
        QCOMPARE(cells.value("F3").value, QString("똠얌"));
        QCOMPARE(cells.value("B2").kind, QString("n"));
        QCOMPARE(cells.value("B2").value.toDouble(), 1.5);
        QCOMPARE(cells.value("C3").value.toDouble(), -2.0);
        QCOMPARE(cells.value("D2").value.toDouble(), 1234567.0);
        QCOMPARE(cells.value("E4").value.toDouble(), 0.0);   // zero is a value
        // Empty numbers and texts are empty cells.
        QVERIFY(!cells.contains("E2"));
        QVERIFY(!cells.contains("C4"));
        QVERIFY(!cells.contains("F4"));
        // Three rows under the titles, no more.
        int lastRow = 0;
        // Cutting one character leaves the row number, "F4" giving 4. That works while the sheet
        // has single-letter columns, as these six are.
        for (auto it = cells.begin(); it != cells.end(); ++it)
            lastRow = qMax(lastRow, it.key().mid(1).toInt());
        QCOMPARE(lastRow, 4);

        // Numbers carry the list's format with separators; titles do not.
        const QStringList formats = styleFormats(path);
        QCOMPARE(formats.value(cells.value("D2").style), QString("#,##0;-#,##0"));
        // The format has no decimals, yet B2 still holds 1.5 above: it changes what is shown, not
        // what is stored.
        QCOMPARE(formats.value(cells.value("B2").style), QString("#,##0;-#,##0"));
        QVERIFY(formats.value(cells.value("A1").style).isEmpty());

        // Wider grid columns give wider sheet columns.
        const QHash<int, double> widths = columnWidths(path);
        // The widths handed over were 60, 150 and 40 for columns 1 to 3. Only their order is
        // checked, since the sheet counts width in another unit.
        QVERIFY(widths.value(3) > 0);
        QVERIFY(widths.value(1) > widths.value(3));
        QVERIFY(widths.value(2) > widths.value(1));
    }

    void textFileBytes()
    {
        const QString path = file("목록.txt");
        analysis::writeText(path, *q, {0, 1, 2, 3, 4});
        QCOMPARE(q->recNo(), 2);
        // The file opens with an empty line, and every value, the last included, is followed by a
        // comma. An empty text writes nothing, an empty number two spaces. Hangul takes two bytes
        // in windows-949; \x63 is a plain c, escaped because a bare c after \x8c would be read as
        // one more hex digit.
        const QByteArray expected = QByteArray("\r\n")
                                    + "00012,\xb1\xe8\xc3\xb6\xbc\xf6,3,1.5,1234567,\r\n"
                                    + "00034,\x8c\x63\xbe\xe4,-2,1000,-2000,\r\n"
                                    + "00056,,  ,0.3,  ,\r\n";
        QCOMPARE(fileBytes(path), expected);
    }

    // A floating value in general form: no separators, no trailing zeros, up
    // to 15 significant digits.
    void textNumbers_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("fraction") << "SELECT 1.5 AS v" << QByteArray("1.5,");
        QTest::newRow("whole float") << "SELECT 25000.0 AS v" << QByteArray("25000,");
        QTest::newRow("negative") << "SELECT -0.25 AS v" << QByteArray("-0.25,");
        // The repeating 6 is rounded at the fifteenth digit, which gives the closing 7.
        QTest::newRow("fifteen digits") << "SELECT 2.0/3 AS v" << QByteArray("0.666666666666667,");
        QTest::newRow("integer") << "SELECT 1234567 AS v" << QByteArray("1234567,");
        // A comma inside a text is written as it stands, without quotes around the value.
        QTest::newRow("text") << "SELECT '1,500' AS v" << QByteArray("1,500,");
    }
    void textNumbers()
    {
        QFETCH(QString, select);
        QFETCH(QByteArray, line);
        // A query of its own, so the list opened by sales() plays no part here.
        store::Query one(Dm->db());
        one.setSql(select);
        one.open();
        analysis::writeText(file("one.txt"), one, {0});
        QCOMPARE(fileBytes(file("one.txt")), "\r\n" + line + "\r\n");
    }

    void unwritablePlace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing folder") << "없는폴더/목록";
        QTest::newRow("a folder") << "폴더";
        // Uses the plain file made in the test as if it were a folder.
        QTest::newRow("under a file") << "파일/목록";
    }
    void unwritablePlace()
    {
        QFETCH(QString, name);
        // The folder and the file are made for every data row, so the check of what is left at the
        // end can be the same for all three.
        QVERIFY(QDir(out->path()).mkdir("폴더"));
        QFile plain(file("파일"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        for (const QString& ext : {QString(".txt"), QString(".xlsx")}) {
            // The folder keeps its bare name: with an extension added, the path would be a free
            // name and could be written.
            const QString path = name == QString("폴더") ? file(name) : file(name + ext);
            try {
                if (ext == QLatin1String(".txt"))
                    analysis::writeText(path, *q, {0, 1});
                else
                    analysis::writeXlsx(path, *q, {{0, 60}, {1, 80}});
                // Reached only when the writer did not throw; QFAIL then leaves the test function.
                QFAIL(qPrintable("written: " + path));
            } catch (const store::Error& e) {
                // The message must name the target the way the platform writes paths.
                QVERIFY2(e.text().contains(QDir::toNativeSeparators(path)), qPrintable(e.text()));
            }
            // isFile() is false for a folder as well, so this also holds where the target is the
            // existing folder.
            QVERIFY(!QFileInfo(path).isFile());
            QCOMPARE(q->recNo(), 2);
        }
        // Nothing left behind beside the target either.
        QCOMPARE(QDir(out->path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"파일"});
    }
};

// Runs on a core application without a GUI, so the exports have to work without one.
QTEST_GUILESS_MAIN(TstExport)
#include "tst_export.moc"
