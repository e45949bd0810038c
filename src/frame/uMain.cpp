/*
 * Checks the login, fills the main window and sends menu items and today-panel lines to the
 * program's screens. Window activation and the end of a menu action both lead to formActivate,
 * which closes the window when nobody is logged in and otherwise reloads title, status texts,
 * banners, rights and the day's figures. Screens share the tables of Dm and the process-wide
 * login, so a change made in one shows at the next activation. Once m_closing is set, this
 * activation work stops.
 */
#include "frame/uMain.h"
#include "maintenance/BackupReminder.h"
#include "base/Clock.h"
#include "base/Login.h"
#include "base/ProgramDir.h"
#include "platform/Pictures.h"
#include "settings/SellerInfo.h"
#include "frame/uAbout.h"
#include "analysis/ui/uAnalyze.h"
#include "cashbook/ui/uAccount.h"
#include "customers/ui/uBirthDayCalcu.h"
#include "customers/ui/uCustomer.h"
#include "dataio/ui/uAuditLog.h"
#include "dataio/ui/uDataExport.h"
#include "dataio/ui/uImport.h"
#include "dataio/ui/uMigrate.h"
#include "frame/uLogin.h"
#include "frame/uToday.h"
#include "base/IniFile.h"
#include "customers/ui/uYeyak.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "maintenance/ui/uAutoBackup.h"
#include "maintenance/ui/uBackup.h"
#include "maintenance/ui/uDataRebuild.h"
#include "maintenance/ui/uDownload.h"
#include "maintenance/ui/uRestore.h"
#include "settings/ui/uCarePay.h"
#include "settings/ui/uClinicStyle.h"
#include "settings/ui/uDamdang.h"
#include "settings/ui/uSetup.h"
#include "settings/ui/uStyle.h"
#include "settings/ui/uZipcode.h"
#include "stock/ui/uSangpum.h"
#include "stock/ui/uSangpumManage.h"
#include "settings/ui/uUser.h"
#include "settings/ui/uUserList.h"
#include "store/uDm.h"
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QUrl>

namespace {
// Has no trailing slash because the paths joined to it in eventFilter start with one.
const QString kPartnerHost = QStringLiteral("http://www.quorvel.co.kr");
} // namespace

// Builds the widgets without login or shop data, which formActivate fills in later. m_menu is made
// in the initializer list because buildMenu connects items to it. The widgets have this window as
// parent or ancestor, so Qt deletes them with it.
TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent), m_menu(new TMyMenu(this))
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("애완동물"));
    buildMenu();

    // Panels 0 and 2 are fixed captions for the values formActivate writes to panels 1 and 3. It
    // indexes panels up to 6 directly, so the list and the loop must keep seven entries.
    const QStringList fixed{QStringLiteral("로그인"), QString(), QStringLiteral("사용권한"), QString(), QString(),
                            QString(), QString()};
    for (int i = 0; i < 7; ++i) {
        auto* l = new QLabel(fixed[i], this);
        l->setObjectName(QStringLiteral("Panel%1").arg(i));
        l->setContentsMargins(6, 0, 6, 0);
        l->setFrameShape(QFrame::StyledPanel);
        statusBar()->addWidget(l, i == 6 ? 1 : 0);
        m_panels << l;
    }
    // Partner banners stay hidden unless the seller is the partner.
    for (int i = 0; i < 3; ++i) {
        // A banner belongs to no layout: formActivate places it by hand, and eventFilter takes its
        // clicks because a plain QLabel has no clicked signal.
        auto* b = new QLabel(this);
        b->setPixmap(pictures::builtIn(QSize(120, 40), QStringLiteral("공지 %1").arg(i + 1)));
        b->setCursor(Qt::PointingHandCursor);
        b->hide();
        b->setEnabled(false);
        b->installEventFilter(this);
        m_banners << b;
    }
    // The background picture shows through an empty centre; the panel keeps to the right.
    auto* centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("MainCentre"));
    setCentralWidget(centre);
    m_today = new TFrmToday(this);
    m_today->setMinimumWidth(340);
    m_today->setMaximumWidth(440);
    // The target goes through as int since uMain.h forward-declares TFrmToday and so cannot name
    // its nested enum.
    m_today->open = [this](TFrmToday::Target t, const QString& gono) { openFromToday(int(t), gono); };
    m_todayDock = new QDockWidget(QStringLiteral("오늘"), this);
    m_todayDock->setObjectName(QStringLiteral("TodayDock"));
    m_todayDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_todayDock->setWidget(m_today);
    addDockWidget(Qt::RightDockWidgetArea, m_todayDock);
    resize(1024, 720);
}

// Reads the ini file just for a restricted login. The value must be exactly 1: true or yes keeps
// the amounts hidden.
bool TFrmMain::todayShowsMoney()
{
    if (!login::currentRestricted())
        return true;
    const IniFile ini(ProgramDir::file(QStringLiteral("Vetly.ini")));
    return ini.readString(QStringLiteral("Today"), QStringLiteral("ShowMoneyToRestricted")) == QLatin1String("1");
}

// Receives the line opened in the today panel. gono matters to Customer alone; a reservation line
// carries one too, but it is not used here.
void TFrmMain::openFromToday(int target, const QString& gono)
{
    switch (TFrmToday::Target(target)) {
    case TFrmToday::Sales:
        if (!login::currentRestricted())
            m_menu->analyze();
        break;
    case TFrmToday::Reservation:
        TFrmYeyak::execute(this);
        break;
    case TFrmToday::Customer:
        // Moves the shared customer table to this customer before the screen opens. The line for
        // money owed has no number, so the table stays where it was.
        if (!gono.isEmpty())
            Dm->DbGomast->locate(QStringLiteral("Gono"), gono, false, false);
        m_menu->customer();
        break;
    case TFrmToday::Products:
        m_menu->stockManage();
        break;
    case TFrmToday::None:
        break;
    }
    // Reloads the panel with whatever the screen changed. This deletes the tree line that was
    // clicked, so the caller must not use it afterwards.
    if (!m_closing && isVisible())
        formActivate();
}

TFrmMain::~TFrmMain() = default;

QLabel* TFrmMain::panel(int i) const { return m_panels.value(i); }

// Adds one entry and files its action under the caption, which is therefore a key: a repeated
// caption would replace the earlier action in m_actions. A null fn gives an entry that does
// nothing.
QAction* TFrmMain::item(QMenu* menu, const QString& caption, void (TMyMenu::*fn)())
{
    QAction* a = menu->addAction(caption);
    // The window becomes active again when the item's dialog closes; not
    // every desktop reports that, so the activation steps run here as well.
    if (fn)
        connect(a, &QAction::triggered, this, [this, fn] {
            // The inner function takes the menu, not this window: GCC 12 with
            // AddressSanitizer read a nested lambda's captured this from a wrong address.
            TMyMenu* menu = m_menu;
            guarded(this, [menu, fn] { (menu->*fn)(); });
            // The item may have been exit, update or a log-off without a new login, so the window
            // can be closing by now.
            if (!m_closing && isVisible())
                formActivate();
        });
    m_actions.insert(caption, a);
    return a;
}

void TFrmMain::buildMenu()
{
    QMenuBar* bar = menuBar();
    QAction* blank = bar->addAction(QStringLiteral(" "));
    blank->setEnabled(false);

    QMenu* m = bar->addMenu(QStringLiteral("관  리"));
    item(m, QStringLiteral("고객 관리"), &TMyMenu::customer);
    item(m, QStringLiteral("상품 관리"), &TMyMenu::stockManage);
    item(m, QStringLiteral("금전 출납부"), &TMyMenu::cashBook);
    item(m, QStringLiteral("분     석"), &TMyMenu::analyze);
    m->addSeparator();
    item(m, QStringLiteral("로그오프"), &TMyMenu::logOff);
    item(m, QStringLiteral("종     료"), &TMyMenu::close);

    m = bar->addMenu(QStringLiteral("기초 등록"));
    item(m, QStringLiteral("상품 등록"), &TMyMenu::products);
    item(m, QStringLiteral("미용 품목 등록"), &TMyMenu::grooming);
    item(m, QStringLiteral("진료 품목 등록"), &TMyMenu::clinic);
    item(m, QStringLiteral("관리비 등록"), &TMyMenu::carePay);
    item(m, QStringLiteral("담당자 등록"), &TMyMenu::staff);
    item(m, QStringLiteral("우편번호 등록"), &TMyMenu::postalCodes);

    m = bar->addMenu(QStringLiteral("기초 설정"));
    item(m, QStringLiteral("사용자 정보"), &TMyMenu::userInfo);
    item(m, QStringLiteral("기초 설정"), &TMyMenu::setup);
    item(m, QStringLiteral("관리자 등록"), &TMyMenu::userList);

    m = bar->addMenu(QStringLiteral("자료 관리"));
    item(m, QStringLiteral("자료 백업"), &TMyMenu::backup);
    item(m, QStringLiteral("자료 정리"), &TMyMenu::rebuild);
    item(m, QStringLiteral("금년생일/기념 정리"), &TMyMenu::birthdays);
    item(m, QStringLiteral("자료 복구"), &TMyMenu::restore);
    m->addSeparator();
    item(m, QStringLiteral("자료 내보내기"), &TMyMenu::dataExport);
    item(m, QStringLiteral("자료 가져오기"), &TMyMenu::dataImport);
    item(m, QStringLiteral("다른 프로그램 자료 가져오기"), &TMyMenu::dataMigrate);
    item(m, QStringLiteral("변경 기록"), &TMyMenu::auditLog);

    m = bar->addMenu(QStringLiteral("도움말"));
    item(m, QStringLiteral("About"), &TMyMenu::about);
    item(m, QStringLiteral("도움말"), &TMyMenu::help);
    item(m, QStringLiteral("프로그램 업데이트"), &TMyMenu::update);
    item(m, QStringLiteral("유틸리티 다운로드"), &TMyMenu::utilityDownload);
    item(m, QStringLiteral("우편번호 다운로드"), &TMyMenu::postalDownload);
}

// Queues formActivate so that it runs after Qt has delivered the activation; it may close or
// maximize the window, which would otherwise happen in the middle of this event.
bool TFrmMain::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && !m_closing)
        QMetaObject::invokeMethod(this, &TFrmMain::formActivate, Qt::QueuedConnection);
    return QMainWindow::event(e);
}

// Runs many times in one session, so its steps set state afresh instead of adding to it. The
// m_closing test is needed although event() checks it, because a queued call may arrive after
// closing has begun.
void TFrmMain::formActivate()
{
    if (m_closing)
        return;
    // m_closing is set before close() so that activations during the close do nothing.
    // exitReminder then returns early too, as nobody is logged in.
    if (!login::current().loggedIn) {
        m_closing = true;
        close();
        return;
    }
    guarded(this, [this] {
        const QPixmap pic = pictures::load(QStringLiteral("main.jpg"));
        if (!pic.isNull())
            m_background = pic;
        if (!isMaximized()) {
            // Not every desktop honours the request; fill the screen either way.
            if (screen())
                setGeometry(screen()->availableGeometry());
            showMaximized();
        }
        store::Table* user = Dm->DbUser;
        setWindowTitle(user->recordCount() > 0 ? user->fieldByName(QStringLiteral("Sangho")).asString() : QString());

        const SellerInfo seller = SellerInfo::read();
        m_panels[1]->setText(login::current().userName);
        m_panels[3]->setText(login::current().level);
        m_panels[4]->setText(seller.name + QStringLiteral(" Tel:") + seller.tel);
        m_panels[5]->setText(QStringLiteral("프로그램 버전 : ") + programVersionText());
        m_panels[6]->setText(QStringLiteral("데이터 경로 : ") + QDir::toNativeSeparators(Dm->dataDir()));

        const bool partner = seller.name == QLatin1String("Quorvel");
        for (int i = 0; i < m_banners.size(); ++i) {
            m_banners[i]->setVisible(partner);
            m_banners[i]->setEnabled(partner);
            // Banners are 120 wide in steps of 128, counted from the right edge. For a width of
            // 1024 they start at 632, 760 and 888, and the last ends at 1008.
            m_banners[i]->move(width() - (3 - i) * 128 - 8, menuBar()->height() + 8);
        }
        applyRights();
        m_today->refresh(todayShowsMoney());
    });
}

// Looks both actions up by caption, inner spaces included; one not found is skipped without
// notice, so a caption changed in buildMenu must change here too. Setting the state both ways
// gives the items back when an unrestricted login follows a restricted one.
void TFrmMain::applyRights()
{
    const bool restricted = login::currentRestricted();
    for (const QString& caption : {QStringLiteral("분     석"), QStringLiteral("금전 출납부")})
        if (QAction* a = m_actions.value(caption))
            a->setEnabled(!restricted);
}

bool TFrmMain::eventFilter(QObject* o, QEvent* e)
{
    const int i = m_banners.indexOf(qobject_cast<QLabel*>(o));
    if (i >= 0 && e->type() == QEvent::MouseButtonRelease && m_banners[i]->isEnabled()) {
        // Paths run parallel to m_banners: banner i opens paths[i], so both need the same count
        // and order.
        static const char* const paths[] = {"/notice/notice_List3_02.asp", "/notice/notice_List3_04.asp",
                                            "/notice/notice_List3.asp"};
        QDesktopServices::openUrl(QUrl(kPartnerHost + QLatin1String(paths[i])));
        return true;
    }
    return QMainWindow::eventFilter(o, e);
}

// Accepts the close whatever the reminder returns. m_closing is set first because the end of the
// reminder's dialog can activate the window again and would reload everything.
void TFrmMain::closeEvent(QCloseEvent* e)
{
    m_closing = true;
    guarded(this, [this] { m_menu->exitReminder(); });
    e->accept();
}

// Stretches the picture over the whole window without keeping its proportions. The fallback is
// stored, so it is made once and stays until formActivate manages to load main.jpg.
void TFrmMain::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    if (m_background.isNull())
        m_background = pictures::builtIn(QSize(1280, 800), QString());
    p.drawPixmap(rect(), m_background);
    QMainWindow::paintEvent(e);
}

// ---- TMyMenu -----------------------------------------------------------------

bool TMyMenu::customerGuard()
{
    // setup() has no such guard, so the user can still reach the settings this message asks for.
    if (Dm->DbSetup->recordCount() == 0) {
        Prompter::get().info(QStringLiteral("기초설정이 되어 있지 않습니다.\r\r기초설정을 먼저 하시고 사용하세요"), m_main);
        return false;
    }
    return true;
}

void TMyMenu::customer()
{
    if (!customerGuard())
        return;
    TFrmCustomer::execute(m_main);
}

void TMyMenu::products() { TFrmSangpum::execute(m_main); }
void TMyMenu::stockManage() { TFrmSangpumIO::execute(m_main); }
void TMyMenu::grooming() { TFrmStyle::execute(m_main); }
void TMyMenu::clinic() { TFrmClinicStyle::execute(m_main); }
void TMyMenu::carePay() { TFrmCarePay::execute(m_main); }
void TMyMenu::staff() { TFrmDamdang::execute(m_main); }

void TMyMenu::cashBook()
{
    // The item is disabled for the restricted level; a stray trigger does nothing either.
    if (login::currentRestricted())
        return;
    TFrmAccount::execute(m_main);
}
// The today panel calls this without the menu item, so the item's disabled state alone does not
// cover that route.
void TMyMenu::analyze()
{
    // Disabled for the restricted level as well; a stray trigger does nothing.
    if (login::currentRestricted())
        return;
    TFrmAnalyze::execute(m_main);
}
void TMyMenu::postalCodes() { TFrmZipcode::execute(m_main); }

void TMyMenu::backup() { TFrmBackup::execute(m_main); }
void TMyMenu::rebuild() { TFrmDataRebuild::execute(m_main); }
void TMyMenu::restore() { TFrmRestore::execute(m_main); }
void TMyMenu::dataImport() { TFrmImport::execute(m_main); }
void TMyMenu::dataMigrate() { TFrmMigrate::execute(m_main); }
// Refuses the restricted level itself, with its message.
void TMyMenu::auditLog() { TFrmAuditLog::execute(m_main); }
void TMyMenu::dataExport() { TFrmDataExport::execute(m_main); }

void TMyMenu::birthdays() { TFrmBirthDayCalcu::execute(m_main); }

// Ignores the dialog's result and goes by the login state it leaves: formActivate either loads the
// window for the current user or closes it. The inner block destroys the dialog before that
// happens.
void TMyMenu::logOff()
{
    {
        TFrmLogIn dlg(m_main);
        Prompter::get().run(dlg);
    }
    m_main->applyRights();
    m_main->formActivate();
}

// Leaves the login in place, so closeEvent can still show the backup reminder; update() clears it
// to avoid that.
void TMyMenu::close() { m_main->close(); }

void TMyMenu::userInfo()
{
    TFrmUser::execute(m_main);
    m_main->setWindowTitle(Dm->DbUser->recordCount() > 0 ? Dm->DbUser->fieldByName(QStringLiteral("Sangho")).asString()
                                                         : QString());
}

void TMyMenu::setup() { TFrmSetup::execute(m_main); }

void TMyMenu::userList() { TFrmUserList::execute(m_main); }

void TMyMenu::about()
{
    TFrmAbout dlg(m_main);
    Prompter::get().run(dlg);
}

void TMyMenu::help()
{
    const QString file = TFrmHelpDown::target();
    if (QFileInfo::exists(file)) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            Prompter::get().error(QStringLiteral("도움말 파일을 열 수 없습니다.\r%1").arg(QDir::toNativeSeparators(file)),
                                  m_main);
        return;
    }
    if (Prompter::get().ask(QStringLiteral("도움말 파일이 없습니다. \r다운로드 할까요?"), Prompter::Kind::Question, m_main))
        TFrmHelpDown::execute(m_main);
}

void TMyMenu::update()
{
    const QString file = TFrmDownload::target();
    if (!QFileInfo::exists(file)) {
        if (Prompter::get().ask(QStringLiteral("업데이트 유틸리티가 없습니다.\r\r유틸리티를 다운로드 할까요?"),
                                Prompter::Kind::Information, m_main))
            TFrmDownload::execute(m_main);
        return;
    }
    // Starts the utility detached so that it outlives this program, with the program directory as
    // its working directory. If it fails to start, the login is untouched and the window stays
    // open.
    if (!QProcess::startDetached(file, {}, ProgramDir::path())) {
        Prompter::get().error(
            QStringLiteral("업데이트 유틸리티를 실행할 수 없습니다.\r%1").arg(QDir::toNativeSeparators(file)), m_main);
        return;
    }
    // The utility replaces this program's files: end without the backup reminder.
    login::current().loggedIn = false;
    // closeEvent runs inside this call, so loggedIn must already be false for exitReminder to
    // skip.
    m_main->close();
}

void TMyMenu::utilityDownload() { TFrmDownload::execute(m_main); }
void TMyMenu::postalDownload() { TFrmZipcodeDownload::execute(m_main); }

bool TMyMenu::exitReminder()
{
    if (!login::current().loggedIn)
        return false;
    store::Table* setup = Dm->DbSetup;
    if (setup->recordCount() == 0)
        return false;
    // Other screens share this table and may have left it on another row; the date is read from
    // and written to the first.
    setup->first();
    const QString last = setup->fieldByName(QStringLiteral("BackupDate")).asString();
    if (!backupreminder::due(last, setup->fieldByName(QStringLiteral("BackupChk")).asFloat(), Clock::today()))
        return false;
    // The date is posted before the dialog opens, so the reminder counts as given today even if
    // the user makes no backup.
    setup->edit();
    setup->fieldByName(QStringLiteral("BackupDate")).setAsString(Clock::todayText());
    setup->post();
    TFrmAutoBackup::execute(m_main);
    return true;
}
