// vetly-screens --home DIR --size WxH OUTDIR: opens every screen of the
// program on the shop in DIR and writes each one's picture as it shows on a
// screen of that size (OUTDIR/<screen>-WxH.png). Run it on a display of that
// size (scripts/screenshots gives the offscreen platform one). Nothing is
// saved to the shop: every dialog is closed without applying.
#include "analysis/ui/uAnalyze.h"
#include "base/Clock.h"
#include "base/Login.h"
#include "base/uCommon.h"
#include "base/ProgramDir.h"
#include "cashbook/ui/uAccount.h"
#include "cashbook/ui/uAccountInput.h"
#include "cashbook/ui/uAccountPrint.h"
#include "cashbook/ui/uGaejung.h"
#include "cashbook/ui/uRebuild.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "customers/CustomerRules.h"
#include "customers/Deletion.h"
#include "customers/ui/uBirthDayCalcu.h"
#include "customers/ui/uCustomer.h"
#include "customers/ui/uGoFind.h"
#include "customers/ui/uGoInput.h"
#include "customers/ui/uGonoEdit.h"
#include "customers/ui/uMessage.h"
#include "customers/ui/uPetEdit.h"
#include "customers/ui/uPetInput.h"
#include "customers/ui/uContract.h"
#include "customers/ui/uYeyak.h"
#include "customers/ui/uYeyakInput.h"
#include "dataio/ui/uAuditLog.h"
#include "frame/Application.h"
#include "frame/uAbout.h"
#include "frame/uLogin.h"
#include "frame/uMain.h"
#include "maintenance/ui/uBackup.h"
#include "maintenance/ui/uDataRebuild.h"
#include "maintenance/ui/uDownload.h"
#include "maintenance/ui/uRestore.h"
#include "dataio/ui/uImport.h"
#include "messaging/ui/uXroshot.h"
#include "messaging/ui/uEmail.h"
#include "platform/Prompter.h"
#include "platform/report/Format.h"
#include "platform/report/Report.h"
#include "platform/report/uPreview.h"
#include "platform/uSkin.h"
#include "analysis/PostLabels.h"
#include "analysis/ui/uLabel.h"
#include "analysis/ui/uPrnLabel.h"
#include "platform/report/PrintTable.h"
#include "sales/Settlement.h"
#include "sales/ui/uCheckIn.h"
#include "sales/ui/uCheckOut.h"
#include "sales/ui/uClinic.h"
#include "sales/ui/uCross.h"
#include "dataio/ui/uDataExport.h"
#include "sales/ui/uInPay.h"
#include "sales/ui/uServicePoint.h"
#include "sales/ui/uSangpumOut.h"
#include "sales/ui/uSisul.h"
#include "stock/GoodsLines.h"
#include "stock/ui/uCompany.h"
#include "stock/ui/uSangpumipgo.h"
#include "settings/ui/uCarePay.h"
#include "analysis/DailySummary.h"
#include "analysis/SalesChart.h"
#include "analysis/ui/uSalesChart.h"
#include "frame/uToday.h"
#include "dataio/ui/uMigrate.h"
#include "ParadoxShop.h"
#include "settings/ui/uClinicStyle.h"
#include "settings/ui/uDamdang.h"
#include "settings/ui/uSetup.h"
#include "settings/ui/uStyle.h"
#include "settings/ui/uUser.h"
#include "settings/ui/uUserInput.h"
#include "settings/ui/uUserList.h"
#include "settings/ui/uZipcode.h"
#include "stock/ui/uSangpum.h"
#include "stock/Labels.h"
#include "stock/ui/uBarPrint.h"
#include "stock/ui/uSangpumManage.h"
#include "stock/ui/uSangpumManagePrint.h"
#include "store/Audit.h"
#include "store/CreateDB.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/uDm.h"
#include "web/uDspWeb.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWebEngineView>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// One picture's recipe. The loop in main runs before, then make, then shoot, destroys the widget
// and last runs after; an empty before or after is skipped. name becomes the first part of the
// file name and labels a failure on stderr, so it has to be unique in the table or a later picture
// replaces an earlier one.
struct Screen {
    const char* name;
    bool fill;   // takes the whole screen (main window, customer screen)
    // Hands over a new widget that main takes into a unique_ptr, so an entry must not return a
    // window somebody else owns.
    std::function<QWidget*()> make;
    std::function<void()> before;   // puts the tables as the screen expects them
    // Undoes what before or make left in the tables. It runs once the widget is gone, and not at
    // all when a store::Error ended the screen early; main calls cancelAll in that case.
    std::function<void()> after;
};

// Shows the widget, lets it settle and saves what it paints. With fill it takes the full size;
// otherwise a size it has set itself is cut down on each side separately: a window of 1400x700 on
// a 1280x800 screen becomes 1280x700. The widget is left hidden but alive, since the caller owns
// it.
void shoot(QWidget* w, const QSize& screen, bool fill, const QString& file)
{
    if (fill) {
        w->resize(screen);
    } else {
        // The size the screen gives itself (or, when it sets none, the one
        // showing it gives it), as far as the display allows.
        if (w->testAttribute(Qt::WA_Resized))
            w->resize(w->size().boundedTo(screen));
    }
    w->show();
    // Showing a window posts layout and paint events, and handling those can post further ones, so
    // one pass may catch a window half laid out. Five passes give the follow-ups their turn.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // grab renders the widget and its children into a pixmap rather than copying the display, so
    // the window manager's frame is not in the picture. The .png ending of the file name picks the
    // format.
    w->grab().save(file);
    w->hide();
}

// A few days of a cash book, to show the print preview.
report::Document sampleReport()
{
    using namespace report;
    // The report is described band by band first and only meets its rows in layout() at the end.
    // The bands refer to row fields and to totals by name, so a name changed here has to change in
    // the rows or the totals below as well.
    Report r;
    // One mask for the three amount columns and the totals, so that they print alike. Its second
    // section is for negative amounts, which the sample does produce.
    const QString m = QStringLiteral(",0;-,0");
    // The 10 margins leave 190 of A4's width of 210, and that 190 is the width of the title, the
    // column header box, the summary box and the page number below. Change a margin and those
    // widths must follow.
    r.page(QPageSize::A4, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)).title(QStringLiteral("현금 출납부"));
    r.pageHeader().height(8).expr({0, 0, 80, 6}, [](const Context& c) {
        return formatDateTime(c.printed(), QStringLiteral("yyyy-mm-dd hh:nn"));
    }, Left, {9});
    r.title().height(32).text({0, 0, 190, 12}, QStringLiteral("현 금   출 납 부"), Center, {18, true});
    const QStringList signers{QStringLiteral("담당"), QStringLiteral("과장"), QStringLiteral("부장"), QStringLiteral("사장")};
    // Four signature boxes side by side, each 20 wide: they start at 110, 130, 150 and 170, so the
    // last ends at 190, flush with the right edge. The inner box, 5 high, holds the signer's title
    // and the rest stays free for the signature.
    for (int i = 0; i < 4; ++i)
        r.title().box({110.0 + i * 20, 14, 20, 16}).box({110.0 + i * 20, 14, 20, 5}).text({110.0 + i * 20, 14, 20, 5}, signers[i], Center, {8});
    // The headings have the same left edges and widths as the detail fields further down (1, 24,
    // 41, 67, 126, 147, 168). Moving a column means changing both places.
    r.columnHeader().height(8).box({0, 0, 190, 7}).text({1, 0, 22, 7}, QStringLiteral("년월일")).text({24, 0, 16, 7}, QStringLiteral("계정코드"))
        .text({41, 0, 25, 7}, QStringLiteral("계정명")).text({67, 0, 58, 7}, QStringLiteral("내용"))
        .text({126, 0, 20, 7}, QStringLiteral("수입"), Right).text({147, 0, 20, 7}, QStringLiteral("지출"), Right)
        .text({168, 0, 21, 7}, QStringLiteral("잔금"), Right);
    // Totals kept while the rows are laid out and read back in the summary under the names lines,
    // in and out. With Reset::Report they run over the whole report instead of starting again on a
    // new page.
    r.count(QStringLiteral("lines"), Reset::Report).sum(QStringLiteral("in"), QStringLiteral("Inpay"), Reset::Report)
        .sum(QStringLiteral("out"), QStringLiteral("Outpay"), Reset::Report);
    // Each field takes the value stored under its name in the row, so these names must be spelled
    // as the keys given to src.append below.
    r.detail().height(6).field({1, 0, 22, 6}, QStringLiteral("GDate"), QStringLiteral("yyyy-mm-dd"), Left, {9})
        .field({24, 0, 16, 6}, QStringLiteral("Code"), {}, Left, {9}).field({41, 0, 25, 6}, QStringLiteral("Name"), {}, Left, {9})
        .field({67, 0, 58, 6}, QStringLiteral("Text"), {}, Left, {9}).field({126, 0, 20, 6}, QStringLiteral("Inpay"), m, Right, {9})
        .field({147, 0, 20, 6}, QStringLiteral("Outpay"), m, Right, {9}).field({168, 0, 21, 6}, QStringLiteral("Janpay"), m, Right, {9});
    r.summary().height(14).box({0, 1, 190, 10}).expr({2, 2, 40, 8}, [](const Context& c) {
        return QStringLiteral("총 %1 건").arg(c.count(QStringLiteral("lines")));
    }).expr({50, 2, 138, 8}, [m](const Context& c) {
        // The closing balance is worked out from the two sums. It agrees with Janpay of the last
        // row because the running balance starts at 0 and adds or subtracts exactly the amounts
        // summed here.
        const double in = c.sum(QStringLiteral("in")), out = c.sum(QStringLiteral("out"));
        return QStringLiteral("수입합계: %1   지출합계: %2   잔금합계: %3").arg(formatValue(in, m), formatValue(out, m), formatValue(in - out, m));
    }, Right);
    r.pageFooter().height(6).pageNumber({0, 0, 190, 5}, QStringLiteral("%1 / %2"), Center, {8});
    ListSource src;
    const QStringList names{QStringLiteral("현금매출"), QStringLiteral("카드매출"), QStringLiteral("사료 구입"), QStringLiteral("임대료")};
    double balance = 0;
    // Sixty rows by a fixed rule, so each run gives the same pages. In every group of four the
    // first two are income and the last two expense, in step with the order of names.
    for (int i = 0; i < 60; ++i) {
        const bool in = i % 4 < 2;
        // Spreads the amounts without a random source: the remainder is 0 to 119, so amounts lie
        // between 5,000 and 124,000. Rows 0 to 3 give 5,000, 42,000, 79,000 and 116,000.
        const double pay = 1000.0 * (5 + (i * 37) % 120);
        // Running balance after this row. From the first four amounts it goes 5,000, 47,000,
        // -32,000, -148,000, so the negative format gets shown too.
        balance += in ? pay : -pay;
        // i / 4 is whole-number division, so four rows share a date and the sixty rows cover
        // fifteen days, the 1st to the 15th. The code 101 to 104 and the name come from the same i
        // % 4 and so stay paired.
        src.append({{QStringLiteral("GDate"), QDate(2026, 12, 1).addDays(i / 4).toString(Qt::ISODate)},
                    {QStringLiteral("Code"), QString::number(101 + i % 4)}, {QStringLiteral("Name"), names[i % 4]},
                    {QStringLiteral("Text"), names[i % 4] + QStringLiteral(" 입출금")},
                    {QStringLiteral("Inpay"), in ? pay : 0.0}, {QStringLiteral("Outpay"), in ? 0.0 : pay},
                    {QStringLiteral("Janpay"), balance}});
    }
    return r.layout(src);
}

// A few products as stock-in lines, three labels each.
QList<labels::LabelLine> stockInLines()
{
    // Reads at most four products from the start of the shared product table, fewer when the shop
    // has fewer. The table's cursor is left where the loop stopped, so a caller that needs a
    // certain product must position it again.
    QList<labels::LabelLine> lines;
    store::Table* t = Dm->DbSangpum;
    for (t->first(); !t->eof() && lines.size() < 4; t->next())
        lines << labels::LabelLine{t->fieldByName(QStringLiteral("BarCode")).asString(),
                                   t->fieldByName(QStringLiteral("SangPumName")).asString(), 3,
                                   t->fieldByName(QStringLiteral("OutPay")).asFloat(), true};
    return lines;
}

// Throws away the record that any table is in the middle of adding or changing. This is how the
// input screens leave no trace: their before calls append() or edit(), nothing here posts, and
// this drops the record after the picture. main also calls it after a failure, so that the next
// screen does not find a table still in edit.
void cancelAll()
{
    for (store::Table* t : Dm->tables())
        if (t->editing())
            t->cancel();
}

// A page like the service's sending results, from a local file.
QWidget* webWindow()
{
    // Static, so that the folder outlives this function: the window returned still has the page
    // open, and QTemporaryDir deletes its folder when it is destroyed. It goes at program exit.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("result.html"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(R"(<html><head><meta charset="utf-8"><title>전송결과 확인</title><style>
body{font-family:sans-serif;margin:16px} table{border-collapse:collapse} td,th{border:1px solid #999;padding:4px 10px}
th{background:#dde6f0}</style></head><body><h2>전송결과 확인</h2><p>아이디: shop01</p>
<table><tr><th>전송일시</th><th>구분</th><th>제목</th><th>건수</th><th>성공</th><th>실패</th></tr>
<tr><td>2026-12-01 09:30</td><td>문자</td><td>12월 미용 할인 안내</td><td>152</td><td>149</td><td>3</td></tr>
<tr><td>2026-12-03 14:10</td><td>음성</td><td>예약 확인</td><td>12</td><td>12</td><td>0</td></tr>
<tr><td>2026-12-08 10:00</td><td>문자</td><td>호텔 이용 안내</td><td>48</td><td>47</td><td>1</td></tr>
</table><p><a href="https://www.example.com/">이용요금 조회</a></p></body></html>)");
    // Closed before the engine opens the file, so that the buffered text is on disk.
    f.close();
    auto* w = new TFrmDspWeb;
    messaging::WebPageRequest r;
    r.url = QUrl::fromLocalFile(path);
    // Loading is asynchronous, so a local event loop waits for it. It ends on loadFinished, which
    // also comes for a failed load, or after twenty seconds, so a stuck engine cannot hold up the
    // remaining pictures. The signal is connected before load() so that it cannot be missed.
    QEventLoop loop;
    QObject::connect(w->view(), &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // Shown before the page is loaded, so that the view has a size to lay the page out in and
    // draws while the loops below run. The window stays open when it is handed to shoot.
    w->show();
    w->load(r);
    loop.exec();
    // The engine draws the page a moment after it has loaded.
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    return w;
}

// The last few days of the counter's work for the change log's viewer, in one
// transaction that is rolled back after the picture: a grooming sale, a
// telephone and a price changed, a renumbering, a customer deleted with
// their history, and last year's log rows removed.
std::unique_ptr<store::Transaction> auditWork;

void auditDaysOf();

// The before step of the change log picture. It opens the transaction and leaves it open on
// success, because the viewer has to find these rows; auditDaysUndone ends it. On any failure it
// puts everything back itself, since main does not run after for a screen whose before threw.
void auditDays()
{
    auditWork = std::make_unique<store::Transaction>(*Dm->db());
    try {
        auditDaysOf();
    } catch (...) {
        // Roll back first, then give back the real time and the master login that auditDaysOf may
        // have changed half-way, and pass the error on so that main can report it. Without the
        // last two, the following screens would run on a pinned day as some other user.
        auditWork.reset();
        Clock::unpin();
        login::current() = {true, login::kMaster, login::kMaster};
        throw;
    }
}

// Makes the changes in time order, oldest first. Each step calls at() before it touches a table,
// so the change is made on that day and under that user's name. It must run inside the transaction
// that auditDays opens, for it posts, renumbers and deletes real records.
void auditDaysOf()
{
    // Taken before the first pin. Once the clock is pinned, Clock::today() follows it, and days
    // counted back from there would add up instead of being measured from the real day.
    const QDate today = Clock::today();
    // Sets the moment and the user for the changes that follow, until the next call. The seconds
    // are 17 plus the hour, merely to look less round: 10:12 becomes 10:12:27, and with hours up
    // to 23 the result stays at or below 40, a valid second.
    auto at = [&](int daysAgo, int h, int m, const char* who) {
        Clock::pin(QDateTime(today.addDays(-daysAgo), QTime(h, m, 17 + h)));
        login::current() = {true, QString::fromUtf8(who), login::kUnrestricted};
    };
    store::Table* g = Dm->DbGomast;
    g->first();
    at(4, 10, 12, "김미용");
    {
        store::Table* row = Dm->DbInout;
        // The new row is not posted here. It is filled with the customer's number and name and
        // passed to settle while still being added, together with the customer table standing on
        // the same customer.
        row->append();
        row->fieldByName(QStringLiteral("Gono")).setAsString(g->fieldByName(QStringLiteral("Gono")).asString());
        row->fieldByName(QStringLiteral("Name")).setAsString(g->fieldByName(QStringLiteral("Name")).asString());
        row->fieldByName(QStringLiteral("SiSulName")).setAsString(QStringLiteral("전체 미용"));
        row->fieldByName(QStringLiteral("Damdang")).setAsString(QStringLiteral("김미용"));
        sales::Sale sale;
        sale.service = sales::Service::Grooming;
        sale.payGubun = sales::kCard;
        // The pinned day, four days back, not the real one, so the sale's date matches the time at
        // which it is recorded.
        sale.saleDate = Clock::todayText();
        sale.outPay = 45000;
        sale.inPay = 45000;
        sales::settle(sale, row, g);
    }
    at(3, 15, 40, "마스터");
    // Moves on to the second customer, so that the changed telephone and the grooming sale belong
    // to different people in the log.
    g->next();
    g->edit();
    g->fieldByName(QStringLiteral("Handphone")).setAsString(QStringLiteral("010-4821-7730"));
    g->post();
    at(3, 16, 5, "마스터");
    Dm->DbSangpum->first();
    Dm->DbSangpum->edit();
    // The new price is the old one plus 1,500, so it differs whatever the shop charges and the
    // post has a change to record.
    Dm->DbSangpum->fieldByName(QStringLiteral("OutPay")).setAsFloat(Dm->DbSangpum->fieldByName(QStringLiteral("OutPay")).asFloat() + 1500);
    Dm->DbSangpum->post();
    at(2, 11, 30, "박상담");
    // A customer with little history: a handful of rows carried.
    for (g->last(); !g->bof(); g->prior())
        if (Dm->DbInout->recordCount() <= 2 && Dm->DbPet->recordCount() <= 1)
            break;
    // The search above stops at the first customer from the end with at most two history rows and
    // one pet. The number is copied out before renumber changes it. The new one is 90 and the last
    // three digits: 00012 becomes 90012, which keeps five digits.
    const QString old = g->fieldByName(QStringLiteral("Gono")).asString();
    customer::renumber(old, QStringLiteral("90") + old.right(3));
    at(1, 9, 45, "마스터");
    // deleteCustomer takes no argument: it works on the customer the table stands on, so the
    // cursor has to be placed first. Here that is the last but one in the table's order.
    g->last();
    g->prior();
    deletion::deleteCustomer();
    at(1, 9, 50, "마스터");
    // The range runs from two years ago to one year ago, counted from the real day, so the changes
    // just made lie outside it and stay in the log.
    store::audit::purge(*Dm->db(), today.addYears(-2), today.addYears(-1));
    Clock::unpin();
    login::current() = {true, login::kMaster, login::kMaster};
}

// The after step for auditDays. main calls it once the viewer is destroyed, so the window has the
// uncommitted rows for as long as it exists.
void auditDaysUndone()
{
    auditWork.reset();   // rolled back; every open table shows the file again
}

} // namespace

// Prepares the shop's data, opens it and then works through a table of screens, one picture each.
// Exit code 2 means a wrong command line and 1 a shop that could not be prepared or opened. A
// single screen that fails is reported on stderr and the rest go on.
int main(int argc, char** argv)
{
    // Has to come before the QApplication: Qt WebEngine needs its graphics set-up in place when
    // the application object is created.
    prepareWebEngine();
    QApplication app(argc, argv);
    useKorean(app);
    skin::apply(app);
    QTextStream err(stderr);
    // Asked of the application and not taken from argv, because QApplication has by then removed
    // Qt's own options, such as -platform. The program's name is dropped.
    QStringList args = app.arguments().mid(1);
    // Returns the value after an option and removes both from args, so what is left after the
    // calls below should be just OUTDIR. An option that is missing, or that stands last without a
    // value, gives an empty string; in the second case it stays in args.
    auto option = [&args](const char* name) {
        QString v;
        const int i = int(args.indexOf(QLatin1String(name)));
        if (i >= 0 && i + 1 < args.size()) {
            v = args[i + 1];
            args.remove(i, 2);
        }
        return v;
    };
    const QString home = option("--home");
    const QStringList wh = option("--size").split(QLatin1Char('x'));
    // "1280x800" gives 1280 and 800. value() returns an empty string for a missing part and
    // toInt() gives 0 for anything that is not a number, so "1280" or "big" ends in an empty size
    // and the usage text.
    const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
    if (home.isEmpty() || size.isEmpty() || args.size() != 1) {
        err << "usage: vetly-screens --home DIR --size WxH OUTDIR" << Qt::endl;
        return 2;
    }
    const QString out = args.first();
    QDir().mkpath(out);
    // Must precede CreateDB::run(), which is given no path and so depends on the program directory
    // set here. Its result then says where the data lies, and the tables are opened from there.
    ProgramDir::set(home);
    const auto prepared = store::CreateDB::run();
    if (!prepared.ok) {
        err << prepared.message << Qt::endl;
        return 1;
    }
    // Declared outside the try so that it lives to the end of main. It comes after app, so the
    // database is closed while the application object still exists.
    std::unique_ptr<TDm> dm;
    try {
        dm = std::make_unique<TDm>(prepared.dataDir);
    } catch (const store::Error& e) {
        err << e.text() << Qt::endl;
        return 1;
    }
    // The windows and the lambdas below reach the tables through this global. It is a plain
    // pointer; dm remains the owner.
    Dm = dm.get();
    login::current() = {true, login::kMaster, login::kMaster};
    // Nothing may wait on a modal box while the pictures are taken.
    ScriptedPrompter quiet;

    auto editCustomer = [] { Dm->DbGomast->edit(); };
    auto editPet = [] {
        if (!Dm->DbPet->isEmpty())
            Dm->DbPet->edit();
    };
    // Starts a pet record for the customer the table stands on, with the number and name that tie
    // it to them. It stays unposted until cancelAll drops it.
    auto newPet = [] {
        Dm->DbPet->append();
        Dm->DbPet->fieldByName(QStringLiteral("Gono")).setAsString(Dm->DbGomast->fieldByName(QStringLiteral("Gono")).asString());
        Dm->DbPet->fieldByName(QStringLiteral("Name")).setAsString(Dm->DbGomast->fieldByName(QStringLiteral("Name")).asString());
    };
    // A history row for the current customer, as the customer screen prepares it.
    static auto historyRow = [](store::Table* t) {
        // Works for any table that has Gono and Name. The lambda is static so that entries with an
        // empty capture list can call it as well, as crossedit does. The row is not posted; the
        // entries that use it have cancelAll as their after.
        t->append();
        t->fieldByName(QStringLiteral("Gono")).setAsString(Dm->DbGomast->fieldByName(QStringLiteral("Gono")).asString());
        t->fieldByName(QStringLiteral("Name")).setAsString(Dm->DbGomast->fieldByName(QStringLiteral("Name")).asString());
    };
    auto moveToBusyCustomer = [] {
        // A customer with pets and history looks like a shop's day.
        store::Table* g = Dm->DbGomast;
        // The pet and history tables follow the customer, so their record counts are those of the
        // customer the cursor is on. The search stops at the first with at least two pets and four
        // history rows; when there is none, the cursor ends up past the last customer.
        for (g->first(); !g->eof(); g->next())
            if (Dm->DbPet->recordCount() > 1 && Dm->DbInout->recordCount() > 3)
                break;
    };
    // The analysis list of customers, titled as the analysis screen titles it.
    auto openCustomerList = [] {
        // This is the program's one shared analysis query, not a private one. Each entry that
        // opens it here closes it again with closeCustomerList, after its window is gone.
        store::Query* q = Dm->QrAnalyze;
        q->setSql(QStringLiteral("SELECT * FROM Gomast ORDER BY Gono"));
        q->open();
        const QList<QPair<const char*, const char*>> titles{{"Gono", "고객번호"}, {"Name", "성명"},
                                                            {"Handphone", "휴대폰"}, {"Juso11", "자택주소1"},
                                                            {"Outpay", "매출금액"}, {"MiPay", "미수금액"},
                                                            {"LastDate", "최종방문일"}};
        // The labels belong to the fields of the open result, hence after open().
        for (const auto& t : titles)
            q->fieldByName(QString::fromLatin1(t.first)).setDisplayLabel(QString::fromUtf8(t.second));
    };
    auto closeCustomerList = [] { Dm->QrAnalyze->close(); };
    // The order of the entries matters. Table cursors are shared and stay where the previous
    // screen left them: goinput and gonoedit, for instance, edit whichever customer is current
    // then, without searching for one. Check what the neighbours rely on before moving an entry or
    // putting a new one in between.
    const QList<Screen> screens{
        // On the shop's last day of sales, so the "오늘" panel has a day to show.
        {"main", true, [] {
             QSqlQuery q = Dm->db()->prepare(QStringLiteral("SELECT MAX(GDate) FROM Inout"));
             q.exec();
             // MAX over an empty table still returns one row, with a null in it. That becomes an
             // empty text and an invalid date, so a shop without sales keeps the real clock.
             const QDate last = q.next() ? QDate::fromString(q.value(0).toString(), Qt::ISODate) : QDate();
             if (last.isValid())
                 Clock::pin(QDateTime(last, QTime(11, 0)));
             auto* m = new TFrmMain;
             // The clock is pinned before the window is made and the panel refreshed, so that its
             // figures are those of the pinned day. The after step unpins it.
             m->todayPanel()->refresh(true);
             return m;
         }, {}, [] { Clock::unpin(); }},
        {"login", false, [] { return new TFrmLogIn; }, {}, {}},
        {"about", false, [] { return new TFrmAbout; }, {}, {}},
        {"setup", false, [] { return new TFrmSetup; }, [] { TFrmSetup::begin(); }, cancelAll},
        {"user", false, [] { return new TFrmUser; }, {}, cancelAll},
        {"userlist", false, [] { return new TFrmUserList; }, {}, {}},
        {"userinput", false, [] { return new TFrmUserInput(false, false); }, [] { Dm->DbUserList->append(); }, cancelAll},
        {"style", false, [] { return new TFrmStyle; }, {}, {}},
        {"styleinput", false, [] { return new TFrmStyleInput; }, [] { Dm->DbStyle->append(); }, cancelAll},
        {"clinicstyle", false, [] { return new TFrmClinicStyle; }, {}, {}},
        {"clinicstyleinput", false, [] { return new TFrmClinicStyleInput; }, [] { Dm->DbClinicStyle->append(); }, cancelAll},
        {"carepay", false, [] { return new TFrmCarePay; }, {}, {}},
        {"carepayinput", false, [] { return new TFrmCarepayInput; }, [] { Dm->DbCarePay->append(); }, cancelAll},
        {"damdang", false, [] { return new TFrmDamdang; }, {}, {}},
        {"damdanginput", false, [] { return new TFrmDamdangInput; }, [] { Dm->DbDamdang->edit(); }, cancelAll},
        {"zipcode", false, [] { return new TFrmZipcode; }, {}, {}},
        {"sangpum", false, [] { return new TFrmSangpum; }, {}, {}},
        {"sangpuminput", false, [] { return new TFrmSangpumInput; }, [] { Dm->DbSangpum->edit(); }, cancelAll},
        {"customer", true, [] { return new TFrmCustomer; }, moveToBusyCustomer, {}},
        {"goinput", false, [] { return new TFrmGoInput; }, editCustomer, cancelAll},
        {"gofind", false, [] { return new TFrmGoFind; }, {}, {}},
        {"gonoedit", false, [] { return new TFrmGonoEdit; }, editCustomer, cancelAll},
        {"petinput", false, [] { return new TFrmPetInput; }, newPet, cancelAll},
        {"petedit", false, [] { return new TFrmPetEdit; }, editPet, cancelAll},
        {"birthdaycalcu", false, [] { return new TFrmBirthDayCalcu; }, {}, {}},
        {"message", false,
         [] { return new TFrmMessage({QStringLiteral("김하나님의 2026-12-16일 생일과"), QStringLiteral("2026-12-20일 기념일를 축하드립니다.")}); },
         {}, {}},
        {"sisul", false, [] { return new TFrmSisul; }, [=] { moveToBusyCustomer(); historyRow(Dm->DbInout); }, cancelAll},
        {"clinic", false, [] { return new TFrmClinic; }, moveToBusyCustomer, {}},
        {"cross", false, [] { return new TFrmCross; }, [=] { historyRow(Dm->DbCross); }, cancelAll},
        {"crossedit", false, [] { return new TFrmCrossEdit; }, [] { Dm->DbCross->isEmpty() ? historyRow(Dm->DbCross) : Dm->DbCross->edit(); }, cancelAll},
        {"checkin", false, [] { return new TFrmCheckIn; }, [=] { historyRow(Dm->DbHotel); }, cancelAll},
        {"checkout", false, [] { return new TFrmCheckOut; }, [=] { historyRow(Dm->DbInoutChk); }, cancelAll},
        {"inpay", false, [] { return new TFrmInPay; }, [=] { historyRow(Dm->DbSangpumOut); }, cancelAll},
        {"servicepoint", false, [] { return new TFrmServicePoint; }, [=] { historyRow(Dm->DbSangpumOut); }, cancelAll},
        {"backup", false, [] { return new TFrmBackup; }, {}, {}},
        {"restore", false, [] { return new TFrmRestore; }, {}, {}},
        {"import", false,
         [] {
             // A short list from another program, one line of it with a bad date.
             static QTemporaryDir dir;
             const QString path = dir.filePath(QStringLiteral("고객목록.csv"));
             QFile f(path);
             if (f.open(QIODevice::WriteOnly))
                 f.write(QStringLiteral("\xFEFF고객번호,성명,생일,자택전화,이동전화,자택주소1,비고\r\n"
                                        ",김하나,1985-03-07,02-123-4567,010-1234-5678,\"서울 종로구 세종대로 1, 101동 202호\",단골\r\n"
                                        ",이두리,1990.11.2,031-234-5678,010-2345-6789,경기 성남시 분당구 판교로 2,\r\n"
                                        ",박세찬,모름,,010-3456-7890,인천 연수구 송도동 3,\r\n")
                             .toUtf8());
             // Closed first, so that the import window reads the complete list. The folder is
             // static because the file must still exist after this lambda returns.
             f.close();
             auto* w = new TFrmImport;
             w->openFile(path);
             return w;
         },
         {}, {}},
        {"datarebuild", false, [] { return new TFrmDataRebuild; }, {}, {}},
        {"auditlog", false, [] {
             auto* a = new TFrmAuditLog;
             // Up to yesterday: today's rows are the pictures' own (the
             // reservation list's, say) when the shop was shot before.
             a->date1()->setDateText(Clock::today().addDays(-7).toString(QStringLiteral("yyyy-MM-dd")));
             a->date2()->setDateText(Clock::today().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")));
             // Runs the query with the dates now in the two boxes, so it comes after both are set.
             // Seven days ago to yesterday takes in the changes auditDays made four, three, two
             // and one day back.
             a->queryClicked();
             // The deleted customer, every field of the row in the box below.
             const QAbstractItemModel* m = a->grid()->model();
             // Looks for the first row whose column 2 says customer and column 3 says deletion.
             // With no such row the selection is left as the query set it.
             for (int r = 0; r < m->rowCount(); ++r)
                 if (m->index(r, 2).data().toString() == QStringLiteral("고객") && m->index(r, 3).data().toString() == QStringLiteral("삭제")) {
                     a->grid()->setCurrentIndex(m->index(r, 0));
                     break;
                 }
             return a;
         }, auditDays, auditDaysUndone},
        {"dataexport", false, [] { return new TFrmDataExport; }, {}, {}},
        {"account", false, [] {
             auto* a = new TFrmAccount;
             // The demo shop's last month of the book.
             Dm->DbAccount->setIndexName(QStringLiteral("iGDate"));
             // With the date index chosen, the last record is the one with the latest date, which
             // saves a query for it.
             Dm->DbAccount->last();
             const QDate last = QDate::fromString(Dm->DbAccount->fieldByName(QStringLiteral("GDate")).asString(),
                                                  QStringLiteral("yyyy-MM-dd"));
             // addMonths keeps the day where it can and otherwise takes the month's last:
             // 2025-12-31 goes back to 2025-11-30.
             a->date1()->setDateText(last.addMonths(-1).toString(QStringLiteral("yyyy-MM-dd")));
             a->date2()->setDateText(last.toString(QStringLiteral("yyyy-MM-dd")));
             return a;
         }, {}, {}},
        {"accountinput", false, [] {
             auto* d = new TFrmAccountInPut;
             // The code is typed in by program and then looked up explicitly, so that the picture
             // shows the account filled in as after a user's choice. The record it goes into was
             // added by before.
             d->setCode(QStringLiteral("0002"));
             d->pickAccount();
             return d;
         }, [] { Dm->DbAccount->append(); }, cancelAll},
        {"gaejung", false, [] { return new TFrmGaejung; }, {}, {}},
        {"gaejunginput", false, [] { return new TFrmGaejungInput; }, [] { Dm->DbGaejung->edit(); }, cancelAll},
        {"rebuild", false, [] { return new TFrmRebuild; }, {}, {}},
        {"yeyak", true, [] { return new TFrmYeyak; },
         [] {
             // A day's bookings, for today: the screen lists today's when it is shown.
             const char* const what[] = {"목욕 + 가위컷", "호텔 2박 (사료 지참)", "예방접종 2차", "발톱 정리",
                                         "스파 + 전체 미용", "건강검진 상담"};
             Dm->DbGomast->first();
             // Up to twelve bookings, one for each of the first customers, half an hour apart: i /
             // 2 moves the hour and i % 2 the minutes, so 0 gives 09:00, 1 gives 09:30 and 11
             // gives 14:30. The six texts in what are used twice.
             for (int i = 0; i < 12 && !Dm->DbGomast->eof(); ++i, Dm->DbGomast->next())
                 Dm->db()->exec(QStringLiteral("INSERT INTO Yeyak (gono, gName, Tel, HandPhone, GDate, YDate, YTime, "
                                               "YWeek, Damdang, Bigo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '박호수', ?)"),
                                {Dm->DbGomast->fieldByName(QStringLiteral("Gono")).value(),
                                 Dm->DbGomast->fieldByName(QStringLiteral("Name")).value(),
                                 Dm->DbGomast->fieldByName(QStringLiteral("Tel1")).value(),
                                 Dm->DbGomast->fieldByName(QStringLiteral("HandPhone")).value(), Clock::todayText(),
                                 Clock::todayText(), QStringLiteral("%1:%2").arg(9 + i / 2, 2, 10, QLatin1Char('0')).arg(i % 2 ? 30 : 0, 2, 10, QLatin1Char('0')),
                                 common::WeekName(Clock::today()), QString::fromUtf8(what[i % 6])});
         },
         [] { Dm->db()->exec(QStringLiteral("DELETE FROM Yeyak")); }},
        {"yeyakinput", false, [] { return new TFrmYeyakInput; }, {}, {}},
        {"accountprint", false, [] { return new TFrmAccountPrint(QStringLiteral("2025-12-01"), QStringLiteral("2025-12-31")); }, {}, {}},
        {"contract", false, [] { return new TFrmContract; }, moveToBusyCustomer, {}},
        {"contract-preview", false, [] {
             // This window is never shown; it supplies the contract's texts for the current
             // customer and is destroyed when the lambda returns, before the preview is
             // photographed.
             TFrmContract c;
             return new TFrmPreview(TFrmContract::document(c.texts()));
         }, moveToBusyCustomer, {}},
        {"account-preview", false, [] {
             return new TFrmPreview(TFrmAccountPrint::document(TFrmAccountPrint::LedgerByAccount, QStringLiteral("2025-10-01"),
                                                               QStringLiteral("2025-12-31")));
         }, {}, {}},
        // Qt's own dialogs as the prompter shows them.
        {"prompt-input", false,
         [] { return DialogPrompter::inputDialog(QStringLiteral("신규고객등록"), QStringLiteral("성명을 입력하세요"), QString(), nullptr).release(); },
         {}, {}},
        {"prompt-question", false,
         [] { return DialogPrompter::questionBox(QStringLiteral("선택된 우편번호가 삭제됩니다.\r\r우편번호를 삭제할까요?"), Prompter::Kind::Question, nullptr).release(); },
         {}, {}},
        {"prompt-openfile", false,
         [] { return DialogPrompter::fileDialog(QStringLiteral("사진 선택"), ProgramDir::path(), QStringLiteral("그림 파일 (*.jpg *.bmp)"), false, nullptr).release(); },
         {}, {}},
        {"preview", false, [] { return new TFrmPreview(sampleReport()); }, {}, {}},
        // Goods till and stock-in, each with three lines.
        {"sangpumout", false, [] {
             // addLine is told only the kind of line and takes the product the table stands on,
             // which is why the loop steps through the products. The lines are there before the
             // window is made, so it opens with them.
             Dm->DbSangpum->first();
             for (int i = 0; i < 3; ++i, Dm->DbSangpum->next())
                 goods::addLine(goods::LineKind::Sale);
             return new TFrmSangpumOut;
         }, moveToBusyCustomer, {}},
        {"sangpumoutinput2", false, [] { return new TFrmSangpumOutInput2; }, [] {
             Dm->DbSangpumIntmp->append();
             Dm->DbSangpumIntmp->fieldByName(QStringLiteral("Su")).setAsInteger(1);
         }, [] { goods::dropLines(); }},
        {"sangpumipgo", false, [] {
             Dm->DbSangpum->first();
             for (int i = 0; i < 3; ++i, Dm->DbSangpum->next())
                 goods::addLine(goods::LineKind::StockIn);
             return new TFrmSangpumipgo;
         }, [] { Dm->DbCompany->first(); }, {}},
        {"company", false, [] { return new TFrmCompany; }, [] { Dm->DbCompany->first(); Dm->DbCompany->edit(); }, cancelAll},
        {"companyoutpay", false, [] { return new TFrmCompanyOutpay; }, [] {
             Dm->DbCompany->first();
             store::Table* row = Dm->DbSangpumIn;
             // An unposted stock-in row for the first company, carrying its code and name, is what
             // the payment dialog works on. cancelAll drops it afterwards.
             row->append();
             row->fieldByName(QStringLiteral("Companycode")).setValue(Dm->DbCompany->fieldByName(QStringLiteral("Code")).value());
             row->fieldByName(QStringLiteral("CompanyName")).setAsString(Dm->DbCompany->fieldByName(QStringLiteral("Sangho")).asString());
         }, cancelAll},

        // Product management, its reports and the barcode labels.
        {"sangpumio", true, [] { return new TFrmSangpumIO; }, [] { Dm->DbCompany->first(); }, {}},
        {"selectprnsangipgo", false, [] { return new TFrmSelectPrnSangIpgo; }, {}, {}},
        {"barprint", false, [] { return new TFrmBarPrint(stockInLines()); }, {}, {}},
        {"preview-stockmoves", false, [] {
             // The month of the shop's last movement, every kind.
             QSqlQuery q = Dm->db()->prepare(QStringLiteral("SELECT MAX(GDate) FROM SangpumIn"));
             q.exec();
             // The dates are text in year-month-day order, so MAX finds the latest and the month's
             // start can be cut from it: the first eight characters of 2025-12-17 are "2025-12-",
             // and with "01" added that is the first of the month.
             const QString last = q.next() ? q.value(0).toString() : QString();
             return new TFrmPreview(TFrmSelectPrnSangIpgo::document(TFrmSelectPrnSangIpgo::AllMovements,
                                                                    last.left(8) + QStringLiteral("01"), last));
         }, {}, {}},
        {"preview-labels", false, [] {
             // The Barcode work table is emptied at every print; the sheet shows two blanks.
             labels::fill(stockInLines(), 2);
             return new TFrmPreview(TFrmBarPrint::document());
         }, {}, {}},

        // The analysis screen's printing aids over the customer list.
        {"label", false, [] { return new TFrmlabel(Dm->QrAnalyze); }, openCustomerList, closeCustomerList},
        {"preview-postlabels", false, [] {
             // Fills the label table from the customer list that before has opened; the sheet is
             // then built from it, so the order of the two lines counts.
             analysis::fillLabels(*Dm->QrAnalyze);
             return new TFrmPreview(TFrmprnLabel::document(analysis::labelSheet(analysis::LabelSettings(), true)));
         }, openCustomerList, closeCustomerList},
        {"preview-table", false, [] {
             TQRPrintTable t;
             t.dataSet = Dm->QrAnalyze;
             // The same seven fields that openCustomerList gives titles to. A column added here
             // needs a title there as well.
             t.fields = QStringList{QStringLiteral("Gono"), QStringLiteral("Name"), QStringLiteral("Handphone"),
                                    QStringLiteral("Juso11"), QStringLiteral("Outpay"), QStringLiteral("MiPay"),
                                    QStringLiteral("LastDate")};
             t.title = QStringLiteral("회원 등록 현황");
             t.margins = QMarginsF(10, 10, 12, 12);
             return new TFrmPreview(t.document());
         }, openCustomerList, closeCustomerList},

        // The message window over the customer list: the list read, then the
        // text message with a few saved texts.
        {"xroshot", false, [] {
             auto* w = new TFrmXroshot(messaging::FromAnalysis, Dm->QrAnalyze);
             // Reads the receivers from the query, which must therefore be open; before sees to
             // that, and after closes it once the window is gone.
             w->readListClicked();
             return w;
         }, openCustomerList, closeCustomerList},
        {"xroshot-text", false, [] {
             auto* w = new TFrmXroshot(messaging::FromAnalysis, Dm->QrAnalyze);
             w->readListClicked();
             w->tabs()->setCurrentIndex(TFrmXroshot::TextTab);
             w->textSubject()->setText(QStringLiteral("12월 안내"));
             w->textBody()->setPlainText(QStringLiteral("[행복펫] 연말 미용 예약 받습니다. 12/24까지 10% 할인 *^^*"));
             w->textCallback()->setText(QStringLiteral("0212345678"));
             w->theme()->setCurrentIndex(0);
             // Called directly because setCurrentIndex(0) sends no change signal when 0 is already
             // the current entry, and the saved texts would then not be listed.
             w->themeChosen(0);
             return w;
         },
         [=] {
             openCustomerList();
             // A few saved texts under different Gubun values. They are stored before the window
             // is made, for it to find when the theme is chosen.
             for (const auto& t : {qMakePair(3, "생일 축하드려요! 오늘 하루 행복하세요 ♡.♡"),
                                   qMakePair(6, "[행복펫] 예약하신 미용 시간은 내일 오전입니다."),
                                   qMakePair(5, "추운 날씨, 산책 후 발 관리 잊지 마세요 ☆")})
                 Dm->db()->exec(QStringLiteral("INSERT INTO Emoticon (Gubun, aText) VALUES (?, ?)"),
                                {t.first, QString::fromUtf8(t.second)});
         },
         [=] {
             closeCustomerList();
             Dm->db()->exec(QStringLiteral("DELETE FROM Emoticon"));
         }},
        {"xroshot-voice", false, [] {
             auto* w = new TFrmXroshot(messaging::FromAnalysis, Dm->QrAnalyze);
             w->tabs()->setCurrentIndex(TFrmXroshot::VoiceTab);
             w->voiceSubject()->setText(QStringLiteral("예약 안내"));
             w->voiceBody()->setPlainText(QStringLiteral("안녕하세요, 행복펫입니다. 내일 오전 열 시에 미용 예약이 있습니다. "
                                                          "시간 변경은 1번, 확인은 2번을 눌러 주세요."));
             // Asks for answers by key, two of them, to agree with the text above, which offers
             // key 1 and key 2.
             w->answers()->setChecked(true);
             w->answerCount()->setCurrentText(QStringLiteral("2"));
             return w;
         }, openCustomerList, closeCustomerList},

        {"helpdown", false, [] {
             // One attempt on a port nobody listens on fills the exchange and the status bar.
             auto* d = new TFrmHelpDown;
             d->setServer(QStringLiteral("http://127.0.0.1:9"));
             QEventLoop loop;
             // Connected before download() starts, since a refused connection can be reported very
             // quickly. The ten-second timer ends the wait should done not arrive while the loop
             // runs.
             QObject::connect(d, &TFrmDownloadBase::done, &loop, &QEventLoop::quit);
             QTimer::singleShot(10000, &loop, &QEventLoop::quit);
             d->download();
             loop.exec();
             return d;
         }, {}, {}},
        {"download", false, [] { return new TFrmDownload; }, {}, {}},
        {"dspweb", false, webWindow, {}, {}},
        {"zipcodedownload", false, [] { return new TFrmZipcodeDownload; }, {}, {}},

        // The e-mail window as the analysis screen opens it, its message written.
        {"email", false, [] {
             auto* e = new TFrmEmail({QStringLiteral("kim.minji@naver.com"), QStringLiteral("parkjh77@daum.net"),
                                      QStringLiteral("choco.mom@gmail.com"), QStringLiteral("lee.sy@hanmail.net"),
                                      QStringLiteral("bori0815@nate.com"), QStringLiteral("jung.hana@kakao.com"),
                                      QStringLiteral("yoon_dh@naver.com")});
             e->serverBox()->setText(QStringLiteral("smtp.naver.com:587"));
             e->userBox()->setText(QStringLiteral("happypet"));
             e->passwordBox()->setText(QStringLiteral("password"));
             e->senderNameBox()->setText(QStringLiteral("행복펫샵"));
             e->senderAddressBox()->setText(QStringLiteral("happypet@naver.com"));
             e->subjectBox()->setText(QStringLiteral("[행복펫샵] 12월 미용 20% 할인 안내"));
             // Set as plain text, so the box shows the HTML source with its tags, the way the user
             // writes it.
             e->bodyBox()->setPlainText(QStringLiteral(
                 "<p>안녕하세요, 행복펫샵입니다.</p>\n"
                 "<p>12월 한 달 동안 미용을 20% 할인해 드립니다.<br>\n"
                 "예약은 전화(02-123-4567)로 부탁드립니다.</p>\n"
                 "<p>감사합니다.</p>"));
             return e;
         }, {}, {}},

        // The analysis lists: customers of a number range by name, newest
        // first; the last month's product sales of one staff member by amount.
        // As it opens, after the cash book used the shared query: empty.
        {"analyze-empty", true, [] { return new TFrmAnalyze; }, openCustomerList, closeCustomerList},
        {"analyze-customers", true, [] {
             auto* a = new TFrmAnalyze;
             // The kind of list comes first: the condition, the sort order and the current column
             // name fields of that list.
             a->kindChosen(0);
             a->applyCondition(QStringLiteral("Gono"), QStringLiteral("00001"), QStringLiteral("00300"));
             a->sortBy(QStringLiteral("Name"), true);
             a->setCurrentColumn(QStringLiteral("Name"));
             return a;
         }, {}, {}},
        {"analyze-sales", true, [] {
             auto* a = new TFrmAnalyze;
             // The latest sale that names a staff member provides both the end of the period and
             // the name to filter by, so the list is not empty in a shop that has such sales.
             QSqlQuery q = Dm->db()->prepare(QStringLiteral("SELECT GDate, Damdang FROM SangpumOut WHERE Damdang <> '' ORDER BY GDate DESC LIMIT 1"));
             q.exec();
             const QString last = q.next() ? q.value(0).toString() : Clock::todayText();
             // Without such a sale the query has no row: the period ends today, this value is
             // empty, and the condition on the staff member is left out below.
             const QString staff = q.value(1).toString();
             a->date1()->setDateText(QDate::fromString(last, QStringLiteral("yyyy-MM-dd")).addMonths(-1).toString(QStringLiteral("yyyy-MM-dd")));
             a->date2()->setDateText(last);
             a->landscape()->setChecked(true);
             a->kindChosen(7);
             if (!staff.isEmpty())
                 a->applyCondition(QStringLiteral("Damdang"), staff, staff);
             a->sortBy(QStringLiteral("OutPay"), true);
             return a;
         }, {}, {}},
        // The daily summary of the last month with sales.
        {"analyze-daily", true, [] {
             auto* a = new TFrmAnalyze;
             QSqlQuery q = Dm->db()->prepare(QStringLiteral("SELECT MAX(GDate) FROM SangpumOut"));
             q.exec();
             QString last = q.next() ? q.value(0).toString() : QString();
             // The aggregate query returns a row even for an empty table, so q.next() succeeds and
             // the missing date shows up as an empty text. Then the month ending today is used.
             if (last.isEmpty())
                 last = Clock::todayText();
             a->date1()->setDateText(QDate::fromString(last, QStringLiteral("yyyy-MM-dd")).addMonths(-1).toString(QStringLiteral("yyyy-MM-dd")));
             a->date2()->setDateText(last);
             a->kindChosen(11);
             return a;
         }, {}, {}},
        // The same month as charts, and the month's best-selling products.
        {"chart-daily", true, [] {
             QSqlQuery q = Dm->db()->prepare(QStringLiteral("SELECT MAX(GDate) FROM SangpumOut"));
             q.exec();
             const QDate last = q.next() ? QDate::fromString(q.value(0).toString(), Qt::ISODate) : Clock::today();
             const QDate first = last.addMonths(-1);
             // Computed once for the period and used by both charts, so services and payments
             // cannot disagree about the days.
             const auto days = analysis::DailySummary::compute(*Dm->db(), first.toString(Qt::ISODate), last.toString(Qt::ISODate));
             const auto services = analysis::servicesChart(days, first, last);
             const auto payments = analysis::paymentsChart(days, first, last);
             // The window gets functions that build the charts, not finished ones. They capture
             // the figures by value, because the locals here are gone by the time the window may
             // call them.
             return new TFrmSalesChart(QStringLiteral("일별 매출 현황"),
                                       QStringLiteral("기간: %1 ~ %2").arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate)),
                                       {[services] { return salescharts::servicesChart(services); },
                                        [payments] { return salescharts::paymentsChart(payments); }});
         }, {}, {}},
        // A shop's history brought from Paradox tables: the demo shop's
        // customers, pets and grooming written out, mapped and dry-run.
        {"migrate", false, [] {
             static QTemporaryDir dir;
             // Writes the three tables out as a Paradox shop for the window to open. The folder is
             // static, since the window may go on reading from it until it is closed.
             paradoxtest::writeShopAsParadox(*Dm->db(), dir.path(),
                                             {QStringLiteral("Gomast"), QStringLiteral("Pet"), QStringLiteral("Inout")});
             auto* w = new TFrmMigrate;
             w->openDir(dir.path());
             w->dryRunClicked();
             return w;
         }, {}, {}},
        {"chart-goods", true, [] {
             QSqlQuery q = Dm->db()->prepare(QStringLiteral("SELECT MAX(GDate) FROM SangpumOut"));
             q.exec();
             const QDate last = q.next() ? QDate::fromString(q.value(0).toString(), Qt::ISODate) : Clock::today();
             // A helper that is never shown: choosing list 7 fills the shared query with the
             // period's product sales. The dates have to be set before that.
             auto a = std::make_unique<TFrmAnalyze>();
             a->date1()->setDateText(last.addMonths(-1).toString(Qt::ISODate));
             a->date2()->setDateText(last.toString(Qt::ISODate));
             a->kindChosen(7);
             // Taken out of the query as a value of its own, so the chart no longer depends on the
             // query or on the helper window, which is destroyed on return.
             const auto top = analysis::topProducts(*Dm->QrAnalyze, 10);
             return new TFrmSalesChart(QStringLiteral("기간 상품 판매 현황"),
                                       QStringLiteral("기간: %1 ~ %2").arg(a->date1()->dateText(), a->date2()->dateText()),
                                       {[top] { return salescharts::topProductsChart(top); }});
         }, {}, {}},
    };
    // Counts the screens that went through without a store::Error; compared with the length of the
    // table, it tells how many failed.
    int written = 0;
    for (const Screen& s : screens) {
        {
            try {
                if (s.before)
                    s.before();
                std::unique_ptr<QWidget> w(s.make());
                shoot(w.get(), size, s.fill,
                      QDir(out).filePath(QStringLiteral("%1-%2x%3.png").arg(QLatin1String(s.name)).arg(size.width()).arg(size.height())));
                // The window goes before after runs: its controls are tied to the tables and the
                // query that after cancels, closes or rolls back.
                w.reset();
                if (s.after)
                    s.after();
                ++written;
            } catch (const store::Error& e) {
                // One broken screen does not stop the others. Its own after is skipped, so
                // cancelAll at least takes the tables out of edit for the next one.
                err << s.name << ": " << e.text() << Qt::endl;
                cancelAll();
            }
        }
    }
    QTextStream(stdout) << written << " pictures in " << out << Qt::endl;
    // Cleared before dm is destroyed at the end of main, so that nothing torn down on the way
    // finds a pointer to a deleted object.
    Dm = nullptr;
    return 0;
}
