/*
 * Edits the one settings row in a modal dialog. execute() calls begin() to put the row into edit
 * mode, builds and runs the dialog, then calls finish() to post or cancel. The constructor builds
 * four groups of boxes whose object names are field names, and binds them to the row by those
 * names. The builders also append their boxes to a shared list, which gives the tab order. apply()
 * moves the box values into the row but does not post it, so nothing is stored until finish(true).
 */
#include "settings/ui/uSetup.h"
#include "base/Clock.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/uDm.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using store::Table;

namespace {

const QStringList kReaders{"KBTYPE", "KT2220", "JST1320", "ZP2000", "KB205S", "TP3700", "NONE"};
const QStringList kPorts{"COM1", "COM2", "COM3", "COM4", "COM5", "NONE"};

// A fixed list of choices; a stored value that is not among them (an older
// device) is kept as an extra choice, or saving would wipe it.
QComboBox* choices(QWidget* parent, const QString& field, QStringList items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(field);
    // Read while the dialog is being built, so the Setup row must be ready by then; execute() sees
    // to that by calling begin() first.
    const QString stored = Dm->DbSetup->fieldByName(field).asString();
    // With "COM7" stored, the port box offers the six fixed entries plus "COM7". An empty value
    // adds nothing, and the comparison is exact, so a different letter case counts as another
    // choice.
    if (!stored.isEmpty() && !items.contains(stored))
        items << stored;
    c->addItems(items);
    c->setMinimumContentsLength(8);
    return c;
}

QLineEdit* number(QWidget* parent, const QString& field)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(field);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setFixedWidth(56);
    return e;
}

} // namespace

TFrmSetup::TFrmSetup(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("기초설정"));
    m_binder = new DbBinder(Dm->DbSetup, this);
    nameFieldsAsBoxes();

    // Field order for Enter, Tab and the arrows, as the boxes are made.
    QList<QWidget*> order;
    // The call order sets the tab order, not the layout: rates comes before notices although
    // notices sits under the reader group on the left.
    QWidget* reader = readerBox(order);
    QWidget* rates = ratesBox(order);
    QWidget* notices = noticesBox(order);
    QWidget* texts = textsBox(order);

    auto* ok = new QPushButton(QStringLiteral("적용"), this);
    // Push buttons in a QDialog are auto-default, so Enter in a text box could press this one and
    // close the dialog; here Enter is meant to move between the boxes.
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TFrmSetup::apply);
    order << ok;

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(reader);
    left->addWidget(notices);
    left->addStretch(1);
    top->addLayout(left);
    top->addWidget(rates);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(texts);
    main->addLayout(buttons);

    // Four reader boxes, ten rates, four notices, two texts and the button make 21 widgets, linked
    // by 20 calls.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The button matches neither cast and stays unbound. The choices were filled when the boxes
    // were made, so a stored text is already in the list when its combo box is bound.
    for (QWidget* w : order) {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            m_binder->bind(e, e->objectName());
        else if (auto* c = qobject_cast<QComboBox*>(w))
            m_binder->bind(c, c->objectName());
    }
    EnterNavigator::install(this);
    inputhint::applyDefaults(this);
    order.first()->setFocus();
}

// The settings row is never shown in a grid; its captions serve the
// messages of a refused value, which should name the box the user sees.
void TFrmSetup::nameFieldsAsBoxes()
{
    // Boxes that share a caption on screen get a longer label here: the sale rate row has one
    // caption, so its two fields add (현금) and (카드) to tell cash from card.
    const struct {
        const char* field;
        const char* label;
    } labels[] = {{"ReadStart", "유효자리(부터)"},      {"ReadEnd", "유효자리(자리)"},
                  {"CashSale", "판매 적립율(현금)"},     {"CreditSale", "판매 적립율(카드)"},
                  {"CashSisul", "미용 적립율(현금)"},    {"CreditSisul", "미용 적립율(카드)"},
                  {"CashClinic", "진료 적립율(현금)"},   {"CreditClinic", "진료 적립율(카드)"},
                  {"CashHotel", "호텔 이용 적립율(현금)"}, {"CreditHotel", "호텔 이용 적립율(카드)"},
                  {"CashCross", "교배 적립율(현금)"},    {"CreditCross", "교배 적립율(카드)"},
                  {"BirthChk", "생일 알림 기간"},        {"MarryChk", "기념일 알림 기간"},
                  {"Alim", "예약알림"},                  {"BackupChk", "자료 백업 주기"},
                  {"BackupPath", "백업경로"},            {"Title", "PET내용"}};
    // A field that findField() does not find is passed over and the remaining labels are still
    // set.
    for (const auto& l : labels)
        if (store::Field f = Dm->DbSetup->findField(QString::fromLatin1(l.field)))
            f.setDisplayLabel(QString::fromUtf8(l.label));
}

// Reader: device, port and where the customer number sits in the card data.
QWidget* TFrmSetup::readerBox(QList<QWidget*>& order)
{
    auto* reader = new QGroupBox(QStringLiteral("리더기 설정"), this);
    auto* readerKind = choices(reader, QStringLiteral("Reader"), kReaders);
    auto* port = choices(reader, QStringLiteral("Port"), kPorts);
    auto* readStart = number(reader, QStringLiteral("ReadStart"));
    auto* readEnd = number(reader, QStringLiteral("ReadEnd"));
    auto* rg = new QGridLayout(reader);
    rg->addWidget(new QLabel(QStringLiteral("종  류"), reader), 0, 0);
    // The two lists span columns 1 to 4, which the third row splits into box, word, box, word; the
    // empty column 5 takes the spare width.
    rg->addWidget(readerKind, 0, 1, 1, 4);
    rg->addWidget(new QLabel(QStringLiteral("사용포트"), reader), 1, 0);
    rg->addWidget(port, 1, 1, 1, 4);
    rg->addWidget(new QLabel(QStringLiteral("유효자리"), reader), 2, 0);
    rg->addWidget(readStart, 2, 1);
    rg->addWidget(new QLabel(QStringLiteral("부터"), reader), 2, 2);
    rg->addWidget(readEnd, 2, 3);
    rg->addWidget(new QLabel(QStringLiteral("자리"), reader), 2, 4);
    rg->setColumnStretch(5, 1);
    order << readerKind << port << readStart << readEnd;
    return reader;
}

// Point rates, cash and card, for each kind of sale.
QWidget* TFrmSetup::ratesBox(QList<QWidget*>& order)
{
    auto* rates = new QGroupBox(this);
    auto* pg = new QGridLayout(rates);
    // Each heading spans two columns, a rate box and its percent sign: 1 and 2 for cash, 3 and 4
    // for card.
    pg->addWidget(new QLabel(QStringLiteral("현금"), rates), 0, 1, 1, 2, Qt::AlignCenter);
    pg->addWidget(new QLabel(QStringLiteral("카드"), rates), 0, 3, 1, 2, Qt::AlignCenter);
    const struct {
        const char* caption;
        const char* cash;
        const char* card;
    } rateRows[] = {{"판매 적립율", "CashSale", "CreditSale"},
                    {"미용 적립율", "CashSisul", "CreditSisul"},
                    {"진료 적립율", "CashClinic", "CreditClinic"},
                    {"호텔 이용 적립율", "CashHotel", "CreditHotel"},
                    {"교배 적립율", "CashCross", "CreditCross"}};
    QList<QLineEdit*> rateEdits;
    // Row 0 holds the headings, so the five rates fill rows 1 to 5 and row ends at 6, an empty row
    // that can take the spare height.
    int row = 1;
    for (const auto& r : rateRows) {
        auto* cash = number(rates, QString::fromLatin1(r.cash));
        auto* card = number(rates, QString::fromLatin1(r.card));
        // Cash then card per row, so Tab runs across a row before going down.
        rateEdits << cash << card;
        pg->addWidget(new QLabel(QString::fromUtf8(r.caption), rates), row, 0);
        pg->addWidget(cash, row, 1);
        pg->addWidget(new QLabel(QStringLiteral("%"), rates), row, 2);
        pg->addWidget(card, row, 3);
        pg->addWidget(new QLabel(QStringLiteral("%"), rates), row, 4);
        ++row;
    }
    pg->setColumnStretch(5, 1);
    pg->setRowStretch(row, 1); // rows packed under their headings, not spread down the box
    for (QLineEdit* e : rateEdits)
        order << e;
    return rates;
}

// Notice windows and the backup.
QWidget* TFrmSetup::noticesBox(QList<QWidget*>& order)
{
    auto* notices = new QGroupBox(this);
    auto* birth = number(notices, QStringLiteral("BirthChk"));
    auto* marry = number(notices, QStringLiteral("MarryChk"));
    auto* alim = number(notices, QStringLiteral("Alim"));
    auto* backupChk = number(notices, QStringLiteral("BackupChk"));
    auto* ng = new QGridLayout(notices);
    ng->addWidget(new QLabel(QStringLiteral("생일 알림 기간"), notices), 0, 0);
    ng->addWidget(birth, 0, 1);
    ng->addWidget(new QLabel(QStringLiteral("일 이내"), notices), 0, 2);
    ng->addWidget(new QLabel(QStringLiteral("기념일 알림 기간"), notices), 1, 0);
    ng->addWidget(marry, 1, 1);
    ng->addWidget(new QLabel(QStringLiteral("일 이내"), notices), 1, 2);
    ng->addWidget(new QLabel(QStringLiteral("예약알림"), notices), 2, 0);
    ng->addWidget(alim, 2, 1);
    ng->addWidget(new QLabel(QStringLiteral("분 전"), notices), 2, 2);
    ng->addWidget(new QLabel(QStringLiteral("자료 백업 주기"), notices), 3, 0);
    ng->addWidget(backupChk, 3, 1);
    ng->addWidget(new QLabel(QStringLiteral("일"), notices), 3, 2);
    ng->setColumnStretch(3, 1);
    order << birth << marry << alim << backupChk;
    return notices;
}

// The backup folder and the text printed on the pet card.
QWidget* TFrmSetup::textsBox(QList<QWidget*>& order)
{
    auto* texts = new QGroupBox(this);
    auto* backupPath = new QLineEdit(texts);
    backupPath->setObjectName(QStringLiteral("BackupPath"));
    auto* title = new QLineEdit(texts);
    title->setObjectName(QStringLiteral("Title"));
    auto* tg = new QGridLayout(texts);
    tg->addWidget(new QLabel(QStringLiteral("백업경로"), texts), 0, 0);
    tg->addWidget(backupPath, 0, 1);
    tg->addWidget(new QLabel(QStringLiteral("PET내용"), texts), 1, 0);
    tg->addWidget(title, 1, 1);
    tg->addWidget(new QLabel(QStringLiteral("32자 까지만 입력하셔야 합니다."), texts), 2, 1);
    tg->setColumnStretch(1, 1);
    order << backupPath << title;
    return texts;
}

void TFrmSetup::apply()
{
    // A refused value makes flush() return false and the dialog stays open. Accepting only closes
    // it; the row is still in edit mode for finish() to post.
    if (m_binder->flush())
        accept();
}

void TFrmSetup::begin() { Dm->DbSetup->edit(); }

void TFrmSetup::finish(bool accepted)
{
    Table* t = Dm->DbSetup;
    if (!accepted) {
        t->cancel();
        return;
    }
    try {
        // Blanks alone count as empty. A date already stored is kept, so saving the settings again
        // does not move it.
        if (t->fieldByName(QStringLiteral("BackupDate")).asString().trimmed().isEmpty())
            t->fieldByName(QStringLiteral("BackupDate")).setAsString(Clock::todayText());
        if (t->fieldByName(QStringLiteral("BackupPath")).asString().trimmed().isEmpty())
            // Relative to the program directory, so a copied shop folder backs up into its own.
            t->fieldByName(QStringLiteral("BackupPath")).setAsString(QStringLiteral("Backup"));
        t->post();
    } catch (...) {
        // The shared row must not stay in edit mode behind the main window.
        t->cancel();
        // Passed on so the caller learns of the failed save: in execute() it skips the assignment
        // to saved, which stays false.
        throw;
    }
}

bool TFrmSetup::execute(QWidget* parent)
{
    bool saved = false;
    guarded(parent, [&] {
        begin();
        bool accepted = false;
        // Covers a throw while the dialog is built or run, when finish() would not be reached to
        // end the edit. finish() stays outside because it cancels by itself on failure. dlg is
        // destroyed at the end of this block, before finish() touches the row.
        try {
            TFrmSetup dlg(parent);
            accepted = Prompter::get().run(dlg) == QDialog::Accepted;
        } catch (...) {
            Dm->DbSetup->cancel();
            throw;
        }
        finish(accepted);
        saved = accepted;
    });
    return saved;
}
