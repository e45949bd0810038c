/*
 * Shows the vendors above the movements list and a read-only panel for the current vendor, and
 * starts the work done on them. New, edit, stock-in and payment go through a replaceable set of
 * functions, while deleting, finding and printing are handled here. m_active remembers which list
 * last had the focus and decides what "삭제" removes; the buttons never take the focus, so a click
 * does not change it. The tables come from the shared data module, so the dialogs opened from here
 * work on the same current vendor.
 */
#include "stock/ui/uSangpumManage.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "stock/StockManage.h"
#include "stock/ui/uCompany.h"
#include "stock/ui/uSangpumipgo.h"
#include "stock/ui/uSangpumManagePrint.h"
#include "store/uDm.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using store::Table;

namespace {

// Room above the movements list: the buttons and the vendors.
constexpr int kAboveMovements = 340;

} // namespace

// The vendor and stock-in dialogs; tests put their own in place.
TFrmSangpumIO::Dialogs& TFrmSangpumIO::dialogs()
{
    // One static set serves every window, so a replacement stays in force until it is changed
    // again. The lambdas also drop the int results that the vendor and payment calls return.
    static Dialogs d{[](QWidget* p) { TFrmCompany::addVendor(p); }, [](QWidget* p) { TFrmCompany::editVendor(p); },
                     [](QWidget* p) { TFrmSangpumipgo::execute(p); }, [](QWidget* p) { TFrmCompanyOutpay::execute(p); }};
    return d;
}

TFrmSangpumIO::TFrmSangpumIO(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("상품관리"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    auto button = [this](const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);   // the list the user was in stays the one "삭제" acts on
        return b;
    };
    m_add = button("등록");
    m_edit = button("수정3");
    auto* del = button("삭제");
    auto* find = button("찾기");
    m_stockIn = button("입고");
    m_print = button("출력4");
    m_pay = button("결제5");
    auto* close = button("닫기");
    connect(m_add, &QPushButton::clicked, this, &TFrmSangpumIO::addClicked);
    connect(m_edit, &QPushButton::clicked, this, &TFrmSangpumIO::editClicked);
    connect(del, &QPushButton::clicked, this, &TFrmSangpumIO::deleteClicked);
    connect(find, &QPushButton::clicked, this, &TFrmSangpumIO::findClicked);
    connect(m_stockIn, &QPushButton::clicked, this, &TFrmSangpumIO::stockInClicked);
    connect(m_print, &QPushButton::clicked, this, &TFrmSangpumIO::printClicked);
    connect(m_pay, &QPushButton::clicked, this, &TFrmSangpumIO::payClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The buttons are enabled once, at construction, so replacements have to be in place before
    // the window is created.
    const Dialogs& d = dialogs();
    m_add->setEnabled(bool(d.newVendor));
    m_edit->setEnabled(bool(d.editVendor));
    m_stockIn->setEnabled(bool(d.stockIn));
    m_pay->setEnabled(bool(d.payVendor));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_add, m_edit, del, find, m_stockIn, m_print, m_pay, close})
        buttons->addWidget(b);
    buttons->addStretch(1);

    m_vendors = new DbGrid(this);
    m_vendors->setObjectName(QStringLiteral("Vendors"));
    m_vendors->setDataSet(Dm->DbCompany, Dm->DsCompany);
    m_movements = new DbGrid(this);
    m_movements->setObjectName(QStringLiteral("Movements"));
    m_movements->setDataSet(Dm->DbSangpumIn, Dm->DsSangpumIpgo);
    m_movements->horizontalHeader()->setStretchLastSection(true);
    for (DbGrid* g : {m_vendors, m_movements}) {
        // The second role, which the product list gives to its edit button, goes to stock-in here;
        // editing a vendor from the keyboard is on F3.
        ListKeys::install(g, {m_add, m_stockIn, del, close, find});
        // Qt calls the most recently installed filter first, so F3 to F5 are handled here before
        // any filter put on the list earlier.
        g->installEventFilter(this);
    }
    // Set before any event can arrive: deleteClicked() uses the pointer without a null check.
    m_active = m_vendors;

    // The current vendor's details, read-only.
    auto* detail = new QGroupBox(this);
    auto* dg = new QGridLayout(detail);
    // One binder serves all the boxes of the panel and is owned by the dialog.
    auto* binder = new DbBinder(Dm->DbCompany, this);
    const struct {
        const char* caption;
        const char* field;
        bool money;
    } boxes[] = {{"상       호", "Sangho", false}, {"대       표", "Name", false},   {"전화 번호", "Tel", false},
                 {"팩스 번호", "Fax", false},      {"담  당  자", "Damdang", false}, {"이동 전화", "HandPhone", false},
                 {"매입금액", "InPay", true},      {"반품금액", "BanPay", true},     {"미결제금", "JanPay", true},
                 {"결제금액", "OutPay", true}};
    int i = 0;
    for (const auto& b : boxes) {
        QLineEdit* box = b.money ? new MoneyEdit(detail) : new QLineEdit(detail);
        box->setReadOnly(true);
        // A box that took the focus would pull it away from the lists, where the keyboard commands
        // are caught.
        box->setFocusPolicy(Qt::NoFocus);
        box->setObjectName(QStringLiteral("Show") + QString::fromLatin1(b.field));
        binder->bind(box, QString::fromLatin1(b.field));
        // Six boxes to a column pair: "Sangho" (i = 0) is at row 0, columns 0 and 1, and "InPay"
        // (i = 6) starts the second pair at row 0, columns 2 and 3.
        const int row = i % 6, col = (i / 6) * 2;
        dg->addWidget(new QLabel(QString::fromUtf8(b.caption), detail), row, col);
        dg->addWidget(box, row, col + 1);
        ++i;
    }
    // Comes after the loop, so that every box is bound when the values are loaded.
    binder->load();

    // The vendors take the whole width, so their four account columns stay
    // in view; the current vendor's details sit beside its movements.
    auto* lower = new QHBoxLayout;
    lower->addWidget(m_movements, 1);
    lower->addWidget(detail, 0, Qt::AlignTop);
    auto* main = new QVBoxLayout(this);
    main->addLayout(buttons);
    main->addWidget(m_vendors, 1);
    main->addLayout(lower);
    resize(1000, 700);
}

void TFrmSangpumIO::execute(QWidget* parent)
{
    guarded(parent, [parent] {
        TFrmSangpumIO dlg(parent);
        Prompter::get().run(dlg);
    });
}

void TFrmSangpumIO::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Show events can come more than once, and a window that is already maximized needs no new
    // state.
    if (!isMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
    // The focus event also passes through eventFilter(), which makes the vendors the active list
    // again.
    m_vendors->setFocus();
}

void TFrmSangpumIO::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // The movements get what is left below the upper part, but at least 80: a height of 700 gives
    // 360, while 400 would leave 60 and is raised to 80.
    m_movements->setFixedHeight(qMax(80, height() - kAboveMovements));
}

bool TFrmSangpumIO::eventFilter(QObject* o, QEvent* e)
{
    auto* list = qobject_cast<DbGrid*>(o);
    // The last list to gain the focus stays active even after the focus moves elsewhere.
    if (list && e->type() == QEvent::FocusIn)
        m_active = list;
    if (list && e->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(e)->key()) {
        // F3, F4 and F5 match the digits in the button captions. They call the handlers directly
        // and so work past a disabled button, which is why the handlers test their function again.
        case Qt::Key_F3: editClicked(); return true;
        case Qt::Key_F4: printClicked(); return true;
        case Qt::Key_F5: payClicked(); return true;
        default: break;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFrmSangpumIO::setActiveList(DbGrid* list)
{
    if (list == m_vendors || list == m_movements) {
        // Set directly as well as through the focus, because setFocus() sends no focus event while
        // the window is hidden or inactive. A pointer to anything but the two lists, null
        // included, is ignored.
        m_active = list;
        list->setFocus();
    }
}

void TFrmSangpumIO::addClicked()
{
    guarded(this, [this] {
        // An empty function makes this do nothing, where calling it would throw
        // std::bad_function_call.
        if (dialogs().newVendor)
            dialogs().newVendor(this);
    });
}

void TFrmSangpumIO::editClicked()
{
    guarded(this, [this] {
        // Checked before the dialog is opened, since it edits the current vendor and an empty
        // table has none.
        if (Dm->DbCompany->isEmpty()) {
            Prompter::get().info(QStringLiteral("등록된 거처가 없습니다."), this);
            return;
        }
        if (dialogs().editVendor)
            dialogs().editVendor(this);
    });
}

void TFrmSangpumIO::stockInClicked()
{
    guarded(this, [this] {
        // Stock-in needs a vendor to exist, so the user is told to register one first.
        if (Dm->DbCompany->isEmpty()) {
            Prompter::get().info(QStringLiteral("거래처을 등록 하신후 입고을 하세요"), this);
            return;
        }
        if (dialogs().stockIn)
            dialogs().stockIn(this);
    });
}

void TFrmSangpumIO::payClicked()
{
    guarded(this, [this] {
        if (Dm->DbCompany->isEmpty()) {
            Prompter::get().info(QStringLiteral("등록된 거래처가 없습니다."), this);
            return;
        }
        if (dialogs().payVendor)
            dialogs().payVendor(this);
    });
}

void TFrmSangpumIO::deleteClicked()
{
    guarded(this, [this] {
        // Anything but the vendors means the movements, since m_active points only at one of the
        // two lists.
        if (m_active == m_vendors) {
            if (Dm->DbCompany->isEmpty())
                return;
            if (Prompter::get().ask(QStringLiteral("거래처을 삭제 하시겠습니까?"), Prompter::Kind::Question, this))
                stock::deleteVendor();
        } else {
            if (Dm->DbSangpumIn->isEmpty())
                return;
            if (Prompter::get().ask(QStringLiteral("거래내역을 삭제 하시겠습니까?"), Prompter::Kind::Question, this))
                stock::deleteMovement();
        }
    });
    // Returns to the list that was acted on, so pressing Delete again goes on in the same one,
    // also after a refusal or an error.
    m_active->setFocus();
}

void TFrmSangpumIO::findClicked()
{
    guarded(this, [this] {
        const auto name =
            Prompter::get().input(QStringLiteral("거래처 검색"), QStringLiteral("거래처를 입력하세요"), QString(), this);
        if (!name)
            return;
        Table* t = Dm->DbCompany;
        // The search needs the vendors ordered by this field, and the order remains after it. A
        // cancelled prompt returns earlier and changes nothing.
        t->setIndexFieldNames(QStringLiteral("Sangho"));
        if (name->isEmpty())
            t->first();
        else
            t->findNearest({*name});
    });
    // The search covers vendors even when it was started from the movements. Moving the focus here
    // makes the vendors the active list, so a following "삭제" applies to them.
    m_vendors->setFocus();
}

void TFrmSangpumIO::printClicked()
{
    guarded(this, [this] {
        // Opens the print selection without checking for a vendor first, unlike the edit, stock-in
        // and payment handlers.
        TFrmSelectPrnSangIpgo dlg(this);
        Prompter::get().run(dlg);
    });
}
