// How the screens sit on a 1366x768 display in the program's own look: grid
// columns wide enough for what they hold, the customer screen's boxes usable
// and apart, and the reservation button keeping its shape through the alert.
#include "ScreenFixture.h"
#include "base/Clock.h"
#include "customers/ui/uCustomer.h"
#include "customers/ui/uGoFind.h"
#include "sales/ui/uCheckOut.h"
#include "sales/ui/uSangpumOut.h"
#include "sales/ui/uServicePoint.h"
#include "stock/ui/uSangpumManage.h"
#include "stock/ui/uSangpumManagePrint.h"
#include "stock/ui/uSangpumipgo.h"
#include "platform/DbControls.h"
#include "platform/uSkin.h"
#include "settings/ui/uDamdang.h"
#include "store/TableModel.h"
#include "store/uDm.h"
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace store;

namespace {

// Demo-shop values at their longest: road addresses with the flat and its
// estate, full telephone and resident numbers, a price in the hundreds of
// thousands.
const QString kStreet = "경상남도 창원시 마산합포구 컨벤시아대로 1300번길 700-30";
const QString kFlat = "125동 3504호 (풍덕천동, 힐스테이트 12단지)";

void set(Table* t, const QList<QPair<const char*, QVariant>>& values)
{
    for (const auto& [field, v] : values)
        t->fieldByName(field).setValue(v);
}

// Every cell of the grid shows its whole text: the text and the item
// delegate's margins fit the column.
void expectUnelided(const QTableView* v, const char* where)
{
    const QAbstractItemModel* m = v->model();
    QVERIFY2(m->rowCount() > 0, where);
    const QFontMetrics fm(v->font());
    const int margins = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
    for (int c = 0; c < m->columnCount(); ++c) {
        if (v->isColumnHidden(c))
            continue;
        const QString caption = m->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString text = m->data(m->index(r, c)).toString();
            const int need = fm.horizontalAdvance(text) + margins;
            QVERIFY2(need <= v->columnWidth(c), qPrintable(QString("%1, %2: \"%3\" needs %4 px, has %5")
                                                               .arg(where, caption, text)
                                                               .arg(need)
                                                               .arg(v->columnWidth(c))));
        }
    }
}

// The whole title shows in the frame's title bar: its text in a title font a
// fifth larger than ours, beside the window's icon and its three buttons.
void expectWholeTitle(const QWidget* w)
{
    QFont f = w->font();
    f.setPointSizeF(f.pointSizeF() * 1.2);
    const int need = QFontMetrics(f).horizontalAdvance(w->windowTitle()) + 30 + 3 * 46;
    QVERIFY2(w->width() >= need, qPrintable(QString("\"%1\" needs %2 px, has %3").arg(w->windowTitle()).arg(need).arg(w->width())));
}

// Every column of the grid is in view: no part of the header lies past the
// right edge of the list.
void expectWholeColumns(const QTableView* v, const char* where)
{
    const int length = v->horizontalHeader()->length();
    QVERIFY2(length <= v->viewport()->width(),
             qPrintable(QString("%1: columns need %2 px, the list shows %3").arg(where).arg(length).arg(v->viewport()->width())));
}

} // namespace

class TstLayout : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;

    void addCustomers()
    {
        Table* g = Dm->DbGomast;
        for (int i = 1; i <= 3; ++i) {
            g->append();
            set(g, {{"Gono", QString("0000%1").arg(i)},
                    {"Name", "남궁민수"},
                    {"Juno", QString("85010%1-1234567").arg(i)},
                    {"BirthDay", "1985-01-01"},
                    {"Post1", "51723"},
                    {"Juso11", kStreet},
                    {"Juso12", kFlat},
                    {"Tel1", "031-1234-5678"},
                    {"Tel11", "031"},
                    {"Tel12", "1234"},
                    {"Tel13", "5678"},
                    {"Handphone", "010-1234-5678"},
                    {"Outpay", 12500000},
                    {"FirstDate", "2006-01-01"},
                    {"LastDate", "2025-12-31"}});
            g->post();
        }
        Table* p = Dm->DbPet;
        p->append();
        set(p, {{"Gono", g->fieldByName("Gono").asString()},
                {"PetKinds", "골든리트리버"},
                {"PetName", "초코"},
                {"Feed", "로얄캐닌 미니 인도어 어덜트"},
                {"BirthDay", "2024-03-01"},
                {"SalesDay", "2024-05-01"},
                {"SalesPay", 500000},
                {"PayGubun", "신용카드"},
                {"InPay", 500000},
                {"MiPay", 0},
                {"BonusPoint", 5000}});
        p->post();
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        addCustomers();
    }
    void cleanup() { fixture.reset(); }

    void staffListShowsWholeValues()
    {
        Table* d = Dm->DbDamdang;
        d->append();
        set(d, {{"code", "01"},
                {"Name", "박호수"},
                {"InDate", "2006-01-01"},
                {"OutDate", "2020-05-16"},
                {"Tel", "02-1234-5678"},
                {"HandPhone", "010-6193-0894"},
                {"Juso1", "서울특별시 송파구 올림픽로 300"},
                {"Juso2", "잠실동 롯데캐슬 101동 1203호"},
                {"Status", true}});
        d->post();
        TFrmDamdang screen;
        screen.show();
        expectUnelided(screen.grid(), "staff");
        // The dialog opens wide enough for its columns.
        QVERIFY(screen.grid()->horizontalHeader()->length() <= screen.grid()->viewport()->width());
    }

    // The alert turns "예약" red and back without moving it or its neighbours.
    void reservationButtonKeepsItsShape()
    {
        Clock::pin(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        TFrmCustomer screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QPushButton* b = screen.button("예약");
        auto shape = [&] {
            QApplication::processEvents();
            QList<QRect> r{QRect(QPoint(), b->sizeHint())};
            for (const char* name : {"예약", "읽기", "배출", "닫기"})
                r << screen.button(name)->geometry();
            return r;
        };
        // Share of the button's pixels that are plainly red.
        auto red = [&] {
            const QImage img = b->grab().toImage();
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    n += c.red() - std::max(c.green(), c.blue()) > 100;
                }
            return double(n) / (img.width() * img.height());
        };
        const QList<QRect> before = shape();
        QCOMPARE(red(), 0.0);
        Dm->db()->exec("INSERT INTO Yeyak (gono, YDate, YTime) VALUES ('1', '2026-12-15', '10:20')");
        screen.checkReservations();
        QVERIFY(b->property("due").toBool());
        QCOMPARE(shape(), before);
        QVERIFY2(red() > 0.5, qPrintable(QString::number(red())));
        Dm->db()->exec("DELETE FROM Yeyak");
        screen.checkReservations();
        QVERIFY(!b->property("due").toBool());
        QCOMPARE(shape(), before);
        QCOMPARE(red(), 0.0);
    }

    // Maximized on 1366x768 the customer screen fits, its memo shows lines
    // and the photo buttons stay off the photo.
    void customerScreenFitsTheSmallScreen()
    {
        TFrmCustomer screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QApplication::processEvents();
        const QRect available = screen.screen()->availableGeometry();
        QCOMPARE(available.size(), QSize(1366, 768));
        QVERIFY(screen.minimumSizeHint().width() <= available.width());
        QVERIFY(screen.minimumSizeHint().height() <= available.height());
        QCOMPARE(screen.frameGeometry().size(), available.size());

        auto* memo = screen.findChild<QPlainTextEdit*>("ShowMemo");
        QVERIFY2(memo->viewport()->height() >= 3 * memo->fontMetrics().lineSpacing(),
                 qPrintable(QString::number(memo->viewport()->height())));
        auto* photo = screen.findChild<QLabel*>("PetPicture");
        const QRect picture(photo->mapTo(&screen, QPoint()), photo->size());
        for (const char* name : {"사진(200 X130)", "사진 삭제"}) {
            QWidget* b = screen.button(name);
            const QRect r(b->mapTo(&screen, QPoint()), b->size());
            QVERIFY2(!r.intersects(picture), name);
            QVERIFY(screen.rect().contains(r));
        }
        QVERIFY(photo->height() >= 90);
        // The lists below keep room for a few rows.
        for (DbGrid* g : {screen.customerList(), screen.petList(), screen.hotelList(), screen.historyList("SangpumOut")})
            QVERIFY2(g->height() >= 4 * g->verticalHeader()->defaultSectionSize(), qPrintable(g->objectName()));
    }

    // Moving between customers with two, none and one pet: the pet list
    // follows with the right rows, told row by row rather than reset.
    void petListFollowsWithoutReset()
    {
        Table* g = Dm->DbGomast;
        g->first();
        for (const char* name : {"보리", "콩이"}) {
            Dm->DbPet->append();
            Dm->DbPet->fieldByName("Gono").setAsString(g->fieldByName("Gono").asString());
            Dm->DbPet->fieldByName("PetName").setAsString(name);
            Dm->DbPet->post();
        }
        TFrmCustomer screen;
        screen.show();
        QAbstractItemModel* m = screen.petList()->model();
        const int nameCol = static_cast<TableModel*>(m)->columnOf(Dm->DbPet->fieldIndex("PetName"));
        auto names = [&] {
            QStringList n;
            for (int r = 0; r < m->rowCount(); ++r)
                n << m->data(m->index(r, nameCol)).toString();
            return n;
        };
        QSignalSpy resets(m, &QAbstractItemModel::modelReset);
        const struct {
            int recNo;
            QStringList pets;
        } steps[] = {{1, {"보리", "콩이"}}, {2, {}}, {3, {"초코"}}, {1, {"보리", "콩이"}}, {3, {"초코"}}};
        for (const auto& step : steps) {
            g->setRecNo(step.recNo);
            QApplication::processEvents();
            QCOMPARE(names(), step.pets);
            QCOMPARE(Dm->DbPet->recordCount(), int(step.pets.size()));
        }
        QCOMPARE(resets.count(), 0);
    }

    void customerScreenListsShowWholeValues()
    {
        TFrmCustomer screen;
        screen.show();
        Dm->DbGomast->last();
        expectUnelided(screen.customerList(), "customers");
        expectUnelided(screen.petList(), "pets");
    }

    // The point payout's title carries how to pay out (a negative amount),
    // the print choice's title is short: both show whole.
    void dialogTitlesShowWhole()
    {
        TFrmServicePoint payout;
        TFrmSelectPrnSangIpgo print;
        for (QDialog* d : {static_cast<QDialog*>(&payout), static_cast<QDialog*>(&print)}) {
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d));
            expectWholeTitle(d);
            QVERIFY(d->frameGeometry().width() <= d->screen()->availableGeometry().width());
        }
        QCOMPARE(payout.windowTitle(), QString("지급( - 지급금액을 입력하세요)"));
    }

    // A stay at its longest: every column of the stays list shows whole,
    // and the dialog still fits the screen.
    void checkOutShowsWholeStays()
    {
        Dm->db()->exec("INSERT INTO Hotel (Gono, Name, PetKinds, PetName, Tel, Handphone, InTime, OutTime) VALUES "
                       "('0000000000000001', '남궁민수', '골든리트리버', '초코', '031-1234-5678', '010-1234-5678', "
                       "'2026-12-14', '2026-12-20')");
        Dm->DbHotel->refresh();
        TFrmCheckOut d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* stays = d.findChild<DbGrid*>("Stays");
        expectWholeColumns(stays, "stays");
        expectUnelided(stays, "stays");
        QVERIFY(d.frameGeometry().width() <= d.screen()->availableGeometry().width());
    }

    // Maximized, the product management screen shows every column of its
    // vendors, the four account columns included.
    void vendorListShowsItsAccounts()
    {
        Dm->db()->exec("INSERT INTO Company (Code, Sangho, SaNo, Name, Tel, Fax, Damdang, HandPhone, OutPay, InPay, "
                       "BanPay, JanPay) VALUES (1, '한빛펫유통', '214-81-35790', '박호수', '02-1234-5678', "
                       "'02-1234-5679', '김담당', '010-6193-0894', 12500000, 98000000, 1250000, 84250000)");
        Dm->DbCompany->refresh();
        TFrmSangpumIO screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QApplication::processEvents();
        QCOMPARE(screen.frameGeometry().size(), screen.screen()->availableGeometry().size());
        expectWholeColumns(screen.vendorList(), "vendors");
        expectUnelided(screen.vendorList(), "vendors");
    }

    // The goods till and the stock-in open large on this screen, within it,
    // and can be maximized.
    void goodsDialogsGrowWithTheScreen()
    {
        Dm->db()->exec("INSERT INTO Company (Code, Sangho) VALUES (1, '한빛펫유통')");
        Dm->DbCompany->refresh();
        TFrmSangpumOut till;
        TFrmSangpumipgo stockIn;
        for (QDialog* d : {static_cast<QDialog*>(&till), static_cast<QDialog*>(&stockIn)}) {
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d));
            const QRect available = d->screen()->availableGeometry();
            QVERIFY2(d->width() >= available.width() * 8 / 10, qPrintable(d->windowTitle()));
            QVERIFY(d->frameGeometry().width() <= available.width());
            QVERIFY(d->frameGeometry().height() <= available.height());
            QVERIFY(d->windowFlags() & Qt::WindowMaximizeButtonHint);
        }
    }

    void searchResultsShowWholeValues_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("typed");
        QTest::newRow("name") << int(TFrmGoFind::ByName) << "남궁";
        QTest::newRow("pet") << int(TFrmGoFind::ByPet) << "초코";
        QTest::newRow("telephone") << int(TFrmGoFind::ByTel) << "5678";
        QTest::newRow("mobile") << int(TFrmGoFind::ByMobile) << "010";
    }
    void searchResultsShowWholeValues()
    {
        QFETCH(int, item);
        QFETCH(QString, typed);
        TFrmGoFind dlg;
        dlg.show();
        dlg.setItem(item);
        dlg.text()->setText(typed);
        dlg.findClicked();
        QVERIFY(dlg.showingResults());
        expectUnelided(dlg.grid(), "search results");
        dlg.reject();
    }
};

// The program's look on a 1366x768 screen, as a shop's notebook shows it.
int main(int argc, char* argv[])
{
    QTemporaryDir dir;
    QFile screen(dir.filePath("screen.json"));
    if (!screen.open(QIODevice::WriteOnly))
        return 2;
    screen.write(R"({"screens": [{"name": "shop", "x": 0, "y": 0, "width": 1366, "height": 768,)"
                 R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screen.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + dir.filePath("screen.json").toLocal8Bit());
    QApplication app(argc, argv);
    skin::apply(app);
    TstLayout t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_layout.moc"
