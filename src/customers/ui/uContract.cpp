/*
 * Edits the contract's standing texts, collects what the printed contract needs and lays it out on
 * one page. The binder ties four boxes to the current Contract row, while the pet's details are
 * copied in once at construction and the remaining three boxes live only in the dialog. Printing
 * runs savePending, then texts, then document, in that order, because texts reads the contract
 * from the table and not from the boxes. Closing passes through the same savePending, and a failed
 * save keeps the dialog open.
 */
#include "customers/ui/uContract.h"
#include "customers/CustomerRules.h"
#include "platform/DbControls.h"
#include "platform/DbNavigator.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "base/Clock.h"
#include "platform/report/Format.h"
#include "platform/report/Report.h"
#include "platform/report/uPreview.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

using store::Table;

namespace {

// Field name and caption of the read-only pet boxes. The order must match rowOf in buildDetails,
// which gives the grid row for each entry by index.
const QList<QPair<const char*, const char*>> kDetails = {
    {"PetKinds", "가. 종  류"}, {"Sex", "나. 성  별"}, {"BirthDay", "다. 생년월일"}, {"SalesPay", "바. 분양(입양) 금액"}};

} // namespace

TFrmContract::TFrmContract(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("계약서 작성"));
    Table* c = Dm->DbContract;
    m_nav = new DbNavigator(c, this);
    m_binder = new DbBinder(c, this);
    // The navigator posts the row itself, so the boxes' contents have to be written into it first;
    // otherwise the post would miss what is still only on screen.
    connect(m_nav, &DbNavigator::beforePost, this, [this] { m_binder->flush(); });

    buildTexts();
    QWidget* details = buildDetails();
    QLayout* buttons = buildButtons();

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("제목"), this), 0, 0);
    form->addWidget(m_title, 0, 1);
    form->addWidget(m_memo1, 1, 0, 1, 2);
    form->addWidget(details, 2, 0, 1, 2);
    form->addWidget(m_memo2, 3, 0, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("꼬리말"), this), 4, 0);
    form->addWidget(m_tail, 4, 1);
    form->setRowStretch(1, 1);
    form->setRowStretch(3, 1);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_nav);
    main->addLayout(form, 1);
    main->addLayout(buttons);
    resize(760, 680);

    // An open table with rows can still have no current one. Moving to the first gives load a row
    // to show and the event filter a row to edit.
    if (c->active() && !c->isEmpty() && c->recNo() < 1)
        c->first();
    // Loading comes after buildTexts, since the binder fills the boxes bound there.
    m_binder->load();
    m_vaccination->setFocus();
}

// The contract's own texts, kept in the Contract row.
void TFrmContract::buildTexts()
{
    m_title = new QLineEdit(this);
    m_memo1 = new QPlainTextEdit(this);
    m_memo2 = new QPlainTextEdit(this);
    m_tail = new QLineEdit(this);
    for (QWidget* w : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_memo1),
                       static_cast<QWidget*>(m_memo2), static_cast<QWidget*>(m_tail)})
        inputhint::hangul(w);
    m_binder->bind(m_title, QStringLiteral("Title"));
    m_binder->bind(m_memo1, QStringLiteral("Memo1"));
    m_binder->bind(m_memo2, QStringLiteral("Memo2"));
    m_binder->bind(m_tail, QStringLiteral("Tail"));
    // Typing in a box starts editing the row (a new one on an empty table).
    for (QWidget* w : {static_cast<QWidget*>(m_title), m_memo1->viewport(), static_cast<QWidget*>(m_memo1),
                       m_memo2->viewport(), static_cast<QWidget*>(m_memo2), static_cast<QWidget*>(m_tail)})
        w->installEventFilter(this);
}

// The pet's details beside its picture: the pet's own read-only, the rest
// typed for this contract.
QWidget* TFrmContract::buildDetails()
{
    auto* details = new QGroupBox(this);
    auto* g = new QGridLayout(details);
    Table* pet = Dm->DbPet;
    const bool hasPet = pet->active() && !pet->isEmpty();
    // In the contract's order: kind, sex, birth, vaccination, health, price, remarks.
    const int rowOf[] = {0, 1, 2, 5};
    int i = 0;
    for (const auto& d : kDetails) {
        auto* e = new QLineEdit(details);
        e->setObjectName(QString::fromLatin1(d.first));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        if (hasPet) {
            const auto f = pet->fieldByName(QString::fromLatin1(d.first));
            // The price is shown grouped and without decimals, so 350000 becomes "350,000 원"; the
            // other fields use their plain text. Without a pet the boxes stay empty.
            e->setText(QLatin1String(d.first) == QLatin1String("SalesPay")
                           ? QLocale(QLocale::Korean).toString(f.asFloat(), 'f', 0) + QStringLiteral(" 원")
                           : f.asString());
        }
        m_details << e;
        g->addWidget(new QLabel(QString::fromUtf8(d.second), details), rowOf[i], 0);
        g->addWidget(e, rowOf[i], 1);
        ++i;
    }
    m_vaccination = new QLineEdit(details);
    m_health = new QLineEdit(details);
    m_remarks = new QLineEdit(details);
    for (auto [row, caption, box] : {std::tuple{3, "라. 예방접종 유무", m_vaccination}, {4, "마. 건강상태", m_health},
                                     {6, "사. 기타 내용", m_remarks}}) {
        inputhint::hangul(box);
        g->addWidget(new QLabel(QString::fromUtf8(caption), details), row, 0);
        g->addWidget(box, row, 1);
    }
    const int row = 7;
    m_picture = new QLabel(details);
    m_picture->setFixedSize(200, 150);
    m_picture->setFrameShape(QFrame::Box);
    m_picture->setScaledContents(true);
    if (hasPet) {
        QPixmap pic;
        pic.loadFromData(pet->fieldByName(QStringLiteral("Pic")).asBytes());
        m_picture->setPixmap(pic);
    }
    // The picture spans seven grid rows, 0 to 6, which is the full height of the captions beside
    // it.
    g->addWidget(m_picture, 0, 2, row, 1, Qt::AlignTop);
    g->setColumnStretch(1, 1);
    return details;
}

QLayout* TFrmContract::buildButtons()
{
    auto* print = new QPushButton(QStringLiteral("출력"), this);
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    // Without this, Enter in one of the line edits would press a button, because QDialog treats an
    // auto-default button as its default.
    print->setAutoDefault(false);
    close->setAutoDefault(false);
    connect(print, &QPushButton::clicked, this, &TFrmContract::printClicked);
    // accept calls the virtual done, so this button also goes through the save there.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(close);
    return buttons;
}

// Destroying the dialog without a successful done can leave the shared Contract table in edit or
// append state. Cancelling drops that pending row so the next user of the table does not inherit
// it. Dm is tested because the data module may already be gone.
TFrmContract::~TFrmContract()
{
    if (Dm && Dm->DbContract->editing())
        guarded(nullptr, [] { Dm->DbContract->cancel(); });
}

void TFrmContract::execute(QWidget* parent)
{
    guarded(parent, [parent] {
        TFrmContract dlg(parent);
        Prompter::get().run(dlg);
    });
}

// Finds a pet box by the field name stored as its object name, for example "Sex". A field outside
// kDetails gives null.
QLineEdit* TFrmContract::detail(const QString& field) const
{
    for (QLineEdit* e : m_details)
        if (e->objectName() == field)
            return e;
    return nullptr;
}

// Puts the row into edit state before the box receives the first character, then passes the event
// on so the character is still typed. Printable keys and committed input-method text count as
// typing; arrows and Tab carry no printable text and leave the row alone. Korean text arrives
// through the input-method branch, which is why key presses alone are not enough.
bool TFrmContract::eventFilter(QObject* o, QEvent* e)
{
    const bool typing = (e->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(e)->text().isEmpty()
                         && static_cast<QKeyEvent*>(e)->text().at(0).isPrint())
        || (e->type() == QEvent::InputMethod && !static_cast<QInputMethodEvent*>(e)->commitString().isEmpty());
    if (typing) {
        Table* c = Dm->DbContract;
        // An empty table has no row to edit, so the first character appends one. Once the table is
        // editing, later characters skip this.
        if (!c->editing())
            guarded(this, [c] { c->isEmpty() ? c->append() : c->edit(); });
    }
    return QDialog::eventFilter(o, e);
}

// Returns true when nothing is pending or the row was posted, and false when the flush or the post
// failed. Callers must stop on false, since the row is then still being edited and the table does
// not hold what the boxes show.
bool TFrmContract::savePending()
{
    Table* c = Dm->DbContract;
    if (!c->editing())
        return true;
    // The boxes go into the row before it is posted; the reverse order would store the old texts.
    if (!m_binder->flush())
        return false;
    try {
        c->post();
    } catch (const store::Error& e) {
        Prompter::get().error(e.text(), this);
        return false;
    }
    return true;
}

// Takes a snapshot from the current rows of five sources: contract, pet, dialog boxes, shop and
// customer. Contract texts still being typed are not picked up from their boxes, so savePending
// has to come first.
TFrmContract::Texts TFrmContract::texts() const
{
    Texts t;
    // A closed or empty table yields an empty string, so a contract can be printed with gaps where
    // no shop, pet or customer row exists.
    auto text = [](Table* table, const char* field) {
        return table->active() && !table->isEmpty() ? table->fieldByName(QString::fromLatin1(field)).asString()
                                                    : QString();
    };
    Table* c = Dm->DbContract;
    t.title = text(c, "Title");
    t.upper = text(c, "Memo1");
    t.lower = text(c, "Memo2");
    t.tail = text(c, "Tail");
    Table* p = Dm->DbPet;
    t.kinds = text(p, "PetKinds");
    t.sex = text(p, "Sex");
    t.birthDay = text(p, "BirthDay");
    // Without a pet, price stays 0 and picture stays empty, the defaults of Texts.
    if (p->active() && !p->isEmpty()) {
        t.price = p->fieldByName(QStringLiteral("SalesPay")).asFloat();
        t.picture = p->fieldByName(QStringLiteral("Pic")).asBytes();
    }
    t.vaccination = m_vaccination->text();
    t.health = m_health->text();
    t.remarks = m_remarks->text();
    Table* u = Dm->DbUser;
    t.sellerName = text(u, "Sangho");
    t.sellerNo = text(u, "SaNo");
    t.sellerAddress1 = text(u, "Juso1");
    t.sellerAddress2 = text(u, "Juso2");
    t.sellerTel = text(u, "Tel");
    Table* g = Dm->DbGomast;
    t.buyerName = text(g, "Name");
    t.buyerNo = text(g, "Juno");
    t.buyerAddress1 = text(g, "Juso11");
    t.buyerAddress2 = text(g, "Juso12");
    t.buyerTel = customer::shownTel(text(g, "Tel1"));
    t.printed = Clock::now();
    return t;
}

// Depends on nothing but its argument, so it needs neither an open dialog nor a table. Positions
// are in millimetres inside the margins, which leave 190 by 277 of an A4 page. Everything sits in
// the title band at fixed heights, so longer text does not push the parts below it down.
report::Document TFrmContract::document(const Texts& t)
{
    using report::Font;
    using report::Mm;
    report::Report r;
    r.page(QPageSize::A4, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)).title(QStringLiteral("계약서"));
    report::Band& b = r.title();
    b.height(270);
    b.text(Mm{0, 0, 190, 14}, t.title, report::Center, Font(20, true));
    b.text(Mm{0, 18, 190, 44}, t.upper, report::Left, Font(10)).wrap();
    // The animal, with its picture beside the lines.
    // A real won sign: the backslash old Korean fonts drew as one is a backslash in ours.
    const QString price = QStringLiteral("₩") + report::formatValue(t.price, QStringLiteral("000,0"));
    const QList<QPair<QString, QString>> lines = {
        {QStringLiteral("가. 종  류 :"), t.kinds},          {QStringLiteral("나. 성  별 :"), t.sex},
        {QStringLiteral("다. 생년월일 :"), t.birthDay},      {QStringLiteral("라. 예방접종 유무 :"), t.vaccination},
        {QStringLiteral("마. 건강상태 :"), t.health},        {QStringLiteral("바. 분양(입양) 금액 :"), QString()},
        {QStringLiteral("사. 기타 내용 : "), t.remarks}};
    qreal y = 66;
    for (const auto& l : lines) {
        b.text(Mm{0, y, 48, 7}, l.first, report::Left, Font(11));
        // The price line is recognised by its caption's prefix. It carries an empty value in the
        // list because amount and unit are drawn as two separate texts, the amount right-aligned.
        if (l.first.startsWith(QStringLiteral("바.")))
            b.text(Mm{48, y, 45, 7}, price, report::Right, Font(11)).text(Mm{94, y, 12, 7}, QStringLiteral("원"),
                                                                            report::Left, Font(11));
        else
            b.text(Mm{48, y, 74, 7}, l.second, report::Left, Font(11));
        y += 8;
    }
    if (!t.picture.isEmpty()) {
        QImage pic;
        // Picture data that cannot be decoded leaves the area blank and the contract still prints.
        if (pic.loadFromData(t.picture))
            b.picture(Mm{126, 66, 64, 55}, pic);
    }
    b.text(Mm{0, 126, 190, 44}, t.lower, report::Left, Font(10)).wrap();
    b.text(Mm{0, 173, 190, 8}, t.tail, report::Center, Font(12, true));
    b.text(Mm{0, 185, 190, 7},
           QStringLiteral("계약일 : ") + report::formatDateTime(t.printed, QStringLiteral("yyyy-mm-dd hh:nn")),
           report::Right, Font(11));
    // The signature table: a caption column and one column each for seller and buyer.
    const qreal top = 198, capW = 40, colW = 75;
    // The heights total 55, so the table runs from 198 to 253 and stays within the band's 270.
    const qreal rows[] = {9, 10, 10, 16, 10};   // heading, name, number, address, telephone
    qreal rowY = top;
    for (qreal h : rows) {
        b.box(Mm{0, rowY, capW, h}).box(Mm{capW, rowY, colW, h}).box(Mm{capW + colW, rowY, colW, h});
        rowY += h;
    }
    b.text(Mm{capW, top + 2, colW, 6}, QStringLiteral("갑(분양자)"), report::Center, Font(11, true));
    b.text(Mm{capW + colW, top + 2, colW, 6}, QStringLiteral("을(입양자)"), report::Center, Font(11, true));
    const QStringList captions = {QStringLiteral("성  명"), QStringLiteral("주민(사업자)번호"), QStringLiteral("주  소"),
                                  QStringLiteral("전화번호")};
    // Trimming removes the joining space when one or both halves of the address are empty.
    const QStringList seller = {t.sellerName, t.sellerNo, (t.sellerAddress1 + QLatin1Char(' ') + t.sellerAddress2).trimmed(),
                                t.sellerTel};
    const QStringList buyer = {t.buyerName, t.buyerNo, (t.buyerAddress1 + QLatin1Char(' ') + t.buyerAddress2).trimmed(),
                               t.buyerTel};
    // Starts below the heading, at 198 + 9 = 207. The four captions therefore use rows[i + 1], and
    // captions, seller and buyer must keep the same order.
    rowY = top + rows[0];
    for (int i = 0; i < 4; ++i) {
        const qreal h = rows[i + 1];
        b.text(Mm{1, rowY + 1, capW - 2, h - 2}, captions[i], report::Center, Font(10));
        const bool name = i == 0;
        // The name cell gives up room for the seal mark. Its text runs from 42 for 63 mm and ends
        // at 105, exactly where the seller's mark begins; the other cells use 71 mm.
        b.text(Mm{capW + 2, rowY + 1, colW - (name ? 12 : 4), h - 2}, seller[i], report::Left, Font(10)).wrap();
        b.text(Mm{capW + colW + 2, rowY + 1, colW - (name ? 12 : 4), h - 2}, buyer[i], report::Left, Font(10)).wrap();
        if (name) {
            b.text(Mm{capW + colW - 10, rowY + 1, 8, h - 2}, QStringLiteral("인"), report::Center, Font(10));
            b.text(Mm{capW + 2 * colW - 10, rowY + 1, 8, h - 2}, QStringLiteral("인"), report::Center, Font(10));
        }
        rowY += h;
    }
    // layout wants a row source, but this report has no detail rows, so it gets an empty one.
    report::ListSource none;
    return r.layout(none);
}

void TFrmContract::printClicked()
{
    guarded(this, [this] {
        if (!savePending())
            return;
        TFrmPreview::show(document(texts()), this);
    });
}

// accept, reject and the window's close button all end here in QDialog, so one override covers
// each way of closing. Returning without calling the base keeps the dialog open and the typed text
// in its boxes.
void TFrmContract::done(int result)
{
    // What was typed into the contract's texts is kept, as the navigator's save would.
    bool saved = true;
    guarded(this, [&] { saved = savePending(); });
    if (!saved)
        return;
    QDialog::done(result);
}
