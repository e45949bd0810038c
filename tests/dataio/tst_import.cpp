// Imports of customers and pets: the CSV and workbook readers, the checks by
// line, and the one transaction that writes a clean file.
#include "ShopFixture.h"
#include "ShopRows.h"
#include "base/CodePage.h"
#include "customers/CustomerRules.h"
#include "dataio/CsvReader.h"
#include "dataio/Import.h"
#include "dataio/XlsxReader.h"
#include "maintenance/ZipArchive.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Table.h"
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <xlsxwriter.h>

using namespace dataimport;

namespace {

// "line:cell|cell|…" per row, so a table row states a whole file's result.
QStringList rowsOf(const SourceTable& t)
{
    // The number is the row's line in the source, not its place in the list, so skipped lines show
    // up as gaps: "2:…" followed by "4:…".
    QStringList out;
    for (const SourceRow& r : t.rows)
        out << QStringLiteral("%1:%2").arg(r.line).arg(r.cells.join(QLatin1Char('|')));
    return out;
}

// Keeps the order and any repeats of the problems. A problem that belongs to no single line, such
// as a column not chosen, shows as 0.
QList<int> problemLines(const QList<Problem>& ps)
{
    QList<int> out;
    for (const Problem& p : ps)
        out << p.line;
    return out;
}

// Used as the failure message, so a failed check shows the whole list of problems and not just the
// one compared.
QString problemsText(const QList<Problem>& ps)
{
    QStringList out;
    for (const Problem& p : ps)
        out << problemText(p);
    return out.join(QLatin1Char('\n'));
}

QByteArray utf8Bom(const QString& s) { return "\xEF\xBB\xBF" + s.toUtf8(); }

// A workbook of one sheet, "S", from its sheet part and optional shared
// strings, zipped as a spreadsheet program would.
QString workbookFrom(const QString& path, const QByteArray& sheet, const QByteArray& shared = {},
                     const QList<QPair<QString, QByteArray>>& more = {})
{
    // The archive entries refer to these files by path, so the folder has to live until
    // ziparchive::write has run. It is removed when the function returns.
    QTemporaryDir parts;
    QList<ziparchive::InputFile> files;
    int n = 0;
    // Files on disk are named 0, 1, 2 and so on, because the names inside the archive contain
    // slashes and would need folders. The QFile closes at the end of each call, so the bytes are
    // on disk before the archive is written.
    auto put = [&](const QString& name, const QByteArray& text) {
        const QString file = parts.filePath(QString::number(n++));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write a test part");
        files << ziparchive::InputFile{file, name, {}};
    };
    // The reader gets from the sheet name to its cells by way of rId1: this part names the id, the
    // relationships part maps it to worksheets/sheet1.xml.
    put(QStringLiteral("xl/workbook.xml"),
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    put(QStringLiteral("xl/_rels/workbook.xml.rels"),
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"x\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    // Only the opening sheetData tag is written here. The caller's text must close it, which lets
    // a test put mergeCells after the rows.
    put(QStringLiteral("xl/worksheets/sheet1.xml"),
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
            + sheet + "</worksheet>");
    // No relationship mentions the shared strings, so the reader has to find them under this fixed
    // name.
    if (!shared.isEmpty())
        put(QStringLiteral("xl/sharedStrings.xml"),
            "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + shared
                + "</sst>");
    // Extra parts go in under the names given and nothing refers to them.
    for (const auto& m : more)
        put(m.first, m.second);
    ziparchive::write(path, files);
    return path;
}

// Builds the large inputs of the limit tests. The full size is reserved first, so that appending
// many small pieces does not keep moving the buffer.
QByteArray repeated(const QByteArray& piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Passes only if read throws store::Error with the common "too large" opening and with what, the
// text that tells which limit was met. Another exception type is not caught here. A failed check
// returns from this helper alone, so callers make it their last step.
void expectTooLarge(const std::function<void()>& read, const QString& what)
{
    try {
        read();
        QFAIL("a file beyond the limits was read");
    } catch (const store::Error& e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("파일이 너무 커서 가져올 수 없습니다.")), qPrintable(e.text()));
        QVERIFY2(e.text().contains(what), qPrintable(e.text()));
    }
}

// appendNewCustomer leaves a new row open in DbGomast, and post() is what stores it. Tests use
// this for customers that must exist before a file is prepared.
void addCustomer(const QString& gono, const QString& name)
{
    customer::appendNewCustomer(gono, name);
    Dm->DbGomast->post();
}

// Does what a user does who accepts the suggested columns: read, suggest, prepare. Nothing is
// written to the shop until the test passes the plan to write(), so plans with problems can be
// looked at first.
Plan prepareCsv(Target t, const QString& text)
{
    const SourceTable src = csvimport::read(text.toUtf8());
    return prepare(t, src, suggestMapping(t, src.header));
}

} // namespace

// Tests the import in the order it runs. A reader turns bytes into a SourceTable with its header,
// numbered rows and problems, a mapping assigns a field to each column, prepare() checks the rows
// into a Plan, and write() stores a clean plan or throws. Reader tests stop at the SourceTable,
// while the others go on to the database and compare what the shop then holds.
class TstImport : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init() and cleanup() around every data row, not just every test function. Each
    // row so starts with a new shop, and customers added for one row cannot clash with the numbers
    // of the next.
    void init() { m_shop = std::make_unique<ShopFixture>(); }
    void cleanup() { m_shop.reset(); }

    void csvVariants_data();
    void csvVariants();
    void csvNotText_data();
    void csvNotText();
    void xlsxCells();
    void xlsxFormulaWithoutValue();
    void xlsxNotWorkbook_data();
    void xlsxNotWorkbook();
    void problemsByLine_data();
    void problemsByLine();
    void cleanCustomers();
    void cleanPets();
    void failureMidwayWritesNothing();
    void ownExportMapsItself();
    void hostileCsv_data();
    void hostileCsv();
    void hostileWorkbook_data();
    void hostileWorkbook();
    void unusedPartsAreNotRead();
    void workbookEscapes_data();
    void workbookEscapes();
    void readsCanBeCalledOff();

private:
    std::unique_ptr<ShopFixture> m_shop;
};

void TstImport::csvVariants_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<int>>("problems");

    const QStringList nameTel{QStringLiteral("성명"), QStringLiteral("전화")};
    QTest::newRow("UTF-8 with BOM, CRLF")
        << utf8Bom(QStringLiteral("성명,전화\r\n김철수,02-123\r\n똠양꿍,010\r\n")) << nameTel
        << QStringList{QStringLiteral("2:김철수|02-123"), QStringLiteral("3:똠양꿍|010")} << QList<int>{};
    QTest::newRow("UTF-8 without BOM, LF, no last line end")
        << QStringLiteral("성명,전화\n김철수,02-123\n이영희,031").toUtf8() << nameTel
        << QStringList{QStringLiteral("2:김철수|02-123"), QStringLiteral("3:이영희|031")} << QList<int>{};
    // 뷁 is missing from the older KS X 1001 set and exists only in the windows-949 extension, so a
    // plain EUC-KR decoder would fail here. The file also ends its lines with a lone CR.
    QTest::newRow("windows-949, CR")
        << codepage::toCp949(QStringLiteral("성명,전화\r김철수,02-123\r뷁,1\r")) << nameTel
        << QStringList{QStringLiteral("2:김철수|02-123"), QStringLiteral("3:뷁|1")} << QList<int>{};
    QTest::newRow("quoted comma, doubled quote, line breaks")
        << QStringLiteral("성명,메모\r\n\"김, 철수\",\"말 \"\"안녕\"\"\r\n둘째 줄\"\r\n이영희,\"\"\r\n").toUtf8()
        << QStringList{QStringLiteral("성명"), QStringLiteral("메모")}
        << QStringList{QStringLiteral("2:김, 철수|말 \"안녕\"\r\n둘째 줄"), QStringLiteral("4:이영희|")} << QList<int>{};
    QTest::newRow("short and long lines, empty lines skipped")
        << QStringLiteral("\n성명,전화,주소\n김,1\n이,2,서울,x\n\n,,\n박,3,부산\n").toUtf8()
        << QStringList{QStringLiteral("성명"), QStringLiteral("전화"), QStringLiteral("주소")}
        << QStringList{QStringLiteral("7:박|3|부산")} << QList<int>{3, 4};
    // One leading apostrophe comes off when the rest would look like a formula, here before =, -
    // and @. In ''+a only the first goes, leaving '+a. An apostrophe before ordinary text, or
    // standing alone, belongs to the value and stays.
    QTest::newRow("quote put before formula-looking values")
        << QStringLiteral("성명,메모\n'=HYPERLINK(\"x\"),\"'-1,2\"\n'@SUM(1),''+a\n'abc,'\n").toUtf8() << QStringList{QStringLiteral("성명"), QStringLiteral("메모")}
        << QStringList{QStringLiteral("2:=HYPERLINK(\"x\")|-1,2"), QStringLiteral("3:@SUM(1)|'+a"), QStringLiteral("4:'abc|'")}
        << QList<int>{};
    QTest::newRow("quote never closed")
        << QStringLiteral("성명,메모\n김,\"열린 채\n끝").toUtf8() << nameTel.mid(0, 1) + QStringList{QStringLiteral("메모")}
        << QStringList{} << QList<int>{2};
}

void TstImport::csvVariants()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, header);
    QFETCH(QStringList, rows);
    QFETCH(QList<int>, problems);
    const SourceTable t = csvimport::read(bytes);
    QCOMPARE(t.header, header);
    QCOMPARE(rowsOf(t), rows);
    QCOMPARE(problemLines(t.problems), problems);
    for (const Problem& p : t.problems)
        QVERIFY2(!p.text.isEmpty(), qPrintable(problemText(p)));
}

void TstImport::csvNotText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The length is needed because of the zero bytes inside: eight bytes of PNG signature, four of
    // length and four of chunk name.
    QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    QTest::newRow("neither UTF-8 nor windows-949") << QByteArray("a,b\n\xff\xfe\xff,1\n");
    // These bytes are valid UTF-8, so decoding alone would accept them. The control characters
    // have to be what gets the file refused.
    QTest::newRow("control characters") << QByteArray("a,b\n\x01\x02\x03,\x04\n");
}

void TstImport::csvNotText()
{
    QFETCH(QByteArray, bytes);
    // The refusal must be a store::Error whose text opens with the "not a text file" sentence,
    // because that text is what the check reads.
    try {
        csvimport::read(bytes);
        QFAIL("a file that is no text was read");
    } catch (const store::Error& e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("텍스트 파일이 아닙니다.")), qPrintable(e.text()));
    }
}

void TstImport::xlsxCells()
{
    const QString path = m_shop->home->file(QStringLiteral("list.xlsx"));
    lxw_workbook* wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "고객");
    // The second sheet gets a name and no cells, for the check on empty sheets at the end.
    workbook_add_worksheet(wb, "동물");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    // A date cell holds only a day count, 37173 for 2001-10-09, and the number format is the one
    // sign that it is a date. This format has quoted Korean words between its letters, which the
    // reader must see past.
    lxw_format* koreanDate = workbook_add_format(wb);
    format_set_num_format(koreanDate, "yyyy\"년\" m\"월\" d\"일\"");
    const char* titles[] = {"고객번호", "성명", "생일", "금액", "수식", "참", "기념일"};
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(ws, 0, c, titles[c], nullptr);
    // Rows and columns count from 0 here, so (1, 0) is cell A2. The number is written as text to
    // keep its leading zeros.
    worksheet_write_string(ws, 1, 0, "00012", nullptr);
    worksheet_write_string(ws, 1, 1, "김철수", nullptr);
    lxw_datetime birth{1985, 3, 7, 0, 0, 0};
    worksheet_write_datetime(ws, 1, 2, &birth, date);
    worksheet_write_number(ws, 1, 3, 1234.5, nullptr);
    // The last argument is the result stored beside the formula, 2 x 1234.5 = 2469. The reader is
    // expected to return this stored value.
    worksheet_write_formula_num(ws, 1, 4, "=D2*2", nullptr, 2469);
    worksheet_write_boolean(ws, 1, 5, 1, nullptr);
    lxw_datetime marry{2001, 10, 9, 0, 0, 0};
    worksheet_write_datetime(ws, 1, 6, &marry, koreanDate);
    // Row 3 empty; rows 4-5 hold a merged name.
    worksheet_merge_range(ws, 3, 1, 4, 1, "합친 칸", nullptr);
    worksheet_write_string(ws, 5, 1, "이영희", nullptr);
    worksheet_write_number(ws, 5, 3, 7, nullptr);
    // workbook_close() writes the file and frees the workbook with its sheets and formats. It has
    // to come before the file is read, and wb, ws and the formats must not be used after it.
    QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));

    xlsximport::Workbook book(path);
    QCOMPARE(book.sheetNames(), (QStringList{QStringLiteral("고객"), QStringLiteral("동물")}));
    const SourceTable t = book.sheet(0);
    QCOMPARE(t.headerLine, 1);
    QCOMPARE(t.header.size(), 7);
    QCOMPARE(t.header[0], QStringLiteral("고객번호"));
    QCOMPARE(rowsOf(t), (QStringList{QStringLiteral("2:00012|김철수|1985-03-07|1234.5|2469|TRUE|2001-10-09"),
                                     QStringLiteral("4:|합친 칸|||||"), QStringLiteral("6:|이영희||7|||")}));
    QCOMPARE(problemLines(t.problems), (QList<int>{4, 5}));
    QVERIFY(t.problems[0].text.contains(QStringLiteral("병합된 셀(B4:B5)")));

    // The second sheet is empty: said, not an empty import.
    QVERIFY_THROWS_EXCEPTION(store::Error, book.sheet(1));
}

void TstImport::xlsxFormulaWithoutValue()
{
    // A workbook written by a program that does not store formula results.
    QTemporaryDir parts;
    // Each call closes its file on return, so the parts are complete when they are zipped below.
    auto put = [&](const QString& name, const QByteArray& text) {
        QFile f(parts.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    put(QStringLiteral("wb"),
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    put(QStringLiteral("rels"),
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"x\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    // Row 2 has a name split into two text runs, which must be joined, and a formula without a
    // stored result. Row 3 stores an error value. Row 4 has a formula with its result and is the
    // one that reads without a problem.
    put(QStringLiteral("sheet"),
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>성명</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>금액</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><r><t>김</t></r><r><t>철수</t></r></is></c><c r=\"B2\"><f>1+1</f></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>이영희</t></is></c><c r=\"B3\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>박</t></is></c><c r=\"B4\"><f>2+2</f><v>4</v></c></row>"
        "</sheetData></worksheet>");
    const QString path = m_shop->home->file(QStringLiteral("formula.xlsx"));
    ziparchive::write(path, {{parts.filePath(QStringLiteral("wb")), QStringLiteral("xl/workbook.xml"), {}},
                             {parts.filePath(QStringLiteral("rels")), QStringLiteral("xl/_rels/workbook.xml.rels"), {}},
                             {parts.filePath(QStringLiteral("sheet")), QStringLiteral("xl/worksheets/sheet1.xml"), {}}});
    const SourceTable t = xlsximport::Workbook(path).sheet(0);
    QCOMPARE(rowsOf(t), (QStringList{QStringLiteral("2:김철수|"), QStringLiteral("3:이영희|"), QStringLiteral("4:박|4")}));
    QCOMPARE(problemLines(t.problems), (QList<int>{2, 3}));
    QVERIFY2(t.problems[0].text.startsWith(QStringLiteral("수식")), qPrintable(t.problems[0].text));
    QVERIFY2(t.problems[1].text.contains(QStringLiteral("#DIV/0!")), qPrintable(t.problems[1].text));

    // The rows of a problem never reach the shop.
    const Plan plan = prepare(Target::Customers, t, suggestMapping(Target::Customers, t.header));
    QVERIFY(!plan.clean());
    QVERIFY_THROWS_EXCEPTION(store::Error, write(plan));
    QCOMPARE(connectionCount(QStringLiteral("Gomast")), 0);
}

void TstImport::xlsxNotWorkbook_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("zip");
    QTest::newRow("CSV text") << QByteArray("성명,전화\n김,1\n") << false;
    // Begins with the compound-file signature of the old .xls format. The length is given because
    // of the zero bytes at the end.
    QTest::newRow("old binary sheet") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12) << false;
    // This one is a readable archive, so the refusal has to come from the workbook part not being
    // there.
    QTest::newRow("zip without a workbook") << QByteArray("hello") << true;
}

void TstImport::xlsxNotWorkbook()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, zip);
    const QString raw = m_shop->home->file(QStringLiteral("raw.txt"));
    QFile f(raw);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QString path = raw;
    if (zip) {
        path = m_shop->home->file(QStringLiteral("other.xlsx"));
        ziparchive::write(path, {{raw, QStringLiteral("readme.txt"), {}}});
    }
    // The constructor alone must refuse the file. No sheet is asked for.
    try {
        xlsximport::Workbook book(path);
        QFAIL("a file that is no workbook was read");
    } catch (const store::Error& e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("엑셀 파일(.xlsx)이 아닙니다.")), qPrintable(e.text()));
    }
}

void TstImport::problemsByLine_data()
{
    // Each text in "says" must appear in the problem at the same position, so the order matters.
    // The list may be shorter than "lines", and then the remaining problems are checked by line
    // only.
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QStringList>("says");

    const auto C = int(Target::Customers);
    const auto P = int(Target::Pets);
    QTest::newRow("missing name") << C << QStringLiteral("고객번호,성명\n5,김\n6,  \n") << QList<int>{3}
                                  << QStringList{QStringLiteral("성명이 비어 있습니다.")};
    // 1985-02-30 has the right form but is no real day. 20200101 and 1985.3.7 are accepted
    // spellings, so each line has a single problem.
    QTest::newRow("bad dates") << C << QStringLiteral("성명,생일,등록일\n김,1985-02-30,20200101\n이,1985.3.7,어제\n")
                               << QList<int>{2, 3} << QStringList{QStringLiteral("'1985-02-30'"), QStringLiteral("'어제'")};
    // Lengths are counted in windows-949 bytes: eleven syllables of two bytes make 22, against 20
    // allowed. The emoji has no windows-949 code at all.
    QTest::newRow("over-long and unencodable texts")
        << C << QStringLiteral("성명,직업\n가나다라마바사아자차카,x\n김,🐶\n") << QList<int>{2, 3}
        << QStringList{QStringLiteral("22바이트, 20바이트까지"), QStringLiteral("'🐶'")};
    QTest::newRow("not numbers") << C << QStringLiteral("성명,매출금액,나이\n김,\"1,000\",3\n이,천원,3\n박,1,3.5\n")
                                 << QList<int>{3, 4} << QStringList{QStringLiteral("'천원'"), QStringLiteral("'3.5'")};
    QTest::newRow("duplicate numbers, in the file and in the shop")
        << C << QStringLiteral("고객번호,성명\n7,김\n00000007,이\n1,박\nA1,최\n") << QList<int>{3, 4, 5}
        << QStringList{QStringLiteral("2번째 줄에도"), QStringLiteral("이미 등록된 고객(기존)"), QStringLiteral("숫자가 아닙니다")};
    QTest::newRow("name column not chosen") << C << QStringLiteral("고객번호,전화\n9,2\n") << QList<int>{0}
                                            << QStringList{QStringLiteral("성명 (Name)에 해당하는 열을 고르세요.")};
    QTest::newRow("pets: unknown customer, no name, no number")
        << P << QStringLiteral("고객번호,동물명\n1,초코\n2,보리\n1,\n,콩이\n") << QList<int>{3, 4, 5}
        << QStringList{QStringLiteral("고객번호 00002인 고객이 없습니다."), QStringLiteral("동물명이 비어 있습니다."),
                       QStringLiteral("고객번호가 비어 있습니다.")};
}

void TstImport::problemsByLine()
{
    QFETCH(int, target);
    QFETCH(QString, csv);
    QFETCH(QList<int>, lines);
    QFETCH(QStringList, says);
    // Customer 00001 is what the duplicate row collides with and what the first pet belongs to.
    addCustomer(QStringLiteral("00001"), QStringLiteral("기존"));
    const Target t = Target(target);
    // Customers already has one row, so the test compares with the count before and not with zero.
    const int before = connectionCount(tableName(t));

    const Plan plan = prepareCsv(t, csv);
    QCOMPARE(problemLines(plan.problems), lines);
    for (int i = 0; i < says.size(); ++i)
        QVERIFY2(plan.problems[i].text.contains(says[i]), qPrintable(problemsText(plan.problems)));
    // write() must refuse the plan by itself, even when its caller has not looked at clean().
    try {
        write(plan);
        QFAIL("a plan with problems was written");
    } catch (const store::Error& e) {
        QVERIFY(e.text().contains(QStringLiteral("가져오지 않았습니다")));
    }
    QCOMPARE(connectionCount(tableName(t)), before);
}

void TstImport::cleanCustomers()
{
    // The width decides how numbers from the file are padded: with 5, the file's 10 is stored as
    // 00010.
    QCOMPARE(customer::numberWidth(), 5);   // a new shop's numbers
    addCustomer(QStringLiteral("00003"), QStringLiteral("기존"));
    const Plan plan = prepareCsv(Target::Customers, QStringLiteral("성명,고객번호,생일,자택전화,매출금액,발송\n"
                                                                   "김철수,,1985.3.7,02-123-4567,\"1,000\",\n"
                                                                   "이영희,10,,,,안함\n"
                                                                   "박민수,,19991231,,,\n"));
    QVERIFY2(plan.clean(), qPrintable(problemsText(plan.problems)));
    // Counts the rows that need a number from the program: 김철수 and 박민수, but not 이영희, who brings
    // 10.
    QCOMPARE(plan.newNumbers, 2);
    QCOMPARE(write(plan), 3);

    // Numbers after the shop's last one and the file's highest, in file order;
    // what the file leaves out as a new customer gets it.
    const auto rows = connectionRows(QStringLiteral(
        "SELECT Gono, Name, BirthDay, bEm, ybirthDay, Nai, Tel1, Tel11, Tel12, Tel13, Outpay, Incount, IssueCnt, "
        "MiPay, BonusJanPay, FirstDate, LastDate, Dmto, Dmyn FROM Gomast WHERE Name <> '기존' ORDER BY No"));
    QCOMPARE(rows.size(), 3);
    // The shop's highest number is 3 and the file's is 10, so the first new number is 00011. The
    // age counts the birth year as one: 2026 - 1985 + 1 = 42. The phone number is stored whole and
    // also split at its hyphens, and the empty 발송 cell falls back to 발송함. The expected values rest
    // on the shop's day being 2026-12-15.
    QCOMPARE(rows[0], (QStringList{"00011", "김철수", "1985-03-07", "양", "2026-03-07", "42", "02-123-4567", "02", "123",
                                   "4567", "1000", "1", "0", "0", "0", "2026-12-15", "2026-12-15", "자택", "발송함"}));
    // Sorting by No gives the order of the file, so 00010 stands between 00011 and 00012. Without
    // a birthday the calendar field stays empty too.
    QCOMPARE(rows[1].mid(0, 4), (QStringList{"00010", "이영희", "", ""}));
    QCOMPARE(rows[1].last(), QStringLiteral("안함"));
    // The second new number follows on as 00012, and the age is 2026 - 1999 + 1 = 28.
    QCOMPARE(rows[2].mid(0, 6), (QStringList{"00012", "박민수", "1999-12-31", "양", "2026-12-31", "28"}));
    // The customer list shows them without being reopened.
    QCOMPARE(Dm->DbGomast->recordCount(), 4);
}

void TstImport::cleanPets()
{
    addCustomer(QStringLiteral("00001"), QStringLiteral("김철수"));
    addCustomer(QStringLiteral("00002"), QStringLiteral("이영희"));
    const Plan plan = prepareCsv(Target::Pets, QStringLiteral("고객번호,동물명,종류,출생일,판매가\n"
                                                              "1,초코,푸들,2020/05/01,\"350,000\"\n"
                                                              "00000002,보리,진돗개,,\n"));
    QVERIFY2(plan.clean(), qPrintable(problemsText(plan.problems)));
    QCOMPARE(write(plan), 2);
    // The file has no customer name, so Name must come from the customer the number points to.
    // 00000002 finds 00002. A pet's age is counted without the extra year, 2026 - 2020 = 6, and an
    // empty birthday or price stays empty instead of becoming 0.
    const auto rows = connectionRows(QStringLiteral("SELECT Gono, Name, PetName, PetKinds, BirthDay, Nai, SalesPay FROM Pet ORDER BY No"));
    QCOMPARE(rows, (QList<QStringList>{{"00001", "김철수", "초코", "푸들", "2020-05-01", "6", "350000"},
                                       {"00002", "이영희", "보리", "진돗개", "", "", ""}}));
}

void TstImport::failureMidwayWritesNothing()
{
    QString csv = QStringLiteral("성명\n");
    for (int i = 1; i <= 1000; ++i)
        csv += QStringLiteral("고객%1\n").arg(i);
    const Plan plan = prepareCsv(Target::Customers, csv);
    QVERIFY(plan.clean());
    Dm->db()->exec(QStringLiteral("CREATE TRIGGER stop500 BEFORE INSERT ON Gomast "
                                  "WHEN (SELECT count(*) FROM Gomast) >= 499 BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    try {
        write(plan);
        QFAIL("the failing insert was not reported");
    } catch (const store::Error& e) {
        QVERIFY2(e.text().contains(QStringLiteral("501번째 줄")), qPrintable(e.text()));
    }
    // The 499 rows that went in before the failure must be gone from the table, and the open
    // customer list must not show them either.
    QCOMPARE(connectionCount(QStringLiteral("Gomast")), 0);
    QCOMPARE(Dm->DbGomast->recordCount(), 0);

    // With the cause gone the same plan goes in whole.
    Dm->db()->exec(QStringLiteral("DROP TRIGGER stop500"));
    // A failed write leaves the plan usable, including the numbers it gave out, so they still
    // start at 00001 and have no gap.
    QCOMPARE(write(plan), 1000);
    QCOMPARE(connectionRows(QStringLiteral("SELECT min(Gono), max(Gono) FROM Gomast"))[0],
             (QStringList{"00001", "01000"}));
}

void TstImport::ownExportMapsItself()
{
    // As the program's export writes a list: field names as titles, UTF-8
    // with a byte-order mark, RFC 4180 quoting.
    const QByteArray file = utf8Bom(QStringLiteral("No,Gono,Name,Juso11,Handphone,Outpay,Memo\r\n"
                                                   "1,00000005,김철수,\"서울, 종로구\",010-1234-5678,\"12,500\",\"첫 줄\r\n둘째 줄\"\r\n"));
    const SourceTable src = csvimport::read(file);
    const Mapping m = suggestMapping(Target::Customers, src.header);
    // The export's own record number, No, is left unmapped, so the shop gives its own. The other
    // titles match their field names exactly.
    QCOMPARE(m, (Mapping{"", "Gono", "Name", "Juso11", "Handphone", "Outpay", "Memo"}));
    const Plan plan = prepare(Target::Customers, src, m);
    QVERIFY2(plan.clean(), qPrintable(problemsText(plan.problems)));
    QCOMPARE(write(plan), 1);
    // The stored values show the way back: the number is cut to the shop's width, the thousands
    // comma is dropped, and the comma and the line break inside quotes survive.
    QCOMPARE(connectionRows(QStringLiteral("SELECT Gono, Name, Juso11, Outpay, Memo FROM Gomast"))[0],
             (QStringList{"00005", "김철수", "서울, 종로구", "12500", "첫 줄\r\n둘째 줄"}));

    // A mapping changed by hand comes back for the same header, not for another.
    const QStringList header{QStringLiteral("이름"), QStringLiteral("비고")};
    // Nothing has been remembered yet, so this is the plain suggestion: 이름 is known as a name, 비고
    // is not matched.
    QCOMPARE(rememberedMapping(Target::Customers, header), (Mapping{"Name", ""}));
    rememberMapping(Target::Customers, header, Mapping{"Name", "Chuimi"});
    // Now the stored choice wins over the suggestion, and 비고 goes to Chuimi.
    QCOMPARE(rememberedMapping(Target::Customers, header), (Mapping{"Name", "Chuimi"}));
    // The choice is tied to both the target and the full header. The same titles for pets, or the
    // first title alone for customers, get the suggestion again.
    QCOMPARE(rememberedMapping(Target::Pets, header), (Mapping{"", ""}));
    QCOMPARE(rememberedMapping(Target::Customers, QStringList{QStringLiteral("이름")}), (Mapping{"Name"}));
}

// Each file below is small or cheap to make; read whole and unchecked, each
// took gigabytes or minutes. Each is refused as too large, saying which limit.
void TstImport::hostileCsv_data()
{
    // Sizes are built from the constants in limits, so each input goes just past its limit. The
    // expected texts hold the numbers written out and must be changed along with the constants.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("what");
    QTest::newRow("one long line") << QByteArray("성명\n") + QByteArray(limits::kRecordChars + 10, 'a')
                                   << QStringLiteral("2번째 줄이");
    QTest::newRow("quote never closed over a long rest")
        << QByteArray("성명\n\"") + repeated("a\n", limits::kRecordChars / 2 + 10) << QStringLiteral("2번째 줄이");
    QTest::newRow("too many lines") << QByteArray("성명\n") + repeated("a\n", limits::kRows + 1)
                                    << QStringLiteral("줄이 100,000개를");
    // n commas separate n + 1 cells, so the header is one column wider than allowed.
    QTest::newRow("wider than XFD") << QByteArray("성명") + QByteArray(limits::kColumns, ',')
                                    << QStringLiteral("1번째 줄의 열이");
    // Each line has 1000 commas and so 1001 cells. With 2,000,000 values allowed that makes 2001
    // lines, or 2,003,001 cells, while the line count and width stay far below their own limits.
    QTest::newRow("too many values") << repeated("a" + QByteArray(1000, ',') + "\n", int(limits::kCells / 1000) + 1)
                                     << QStringLiteral("값이 2,000,000개를");
}

void TstImport::hostileCsv()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, what);
    expectTooLarge([&] { csvimport::read(bytes); }, what);
}

void TstImport::hostileWorkbook_data()
{
    // Each text carries its own closing sheetData tag, as workbookFrom() expects.
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QString>("what");
    const QByteArray title = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>성명</t></is></c></row>";
    // Twelve letters stand for a column beyond 9 x 10^16, which does not fit a 32-bit integer. The
    // reference has to be refused before such a number is used as a column.
    QTest::newRow("twelve-letter reference")
        << title + "<row r=\"2\"><c r=\"AAAAAAAAAAAA2\"><v>1</v></c></row></sheetData>" << QStringLiteral("AAAAAAAAAAAA2");
    // ZZZZZZ is column 321,272,406. Two cells in the file would ask for a header of that width if
    // the gap were filled.
    QTest::newRow("header out to ZZZZZZ")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>성명</t></is></c><c r=\"ZZZZZZ1\" "
                      "t=\"inlineStr\"><is><t>x</t></is></c></row></sheetData>")
        << QStringLiteral("ZZZZZZ1");
    // Cells without a reference take the next column. XFD is the last one a sheet has, so the
    // extra cell would be XFE2, and the error uses that name although the file never mentions it.
    QTest::newRow("cells without references past XFD")
        << title + "<row r=\"2\">" + repeated("<c><v>1</v></c>", limits::kColumns + 1) + "</row></sheetData>"
        << QStringLiteral("XFE2");
    // The row number is larger than a 32-bit integer can hold, and the error repeats it as the
    // file has it.
    QTest::newRow("row past the last")
        << title + "<row r=\"99999999999\"><c><v>1</v></c></row></sheetData>" << QStringLiteral("99999999999");
    QTest::newRow("merge of two billion rows")
        << title + "</sheetData><mergeCells><mergeCell ref=\"A1:A2000000000\"/></mergeCells>"
        << QStringLiteral("A1:A2000000000");
    // Each range ends on the last row a sheet can have and covers 1,048,575 rows. Three of them
    // add up to more than three million, from under a hundred bytes of text.
    QTest::newRow("merges over a million rows")
        << title + "</sheetData><mergeCells>" + repeated("<mergeCell ref=\"A2:B1048576\"/>", 3) + "</mergeCells>"
        << QStringLiteral("병합된 셀이");
    QTest::newRow("too many lines")
        << title + repeated("<row><c><v>1</v></c></row>", limits::kRows + 1) + "</sheetData>"
        << QStringLiteral("줄이 100,000개를");
    // A wide header costs a cell per row in every row under it.
    QTest::newRow("wide header over many rows")
        << "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>성명</t></is></c><c r=\"XFD1\" t=\"inlineStr\"><is><t>x</t></is></c></row>"
               + repeated("<row><c><v>1</v></c></row>", 200) + "</sheetData>"
        << QStringLiteral("값이 2,000,000개를");
}

void TstImport::hostileWorkbook()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QString, what);
    const QString path = workbookFrom(m_shop->home->file(QStringLiteral("hostile.xlsx")), sheet);
    // Opening and reading are both inside the call, so it does not matter which of the two meets
    // the limit.
    expectTooLarge([&] { xlsximport::Workbook(path).sheet(0); }, what);
}

void TstImport::unusedPartsAreNotRead()
{
    // Parts no sheet needs are never unpacked: a damaged picture or a huge
    // unused sheet does not stop the list, and costs nothing.
    QByteArray noise(256 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run. The top byte of each step is taken because
    // the low bits of such a generator repeat after a short cycle.
    quint32 seed = 7;
    for (char& c : noise)
        c = char((seed = seed * 1103515245u + 12345u) >> 24);
    const QString path = workbookFrom(m_shop->home->file(QStringLiteral("parts.xlsx")),
                                      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>성명</t></is></c></row>"
                                      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row></sheetData>",
                                      "<si><t>김철수</t></si>", {{QStringLiteral("xl/media/noise.xml"), noise}});
    // Noise does not compress: its bytes stand in the archive as they are,
    // so spoiling some spoils that part alone.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray zip = f.readAll();
    // Looks for 32 bytes of the noise from its middle. If the part had been compressed after all
    // they would not be found, and the next check stops the test before anything is spoilt.
    const qsizetype at = zip.indexOf(noise.mid(100000, 32));
    QVERIFY(at > 0);
    // Inverting the bits changes every one of the 32 bytes, so unpacking this part would fail its
    // checksum.
    for (int i = 0; i < 32; ++i)
        zip[at + i] = char(~zip[at + i]);
    // The length is unchanged, so writing from the start replaces the file in place and the
    // archive's offsets still hold.
    QVERIFY(f.seek(0));
    QCOMPARE(f.write(zip), zip.size());
    f.close();
    // The shared string is read correctly, so the damage went unnoticed because the noise part was
    // never opened.
    QCOMPARE(rowsOf(xlsximport::Workbook(path).sheet(0)), QStringList{QStringLiteral("2:김철수")});

    // The parts a sheet needs count against the ceiling by what they unpack to.
    const QByteArray strings = repeated("<si><t>" + QByteArray(1000, 'a') + "</t></si>",
                                        int(limits::kWorkbookBytes / 1000) + 1);
    const QString big = workbookFrom(m_shop->home->file(QStringLiteral("big.xlsx")),
                                     "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>", strings);
    // The archive stays under 1 MB because the text is so repetitive. Its size on disk therefore
    // gives no hint of what it unpacks to.
    QVERIFY(QFileInfo(big).size() < 1024 * 1024);
    // The constructor alone must refuse it, before a sheet is asked for.
    expectTooLarge([&] { xlsximport::Workbook{big}; }, QStringLiteral("64 MB"));
}

void TstImport::workbookEscapes_data()
{
    // "text" is what the workbook part holds, "value" what the cell must read as. An escape is
    // _xHHHH_, with four hex digits for one UTF-16 unit.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::newRow("CR LF") << QStringLiteral("첫줄_x000D_\n둘째") << QStringLiteral("첫줄\r\n둘째");
    // _x005F_ stands for the underscore itself. The result must not be scanned again, or the
    // _x0041_ that comes out would turn into A.
    QTest::newRow("escaped underscore") << QStringLiteral("_x005F_x0041_") << QStringLiteral("_x0041_");
    // The first escape's closing underscore is not shared with the next one, which brings its own.
    QTest::newRow("lower-case hex, two in a row") << QStringLiteral("a_x000d__x000a_b") << QStringLiteral("a\r\nb");
    // A character beyond 16 bits takes two escapes, and the halves must end up side by side to
    // form U+1F436.
    QTest::newRow("surrogate pair") << QStringLiteral("_xD83D__xDC36_") << QStringLiteral("\U0001F436");
    // Too few digits, letters that are not hex, no closing underscore and a cut-off start: each
    // stays exactly as written.
    QTest::newRow("not escapes") << QStringLiteral("_x12_ _xGGGG_ _x0041 a_x") << QStringLiteral("_x12_ _xGGGG_ _x0041 a_x");
}

void TstImport::workbookEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    QCOMPARE(xlsximport::unescaped(text), value);
    // In shared, inline and formula texts alike.
    const QByteArray t = text.toHtmlEscaped().toUtf8();
    // The same text goes in three ways: A2 by index into the shared strings, B2 inline, C2 as a
    // formula's stored text result. It is escaped for XML first, so the markup stays well formed
    // whatever the row contains.
    const QString path = workbookFrom(
        m_shop->home->file(QStringLiteral("escapes.xlsx")),
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>b</t></is></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t>c</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>" + t
            + "</t></is></c><c r=\"C2\" t=\"str\"><f>A2</f><v>" + t + "</v></c></row></sheetData>",
        "<si><t xml:space=\"preserve\">" + t + "</t></si>");
    const SourceTable s = xlsximport::Workbook(path).sheet(0);
    QCOMPARE(s.rows.size(), 1);
    QCOMPARE(s.rows[0].cells, (QStringList{value, value, value}));
}

void TstImport::readsCanBeCalledOff()
{
    const QString csv = m_shop->home->file(QStringLiteral("list.csv"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 50,000 rows stay below the limit of 100,000 and are enough for several progress reports.
    f.write(QByteArray("성명\n") + repeated("김철수\n", 50000));
    f.close();
    const QString book = workbookFrom(m_shop->home->file(QStringLiteral("list.xlsx")),
                                      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>성명</t></is></c></row></sheetData>");

    QList<int> seen;
    ReadControl control;
    control.progress = [&seen](int p) { seen << p; };
    // The control is passed without a cancel flag here, so the read must run to its end and return
    // every row.
    QCOMPARE(csvimport::readFile(csv, control).rows.size(), 50000);
    QVERIFY(seen.size() > 2);
    // Progress may repeat a value but must not go back. The scale ends at 1000, not 100, and the
    // last report has to lie in its upper half.
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    QVERIFY(seen.last() > 500 && seen.last() <= 1000);

    // The flag is set before any read starts, so each reader has to look at it at least once, even
    // for a workbook of one cell. The control holds only a pointer, so the flag must outlive the
    // reads.
    std::atomic<bool> cancel{true};
    control.cancel = &cancel;
    QVERIFY_THROWS_EXCEPTION(Cancelled, csvimport::readFile(csv, control));
    QVERIFY_THROWS_EXCEPTION(Cancelled, xlsximport::Workbook(book, control));
    // Opened without the control, so that the cancellation below can only come from sheet().
    xlsximport::Workbook opened(book);
    QVERIFY_THROWS_EXCEPTION(Cancelled, opened.sheet(0, control));
}

QTEST_GUILESS_MAIN(TstImport)
#include "tst_import.moc"
