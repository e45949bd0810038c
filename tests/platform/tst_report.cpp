// The report engine: layout of bands over rows, masks, PDF text, barcodes,
// pictures and the preview.
#include "ShopFixture.h"
#include "base/Clock.h"
#include "platform/Prompter.h"
#include "platform/report/Format.h"
#include "platform/report/PdfJoin.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/Sources.h"
#include "platform/report/uPreview.h"
#include "store/Error.h"
#include "store/Table.h"
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace report;

namespace {

// Texts come back in the order the layout placed them, with barcodes and pictures skipped. Several
// tests below compare the list as a whole, so this order matters to them.
QStringList textsOf(const Page& p)
{
    QStringList out;
    for (const Item& it : p.items)
        if (it.kind == Item::Text)
            out << it.text;
    return out;
}

// Pages (1-based) that hold the text.
QList<int> pagesWith(const Document& d, const QString& text)
{
    // The match is against the whole text of an item, not a part of it, and a page is listed once
    // even if the text stands on it twice. An empty list means the text is nowhere.
    QList<int> out;
    for (int i = 0; i < d.pages.size(); ++i)
        if (textsOf(d.pages[i]).contains(text))
            out << i + 1;
    return out;
}

// Gives the first match in page order, or null if there is none. The pointer leads into the
// document's own items, so the document has to outlive it; don't pass the result of layout()
// directly and keep the pointer.
const Item* findText(const Document& d, const QString& text)
{
    for (const Page& p : d.pages)
        for (const Item& it : p.items)
            if (it.kind == Item::Text && it.text == text)
                return &it;
    return nullptr;
}

QString money(double v) { return formatValue(v, QStringLiteral(",0;-,0")); }

// Two groups of a cash book: account "101" with 60 lines, "202" with 40.
QList<QVariantMap> cashRows()
{
    // The expected texts in groupedLayout follow from these numbers. Account 101 takes in 1000 ×
    // (1 + 2 + … + 60) = 1,830,000, and 202 pays out 40 × 500 = 20,000, which leaves 1,810,000.
    // The rows are already in order of Code, so the group changes just once, after row 60.
    QList<QVariantMap> rows;
    for (int i = 0; i < 100; ++i) {
        const bool first = i < 60;
        rows << QVariantMap{{"Code", first ? "101" : "202"},
                            {"Name", first ? QString("현금매출") : QString("임대료")},
                            {"GDate", QDate(2026, 1, 1).addDays(i).toString("yyyy-MM-dd")},
                            {"Inpay", first ? 1000.0 * (i + 1) : 0.0},
                            {"Outpay", first ? 0.0 : 500.0}};
    }
    return rows;
}

// The ledger by account, as the cash book's definitions will be written.
void defineLedger(Report& r, bool footerLastOnly)
{
    r.page(QPageSize::A4, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)).title("계정별 원장");
    r.pageHeader().height(10).text({0, 0, 100, 8}, "계정별 원장", Left, {14, true}).pageNumber({150, 0, 40, 8});
    r.title().height(15).text({0, 0, 190, 12}, "현 금   출 납 부", Center, {16, true});
    r.columnHeader().height(8).text({0, 0, 20, 7}, "번호").text({20, 0, 30, 7}, "년월일").text({140, 0, 50, 7}, "수입", Right);
    // The group is opened by the value of Code. A row whose Code differs from the one before
    // closes the old group and starts a new one, so the source has to deliver its rows sorted by
    // that field.
    r.groupHeader("Code").height(8).expr({0, 0, 190, 7}, [](const Context& c) {
        return "계정코드:" + c.text("Code") + " 계정명:" + c.text("Name");
    });
    // Totals are declared under a name and a span, and the bands below read them back by that
    // name. "groupLines" doubles as the running number of a line and as the count in the group's
    // footer, which works because the detail band shows it while counting is still under way.
    r.count("groupLines", Reset::Group).sum("groupIn", "Inpay", Reset::Group);
    r.count("lines", Reset::Report).sum("in", "Inpay", Reset::Report).sum("out", "Outpay", Reset::Report);
    r.count("pageLines", Reset::Page);
    r.detail()
        .height(6)
        .expr({0, 0, 20, 6}, [](const Context& c) { return QString::number(c.count("groupLines")); })
        .field({20, 0, 30, 6}, "GDate", "yyyy.mm.dd")
        .field({140, 0, 50, 6}, "Inpay", ",0;-,0", Right);
    // The footer still has to see the group that has just ended: "소계 101 총 60 건" needs both the
    // code and the count from before the change to 202.
    r.groupFooter().height(8).expr({0, 0, 190, 7}, [](const Context& c) {
        return QString("소계 %1 총 %2 건 수입소계 %3")
            .arg(c.text("Code"))
            .arg(c.count("groupLines"))
            .arg(formatValue(c.sum("groupIn"), "##,###,##0"));
    });
    // The balance isn't a total of its own; it is worked out here from the two report sums,
    // 1,830,000 - 20,000 for the rows of cashRows().
    r.summary().height(12).expr({0, 0, 190, 10}, [](const Context& c) {
        return QString("총 %1 건 수입합계 %2 지출합계 %3 잔금합계 %4")
            .arg(c.count("lines"))
            .arg(money(c.sum("in")), money(c.sum("out")), money(c.sum("in") - c.sum("out")));
    });
    r.pageFooter().height(10).expr({0, 0, 190, 8}, [](const Context& c) {
        return QString("쪽 줄수 %1").arg(c.count("pageLines"));
    });
    r.pageFooterOnLastPageOnly(footerLastOnly);
}

// Looks for the program on the search path. Tests that need an outside tool skip themselves when
// this is false, rather than fail.
bool hasTool(const char* name) { return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty(); }

QString pdfText(const QString& pdf)
{
    QProcess p;
    // The final "-" sends the text to standard output instead of a file, and the encoding has to
    // be UTF-8 to match the conversion below. If the tool fails or runs out of time, the text is
    // short or empty and the caller's comparison fails.
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF's text page by page (pdftotext ends each page with a form feed).
QStringList pdfPages(const QString& pdf)
{
    // Three pages give "a\fb\fc\f", which splits into four pieces with an empty one at the end.
    // Just that one piece is dropped, so a blank last page, which has its own form feed, still
    // counts as a page.
    QStringList pages = pdfText(pdf).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QByteArray fileBytes(const QString& path)
{
    // A file that can't be opened gives an empty array, which the callers' checks of page count or
    // joining then turn down.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pages that each say which document and page they are.
Document labelledPages(const QString& name, int pages)
{
    // An A5 page is 210 mm high, 190 mm inside these margins. One band of 120 mm fits and a second
    // does not, so the number of rows is the number of pages.
    Report r;
    r.page(QPageSize::A5, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)).title(name);
    r.detail().height(120).expr({0, 0, 120, 8}, [name](const Context& c) { return name + QString(" 쪽 %1").arg(c.page()); });
    QList<QVariantMap> rows;
    for (int i = 0; i < pages; ++i)
        rows << QVariantMap{{"n", i}};
    ListSource src(rows);
    return r.layout(src);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named like a test with "_data" at its end
// supplies the rows that test is repeated for. The class has no fields: a test builds its own
// report, source and document, so tests can be added or run singly. What they share is the pinned
// clock.
class TstReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Documents carry the time they were printed. With the clock held still, pdfKeepsTheTexts can
    // look for exactly "2026-12-15 10:30:05".
    void initTestCase() { Clock::pin(QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5))); }
    void cleanupTestCase() { Clock::unpin(); }

    // Group headers and footers with counts and sums that restart per group,
    // report totals, the page header on every page and the page footer with
    // its page's line count, on every page or only on the last.
    void groupedLayout_data()
    {
        QTest::addColumn<bool>("footerLastOnly");
        QTest::newRow("footer on every page") << false;
        QTest::newRow("footer on the last page only") << true;
    }
    void groupedLayout()
    {
        QFETCH(bool, footerLastOnly);
        Report r;
        defineLedger(r, footerLastOnly);
        ListSource src(cashRows());
        const Document d = r.layout(src);
        const int n = d.pageCount();
        // With three pages or more there is a page that is neither first nor last, where the rules
        // for headers and footers differ. The lines alone ensure it: 277 mm holds at most 46 lines
        // of 6 mm, and there are 100.
        QVERIFY2(n >= 3, qPrintable(QString::number(n)));

        // Every page: the header (with "page / pages"); the title only on the first.
        for (int p = 1; p <= n; ++p) {
            // The number of pages is known once all bands are placed, yet the text of the first
            // page must already hold it, for example "1 / 3".
            QVERIFY(textsOf(d.pages[p - 1]).contains(QString("%1 / %2").arg(p).arg(n)));
            QCOMPARE(pagesWith(d, "계정별 원장").contains(p), true);
            // Exactly one per page: a new group in the middle of a page must not print the column
            // titles again.
            QCOMPARE(textsOf(d.pages[p - 1]).count("년월일"), 1);
        }
        QCOMPARE(pagesWith(d, "현 금   출 납 부"), QList<int>{1});

        // Each group's header, numbering from 1, and footer with its own count and sum.
        QCOMPARE(d.pages[0].items.isEmpty(), false);
        QVERIFY(findText(d, "계정코드:101 계정명:현금매출"));
        QVERIFY(findText(d, "계정코드:202 계정명:임대료"));
        QVERIFY(findText(d, "소계 101 총 60 건 수입소계 1,830,000"));
        // The zero is what shows that the sum was reset: had it run on from account 101, it would
        // read 1,830,000 here.
        QVERIFY(findText(d, "소계 202 총 40 건 수입소계 0"));
        QVERIFY(findText(d, "총 100 건 수입합계 1,830,000 지출합계 20,000 잔금합계 1,810,000"));
        // The running number restarts: "1" twice, "60" once, "61" never.
        int ones = 0, sixties = 0, sixtyOnes = 0;
        // Whole texts are compared, so amounts such as "1,000" or a page number such as "1 / 3"
        // don't count as a "1".
        for (const Page& p : d.pages)
            for (const QString& t : textsOf(p)) {
                ones += t == "1";
                sixties += t == "60";
                sixtyOnes += t == "61";
            }
        QCOMPARE(ones, 2);
        QCOMPARE(sixties, 1);
        QCOMPARE(sixtyOnes, 0);
        // Group B's header comes after A's footer, in reading order.
        const Item* footA = findText(d, "소계 101 총 60 건 수입소계 1,830,000");
        const Item* headB = findText(d, "계정코드:202 계정명:임대료");
        // The positions are measured from the top of a page, so they can be compared only when
        // both bands are on the same one; otherwise the page number decides.
        const int pageA = pagesWith(d, footA->text).first(), pageB = pagesWith(d, headB->text).first();
        QVERIFY(pageA < pageB || (pageA == pageB && footA->mm.top() < headB->mm.top()));

        // The page footer: its page's lines on every page (adding up to all
        // lines), or only once, on the last page.
        int footerPages = 0, linesInFooters = 0;
        for (int p = 0; p < n; ++p)
            for (const QString& t : textsOf(d.pages[p]))
                if (t.startsWith("쪽 줄수 ")) {
                    ++footerPages;
                    // "쪽 줄수 " is five characters long, so the number starts at index 5.
                    linesInFooters += t.mid(5).toInt();
                    if (footerLastOnly)
                        QCOMPARE(p, n - 1);
                }
        // Counting pages with a footer also catches a footer that is missing where it is due,
        // which the check of its place in the loop above can't notice.
        QCOMPARE(footerPages, footerLastOnly ? 1 : n);
        if (!footerLastOnly)
            QCOMPARE(linesInFooters, 100);

        // Nothing outside the printable area, and no two bands on top of each other.
        const QRectF area = r.printableMm();
        for (const Page& p : d.pages) {
            QList<QRectF> rows;
            for (const Item& it : p.items) {
                // Positions are sums of doubles, so a thousandth of a millimetre is allowed for
                // rounding.
                QVERIFY2(area.adjusted(-0.001, -0.001, 0.001, 0.001).contains(it.mm), qPrintable(it.text));
                // In this report each band has one text that starts at the left margin, so these
                // rectangles stand for the bands, one apiece. A second text at x = 0 in any band
                // would be taken for an overlapping band.
                if (it.kind == Item::Text && it.mm.left() == area.left())
                    rows << it.mm;
            }
            // Sorted from top to bottom, it is enough to compare neighbours, whatever order the
            // items were placed in.
            std::sort(rows.begin(), rows.end(), [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
            for (int i = 1; i < rows.size(); ++i)
                QVERIFY(rows[i].top() >= rows[i - 1].bottom() - 0.001);
        }
    }

    // A band that does not fit the rest of the page moves to the next one:
    // 10 mm header + 26 lines of 10 mm fill 270 of the 277 mm.
    void bandsBreakToTheNextPage_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("headerOnFirst");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("summaryPage");
        // 10 mm of header, 25 lines and the summary come to 10 + 250 + 10 = 270 mm, within 277.
        QTest::newRow("summary fits") << 25 << true << 1 << 1;
        // With one more line the page is filled to 270 mm, and the summary would end at 280. It
        // moves to page 2 by itself, without a line to go with it.
        QTest::newRow("summary moves") << 26 << true << 2 << 2;
        QTest::newRow("lines break") << 27 << true << 2 << 2;
        // Pages 1 to 3 take 26 lines each, 78 together. The last 22 leave room for the summary on
        // page 4: 10 + 220 + 10 = 240 mm.
        QTest::newRow("four pages") << 100 << true << 4 << 4;
        // Without the header 27 lines fill 270 mm, so all of them stay on page 1 and the summary
        // alone goes over.
        QTest::newRow("no header on page 1: one more line") << 27 << false << 2 << 2;
        QTest::newRow("no header on page 1: 28 break") << 28 << false << 2 << 2;
    }
    void bandsBreakToTheNextPage()
    {
        QFETCH(int, rows);
        QFETCH(bool, headerOnFirst);
        QFETCH(int, pages);
        QFETCH(int, summaryPage);
        Report r;
        r.page(QPageSize::A4, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)).pageHeaderOnFirstPage(headerOnFirst);
        r.pageHeader().height(10).text({0, 0, 50, 8}, "머리");
        r.detail().height(10).field({0, 0, 30, 8}, "n");
        r.summary().height(10).text({0, 0, 30, 8}, "끝");
        QList<QVariantMap> list;
        for (int i = 1; i <= rows; ++i)
            list << QVariantMap{{"n", i}};
        ListSource src(list);
        const Document d = r.layout(src);
        QCOMPARE(d.pageCount(), pages);
        QCOMPARE(pagesWith(d, "끝"), QList<int>{summaryPage});
        // Leaving out the header concerns page 1 alone; the pages after it still have theirs.
        QCOMPARE(pagesWith(d, "머리").size(), headerOnFirst ? pages : pages - 1);
        QCOMPARE(pagesWith(d, "머리").contains(1), headerOnFirst);
        // The first line that moves starts right under the next page's header.
        const int firstMoved = headerOnFirst ? 27 : 28;
        const QString moved = QString::number(firstMoved);
        QCOMPARE(pagesWith(d, moved), rows >= firstMoved ? QList<int>{2} : QList<int>{});
        // The top margin of 10 mm plus the header of 10 mm puts the line at 20 mm.
        if (rows >= firstMoved)
            QCOMPARE(findText(d, moved)->mm.top(), 20.0);
    }

    // A group total may be named before its group is opened; it still
    // restarts with every group header.
    void groupTotalNamedBeforeTheGroup()
    {
        Report r;
        // Declared before groupHeader() on purpose of this test: the report must tie the total to
        // the group when it runs, not when the total is named.
        r.count("n", Reset::Group);
        r.groupHeader("Code").height(6).field(Mm{0, 0, 30, 5}, "Code");
        r.detail().height(6).expr(Mm{0, 0, 30, 5}, [](const Context& c) { return QString("#%1").arg(c.count("n")); });
        ListSource src({{{"Code", "101"}}, {{"Code", "101"}}, {{"Code", "202"}}});
        const QStringList t = textsOf(r.layout(src).pages.first());
        // The texts in order show both things at once: the header comes before its lines, and the
        // count is back at 1 after "202".
        QCOMPARE(t, (QStringList{"101", "#1", "#2", "202", "#1"}));
    }

    void emptySourceKeepsHeadersAndZeroTotals()
    {
        Report r;
        defineLedger(r, true);
        // Without a row no group is ever opened, so neither its header nor its footer may appear,
        // while the bands that belong to the page or the report still do.
        ListSource src;
        const Document d = r.layout(src);
        QCOMPARE(d.pageCount(), 1);
        const QStringList t = textsOf(d.pages[0]);
        QVERIFY(t.contains("현 금   출 납 부"));
        QVERIFY(t.contains("년월일"));
        QVERIFY(t.contains("총 0 건 수입합계 0 지출합계 0 잔금합계 0"));
        // The single page is also the last one, so the footer limited to the last page is due
        // here.
        QVERIFY(t.contains("쪽 줄수 0"));
        // This is how the group header would read if it were printed with no row behind it.
        QVERIFY(!findText(d, "계정코드: 계정명:"));
        for (const QString& s : t)
            QVERIFY2(!s.startsWith("소계"), qPrintable(s));
    }

    // Label sheets: detail bands across the columns, then the next row; an
    // element left out keeps its label's place.
    void detailAcrossColumns()
    {
        Report r;
        // The width left by the margins is 210 - 5 - 2 = 203 mm, and five columns without a gap
        // are 40.6 mm wide each. The expected positions below are built from that width.
        r.page(QPageSize::A4, QPageLayout::Portrait, QMarginsF(5, 12, 2, 8)).columns(5, 0);
        // The condition applies to the element added just before it, not to the band, so the band
        // still takes up its column.
        r.detail().height(21.2).field({1, 10, 38, 4}, "Name").showIf([](const Context& c) {
            return c.value("Barcode").toString() != "0";
        });
        QList<QVariantMap> rows;
        for (int i = 0; i < 7; ++i)
            rows << QVariantMap{{"Name", QString("상품%1").arg(i)}, {"Barcode", i == 1 ? "0" : "880"}};
        ListSource src(rows);
        const Document d = r.layout(src);
        QCOMPARE(d.pageCount(), 1);
        QVERIFY(!findText(d, "상품1"));
        // The left margin 5 plus 1 inside the label, and the top margin 12 plus 10.
        QCOMPARE(findText(d, "상품0")->mm.topLeft(), QPointF(6, 22));
        QCOMPARE(findText(d, "상품4")->mm.left(), 5 + 4 * 40.6 + 1);
        // The sixth label opens the second row. If the hidden 상품1 had given up its place, this one
        // would have slid into the fifth column of the first row.
        QCOMPARE(findText(d, "상품5")->mm.topLeft(), QPointF(6, 12 + 21.2 + 10));
        QCOMPARE(findText(d, "상품6")->mm.left(), 5 + 40.6 + 1);
    }

    // Long texts are broken at spaces into the lines the cell holds, or
    // cut with "…" on one line, measured the same on every device.
    void textFitsItsCell()
    {
        Report r;
        const QString longText = "분양 계약서의 본문은 여러 줄로 나뉘어 인쇄되어야 하며 칸을 넘지 않아야 합니다";
        // The same text goes into two cells: one 20 mm high that may wrap, and one without wrap()
        // that has to cut it. wrap() applies to the field before it.
        r.detail().height(30).field({0, 0, 40, 20}, "t").wrap().field({0, 22, 40, 6}, "t");
        ListSource src({QVariantMap{{"t", longText}}});
        const Document d = r.layout(src);
        const QList<Item>& items = d.pages[0].items;
        QCOMPARE(items.size(), 2);
        // The layout stores the broken text with line feeds in it, so the drawing side gets
        // finished lines and has no breaking of its own to decide.
        const QStringList lines = items[0].text.split('\n');
        QVERIFY2(lines.size() > 1, qPrintable(items[0].text));
        QCOMPARE(lines.join(' '), longText);   // nothing lost while it fits the height
        // Neither field names a font, so the default one is the right one to measure with. Widths
        // are in the layout's fixed dots, kDotsPerMm to a millimetre, and one dot is allowed for
        // rounding.
        const QFontMetricsF fm(qFont(Font{}));
        for (const QString& l : lines)
            QVERIFY2(fm.horizontalAdvance(l) <= 40 * kDotsPerMm + 1, qPrintable(l));
        QVERIFY(items[1].text.endsWith(QString::fromUtf8("…")));
        // What stands before the "…" must be an unchanged beginning of the text.
        QVERIFY(longText.startsWith(items[1].text.chopped(1)));
    }

    void masks_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("shown");
        QTest::newRow("money") << QVariant(1234567.0) << ",0;-,0" << "1,234,567";
        QTest::newRow("money negative") << QVariant(-3000.0) << ",0;-,0" << "-3,000";
        // A half is rounded away from zero; rounding to the even neighbour would give 1,234.
        QTest::newRow("money rounds") << QVariant(1234.5) << ",0;-,0" << "1,235";
        QTest::newRow("analysis mask") << QVariant(-1234567) << "###,##0;-###,##0" << "-1,234,567";
        QTest::newRow("subtotal zero") << QVariant(0.0) << "##,###,##0" << "0";
        QTest::newRow("one decimal") << QVariant(1234.56) << "#,##0.0" << "1,234.6";
        // Text that reads as a number goes through the mask as one, while the text in the next row
        // is passed on as it is.
        QTest::newRow("number kept as text") << QVariant("25000") << ",0;-,0" << "25,000";
        QTest::newRow("not a number") << QVariant("현금") << ",0;-,0" << "현금";
        // Null shows as nothing, which keeps it apart from a real zero, shown as "0" by the same
        // mask.
        QTest::newRow("null") << QVariant() << ",0;-,0" << "";
        QTest::newRow("date text") << QVariant("2026-03-05") << "yyyy.mm.dd" << "2026.03.05";
        QTest::newRow("date") << QVariant(QDate(2026, 3, 5)) << "yyyy-mm-dd" << "2026-03-05";
        QTest::newRow("time text") << QVariant("09:07") << "hh:nn" << "09:07";
        // "mm" has two meanings: the month, here 03, until an hour has come before it, and the
        // minute, here 07, after that. "nn" is the minute wherever it stands.
        QTest::newRow("mm after hour") << QVariant("2026-03-05 09:07:02") << "yyyy-mm-dd hh:mm:ss" << "2026-03-05 09:07:02";
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 1))) << "yyyy-mm-dd hh:nn:ss"
                                       << "2026-12-15 23:59:01";
        // Text in single quotes is copied as it is, and a single "m" or "d" gives the number
        // without a leading zero.
        QTest::newRow("quoted") << QVariant("2026-03-05") << "yyyy'년 'm'월 'd'일'" << "2026년 3월 5일";
        // A date field left blank is no date, so its text comes back unchanged, spaces included.
        QTest::newRow("blank date") << QVariant("    -  -") << "yyyy.mm.dd" << "    -  -";
    }
    void masks()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, mask);
        QFETCH(QString, shown);
        QCOMPARE(formatValue(value, mask), shown);
    }

    // The PDF gives the same texts back: Korean with its spaces, masked
    // money, the won sign, dates and the print time.
    void pdfKeepsTheTexts()
    {
        if (!hasTool("pdftotext"))
            QSKIP("pdftotext is not installed");
        Report r;
        r.page(QPageSize::A4, QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)).title("현금 출납부");
        r.title().height(15).text({0, 0, 277, 12}, "현금 출납부 (3월 기간)", Center, {16, true});
        // The print time comes from the context, which has it from the pinned clock, so the
        // expected text is fixed.
        r.pageHeader().height(8).expr({0, 0, 100, 6}, [](const Context& c) {
            return formatDateTime(c.printed(), "yyyy-mm-dd hh:nn:ss");
        });
        r.detail()
            .height(7)
            .field({0, 0, 40, 6}, "GDate", "yyyy.mm.dd")
            .field({40, 0, 60, 6}, "Text")
            .field({100, 0, 40, 6}, "Pay", ",0;-,0", Right)
            .expr({150, 0, 40, 6}, [](const Context& c) { return QString::fromUtf8("₩") + c.text("Pay", "###,##0;-###,##0"); });
        ListSource src({QVariantMap{{"GDate", "2026-03-05"}, {"Text", "미용 매출 입금"}, {"Pay", 1234567.0}},
                        QVariantMap{{"GDate", "2026-03-06"}, {"Text", "사료 구입"}, {"Pay", -3000.0}}});
        const Document d = r.layout(src);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("cash.pdf");
        QString error;
        QVERIFY2(writePdf(d, pdf, &error), qPrintable(error));
        const QString text = pdfText(pdf);
        // The sign belongs to the masked number, so a negative amount reads "₩-3,000", with the
        // won sign in front.
        for (const char* want : {"현금 출납부 (3월 기간)", "2026-12-15 10:30:05", "2026.03.05", "미용 매출 입금", "1,234,567",
                                 "-3,000", "₩1,234,567", "₩-3,000"})
            QVERIFY2(text.contains(QString::fromUtf8(want)), qPrintable(QString::fromUtf8(want) + "\n" + text));

        // A folder that cannot be written gives a message, not a crash.
        QVERIFY(!writePdf(d, dir.filePath("no/such/dir/x.pdf"), &error));
        QVERIFY(error.startsWith("PDF 파일을 만들 수 없습니다."));
    }

    // A list long enough to be written by more than one writer (on two or
    // more cores) comes out as one PDF whose every page holds exactly the
    // lines the layout put on that page, in order, under its page number.
    void longPdfKeepsEveryLineOnItsPage()
    {
        if (!hasTool("pdftotext"))
            QSKIP("pdftotext is not installed");
        Report r;
        r.page(QPageSize::A4, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)).title("긴 목록");
        r.title().height(12).text({0, 0, 190, 10}, "긴 목록", Center, {14, true});
        r.pageFooter().height(6).pageNumber({0, 1, 190, 5});
        r.groupHeader("Code").height(7).expr({0, 0, 190, 6}, [](const Context& c) { return "거래처 " + c.text("Code"); },
                                             Left, {9, true});
        r.count("lines", Reset::Group);
        r.detail()
            .height(6)
            .field({0, 0, 30, 5}, "Label")
            .field({30, 0, 80, 5}, "Name")
            .field({150, 0, 40, 5}, "Pay", ",0;-,0", Right);
        r.groupFooter().height(7).expr({0, 0, 190, 6}, [](const Context& c) {
            return QString("소계 %1 총 %2건").arg(c.text("Code")).arg(c.count("lines"));
        });
        QList<QVariantMap> rows;
        // 250 lines per code make 24 groups, V01 to V24. The labels are unique and have five
        // digits, so a lost, doubled or misplaced line can be told by its label. The amounts are
        // spread from -20,000 to 79,999 and can be worked out again from the line's index.
        for (int i = 0; i < 6000; ++i)
            rows << QVariantMap{{"Code", QString("V%1").arg(i / 250 + 1, 2, 10, QChar('0'))},
                                {"Label", QString("L%1").arg(i, 5, 10, QChar('0'))},
                                {"Name", i % 3 ? QString("사료 %1kg").arg(i % 17) : QString("미용 용품")},
                                {"Pay", double((i * 7919) % 100000 - 20000)}};
        ListSource src(rows);
        const Document d = r.layout(src);
        // The body of a page is 277 - 6 = 271 mm, at most 45 lines of 6 mm, so 6000 lines need at
        // least 134 pages.
        QVERIFY2(d.pageCount() >= 120, qPrintable(QString::number(d.pageCount())));

        QTemporaryDir dir;
        const QString pdf = dir.filePath("long.pdf");
        QString error;
        QVERIFY2(writePdf(d, pdf, &error), qPrintable(error));
        const QByteArray bytes = fileBytes(pdf);
        // The count is read from the PDF's own structure, while the text below is split by an
        // outside tool; both have to agree with the layout.
        QCOMPARE(pdfPageCount(bytes), d.pageCount());
        // Two fonts (plain and bold): one subset each per writer.
        if (QThread::idealThreadCount() >= 2)
            QVERIFY(bytes.count("/Type /FontDescriptor") >= 4);

        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), d.pageCount());
        // The pattern picks the labels out of the page's running text, where names and amounts
        // stand on the same line.
        const QRegularExpression label("L\\d{5}");
        int lines = 0;
        for (int p = 0; p < d.pageCount(); ++p) {
            QStringList laid;
            for (const QString& t : textsOf(d.pages[p]))
                if (label.match(t).hasMatch())
                    laid << t;
            QStringList printed;
            for (auto m = label.globalMatch(pages[p]); m.hasNext();)
                printed << m.next().captured();
            // Comparing lists page by page checks the order too, so parts joined in the wrong
            // order fail here even though no line is missing.
            QCOMPARE(printed, laid);
            QVERIFY2(pages[p].contains(QString("%1 / %2").arg(p + 1).arg(d.pageCount())), qPrintable(pages[p]));
            lines += int(laid.size());
        }
        // The loop above compares print with layout; this makes sure the layout itself held all
        // the rows.
        QCOMPARE(lines, 6000);
        QVERIFY(pages.last().contains("소계 V24 총 250건"));
        // The last row has index 5999: 5999 × 7919 ends in 06081, and less 20,000 that is -13,919.
        QVERIFY(pages.last().contains(money(double((5999 * 7919) % 100000 - 20000))));
    }

    // Joining reads only the files our PDF writer makes: parts are put one
    // after the other, and anything it cannot follow is refused whole.
    void joinPdfParts()
    {
        if (!hasTool("pdftotext"))
            QSKIP("pdftotext is not installed");
        QTemporaryDir dir;
        QList<QByteArray> parts;
        // Parts of different lengths, one of them a single page, so that a mistake in counting or
        // ordering pages shows in the labels.
        for (const auto& [name, count] : {std::pair<QString, int>{"가", 3}, {"나", 1}, {"다", 2}}) {
            const QString path = dir.filePath(name + ".pdf");
            QVERIFY(writePdf(labelledPages(name, count), path));
            parts << fileBytes(path);
        }
        QByteArray joined;
        QVERIFY(joinPdfs(parts, &joined));
        QCOMPARE(pdfPageCount(joined), 6);
        QFile out(dir.filePath("joined.pdf"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(joined);
        // Closing writes out what is still buffered, which has to happen before another program
        // reads the file.
        out.close();
        const QStringList pages = pdfPages(out.fileName());
        // (pdftotext may drop the spaces of a short line)
        const QStringList want{"가쪽1", "가쪽2", "가쪽3", "나쪽1", "다쪽1", "다쪽2"};
        QCOMPARE(pages.size(), want.size());
        for (int i = 0; i < want.size(); ++i)
            QCOMPARE(QString(pages[i]).remove(QRegularExpression("\\s")), want[i]);

        const QByteArray good = parts.first();
        QByteArray prev = good;
        // An entry that points to an earlier cross-reference table marks a file that was updated
        // by appending, a form the join does not follow.
        prev.replace("/Root", "/Prev 9 0 R\n/Root");
        QByteArray badXref = good;
        // "startxref" has nine characters and a line break follows, so the byte at +10 is the
        // first digit of the offset. Changing it makes the offset point away from the table.
        badXref.replace(badXref.lastIndexOf("startxref") + 10, 1, "9");
        QByteArray badKid = good;
        // Puts a page with an unused object number at the head of the page list. The pattern
        // relies on how the writer lays out that list; if it no longer matched, the file would
        // stay good, the join would succeed and the check below would fail.
        badKid.replace("/Kids \n[\n", "/Kids \n[\n99999 0 R\n");
        const QList<QPair<const char*, QList<QByteArray>>> broken{
            {"no parts", {}},
            {"not a PDF", {good, QByteArray("%PDF-1.4\ngarbage")}},
            {"cut in half", {good, good.left(good.size() / 2)}},
            {"an update", {good, prev}},
            {"cross-references elsewhere", {good, badXref}},
            {"a page that is not there", {badKid, good}},
        };
        for (const auto& [why, list] : broken) {
            // The output is given a known content beforehand, so the loop shows that a refused
            // join leaves the caller's bytes alone instead of writing half a result.
            QByteArray untouched("as it was");
            QVERIFY2(!joinPdfs(list, &untouched), why);
            QCOMPARE(untouched, QByteArray("as it was"));
        }
    }

    void barcodeDecodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("decoded");   // empty: nothing drawn
        // The check digit of an EAN-13 code weighs the digits 1 and 3 in turn: 28 + 3 × 33 = 127,
        // and 3 more make the next multiple of ten.
        QTest::newRow("12 digits get their check digit") << "880123456789" << "8801234567893";
        QTest::newRow("13 with a right check digit") << "8801234000024" << "8801234000024";
        // The first twelve digits are those of the row above, which call for a 4. The wrong digit
        // is not corrected; the code is left out.
        QTest::newRow("13 with a wrong check digit") << "8801234000021" << "";
        QTest::newRow("letters") << "88012345678A" << "";
        QTest::newRow("blank label") << "0" << "";
    }
    void barcodeDecodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, decoded);
        Report r;
        r.pageSize({80, 50}).margins({5, 5, 5, 5});
        r.detail().height(35).barcode({5, 2, 50, 30}, "Barcode");
        ListSource src({QVariantMap{{"Barcode", code}}});
        const Document d = r.layout(src);
        // A code that can't be drawn leaves no item in the document at all, rather than an empty
        // one.
        QCOMPARE(d.pages[0].items.size(), decoded.isEmpty() ? 0 : 1);
        const QImage img = renderImage(d, 0, 300);
        // At 300 dots per inch, 80 mm are 944.9 dots and 50 mm are 590.6, both rounded up.
        QCOMPARE(img.size(), QSize(945, 591));
        // This branch comes before the search for the tool, so the codes that draw nothing are
        // checked on machines without it too.
        if (decoded.isEmpty()) {
            QImage white(img.size(), img.format());
            white.fill(Qt::white);
            QVERIFY(img == white);
            return;
        }
        if (!hasTool("zbarimg"))
            QSKIP("zbarimg is not installed");
        QTemporaryDir dir;
        const QString png = dir.filePath("code.png");
        QVERIFY(img.save(png));
        QProcess p;
        // "--raw" prints the digits without the name of the code type in front, so the output can
        // be compared as it is once the line end is trimmed.
        p.start("zbarimg", {"--raw", "-q", png});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(QString::fromLatin1(p.readAllStandardOutput()).trimmed(), decoded);
    }

    // Pictures fill their rectangle, from an image or a field's bytes; an
    // empty or broken field draws nothing.
    void picturesAreStretched()
    {
        // 2 × 3 dots have a different shape from the 40 × 20 mm rectangle. A picture that kept its
        // proportions would leave white at the sides, where the corner checks look.
        QImage red(2, 3, QImage::Format_RGB32);
        red.fill(Qt::red);
        QImage green(5, 5, QImage::Format_RGB32);
        green.fill(Qt::green);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        green.save(&buf, "PNG");

        Report r;
        r.pageSize({100, 100}).margins({0, 0, 0, 0});
        // Three bands of 30 mm fit the 100 mm page, so all three rows are on the one image looked
        // at below.
        r.detail().height(30).picture({10, 5, 40, 20}, red).picture({60, 5, 30, 20}, "Photo");
        ListSource src({QVariantMap{{"Photo", png}}, QVariantMap{{"Photo", QByteArray()}},
                        QVariantMap{{"Photo", QByteArray("not a picture")}}});
        const Document d = r.layout(src);
        const QImage img = renderImage(d, 0, 254);   // 10 dots a mm
        // The rectangle from (10, 5) to (50, 25) mm covers dots 100 to 500 across and 50 to 250
        // down; the points are two dots inside it.
        QCOMPARE(img.pixelColor(102, 52), QColor(Qt::red));   // near the corners of the rect
        QCOMPARE(img.pixelColor(498, 248), QColor(Qt::red));
        QCOMPARE(img.pixelColor(300, 150), QColor(Qt::red));
        QCOMPARE(img.pixelColor(95, 150), QColor(Qt::white));   // just outside
        QCOMPARE(img.pixelColor(505, 150), QColor(Qt::white));
        QCOMPARE(img.pixelColor(750, 150), QColor(Qt::green));
        // The second band starts at 30 mm, so its picture would cover dots 350 to 550 down, and
        // the third one 650 to 850.
        QCOMPARE(img.pixelColor(750, 450), QColor(Qt::white));   // second row: empty field
        QCOMPARE(img.pixelColor(750, 750), QColor(Qt::white));   // third row: not a picture
    }

    // A table walked from its first row, its own row current again afterwards;
    // a field it does not have shows the store's message.
    void tableSourceRestoresTheRow()
    {
        ShopFixture shop;
        store::Table* t = shop.dm->DbDamdang;
        for (int i = 1; i <= 12; ++i) {
            t->append();
            t->fieldByName("code").setAsString(QString("%1").arg(i, 2, 10, QChar('0')));
            t->fieldByName("Name").setAsString(QString("직원%1").arg(i));
            t->post();
        }
        t->first();
        // Nine steps from the first row lead to the tenth, a row that is neither first nor last,
        // so a table left at either end is noticed.
        for (int i = 1; i < 10; ++i)
            t->next();
        QCOMPARE(t->fieldByName("Name").asString(), QString("직원10"));
        Report r;
        r.groupHeader("").height(6).text({0, 0, 50, 6}, "전체");
        // "name" here and "Name" in the summary reach the same column: the table finds its fields
        // regardless of case.
        r.detail().height(6).field({0, 0, 50, 6}, "name").picture({50, 0, 10, 6}, "Photo");
        r.summary().height(6).field({0, 0, 50, 6}, "Name");
        {
            // The source lives in a block of its own, so that the current row is looked at after
            // the source is gone and the table must be back on its row by then.
            TableSource src(t);
            const Document d = r.layout(src);
            QStringList names = textsOf(d.pages[0]);
            // One group header, twelve lines and the summary. The picture field adds no text.
            QCOMPARE(names.size(), 14);
            QCOMPARE(names.first(), QString("전체"));
            QCOMPARE(names[1], QString("직원1"));
            QCOMPARE(names.last(), QString("직원12"));   // the summary sees the last row
        }
        QCOMPARE(t->fieldByName("Name").asString(), QString("직원10"));

        Report bad;
        bad.detail().height(6).field({0, 0, 50, 6}, "Nmae");
        TableSource src(t);
        // An unknown field has to stop the layout with the store's error; an empty column in print
        // could go unnoticed.
        QVERIFY_THROWS_EXCEPTION(store::Error, bad.layout(src));
    }

    // The preview opens on page 1 of a long report, pages through it and
    // paints only the pages it shows.
    void previewPagesAndPaintsOnlyWhatItShows()
    {
        Report r;
        r.title("긴 목록");
        r.pageHeader().height(10).pageNumber({0, 0, 190, 8});
        r.detail().height(6).field({0, 0, 100, 6}, "n");
        QList<QVariantMap> rows;
        // A page takes 10 + 44 × 6 = 274 mm; a 45th line would need 280. So 44 rows per page make
        // exactly 400 pages with the report's default page setup.
        for (int i = 0; i < 400 * 44; ++i)
            rows << QVariantMap{{"n", i}};
        ListSource src(rows);
        const Document d = r.layout(src);
        QCOMPARE(d.pageCount(), 400);

        // The prompter is not handed to the dialog; it answers questions and records messages
        // while it exists, so it has to be created before anything can ask.
        ScriptedPrompter prompts;
        TFrmPreview dlg(d);
        dlg.show();
        // A window that isn't exposed yet gets no paint events, and the count of painted pages
        // below would then prove nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.windowTitle(), QString("미리 보기 - 긴 목록"));
        QCOMPARE(dlg.pageText(), QString("1 / 400"));
        QVERIFY(!dlg.priorButton->isEnabled());
        QStringList captions;
        for (QPushButton* b : {dlg.firstButton, dlg.priorButton, dlg.nextButton, dlg.lastButton, dlg.printButton,
                               dlg.pdfButton, dlg.closeButton})
            captions << b->text();
        QCOMPARE(captions, QStringList({"처음", "이전", "다음", "마지막", "인쇄", "PDF 저장", "닫기"}));

        QTest::mouseClick(dlg.nextButton, Qt::LeftButton);
        QCOMPARE(dlg.pageText(), QString("2 / 400"));
        QTest::mouseClick(dlg.lastButton, Qt::LeftButton);
        QCOMPARE(dlg.pageText(), QString("400 / 400"));
        QVERIFY(!dlg.nextButton->isEnabled());
        QTest::mouseClick(dlg.firstButton, Qt::LeftButton);
        QCOMPARE(dlg.pageText(), QString("1 / 400"));
        dlg.zoomBox()->setCurrentIndex(4);   // 100 %
        // Five views were asked for: page 1, page 2, page 400, page 1 again and the new zoom.
        // Painting ahead or painting all pages would go over that; fewer is fine, as paint events
        // may be merged.
        QVERIFY2(dlg.renderCount() <= 5, qPrintable(QString::number(dlg.renderCount())));

        // PDF through the file choice; the printer dialog answered "cancel".
        QTemporaryDir dir;
        // The name is given without an ending, and the file is expected as "목록.pdf", so savePdf()
        // has to add it.
        prompts.answer(dir.filePath("목록"));
        dlg.savePdf();
        QVERIFY(QFileInfo(dir.filePath("목록.pdf")).size() > 0);
        prompts.answer(dir.filePath("없는/폴더/목록.pdf"));
        dlg.savePdf();
        // One message in all also shows that the first, successful save reported no error.
        QCOMPARE(prompts.texts("error").size(), 1);
        QVERIFY(prompts.texts("error").first().startsWith("PDF 파일을 저장하지 못했습니다."));
        dlg.printDocument();
        QCOMPARE(prompts.texts("dialog"), QStringList({"QPrintDialog"}));

        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
    }
};

// Qt's test main creates the application object, which the fonts and the preview window need. The
// moc file is included below because a class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(TstReport)
#include "tst_report.moc"
