/*
 * Shows the current customer with pets, hotel guests and histories on one screen, and starts the
 * sale and edit dialogs from it. Lists and panels follow the shared tables in Dm, and actions work
 * on those tables' current rows, so a row change alters what the next action touches. Buttons and
 * keys end in the same handlers, and the list last focused decides what edit and delete act on.
 * Sale dialogs leave their outcome in sales::saleResult, which afterSale hands to the card device.
 */
#include "customers/ui/uCustomer.h"
#include "customers/ui/uContract.h"
#include "customers/ui/uYeyak.h"
#include "customers/CustomerRules.h"
#include "customers/Deletion.h"
#include "customers/PetPhoto.h"
#include "customers/ReservationAlert.h"
#include "customers/ui/uGoFind.h"
#include "customers/ui/uGoInput.h"
#include "customers/ui/uMessage.h"
#include "customers/ui/uPetEdit.h"
#include "customers/ui/uPetInput.h"
#include "sales/Settlement.h"
#include "sales/ui/uCheckIn.h"
#include "sales/ui/uCheckOut.h"
#include "sales/ui/uClinic.h"
#include "sales/ui/uCross.h"
#include "sales/ui/uInPay.h"
#include "sales/ui/uSangpumOut.h"
#include "sales/ui/uServicePoint.h"
#include "sales/ui/uSisul.h"
#include "base/Clock.h"
#include "base/ProgramDir.h"
#include "devices/CardSession.h"
#include "devices/CounterDevice.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "store/uDm.h"
#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <iterator>

using namespace store;

namespace {

const QString kNoPet = QStringLiteral("등록된 애완동물이 없습니다.\r\r애완동물을 먼저 등록하세요");

// Read-only label/value pairs of the detail panel; shown, never written.
struct Shown {
    QLineEdit* value;
    QString field;
};

// Values are shown in read-only line edits: unlike a label, a new text does
// not make the whole screen lay itself out again on every customer move.
QLineEdit* valueLabel(QWidget* parent, bool number = false)
{
    auto* l = new QLineEdit(parent);
    l->setReadOnly(true);
    l->setFrame(false); // a plain field paints in a fraction of a framed one
    l->setFocusPolicy(Qt::NoFocus);
    l->setMinimumWidth(96);
    l->setAlignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return l;
}

} // namespace

// build comes before the device is wired, because the connections below take the log and the card
// buttons it creates. The alarm first fires a minute after opening, since starting the timer does
// not check at once.
TFrmCustomer::TFrmCustomer(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("고객관리"));
    setObjectName(QStringLiteral("FrmCustomer"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The list opens in registration order.
    Dm->DbGomast->setIndexName(QString());
    build();
    m_alarm = new QTimer(this);
    m_alarm->setInterval(60000);
    connect(m_alarm, &QTimer::timeout, this, guard(this, [this] { checkReservations(); }));
    m_alarm->start();
    m_reader.clear();
    // The serial card reader: queued, so the lookup and its questions run
    // after the port's notification, one card after the other.
    m_device = new devices::CounterDevice(Dm->DbGomast, this);
    connect(m_device, &devices::CounterDevice::cardNumber, this,
            [this](const QString& number) {
                // A sale dialog open on top works on the current customer: a card now must not move it.
                if (QWidget* top = QApplication::activeModalWidget(); top && top != this) {
                    m_log->addItem(QStringLiteral("다른 창이 열려 있어 카드 %1을(를) 무시했습니다.").arg(number));
                    return;
                }
                guarded(this, [this, number] { readerNumber(number); });
            },
            Qt::QueuedConnection);
    connect(m_device, &devices::CounterDevice::message, this,
            [this](const QString& text) { Prompter::get().error(text, this); }, Qt::QueuedConnection);
    connect(m_device, &devices::CounterDevice::logged, m_log, [this](const QString& line) { m_log->addItem(line); });
    // The device is closed as soon as the dialog finishes and does not wait for its destruction.
    connect(this, &QDialog::finished, m_device, &devices::CounterDevice::close);
    // A point card found its customer (already current): the list shows it.
    connect(m_device, &devices::CounterDevice::cardCustomer, this, [this] { setFocusedList(m_customers); });
    connect(m_device, &devices::CounterDevice::cardCustomerHeld, m_log, [this](const QString& number) {
        m_log->addItem(QStringLiteral("다른 창이 열려 있어 카드 %1의 고객으로 옮기지 않았습니다.").arg(number));
    });
    // Not every device has a session. Where there is one, it asks this before moving to a card's
    // customer, by the same test as for the card number above: a modal window on top holds the
    // customer in place.
    if (devices::CardSession* s = m_device->session())
        s->setCustomerHeld([this] {
            QWidget* top = QApplication::activeModalWidget();
            return top && top != this;
        });
    // Clearing the flag once the device has used the sale keeps a later afterSale from handing
    // over the same one as done again.
    connect(m_device, &devices::CounterDevice::saleUsed, this, [] { sales::saleResult().SaleDone = false; });
    // A device that went away takes its buttons with it until an activation opens it again.
    connect(m_device, &devices::CounterDevice::gone, this, [this] {
        m_buttons["읽기"]->setEnabled(m_device->hasCardButtons());
        m_buttons["배출"]->setEnabled(m_device->hasCardButtons());
    });
    connect(m_buttons["읽기"], &QPushButton::clicked, this, guard(this, [this] { m_device->readCard(); }));
    connect(m_buttons["배출"], &QPushButton::clicked, this, guard(this, [this] { m_device->ejectCard(); }));
    // Focus also goes to widgets that are not lists, or to another window. Remembering the last
    // list here lets focusedList still answer then; focus on anything else leaves the memory
    // unchanged.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (auto* g = qobject_cast<DbGrid*>(now); g && m_lists.contains(g))
            m_lastFocused = g;
    });
}

TFrmCustomer::~TFrmCustomer() = default;

int TFrmCustomer::execute(QWidget* parent)
{
    TFrmCustomer dlg(parent);
    return Prompter::get().run(dlg);
}

// A button of the top row: as wide as its caption and a little padding, so
// the whole row fits a 1280-pixel screen. (The style gives every button at
// least 80 pixels; a style sheet would narrow it too but replaces the
// style's look, so the palette could no longer colour it.)
namespace {
class CompactButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override
    {
        QSize s = QPushButton::sizeHint();
        // Width is the caption plus 18 pixels, so a caption 40 pixels wide gives a button of 58.
        // The height stays the style's own.
        s.setWidth(fontMetrics().horizontalAdvance(text()) + 18);
        return s;
    }
    // The minimum equals the preferred size, so the layout neither falls back to the style's wider
    // minimum nor cuts the caption.
    QSize minimumSizeHint() const override { return sizeHint(); }
};
} // namespace

// The caption doubles as object name and as the key in m_buttons. Changing a caption therefore
// means changing each lookup of it too, since operator[] on a missing key inserts a null pointer.
QPushButton* TFrmCustomer::addButton(const QString& caption, const QString& hint, bool compact)
{
    auto* b = compact ? new CompactButton(caption, this) : new QPushButton(caption, this);
    b->setObjectName(caption);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus); // the lists keep the focus: it decides what 수정 and 삭제 act on
    b->setAutoDefault(false);
    m_buttons.insert(caption, b);
    return b;
}

// The order matters: buildDetail updates the count label made by buildButtons, and the two later
// builders place the grids that buildLists created.
void TFrmCustomer::build()
{
    QLayout* buttons = buildButtons();
    buildLists();
    QWidget* detail = buildDetail();
    QWidget* lower = buildPetsAndHotel();
    buildHistories();

    auto* middle = new QHBoxLayout;
    middle->addWidget(m_customers, 1);
    middle->addWidget(detail);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    lay->setSpacing(4);
    // The bands share the height, each above its own minimum, so every box
    // stays usable from a 1366x768 screen up.
    lay->addLayout(buttons);
    lay->addLayout(middle, 3);
    lay->addWidget(lower, 3);
    lay->addWidget(m_tabs, 4);
    resize(1280, 800);
    m_customers->setFocus();
    // The remembered list is set directly because the window is not active yet and the
    // focusChanged connection is made only after build.
    m_lastFocused = m_customers;
}

// The count and the row of buttons, each wired to its handler.
QLayout* TFrmCustomer::buildButtons()
{
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("고객수:"), this));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("CustomerCount"));
    m_count->setMinimumWidth(60);
    top->addWidget(m_count);
    struct B {
        const char* caption;
        const char* hint;
    };
    const B buttons[] = {
        {"등록", "고객 등록   Insert"},
        {"수정", "선택한 항목을 수정합니다.   (Enter)\r\n수정가능항목 고객정보, 애완동물정보, 호텔등록 내역"},
        {"삭제", "선택한 항목을 삭제합니다.   Delete"},
        {"찾기", "고객 찾기   Space Bar\r\n고객번호, 고객성명, 애완이름"},
        {"분양F1", "애완동물을 판매 합니다.  F1\r\n판매하지 않은 동물도 이곳에서 등록하세요"},
        {"판매F2", "상품을 판매합니다. F2"},
        {"미용F3", "미용 시술을  합니다. F3"},
        {"진료F4", "진료을 실시 합니다. F4"},
        {"교배F5", "교배정보를 입력합니다. F5"},
        {"입실F6", "호텔 입실처리을 합니다. F6"},
        {"퇴실F7", "입실한 애완동물를 퇴실 시킵니다. F7"},
        {"입금F8", "미수금을 입금처리 합니다. F8"},
        {"지급F9", "적립한 금액을 지급합니다. F9"},
        {"예약", ""},
        {"읽기", ""},
        {"배출", ""},
        {"닫기", "현재 창을 닫습니다.  Esc"},
    };
    for (const B& b : buttons) {
        QString hint = QString::fromUtf8(b.hint);
        // The hints carry Windows line ends; one newline is enough in a tooltip.
        hint.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        top->addWidget(addButton(QString::fromUtf8(b.caption), hint, true));
    }
    top->addStretch();
    connect(m_buttons["등록"], &QPushButton::clicked, this, guard(this, [this] { registerClicked(); }));
    connect(m_buttons["수정"], &QPushButton::clicked, this, guard(this, [this] { editClicked(); }));
    connect(m_buttons["삭제"], &QPushButton::clicked, this, guard(this, [this] { deleteClicked(); }));
    connect(m_buttons["찾기"], &QPushButton::clicked, this, guard(this, [this] { findClicked(); }));
    const char* fkeys[] = {"분양F1", "판매F2", "미용F3", "진료F4", "교배F5", "입실F6", "퇴실F7", "입금F8", "지급F9"};
    // Position decides the service: index 2 is the grooming button and calls serviceKey(3). The
    // captions must stay in F1 to F9 order, and the count must match the array.
    for (int i = 0; i < 9; ++i)
        connect(m_buttons[QString::fromUtf8(fkeys[i])], &QPushButton::clicked, this,
                guard(this, [this, i] { serviceKey(i + 1); }));
    connect(m_buttons["예약"], &QPushButton::clicked, this, guard(this, [this] { reservationClicked(); }));
    connect(m_buttons["닫기"], &QPushButton::clicked, this, &QDialog::reject);
    // Point-card devices enable these when one is configured.
    m_buttons["읽기"]->setEnabled(false);
    m_buttons["배출"]->setEnabled(false);

    return top;
}

// The customer list, pets, hotel guests and the five histories.
void TFrmCustomer::buildLists()
{
    // Joining m_lists is what makes a grid count as one of the screen's lists: the event filter
    // takes its keys, and focusedList and setFocusedList accept it.
    auto grid = [this](Table* t, TableModel* m, const QString& name) {
        auto* g = new DbGrid(this);
        g->setObjectName(name);
        g->setDataSet(t, m);
        g->installEventFilter(this);
        g->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        m_lists << g;
        return g;
    };
    m_customers = grid(Dm->DbGomast, Dm->DsGomast, QStringLiteral("Customers"));
    m_pets = grid(Dm->DbPet, Dm->DsPet, QStringLiteral("Pets"));
    m_hotel = grid(Dm->DbHotel, Dm->DsHotel, QStringLiteral("HotelGuests"));
    // A home number never typed is stored as ")-" and shown as nothing.
    m_customers->setFieldText(QStringLiteral("Tel1"), customer::shownTel);
    m_hotel->setFieldText(QStringLiteral("Tel"), customer::shownTel);
    // The keys name the histories for buildHistories and editClicked, while the last argument is
    // just the widget's object name.
    m_histories.insert(QStringLiteral("SangpumOut"), grid(Dm->DbSangpumOut, Dm->DsSangpumOut, QStringLiteral("SalesHistory")));
    m_histories.insert(QStringLiteral("Inout"), grid(Dm->DbInout, Dm->DsInout, QStringLiteral("GroomingHistory")));
    m_histories.insert(QStringLiteral("Clinic"), grid(Dm->DbClinic, Dm->DsClinic, QStringLiteral("ClinicHistory")));
    m_histories.insert(QStringLiteral("Cross"), grid(Dm->DbCross, Dm->DsCross, QStringLiteral("BreedingHistory")));
    m_histories.insert(QStringLiteral("InoutChk"), grid(Dm->DbInoutChk, Dm->DsInoutChk, QStringLiteral("HotelHistory")));

}

// Every value of the current customer, repainted only where it changed.
QWidget* TFrmCustomer::buildDetail()
{
    auto* detail = new QGroupBox(this);
    auto* dg = new QGridLayout(detail);
    dg->setVerticalSpacing(3);
    const struct {
        const char* caption;
        const char* field;
        bool number;
    } pairs[] = {{"번    호", "Gono", false},     {"성    명", "Name", false},     {"자택전화", "Tel1", false},
                 {"직장전화", "Tel2", false},      {"금년생일", "ybirthDay", false}, {"금년기념", "yMarryday", false},
                 {"등 록 일", "FirstDate", false}, {"이동전화", "Handphone", false}, {"최종방문", "LastDate", false},
                 {"담 당 자", "Damdang", false},
                 {"직    업", "Jikup", false},     {"직 장 명", "Company", false},   {"부    서", "Buseo", false},
                 {"방문동기", "VisitMotive", false}, {"매출금액", "Outpay", true},   {"적립금액", "BonusJanPay", true},
                 {"방문횟수", "Incount", true},     {"미수금액", "MiPay", true}};
    // The list is shared because refreshDetail keeps a copy and runs on table signals long after
    // this function has returned.
    auto shown = std::make_shared<QList<Shown>>();
    // Two columns of pairs keep the panel as tall as the customer list.
    const int half = int(std::size(pairs) + 1) / 2;
    int row = 0;
    for (const auto& p : pairs) {
        auto* caption = new QLabel(QString::fromUtf8(p.caption), detail);
        auto* value = valueLabel(detail, p.number);
        value->setObjectName(QStringLiteral("Show") + QString::fromLatin1(p.field));
        // Fills the left column pair first, then the right. Eighteen pairs give half = 9, so entry
        // 11 lands in row 2, column 2, with its value in column 3.
        const int r = row % half, c = (row / half) * 2;
        dg->addWidget(caption, r, c);
        dg->addWidget(value, r, c + 1);
        shown->append({value, QString::fromLatin1(p.field)});
        // These two captions act as hidden switches: eventFilter shows the device log on a click
        // on the first and hides it on the second, recognising them by object name.
        if (QString::fromUtf8(p.caption) == QStringLiteral("번    호")) {
            caption->setCursor(Qt::PointingHandCursor);
            caption->setObjectName(QStringLiteral("LabelGono"));
            caption->installEventFilter(this);
        } else if (QString::fromUtf8(p.caption) == QStringLiteral("성    명")) {
            caption->setCursor(Qt::PointingHandCursor);
            caption->setObjectName(QStringLiteral("LabelName"));
            caption->installEventFilter(this);
        }
        ++row;
    }
    row = half;
    // The address runs the panel's width.
    auto* address = new QLabel(QStringLiteral("주    소"), detail);
    auto* juso11 = valueLabel(detail);
    auto* juso12 = valueLabel(detail);
    juso11->setObjectName(QStringLiteral("ShowJuso11"));
    juso12->setObjectName(QStringLiteral("ShowJuso12"));
    dg->addWidget(address, row, 0);
    dg->addWidget(juso11, row++, 1, 1, 3);
    dg->addWidget(juso12, row++, 1, 1, 3);
    shown->append({juso11, QStringLiteral("Juso11")});
    shown->append({juso12, QStringLiteral("Juso12")});
    auto* memo = new QPlainTextEdit(detail);
    memo->setReadOnly(true);
    memo->setObjectName(QStringLiteral("ShowMemo"));
    // At least three lines of the memo show.
    memo->setMinimumHeight(3 * memo->fontMetrics().lineSpacing() + 2 * memo->frameWidth()
                           + 2 * int(memo->document()->documentMargin()));
    dg->addWidget(memo, row, 0, 1, 4);
    dg->setRowStretch(row, 1);
    auto refreshDetail = [shown, memo] {
        Table* g = Dm->DbGomast;
        // A customer being appended to an empty table is not counted as a record yet, so the
        // insert state is accepted as well. With neither, the boxes are blanked.
        const bool any = g->recordCount() > 0 || g->state() == Table::State::Insert;
        // Only what changed is repainted.
        for (const Shown& s : *shown) {
            // findField may give an invalid field, which shows as blank.
            const Field f = g->findField(s.field);
            QString text = any && f.isValid() ? f.displayText() : QString();
            if (s.field == QLatin1String("Tel1"))
                text = customer::shownTel(text);
            if (s.value->text() != text) {
                s.value->setText(text);
                // Setting text leaves the cursor at the end, which would scroll a long value so
                // that its beginning is out of sight.
                s.value->setCursorPosition(0);
            }
        }
        const QString memoText = any ? g->fieldByName(QStringLiteral("Memo")).asString() : QString();
        // Replacing the text resets the scroll position, so an unchanged memo is left alone.
        if (memo->toPlainText() != memoText)
            memo->setPlainText(memoText);
    };
    connect(Dm->DbGomast, &DataSet::currentChanged, this, refreshDetail);
    // State changes are followed as well as row moves, so entering or leaving an edit or append
    // refreshes the panel without a move.
    connect(Dm->DbGomast, &DataSet::stateChanged, this, refreshDetail);
    connect(Dm->DbGomast, &DataSet::rowsReset, this, &TFrmCustomer::updateCount);
    // The signals report later changes; these first calls show what is already current.
    refreshDetail();
    updateCount();

    return detail;
}

// Pets with memo and picture, hotel guests with memo; the lower band.
QWidget* TFrmCustomer::buildPetsAndHotel()
{
    auto* petMemo = new QPlainTextEdit(this);
    petMemo->setReadOnly(true);
    petMemo->setObjectName(QStringLiteral("PetMemo"));
    petMemo->setPlaceholderText(QStringLiteral("수정 버튼을 누른후 수정모드에서 입력하세요.."));
    petMemo->setMinimumHeight(2 * petMemo->fontMetrics().lineSpacing() + 2 * petMemo->frameWidth()
                              + 2 * int(petMemo->document()->documentMargin()));
    m_petPicture = new QLabel(this);
    m_petPicture->setObjectName(QStringLiteral("PetPicture"));
    // The picture takes the room it is given, never less than this; it
    // does not ask for its own size, which would push the buttons over it.
    m_petPicture->setMinimumSize(160, 90);
    m_petPicture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_petPicture->setFrameShape(QFrame::StyledPanel);
    m_petPicture->setScaledContents(true);
    auto* photo = addButton(QStringLiteral("사진(200 X130)"), QString());
    auto* photoDelete = addButton(QStringLiteral("사진 삭제"), QString());
    connect(photo, &QPushButton::clicked, this, guard(this, [this] { photoClicked(); }));
    connect(photoDelete, &QPushButton::clicked, this, guard(this, [this] { photoDeleteClicked(); }));
    // Runs on each pet change. An empty pet table clears the memo and, through showPetPicture, the
    // picture.
    auto refreshPet = [this, petMemo] {
        Table* p = Dm->DbPet;
        petMemo->setPlainText(p->recordCount() > 0 ? p->fieldByName(QStringLiteral("Memo")).asString() : QString());
        showPetPicture();
    };
    connect(Dm->DbPet, &DataSet::currentChanged, this, refreshPet);
    refreshPet();

    // The sale contract of the current pet, when the customer has one.
    m_pets->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pets, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* contract = menu.addAction(QStringLiteral("계약서 작성"));
        // Checked each time the menu opens, because the pet table follows the current customer.
        contract->setEnabled(Dm->DbPet->active() && !Dm->DbPet->isEmpty());
        connect(contract, &QAction::triggered, this, [this] { TFrmContract::execute(this); });
        menu.exec(m_pets->viewport()->mapToGlobal(at));
    });

    auto* hotelMemo = new QPlainTextEdit(this);
    hotelMemo->setReadOnly(true);
    hotelMemo->setObjectName(QStringLiteral("HotelMemo"));
    // Two lines of the memo; the guests' list takes the rest.
    hotelMemo->setFixedHeight(2 * hotelMemo->fontMetrics().lineSpacing() + 2 * hotelMemo->frameWidth()
                              + 2 * int(hotelMemo->document()->documentMargin()));
    auto refreshHotel = [hotelMemo] {
        Table* h = Dm->DbHotel;
        hotelMemo->setPlainText(h->recordCount() > 0 ? h->fieldByName(QStringLiteral("Memo")).asString() : QString());
    };
    connect(Dm->DbHotel, &DataSet::currentChanged, this, refreshHotel);
    refreshHotel();

    auto* petBox = new QGroupBox(QStringLiteral("애완동물"), this);
    auto* pl = new QGridLayout(petBox);
    pl->addWidget(m_pets, 0, 0, 3, 1);
    pl->addWidget(petMemo, 0, 1);
    pl->addWidget(m_petPicture, 1, 1);
    auto* pb = new QHBoxLayout;
    pb->addWidget(photo);
    pb->addWidget(photoDelete);
    pl->addLayout(pb, 2, 1);
    pl->setColumnStretch(0, 3);
    pl->setColumnStretch(1, 1);
    pl->setRowStretch(0, 1);
    pl->setRowStretch(1, 2);

    auto* hotelBox = new QGroupBox(QStringLiteral("호텔 입실"), this);
    auto* hl = new QVBoxLayout(hotelBox);
    hl->addWidget(m_hotel, 1);
    hl->addWidget(hotelMemo);


    auto* lower = new QHBoxLayout;
    lower->addWidget(petBox, 3);
    lower->addWidget(hotelBox, 2);
    auto* lowerBox = new QWidget(this);
    lowerBox->setLayout(lower);
    lower->setContentsMargins(0, 0, 0, 0);
    return lowerBox;
}

// The history tabs, the device log beside the sales.
void TFrmCustomer::buildHistories()
{
    m_tabs = new QTabWidget(this);
    m_log = new QListWidget(this);
    // The log starts hidden and shares the sales page with the sales list, which takes three
    // quarters of the width when both show.
    m_log->setObjectName(QStringLiteral("DeviceLog"));
    m_log->hide();
    auto* salesPage = new QWidget(this);
    auto* sl = new QHBoxLayout(salesPage);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(m_histories[QStringLiteral("SangpumOut")], 3);
    sl->addWidget(m_log, 1);
    m_tabs->addTab(salesPage, QStringLiteral("판매 내역"));
    m_tabs->addTab(m_histories[QStringLiteral("Inout")], QStringLiteral("미용 내역"));
    m_tabs->addTab(m_histories[QStringLiteral("Clinic")], QStringLiteral("진료 내역"));
    m_tabs->addTab(m_histories[QStringLiteral("Cross")], QStringLiteral("교배 내역"));
    m_tabs->addTab(m_histories[QStringLiteral("InoutChk")], QStringLiteral("호텔 이용 내역"));

}

void TFrmCustomer::updateCount() { m_count->setText(QString::number(Dm->DbGomast->recordCount())); }

// The pixmap stays null when there is no pet or its data cannot be decoded, and setting a null
// pixmap clears the previous pet's picture.
void TFrmCustomer::showPetPicture()
{
    Table* p = Dm->DbPet;
    QPixmap pic;
    if (p->recordCount() > 0)
        pic.loadFromData(p->fieldByName(QStringLiteral("Pic")).asBytes());
    m_petPicture->setPixmap(pic);
}

void TFrmCustomer::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    activate();
}

// Activation also comes when a dialog opened from here closes, so the device and its buttons are
// brought up to date on the way back.
void TFrmCustomer::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        activate();
}

// Runs on showing and on each activation, often several times in one session, so whatever is added
// here must bear repeating. It reopens the device from the current setup, matches the card buttons
// to it and puts the focus on the customers.
void TFrmCustomer::activate()
{
    if (!isMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
    guarded(this, [this] { m_device->open(devices::CounterDevice::fromSetup(*Dm->DbSetup)); });
    m_buttons["읽기"]->setEnabled(m_device->hasCardButtons());
    m_buttons["배출"]->setEnabled(m_device->hasCardButtons());
    m_customers->setFocus();
}

// Prefers the list that has the focus now and otherwise gives the last one that had it, for
// instance while a memo or no widget is focused.
DbGrid* TFrmCustomer::focusedList() const
{
    if (auto* g = qobject_cast<DbGrid*>(QApplication::focusWidget()); g && m_lists.contains(g))
        return g;
    return m_lastFocused;
}

void TFrmCustomer::setFocusedList(DbGrid* list)
{
    if (m_lists.contains(list)) {
        // Remembered at once, because in an inactive window setFocus takes effect only when the
        // window becomes active, and focusChanged would report it late.
        m_lastFocused = list;
        list->setFocus();
    }
}

bool TFrmCustomer::hasCustomer() const { return Dm->DbGomast->recordCount() > 0; }

// Asks for a customer first, so pet rows alone do not count.
bool TFrmCustomer::hasPet() const { return hasCustomer() && Dm->DbPet->recordCount() > 0; }

// ---- keys ------------------------------------------------------------------------------

bool TFrmCustomer::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        if (o->objectName() == QLatin1String("LabelGono")) {
            m_log->show();
            return true;
        }
        if (o->objectName() == QLatin1String("LabelName")) {
            m_log->hide();
            return true;
        }
    }
    auto* list = qobject_cast<DbGrid*>(o);
    if (!list || !m_lists.contains(list) || e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    // A key press proves this list is in use, so it is what edit and delete will act on.
    m_lastFocused = list;
    auto* k = static_cast<QKeyEvent*>(e);
    const bool keyboardReader = Dm->DbSetup->recordCount() > 0
                                && Dm->DbSetup->fieldByName(QStringLiteral("Reader")).asString() == QLatin1String("KBTYPE");
    // With a keyboard reader set up, a plain digit is collected as part of a card number and does
    // not reach the grid. Digits with a modifier, which includes those of the numeric keypad, are
    // not collected.
    if (keyboardReader && k->text().size() == 1 && k->text().at(0).isDigit() && k->modifiers() == Qt::NoModifier) {
        m_reader.feed(k->text().at(0));
        return true;
    }
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Digits waiting in the reader turn Enter into the end of a card; with none waiting, it
        // opens the editor.
        if (m_reader.hasDigits()) {
            // A keyboard reader ends its digits with Enter: that is a card, not the edit key.
            guarded(this, [this] {
                Table* s = Dm->DbSetup;
                const QString number = m_reader.take(s->fieldByName(QStringLiteral("ReadStart")).asInteger(),
                                                     s->fieldByName(QStringLiteral("ReadEnd")).asInteger());
                readerNumber(number);
            });
        } else {
            guarded(this, [this] { editClicked(); });
        }
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Space:
        guarded(this, [this] { findClicked(); });
        return true;
    case Qt::Key_Insert:
        guarded(this, [this] { registerClicked(); });
        return true;
    case Qt::Key_Delete:
        guarded(this, [this] { deleteClicked(); });
        return true;
    default:
        if (k->key() >= Qt::Key_F1 && k->key() <= Qt::Key_F9) {
            // The function keys have consecutive codes, so F3 gives 3, the same number the button
            // passes.
            const int f = k->key() - Qt::Key_F1 + 1;
            guarded(this, [this, f] { serviceKey(f); });
            return true;
        }
        return QDialog::eventFilter(o, e);
    }
}

// ---- actions -----------------------------------------------------------------------------

void TFrmCustomer::readerNumber(const QString& number)
{
    Table* g = Dm->DbGomast;
    // findKey searches through the active index, so the number index must be set first. It also
    // leaves the customer list in number order.
    g->setIndexName(QStringLiteral("IGONO"));
    if (!number.isEmpty() && g->findKey({number})) {
        setFocusedList(m_customers);
        return;
    }
    if (!Prompter::get().ask(QStringLiteral("등록되어 있지  않은 고객입니다.\r\r신규로 등록할 까요?.."), Prompter::Kind::Question,
                             this))
        return;
    // The new row is appended before the input dialog opens, because execute is given no customer
    // and works on the table's current state.
    customer::appendNewCustomer(number, QString());
    TFrmGoInput::execute(this);
    setFocusedList(m_customers);
}

void TFrmCustomer::registerClicked()
{
    // Cancelling the prompt gives no value and ends here, before any table is touched.
    const auto name = Prompter::get().input(QStringLiteral("신규고객등록"), QStringLiteral("성명을 입력하세요"), QString(), this);
    if (!name)
        return;
    Table* g = Dm->DbGomast;
    g->setIndexName(QStringLiteral("INAME"));
    // The search makes a namesake current, and declining the question leaves that customer
    // selected in name order. With "Kim" stored, typing "kim" finds the row but fails the exact
    // test, so no question is asked.
    if (g->findKey({*name})
        && g->fieldByName(QStringLiteral("Name")).asString() == *name // the index ignores case; the test does not
        && !Prompter::get().ask(QStringLiteral("같은 이름이 이미 있습니다.\r\r 등록하시겠습니까?"), Prompter::Kind::Question, this))
        return;
    g->setIndexName(QStringLiteral("IGONO"));
    const QString number = customer::nextNumber(customer::numberWidth());
    customer::appendNewCustomer(number, *name);
    TFrmGoInput::execute(this);
    setFocusedList(m_customers);
}

// Opens the editor that belongs to the focused list. Customers, pets, hotel guests and breeding
// history have one; for the other histories nothing happens.
void TFrmCustomer::editClicked()
{
    DbGrid* list = focusedList();
    if (!list || !list->dataSet() || list->dataSet()->recordCount() == 0)
        return;
    if (list == m_customers) {
        // The customer is put into edit state here, unlike a pet, whose dialog does that itself.
        Dm->DbGomast->edit();
        TFrmGoInput::execute(this);
    } else if (list == m_pets) {
        TFrmPetEdit::execute(this); // it puts the pet in edit state itself
    }
    else if (list == m_hotel)
        TFrmCheckIn::executeEdit(this);
    else if (list == m_histories.value(QStringLiteral("Cross")))
        TFrmCrossEdit::execute(this);
}

// Deletes the current row of the focused list after a question chosen by its table. A table
// without a question is not deletable from here.
void TFrmCustomer::deleteClicked()
{
    DbGrid* list = focusedList();
    if (!list || !list->dataSet() || list->dataSet()->recordCount() == 0)
        return;
    auto* table = qobject_cast<Table*>(list->dataSet());
    if (!table)
        return;
    const char* q = deletion::question(table);
    if (!q || !Prompter::get().ask(QString::fromUtf8(q), Prompter::Kind::Question, this))
        return;
    // A customer has a deletion routine of its own; rows of the other lists go through the common
    // one.
    if (table == Dm->DbGomast)
        deletion::deleteCustomer();
    else
        deletion::deleteHistoryRow(table);
    // The count otherwise follows rowsReset, so it is refreshed here explicitly after a deletion.
    updateCount();
}

void TFrmCustomer::findClicked()
{
    TFrmGoFind::execute(this);
    setFocusedList(m_customers);
}

// Works in two passes: the first switch checks what the service needs and may stop, the second
// opens its dialog. Greeting comes between them, so a refused key greets nobody, except that F6
// greets before looking for a pet. F1 is finished entirely in the first pass.
void TFrmCustomer::serviceKey(int fkey)
{
    const bool customers = hasCustomer();
    switch (fkey) {
    case 1: {
        if (!customers)
            return;
        greetingCheck(this);
        Table* g = Dm->DbGomast;
        Table* p = Dm->DbPet;
        // The dialog edits this appended row, so the customer's number and name, today's date and
        // zero amounts go in before it opens.
        p->append();
        p->fieldByName(QStringLiteral("Gono")).setAsString(g->fieldByName(QStringLiteral("Gono")).asString());
        p->fieldByName(QStringLiteral("Name")).setAsString(g->fieldByName(QStringLiteral("Name")).asString());
        p->fieldByName(QStringLiteral("SalesDay")).setAsString(Clock::todayText());
        for (const char* f : {"SalesPay", "InPay", "MiPay"})
            p->fieldByName(QString::fromLatin1(f)).setAsFloat(0);
        TFrmPetInput::execute(this);
        // If the dialog comes back with the row unposted, it is dropped; otherwise the pet table
        // would stay in append state.
        if (p->editing())
            p->cancel();
        return;
    }
    case 3:
    case 4:
    case 5:
        // Without a customer hasPet is false too, so these keys answer with the message where F2
        // would just do nothing.
        if (!hasPet()) {
            Prompter::get().info(kNoPet, this);
            return;
        }
        break;
    case 6:
        if (!customers)
            return;
        greetingCheck(this);
        if (!hasPet()) {
            Prompter::get().info(kNoPet, this);
            return;
        }
        break;
    case 7:
        // Check-out asks for a hotel guest and not for a current customer.
        if (Dm->DbHotel->recordCount() == 0) {
            Prompter::get().info(QStringLiteral("입실한 애완동물이 없습니다."), this);
            return;
        }
        break;
    default: // F2, F8, F9
        if (!customers)
            return;
        break;
    }
    greetingNeeded(fkey);
    switch (fkey) {
    case 3:
        TFrmSisul::execute(this);
        break;
    case 4:
        TFrmClinic::execute(this);
        break;
    case 5:
        TFrmCross::execute(this);
        break;
    case 6:
        TFrmCheckIn::execute(this);
        return; // a check-in hands nothing to the card devices
    case 7:
        TFrmCheckOut::execute(this);
        break;
    case 8:
        TFrmInPay::execute(this);
        break;
    case 9:
        TFrmServicePoint::execute(this);
        break;
    case 2:
        TFrmSangpumOut::execute(this);
        break;
    default:
        return;
    }
    // Reached after F2 to F5 and F7 to F9, also when the dialog was cancelled; the done flag tells
    // the device whether there was a sale.
    afterSale();
}

void TFrmCustomer::greetingNeeded(int fkey)
{
    // Before the goods till, grooming, clinic and breeding the customer is
    // greeted on a birthday or anniversary (the check-in greets before its
    // pet check).
    if (fkey >= 2 && fkey <= 5)
        greetingCheck(this);
}

// Copies the shared result into the device's own structure, flag included, without deciding here
// whether it counts. The flag is cleared by the saleUsed connection once the device has taken the
// sale.
void TFrmCustomer::afterSale()
{
    // The point card in the device records the sale the dialog left.
    const sales::SaleResult& r = sales::saleResult();
    devices::CardSale sale;
    sale.done = r.SaleDone;
    sale.monthDay = r.SaleMonthDay;
    sale.kind = r.SaleKind;
    sale.amount = r.SaleAmount;
    sale.point = r.SalePoint;
    m_device->afterSale(sale);
}

void TFrmCustomer::reservationClicked()
{
    TFrmYeyak::execute(this);
    // Checked at once so the button reflects a changed reservation without waiting up to a minute
    // for the timer.
    checkReservations();
}

void TFrmCustomer::checkReservations()
{
    Table* s = Dm->DbSetup;
    // With no setup row, 0 is passed as the alarm setting.
    const int alim = s->recordCount() > 0 ? s->fieldByName(QStringLiteral("Alim")).asInteger() : 0;
    const bool due = reservation::due(Dm->db(), Clock::now(), alim);
    QPushButton* b = m_buttons.value(QStringLiteral("예약"));
    b->setProperty("due", due);
    // Coloured through its palette: a style sheet of its own would replace
    // the compact button look and change its size in the row.
    QPalette p = palette();
    if (due) {
        p.setColor(QPalette::Button, Qt::red);
        p.setColor(QPalette::ButtonText, Qt::white);
    }
    b->setPalette(p);
}

// Stores a chosen picture in the current pet's row. Each early return comes before the table is
// put into edit state, so a cancelled, unreadable or unsupported file leaves the pet as it was.
void TFrmCustomer::photoClicked()
{
    if (!hasPet())
        return;
    const QString file = Prompter::get().openFile(QStringLiteral("사진 선택"), ProgramDir::path(),
                                                  QStringLiteral("그림 파일 (*.bmp *.jpg *.jpeg);;모든 파일 (*)"), this);
    if (file.isEmpty())
        return;
    QImageReader reader(file);
    // The format is the one the reader detects, because the dialog's all-files filter lets any
    // file be chosen.
    const QByteArray format = reader.format().toLower();
    QByteArray bytes;
    if (format == "bmp") {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return;
        // The raw bytes are kept so that a bitmap of fitting size is stored unchanged; decoding
        // serves to prove it is readable and to learn its size.
        bytes = f.readAll();
        const QImage img = QImage::fromData(bytes, "BMP");
        if (img.isNull())
            return;
        // A bitmap the screen shows whole goes in as it is; a larger one is
        // made small like any other photo.
        if (!petPhotoFits(img.size()))
            bytes = petPhotoForStore(img);
    } else if (format == "jpeg" || format == "jpg") {
        // JPEG files go through the conversion whatever their size, unlike small bitmaps.
        bytes = petPhotoForStore(reader.read());
    } else {
        return; // not a picture we keep: nothing stored
    }
    // An empty result must not be written, as it would replace the pet's existing picture with
    // nothing.
    if (bytes.isEmpty())
        return;
    Table* p = Dm->DbPet;
    p->edit();
    p->fieldByName(QStringLiteral("Pic")).setBytes(bytes);
    p->post();
    // refreshPet hangs on currentChanged, and the current pet is still the same one, so the
    // picture is redrawn explicitly.
    showPetPicture();
}

void TFrmCustomer::photoDeleteClicked()
{
    if (!hasPet())
        return;
    Table* p = Dm->DbPet;
    p->edit();
    // Clears the field and keeps the pet's row; showPetPicture then finds no picture data and
    // empties the label.
    p->fieldByName(QStringLiteral("Pic")).clear();
    p->post();
    showPetPicture();
}
