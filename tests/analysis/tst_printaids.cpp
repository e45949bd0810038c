// The analysis screen's printing aids: the table printer's laid-out pages
// (titles, every row once, numbers through their format, the page width),
// the data set left on its row, and its message without a data set; the
// postal labels: the Label rows from a customer list, the sheet's geometry
// and texts (laid out and in a PDF), and the dialog's settings and messages.
#include "ScreenFixture.h"
#include "analysis/PostLabels.h"
#include "analysis/ui/uLabel.h"
#include "analysis/ui/uPrnLabel.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "platform/report/Render.h"
#include "platform/report/PrintTable.h"
#include "platform/report/Report.h"
#include "platform/report/uPreview.h"
#include "store/Error.h"
#include "store/Query.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using report::Document;
using report::Item;

namespace {

// The texts of one page in reading order (top to bottom, left to right).
QList<Item> texts(const report::Page& page)
{
    // Holds copies, so the result stays valid when the document the page came from is a temporary.
    QList<Item> out;
    for (const Item& it : page.items)
        if (it.kind == Item::Text)
            out << it;
    // Items are not taken to be stored in reading order. Two tops no more than 0.01 mm apart count
    // as the same line, and then the left edge decides.
    std::stable_sort(out.begin(), out.end(), [](const Item& a, const Item& b) {
        return qAbs(a.mm.y() - b.mm.y()) > 0.01 ? a.mm.y() < b.mm.y() : a.mm.x() < b.mm.x();
    });
    return out;
}

// Matches the whole text and returns the first hit, or null. The pointer goes into the caller's
// list, which has to outlive it.
const Item* find(const QList<Item>& items, const QString& text)
{
    for (const Item& it : items)
        if (it.text == text)
            return &it;
    return nullptr;
}

// One string per label, its five columns joined by bars. Null columns come out empty, so a row
// with only number and name reads "old|지난번|||".
QStringList labelRows()
{
    QStringList out;
    QSqlQuery q = Dm->db()->prepare("SELECT Gono, Name, juso1, juso2, post FROM Label ORDER BY No");
    q.exec();
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 5; ++i)
            row << q.value(i).toString();
        out << row.join('|');
    }
    return out;
}

// A missing file reads as empty, so a before-and-after comparison also holds when the file existed
// at neither time, and fails if one with content was created.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The same settings file the dialog loads from and saves to.
QString iniPath() { return ProgramDir::file("Vetly.ini"); }

} // namespace

// Each test has its own ScreenFixture, whose scripted prompter answers dialogs through registered
// handlers and records what was shown. The helpers goods() and customers() fill the tables and
// open Dm->QrAnalyze on them; label tests then go from that list through fillLabels() into the
// Label table, which the label document is built from.
class TstPrintAids : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    // Points into the fixture, so it is valid only between init() and cleanup().
    ScriptedPrompter* prompts = nullptr;

    // 150 goods lines: more than two pages of a portrait list.
    store::Query* goods()
    {
        // Numbers are padded to five digits, 7 becoming "00007". The amount is i times 1000.25, so
        // rounding shows, and row 7 has none, to give one empty number cell.
        for (int i = 1; i <= 150; ++i)
            Dm->db()->exec("INSERT INTO SangpumOut (Gono, Name, Su, OutPay, Bigo) VALUES (?,?,?,?,?)",
                           {QString("%1").arg(i, 5, 10, QChar('0')), QString("손님%1").arg(i), i,
                            i == 7 ? QVariant() : QVariant(i * 1000.25), "비고"});
        store::Query* q = Dm->QrAnalyze;
        q->setSql("SELECT No, Gono, Name, Su, OutPay, Bigo FROM SangpumOut ORDER BY No");
        q->open();
        q->fieldByName("Gono").setDisplayLabel("고객번호");
        q->fieldByName("Name").setDisplayLabel("성명");
        q->fieldByName("OutPay").setDisplayLabel("금액");
        // A hidden field matters only when the printer gets no field list. Su and Bigo keep their
        // field names as titles.
        q->fieldByName("No").setVisible(false);
        return q;
    }

    // Customers as the analysis list of kind 0 has them: home, work, no
    // mail, mail without a place, and a name longer than the label keeps.
    store::Query* customers()
    {
        auto add = [](const QVariantList& v) {
            Dm->db()->exec("INSERT INTO Gomast (Gono, Name, Dmyn, Dmto, Juso11, Juso12, Post1, Juso21, Juso22, Post2) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?)",
                           v);
        };
        // Mail goes to the home address, so the label must take Juso11, Juso12 and Post1.
        add({"00001", "김자택", "발송함", "자택", "서울시 종로구 1", "101동 1호", "110-001", "회사길 1", "2층", "220-001"});
        // Mail goes to work, so the second set of address fields counts. The name is six syllables
        // of two bytes each, 12 bytes; a limit of ten keeps five of them.
        add({"00002", "남궁직장다섯", "발송함", "직장", "집길 2", "202호", "110-002", "부산시 해운대구 2", "3층",
             "612-002"});
        // Wants no mail: gets no label and is not counted as lacking a place either.
        add({"00003", "이안받음", "", "자택", "집길 3", "", "110-003", "", "", ""});
        // Wants mail but names no place, so this is the one customer counted in noPlace.
        add({"00004", "박모름", "발송함", "", "집길 4", "", "110-004", "", "", ""});
        store::Query* q = Dm->QrAnalyze;
        q->setSql("SELECT * FROM Gomast ORDER BY Gono");
        q->open();
        // Neither the first nor the last of four rows, so a list left at one of its ends after a
        // walk is noticed.
        q->setRecNo(3);
        return q;
    }
    void writeLabelIni(const QString& text)
    {
        IniFile ini(iniPath());
        // Each line is key=value, split at its first equals sign. Lines without one, or with
        // nothing before it, are skipped.
        for (const QString& line : text.split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0)
                ini.writeString("label", line.left(eq), line.mid(eq + 1));
        }
        QVERIFY(ini.save());
    }
    // The boxes are, from 0 to 4, the top, bottom, left and right margin and the label height.
    QStringList boxTexts(const TFrmlabel& d) const
    {
        QStringList out;
        for (int i = 0; i < 5; ++i)
            out << d.box(i)->text();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        prompts = &fixture->prompts;
    }
    void cleanup() { fixture.reset(); }

    void tableListsEveryRowUnderItsTitles()
    {
        TQRPrintTable t;
        t.dataSet = goods();
        t.fields = QStringList{"Name", "OutPay", "Gono"};
        t.title = "기간 상품 판매 현황";
        // Left, top, right, bottom.
        t.margins = {10, 10, 12, 12};
        const Document d = t.document();
        QCOMPARE(d.pageMm, QSizeF(210, 297));
        // At least three pages gives a first, a middle and a last one, so the headings are checked
        // on each sort.
        QVERIFY(d.pageCount() >= 3);

        QStringList names;
        for (int p = 0; p < d.pageCount(); ++p) {
            const QList<Item> items = texts(d.pages[p]);
            // The list title belongs to the first page alone, unlike the column titles.
            QCOMPARE(bool(find(items, "기간 상품 판매 현황")), p == 0);
            // The column titles head every page, in the order asked for.
            const Item* name = find(items, "성명");
            const Item* pay = find(items, "금액");
            const Item* gono = find(items, "고객번호");
            QVERIFY(name && pay && gono);
            QVERIFY(name->mm.x() < pay->mm.x() && pay->mm.x() < gono->mm.x());
            QVERIFY(!find(items, "수량") && !find(items, "Bigo"));
            // On this A4 page the printable area runs from 10 to 198 mm across and down to 285 mm;
            // 0.01 mm is allowed for rounding.
            for (const Item& it : items) {
                // Nothing beyond the margins.
                QVERIFY2(it.mm.left() >= 10 - 0.01 && it.mm.right() <= 210 - 12 + 0.01, qPrintable(it.text));
                QVERIFY2(it.mm.bottom() <= 297 - 12 + 0.01, qPrintable(it.text));
                if (it.text.startsWith("손님"))
                    names << it.text;
            }
        }
        QStringList expected;
        for (int i = 1; i <= 150; ++i)
            expected << QString("손님%1").arg(i);
        // Names were collected over all pages in reading order, so equality shows that no row is
        // lost, repeated or moved at a page break.
        QCOMPARE(names, expected);

        // Numbers through the list's format and right-aligned in their column;
        // an empty number is an empty cell.
        const QList<Item> first = texts(d.pages[0]);
        // 3000.75 has to be rounded to a whole number, not cut to 3,000.
        const Item* n = find(first, "3,001");   // 3 × 1000.25, as the grid shows it
        QVERIFY(n);
        QCOMPARE(n->align, report::Right);
        QCOMPARE(find(first, "손님1")->align, report::Left);
        // Row 7 has no amount; printed as a number it would stand here as "0". find() compares
        // whole texts, so zeros inside other numbers do not count.
        QVERIFY(!find(first, "0"));
    }

    // With no field list the visible fields print; a landscape sheet is wider.
    void visibleFieldsOnLandscape()
    {
        TQRPrintTable t;
        t.dataSet = goods();
        t.orientation = QPageLayout::Landscape;
        const Document d = t.document();
        // The portrait A4 sides are swapped.
        QCOMPARE(d.pageMm, QSizeF(297, 210));
        const QList<Item> items = texts(d.pages[0]);
        for (const char* title : {"고객번호", "성명", "Su", "금액", "Bigo"})
            QVERIFY2(find(items, title), title);
        // No was made invisible in goods(), and without a field list that keeps it off the page.
        QVERIFY(!find(items, "No"));
    }

    // On a page too narrow for every column the long texts give way; the
    // numbers stay whole.
    void narrowPageCutsLongTextsFirst()
    {
        store::Query* q = goods();
        Dm->db()->exec("UPDATE SangpumOut SET Bigo = '긴 비고 글입니다 긴 비고'");
        // The query was opened before the update, so it is opened again to bring in the new Bigo
        // texts.
        q->open();
        TQRPrintTable t;
        t.dataSet = q;
        t.fields = QStringList{"Gono", "Bigo", "OutPay"};
        // 210 less 10 and 145 leaves 55 mm, so the right edge lies at 65 mm.
        t.margins = {10, 10, 145, 10};   // 55 mm of width
        const QList<Item> items = texts(t.document().pages[0]);
        const QChar ellipsis(0x2026);
        int cut = 0, rows = 0;
        for (const Item& it : items) {
            QVERIFY2(it.mm.right() <= 65 + 0.01, qPrintable(it.text));
            // A shortened remark must still begin with its own words and end in the ellipsis.
            if (it.text.startsWith("긴 비고")) {
                QVERIFY2(it.text.endsWith(ellipsis), qPrintable(it.text));
                ++cut;
            } else if (it.text.at(0).isDigit()) {
                // at(0) needs a character, so this counts on empty cells leaving no text item on
                // the page.
                QVERIFY2(!it.text.contains(ellipsis), qPrintable(it.text));   // numbers, page number
                // Adds one for each customer number: 00001 to 00150 all begin with "00", and no
                // amount does. That gives the number of rows on the page.
                rows += it.text.startsWith("00");
            }
        }
        // Without this the comparison below would also hold for a page with no rows, 0 being equal
        // to 0.
        QVERIFY(rows > 10);
        QCOMPARE(cut, rows);
    }

    void dataSetStaysOnItsRow()
    {
        store::Table* g = Dm->DbGomast;
        for (int i = 1; i <= 30; ++i) {
            g->append();
            g->fieldByName("Gono").setAsString(QString("%1").arg(i, 5, 10, QChar('0')));
            g->fieldByName("Name").setAsString(QString("회원%1").arg(i));
            g->post();
        }
        g->first();
        // Nine rows on from row 1 is row 10, well inside the 30.
        g->moveBy(9);
        QCOMPARE(g->recNo(), 10);
        int moves = 0;
        // Connected only after the table has been placed, so that the moves made in the setup are
        // not counted.
        connect(g, &store::DataSet::currentChanged, this, [&] { ++moves; });

        TQRPrintTable t;
        t.dataSet = g;
        t.fields = QStringList{"Gono", "Name"};
        QStringList calls;
        t.beforePrint = [&] { calls << "before"; };
        t.afterPrint = [&] { calls << "after"; };
        // Runs while the preview is up. By then the table must have its controls disabled, so that
        // screens attached to it do not follow the printer through the rows.
        prompts->onDialog<TFrmPreview>([&](TFrmPreview& p) {
            calls << QString("preview %1").arg(p.pageText());
            QVERIFY(g->controlsDisabled());
        });
        t.print(true);
        // The hooks enclose the preview: the first runs before it opens, the second after it has
        // closed. All 30 rows fit on one page.
        QCOMPARE(calls, (QStringList{"before", "preview 1 / 1", "after"}));
        QCOMPARE(g->recNo(), 10);
        QCOMPARE(g->fieldByName("Name").asString(), QString("회원10"));
        // Disabling must be undone again, or attached controls would stay frozen after printing.
        QVERIFY(!g->controlsDisabled());
        // The printer reads every row and goes back to row 10, yet listeners hear of no move at
        // all.
        QCOMPARE(moves, 0);
    }

    void noDataSet()
    {
        TQRPrintTable t;
        bool before = false;
        t.beforePrint = [&] { before = true; };
        t.print(true);
        // The missing data set is reported before anything starts: no preview opens and
        // beforePrint is not called.
        QCOMPARE(prompts->texts("error"), QStringList{"No DataSet for TQRPrintTable"});
        QCOMPARE(prompts->texts("dialog"), QStringList());
        QVERIFY(!before);
    }

    void labelsForCustomersWhoWantMail()
    {
        // Stands for the labels of an earlier run, which must not be mixed with the new ones.
        Dm->db()->exec("INSERT INTO Label (Gono, Name) VALUES ('old', '지난번')");   // emptied first
        store::Query* q = customers();
        const analysis::LabelFill f = analysis::fillLabels(*q);
        QCOMPARE(f.labels, 2);
        // Only the customer who wants mail without naming a place; the one who wants none is left
        // out silently.
        QCOMPARE(f.noPlace, 1);
        // The name is cut to the ten bytes Label keeps.
        QCOMPARE(labelRows(), (QStringList{"00001|김자택|서울시 종로구 1|101동 1호|110-001",
                                           "00002|남궁직장다|부산시 해운대구 2|3층|612-002"}));
        QCOMPARE(q->recNo(), 3);
    }

    void listWithoutAddressFields()
    {
        Dm->db()->exec("INSERT INTO Label (Gono, Name) VALUES ('old', '지난번')");
        store::Query* q = Dm->QrAnalyze;
        // Has the customer and the mail wish but neither the mail place nor any address.
        q->setSql("SELECT Gono, Name, Dmyn FROM Gomast");
        q->open();
        try {
            analysis::fillLabels(*q);
            QFAIL("labels without addresses");
        } catch (const store::Error& e) {
            // The message names the missing field. The old label checked below shows that the list
            // is examined before Label is emptied.
            QVERIFY2(e.text().contains("Dmto"), qPrintable(e.text()));
        }
        QCOMPARE(labelRows(), QStringList{"old|지난번|||"});
    }

    void defaultSheet()
    {
        // Compared with the dialog's defaults (top 14, bottom 10, left and right 5, height 34),
        // each margin is 5 mm smaller on the sheet and the label 1 mm taller.
        const analysis::LabelSheet s = analysis::labelSheet(analysis::LabelSettings(), false);
        QCOMPARE(s.labelHeight, 35.0);
        QCOMPARE(s.margins, QMarginsF(0, 9, 0, 5));   // left, top, right, bottom
        QCOMPARE(s.paper, QSizeF(210, 297));
        QCOMPARE(s.across, 2);
    }

    // Both labels of the first row, every text at its place on the label.
    void labelTextsAtTheirPlaces_data()
    {
        QTest::addColumn<bool>("numbers");
        QTest::newRow("without numbers") << false;
        QTest::newRow("with numbers") << true;
    }
    void labelTextsAtTheirPlaces()
    {
        QFETCH(bool, numbers);
        // Has to come first: the document takes its texts from the Label table, not from the
        // customer list.
        analysis::fillLabels(*customers());
        analysis::LabelSettings set;
        // The sheet takes 5 mm off each margin, so 20 and 8 put the first label at top 15 and left
        // 3, the values used below.
        set.top = 20;
        set.left = 8;
        const Document d = TFrmprnLabel::document(analysis::labelSheet(set, numbers));
        QCOMPARE(d.pageCount(), 1);
        QCOMPARE(d.title, QString("우편라벨"));
        const QList<Item> items = texts(d.pages[0]);
        // Left and top edge of the text in mm, and its font size.
        struct Want {
            const char* text;
            qreal x, y, size;
        };
        // The second label starts half the printable width further right.
        const qreal left = 3, top = 15, second = 3 + (210 - 3 - 0) / 2.0;
        // The printable width is 207 mm, so the second label starts at 106.5. The first address
        // line thus stands at 11.5 and 115 mm across, 19.5 mm down on both labels.
        QList<Want> want{{"서울시 종로구 1", left + 8.5, top + 4.5, 10},
                         {"101동 1호", left + 8.5, top + 9.8, 10},
                         {"김자택", left + 24.6, top + 16.9, 12},
                         {"110-001", left + 61.4, top + 24.1, 13},
                         {"부산시 해운대구 2", second + 8.5, top + 4.5, 10},
                         {"남궁직장다", second + 24.6, top + 16.9, 12},
                         {"612-002", second + 61.4, top + 24.1, 13}};
        if (numbers)
            want << Want{"00001", left + 8.5, top + 17.2, 9} << Want{"00002", second + 8.5, top + 17.2, 9};
        for (const Want& w : want) {
            const Item* it = find(items, w.text);
            QVERIFY2(it, w.text);
            QVERIFY2(qAbs(it->mm.x() - w.x) < 0.01 && qAbs(it->mm.y() - w.y) < 0.01,
                     qPrintable(QString("%1 at %2,%3").arg(w.text).arg(it->mm.x()).arg(it->mm.y())));
            QCOMPARE(it->font.size, w.size);
        }
        // The honorific is the same text on both labels and find() would return only the first, so
        // all items are gone through and counted.
        int honorifics = 0;
        for (const Item& it : items)
            if (it.text == "님 귀하") {
                ++honorifics;
                QVERIFY(qAbs(it.mm.y() - (top + 17.2)) < 0.01);
                QVERIFY(qAbs(it.mm.x() - (left + 61.4)) < 0.01 || qAbs(it.mm.x() - (second + 61.4)) < 0.01);
            }
        QCOMPARE(honorifics, 2);
        // Turned off, the customer number must be missing altogether, not merely placed elsewhere.
        QCOMPARE(bool(find(items, "00001")), numbers);
    }

    void labelTextsInThePdf()
    {
        const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
        if (pdftotext.isEmpty())
            QSKIP("pdftotext is not installed");
        analysis::fillLabels(*customers());
        QTemporaryDir dir;
        const QString pdf = dir.filePath("labels.pdf");
        // Default settings, with customer numbers on so that the number line can be looked for
        // too.
        QVERIFY(report::writePdf(TFrmprnLabel::document(analysis::labelSheet({}, true)), pdf));
        QProcess p;
        // -layout keeps texts that stand side by side on one output line, which the checks below
        // need; the final dash sends the result to standard output.
        p.start(pdftotext, {"-layout", pdf, "-"});
        QVERIFY(p.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Line by line: addresses side by side, then number, name and
        // honorific, then the postal codes.
        auto lineWith = [&](const QString& a, const QString& b) {
            // Finds a line that has both texts with a to the left of b; an empty result means
            // there is none.
            for (const QString& l : lines)
                if (l.contains(a) && l.contains(b) && l.indexOf(a) < l.indexOf(b))
                    return l;
            return QString();
        };
        QVERIFY(!lineWith("서울시 종로구 1", "부산시 해운대구 2").isEmpty());
        QVERIFY(!lineWith("101동 1호", "3층").isEmpty());
        QVERIFY(!lineWith("00001", "김자택").isEmpty());
        QVERIFY(!lineWith("김자택", "님 귀하").isEmpty());
        QVERIFY(!lineWith("110-001", "612-002").isEmpty());
    }

    void dialogLoadsTheIniWhenShown()
    {
        // The right margin is left out on purpose of the default check: its box must then show 5.
        writeLabelIni("위여백=20\n아래여백=12\n왼쪽여백=7.5\n라벨높이=36");
        TFrmlabel d(customers());
        QCOMPARE(d.windowTitle(), QString("라벨 인쇄"));
        // The saved settings are read on showing, not on construction, so the boxes are compared
        // after this call.
        d.show();
        // A setting never saved shows its default.
        QCOMPARE(boxTexts(d), (QStringList{"20", "12", "7.5", "5", "36"}));
        const QByteArray before = fileBytes(iniPath());
        // Fills the boxes only. Closing afterwards must leave the settings file byte for byte as
        // it was.
        d.defaultsClicked();
        QCOMPARE(boxTexts(d), (QStringList{"14", "10", "5", "5", "34"}));
        d.closeButton->click();
        QCOMPARE(fileBytes(iniPath()), before);
        QCOMPARE(prompts->entries.size(), 0);
    }

    void dialogPrintsAndKeepsTheSettings()
    {
        store::Query* q = customers();
        Document shown;
        // The preview opens as part of printing; an empty handler lets it pass without doing
        // anything in it.
        prompts->onDialog<TFrmPreview>([&](TFrmPreview&) {});
        prompts->onDialog<TFrmlabel>([&](TFrmlabel& d) {
            d.box(0)->setText("16");
            // Blanks around a number are accepted and not saved: the file must hold "40".
            d.box(4)->setText(" 40 ");
            d.numberBox()->setChecked(true);
            d.printClicked();
        });
        TFrmlabel d(q);
        // Printing ends the dialog as accepted, whereas a refused entry leaves it unaccepted.
        QCOMPARE(Prompter::get().run(d), int(QDialog::Accepted));
        QCOMPARE(prompts->texts("dialog"), (QStringList{"TFrmlabel", "TFrmPreview"}));
        // Counts the customer without a mail place, but not the one who wants no mail.
        QCOMPARE(prompts->texts("message"),
                 QStringList{"발송처가 자택도 직장도 아닌 고객 1명은 주소를 알 수 없어 빼었습니다."});
        const IniFile ini(iniPath());
        QCOMPARE(ini.readString("label", "위여백"), QString("16"));
        QCOMPARE(ini.readString("label", "라벨높이"), QString("40"));
        // A box nobody touched is saved as well, with the value it showed.
        QCOMPARE(ini.readString("label", "오른여백"), QString("5"));
        QCOMPARE(labelRows().size(), 2);
        QCOMPARE(q->recNo(), 3);
    }

    void boxWithoutANumber_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // The second character is the letter O, not a zero.
        QTest::newRow("letters") << 0 << "1O" << "'위 여백'에는 mm 단위의 숫자를 입력하세요. (지금: '1O')";
        QTest::newRow("empty") << 3 << "" << "'오른여백'에는 mm 단위의 숫자를 입력하세요. (지금: '')";
        QTest::newRow("negative") << 1 << "-2" << "'아래여백'에는 0보다 큰 숫자를 입력하세요.";
        QTest::newRow("no height") << 4 << "0" << "'라벨높이'에는 0보다 큰 숫자를 입력하세요.";
        // 290 alone would fit on the 297 mm sheet; with the default margins of 14 and 10 it comes
        // to 314.
        QTest::newRow("taller than the sheet") << 4 << "290" << "라벨높이와 위, 아래 여백을 더하면 용지보다 깁니다.";
    }
    void boxWithoutANumber()
    {
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Dm->db()->exec("INSERT INTO Label (Gono, Name) VALUES ('old', '지난번')");
        store::Query* q = customers();
        const QByteArray ini = fileBytes(iniPath());
        TFrmlabel d(q);
        // Typed without showing the dialog first, because showing loads the settings into the
        // boxes.
        d.box(box)->setText(typed);
        d.printClicked();
        // Exactly one message, so checking stops at the first box that is wrong.
        QCOMPARE(prompts->texts("error"), QStringList{message});
        QCOMPARE(prompts->texts("dialog"), QStringList());
        // Nothing written: the settings file and the last labels as they were.
        QCOMPARE(fileBytes(iniPath()), ini);
        // The entries are checked before fillLabels() would empty the table, so the labels of the
        // last run survive a typing mistake.
        QCOMPARE(labelRows(), QStringList{"old|지난번|||"});
        // Also the initial result of a dialog, so this says that printing did not accept it.
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }
};

// These tests create dialogs and lay out text, which takes a full application object, not just a
// core one.
QTEST_MAIN(TstPrintAids)
#include "tst_printaids.moc"
