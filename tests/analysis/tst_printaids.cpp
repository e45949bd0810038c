// The analysis screen's printing aids: the table printer's laid-out pages
// (titles, every row once, numbers through their format, the page width),
// the data set left on its row, and its message without a data set.
#include "ScreenFixture.h"
#include "platform/report/PrintTable.h"
#include "platform/report/Report.h"
#include "platform/report/uPreview.h"
#include "store/Query.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <QTest>
#include <memory>

using report::Document;
using report::Item;

namespace {

// The texts of one page in reading order (top to bottom, left to right).
QList<Item> texts(const report::Page& page)
{
    QList<Item> out;
    for (const Item& it : page.items)
        if (it.kind == Item::Text)
            out << it;
    std::stable_sort(out.begin(), out.end(), [](const Item& a, const Item& b) {
        return qAbs(a.mm.y() - b.mm.y()) > 0.01 ? a.mm.y() < b.mm.y() : a.mm.x() < b.mm.x();
    });
    return out;
}

const Item* find(const QList<Item>& items, const QString& text)
{
    for (const Item& it : items)
        if (it.text == text)
            return &it;
    return nullptr;
}

} // namespace

class TstPrintAids : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    ScriptedPrompter* prompts = nullptr;

    // 150 goods lines: more than two pages of a portrait list.
    store::Query* goods()
    {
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
        q->fieldByName("No").setVisible(false);
        return q;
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
        t.margins = {10, 10, 12, 12};
        const Document d = t.document();
        QCOMPARE(d.pageMm, QSizeF(210, 297));
        QVERIFY(d.pageCount() >= 3);

        QStringList names;
        for (int p = 0; p < d.pageCount(); ++p) {
            const QList<Item> items = texts(d.pages[p]);
            QCOMPARE(bool(find(items, "기간 상품 판매 현황")), p == 0);
            // The column titles head every page, in the order asked for.
            const Item* name = find(items, "성명");
            const Item* pay = find(items, "금액");
            const Item* gono = find(items, "고객번호");
            QVERIFY(name && pay && gono);
            QVERIFY(name->mm.x() < pay->mm.x() && pay->mm.x() < gono->mm.x());
            QVERIFY(!find(items, "수량") && !find(items, "Bigo"));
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
        QCOMPARE(names, expected);

        // Numbers through the list's format and right-aligned in their column;
        // an empty number is an empty cell.
        const QList<Item> first = texts(d.pages[0]);
        const Item* n = find(first, "3,001");   // 3 × 1000.25, as the grid shows it
        QVERIFY(n);
        QCOMPARE(n->align, report::Right);
        QCOMPARE(find(first, "손님1")->align, report::Left);
        QVERIFY(!find(first, "0"));
    }

    // With no field list the visible fields print; a landscape sheet is wider.
    void visibleFieldsOnLandscape()
    {
        TQRPrintTable t;
        t.dataSet = goods();
        t.orientation = QPageLayout::Landscape;
        const Document d = t.document();
        QCOMPARE(d.pageMm, QSizeF(297, 210));
        const QList<Item> items = texts(d.pages[0]);
        for (const char* title : {"고객번호", "성명", "Su", "금액", "Bigo"})
            QVERIFY2(find(items, title), title);
        QVERIFY(!find(items, "No"));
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
        g->moveBy(9);
        QCOMPARE(g->recNo(), 10);
        int moves = 0;
        connect(g, &store::DataSet::currentChanged, this, [&] { ++moves; });

        TQRPrintTable t;
        t.dataSet = g;
        t.fields = QStringList{"Gono", "Name"};
        QStringList calls;
        t.beforePrint = [&] { calls << "before"; };
        t.afterPrint = [&] { calls << "after"; };
        prompts->onDialog<TFrmPreview>([&](TFrmPreview& p) {
            calls << QString("preview %1").arg(p.pageText());
            QVERIFY(g->controlsDisabled());
        });
        t.print(true);
        QCOMPARE(calls, (QStringList{"before", "preview 1 / 1", "after"}));
        QCOMPARE(g->recNo(), 10);
        QCOMPARE(g->fieldByName("Name").asString(), QString("회원10"));
        QVERIFY(!g->controlsDisabled());
        QCOMPARE(moves, 0);
    }

    void noDataSet()
    {
        TQRPrintTable t;
        bool before = false;
        t.beforePrint = [&] { before = true; };
        t.print(true);
        QCOMPARE(prompts->texts("error"), QStringList{"No DataSet for TQRPrintTable"});
        QCOMPARE(prompts->texts("dialog"), QStringList());
        QVERIFY(!before);
    }
};

QTEST_MAIN(TstPrintAids)
#include "tst_printaids.moc"
