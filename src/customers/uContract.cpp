/*
 * Lets the user edit the contract texts held in DbContract beside a read-only view of the current
 * pet from DbPet. The binder links four boxes to table fields; the event filter puts the table
 * into edit or insert state at the first typed character, and savePending carries the boxes back
 * and posts the row. Closing the dialog goes through the same save, so a failed one keeps it open.
 * The table belongs to Dm and outlives the dialog, which is why the destructor drops an edit still
 * pending.
 */
#include "customers/uContract.h"
#include "platform/DbControls.h"
#include "platform/DbNavigator.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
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

using store::Table;

namespace {

// Each first text is both the DbPet field to read and the object name by which detail finds the
// box.
const QList<QPair<const char*, const char*>> kDetails = {
    {"PetKinds", "가. 종  류"}, {"Sex", "나. 성  별"}, {"BirthDay", "다. 생년월일"}, {"SalesPay", "바. 분양(입양) 금액"}};

} // namespace

TFrmContract::TFrmContract(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("계약서 작성"));
    Table* c = Dm->DbContract;
    m_nav = new DbNavigator(c, this);
    m_binder = new DbBinder(c, this);
    // The navigator posts the table by itself, so the boxes must be written into the row just
    // before that.
    connect(m_nav, &DbNavigator::beforePost, this, [this] { m_binder->flush(); });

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

    auto* details = new QGroupBox(this);
    auto* g = new QGridLayout(details);
    Table* pet = Dm->DbPet;
    // With no current pet the dialog still opens, with these boxes and the picture left blank.
    const bool hasPet = pet->active() && !pet->isEmpty();
    int row = 0;
    for (const auto& d : kDetails) {
        auto* e = new QLineEdit(details);
        e->setObjectName(QString::fromLatin1(d.first));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        if (hasPet) {
            const auto f = pet->fieldByName(QString::fromLatin1(d.first));
            // The price is shown without decimals and with grouped digits: 350000 reads "350,000
            // 원".
            e->setText(QLatin1String(d.first) == QLatin1String("SalesPay")
                           ? QLocale(QLocale::Korean).toString(f.asFloat(), 'f', 0) + QStringLiteral(" 원")
                           : f.asString());
        }
        m_details << e;
        g->addWidget(new QLabel(QString::fromUtf8(d.second), details), row, 0);
        g->addWidget(e, row, 1);
        ++row;
    }
    // These three boxes are not bound to a field, so their text is not saved with the contract
    // row.
    m_vaccination = new QLineEdit(details);
    m_health = new QLineEdit(details);
    m_remarks = new QLineEdit(details);
    for (auto [caption, box] : {std::pair{"라. 예방접종 유무", m_vaccination}, {"마. 건강상태", m_health},
                                {"사. 기타 내용", m_remarks}}) {
        inputhint::hangul(box);
        g->addWidget(new QLabel(QString::fromUtf8(caption), details), row, 0);
        g->addWidget(box, row, 1);
        ++row;
    }
    m_picture = new QLabel(details);
    m_picture->setFixedSize(200, 150);
    m_picture->setFrameShape(QFrame::Box);
    m_picture->setScaledContents(true);
    if (hasPet) {
        QPixmap pic;
        pic.loadFromData(pet->fieldByName(QStringLiteral("Pic")).asBytes());
        m_picture->setPixmap(pic);
    }
    // By now row counts the four pet rows and the three typed ones, so the picture spans all
    // seven.
    g->addWidget(m_picture, 0, 2, row, 1, Qt::AlignTop);
    g->setColumnStretch(1, 1);

    auto* print = new QPushButton(QStringLiteral("출력"), this);
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    // In a dialog, push buttons are auto-default, and Enter in a text box would otherwise press
    // one of them.
    print->setAutoDefault(false);
    close->setAutoDefault(false);
    connect(print, &QPushButton::clicked, this, &TFrmContract::printClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(close);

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

    // A filled table whose record number is below 1 is moved to its first row, before load fills
    // the boxes.
    if (c->active() && !c->isEmpty() && c->recNo() < 1)
        c->first();
    m_binder->load();
    m_vaccination->setFocus();
}

TFrmContract::~TFrmContract()
{
    // Dm is tested first because the dialog may be destroyed when the data module is already gone.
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

QLineEdit* TFrmContract::detail(const QString& field) const
{
    for (QLineEdit* e : m_details)
        if (e->objectName() == field)
            return e;
    return nullptr;
}

bool TFrmContract::eventFilter(QObject* o, QEvent* e)
{
    // Arrow keys carry no text and Tab carries an unprintable character, so moving around does not
    // start an edit. Composed Hangul arrives as an input method event and counts once a syllable
    // is committed.
    const bool typing = (e->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(e)->text().isEmpty()
                         && static_cast<QKeyEvent*>(e)->text().at(0).isPrint())
        || (e->type() == QEvent::InputMethod && !static_cast<QInputMethodEvent*>(e)->commitString().isEmpty());
    if (typing) {
        Table* c = Dm->DbContract;
        // Checked for each character, so only the first one opens the edit and later ones do not
        // append further rows.
        if (!c->editing())
            guarded(this, [c] { c->isEmpty() ? c->append() : c->edit(); });
    }
    // The event is passed on, so the character that opened the edit still reaches its box.
    return QDialog::eventFilter(o, e);
}

// Returns true when the row is posted or nothing was being edited; false means the edit is still
// unsaved.
bool TFrmContract::savePending()
{
    Table* c = Dm->DbContract;
    if (!c->editing())
        return true;
    // Flushing comes before the post, which would otherwise store the row without the latest
    // typing.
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

void TFrmContract::printClicked()
{
    guarded(this, [this] { savePending(); });
}

// QDialog sends accept and reject through here, so the close button, Esc and the window's own
// close all save first. Returning without calling the base version leaves the dialog open, with
// the typed text still in it.
void TFrmContract::done(int result)
{
    // What was typed into the contract's texts is kept, as the navigator's save would.
    bool saved = true;
    guarded(this, [&] { saved = savePending(); });
    if (!saved)
        return;
    QDialog::done(result);
}
