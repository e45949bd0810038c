/*
 * Runs the dialog that gathers product lines and books them as received from, or returned to, the
 * current vendor. A GoodsPicker supplies the search, the product list, the lines and the keypad;
 * its linesChanged signal keeps the total up to date. Both booking buttons go through move(),
 * which closes the dialog once the booking call has returned without an error. The lines lie in a
 * shared scratch table and not in the dialog, so they are dropped before opening, on closing and
 * on destruction.
 */
#include "stock/ui/uSangpumipgo.h"
#include "stock/Labels.h"
#include "stock/ui/uBarPrint.h"
#include "base/Clock.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "platform/uSkin.h"
#include "stock/GoodsLines.h"
#include "stock/StockIn.h"
#include "stock/ui/uGoodsPicker.h"
#include "store/uDm.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using store::Table;

namespace {

// Auto-default is switched off so that Enter, pressed while typing in the dialog, does not set off
// a button such as the booking ones.
QPushButton* button(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFrmSangpumipgo::TFrmSangpumipgo(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("상품입고"));
    // Made first, because the layouts below place its widgets and the connections use its slots.
    m_picker = new GoodsPicker(this, goods::LineKind::StockIn, goods::kStockInKey);

    m_date = new DateEdit(this);
    m_date->setObjectName(QStringLiteral("GDate"));
    m_date->setDateText(Clock::todayText());
    m_date->setFixedWidth(100);
    m_total = new MoneyEdit(this);
    m_total->setObjectName(QStringLiteral("Total"));
    m_total->setReadOnly(true);
    // Read-only alone would still let the box take the focus; this keeps it out of the way of the
    // keyboard.
    m_total->setFocusPolicy(Qt::NoFocus);
    m_total->setMinimumWidth(140);
    auto* vendor = new QLineEdit(this);
    vendor->setObjectName(QStringLiteral("Sangho"));
    vendor->setReadOnly(true);
    vendor->setFocusPolicy(Qt::NoFocus);
    vendor->setMinimumWidth(200);
    // execute() has already checked for a vendor, but the constructor can be called directly; the
    // box then stays empty. The name is read once and does not follow a later change of the
    // current vendor.
    if (Dm->DbCompany->active() && !Dm->DbCompany->isEmpty())
        vendor->setText(Dm->DbCompany->fieldByName(QStringLiteral("Sangho")).asString());

    auto* header = new QHBoxLayout;
    for (const auto& [caption, w] : {std::pair<const char*, QWidget*>{"거래일", m_date},
                                     {"합계금액", m_total},
                                     {"입고처", vendor}}) {
        header->addWidget(new QLabel(QString::fromUtf8(caption), this));
        header->addWidget(w);
    }
    header->addStretch(1);

    auto* add = button(QStringLiteral("추가"), this);
    auto* del = button(QStringLiteral("삭제"), this);
    auto* search = new QHBoxLayout;
    search->addWidget(m_picker->modeBox);
    search->addWidget(m_picker->find, 1);
    search->addWidget(add);
    search->addWidget(del);

    auto* quantity = m_picker->toolButton(QStringLiteral("수량 입력"));
    QGridLayout* keypad = m_picker->keypadLayout(false);
    keypad->addWidget(quantity, 5, 0, 1, 3);
    auto* keypadBox = new QGroupBox(this);
    keypadBox->setLayout(keypad);
    keypadBox->setMaximumWidth(240);

    auto* lists = new QVBoxLayout;
    // Spare height is shared 3 to 2 between products and lines: of 500 pixels, 300 and 200.
    lists->addWidget(m_picker->products, 3);
    lists->addWidget(m_picker->lines, 2);
    auto* side = new QVBoxLayout;
    side->addWidget(keypadBox);
    side->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(lists, 1);
    middle->addLayout(side);

    auto* receive = button(QStringLiteral("상품 입고 처리"), this);
    auto* giveBack = button(QStringLiteral("상품 반품 처리"), this);
    m_labels = button(QStringLiteral(" 바코드 인쇄"), this);
    auto* cancel = button(QStringLiteral("입 고  취 소"), this);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    for (QPushButton* b : {receive, giveBack, m_labels, cancel})
        actions->addWidget(b);

    auto* main = new QVBoxLayout(this);
    main->addLayout(header);
    main->addLayout(search);
    main->addLayout(middle, 1);
    main->addLayout(actions);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    skin::sizeToScreen(this, QSize(1000, 640), 0.9);

    // Guarded here because this runs from a signal, where no caller of ours could catch an error
    // from adding up the lines.
    connect(m_picker, &GoodsPicker::linesChanged, this, [this] { guarded(this, [this] { recomputeTotal(); }); });
    connect(add, &QPushButton::clicked, m_picker, &GoodsPicker::addCurrent);
    connect(del, &QPushButton::clicked, m_picker, &GoodsPicker::deleteLine);
    connect(quantity, &QPushButton::clicked, m_picker, &GoodsPicker::applyQuantity);
    connect(receive, &QPushButton::clicked, this, &TFrmSangpumipgo::receiveClicked);
    connect(giveBack, &QPushButton::clicked, this, &TFrmSangpumipgo::returnClicked);
    connect(m_labels, &QPushButton::clicked, this, &TFrmSangpumipgo::labelsClicked);
    connect(cancel, &QPushButton::clicked, this, &TFrmSangpumipgo::cancelClicked);

    inputhint::applyDefaults(this);
    // Gives the box its first value before any change signal. An error here leaves the constructor
    // and reaches the guard in execute().
    recomputeTotal();
    m_picker->find->setFocus();
}

// Freed however it was closed: no line stays behind, the search mode is kept.
TFrmSangpumipgo::~TFrmSangpumipgo()
{
    // Repeats what done() does, for a dialog destroyed without having been closed. Child objects
    // are deleted only after this body, so the picker can still save its mode.
    goods::dropLines();
    m_picker->saveMode();
}

// Reads the box, not the lines, so it is as current as the last recomputeTotal().
double TFrmSangpumipgo::total() const { return m_total->value(); }

void TFrmSangpumipgo::recomputeTotal() { m_total->setValue(goods::total()); }

void TFrmSangpumipgo::receiveClicked() { move(true); }

void TFrmSangpumipgo::returnClicked() { move(false); }

// There are three outcomes: lines were moved and the dialog is accepted, there were none and it
// closes as rejected, or the call threw and it stays open.
void TFrmSangpumipgo::move(bool receive)
{
    bool done = false;
    bool moved = false;
    guarded(this, [&] {
        try {
            moved = stock::moveLines(receive ? stock::Movement::Receive : stock::Movement::Return, m_date->dateText());
            // Reached only if moveLines() did not throw, so the flag separates "nothing to move"
            // from "failed", which moved alone could not.
            done = true;
        } catch (const stock::Refused& r) {
            // A refusal is caught inside the guard so that its own text is shown as plain
            // information; other errors pass on to guarded().
            Prompter::get().info(r.text(), this);
        }
    });
    if (done) {
        // With no line there was nothing to move: the dialog only closes.
        moved ? accept() : this->done(QDialog::Rejected);
        return;
    }
    // Nothing was written: the lines are still there for another try.
    guarded(this, [this] { recomputeTotal(); });
}

void TFrmSangpumipgo::labelsClicked()
{
    // Labels are made from the gathered lines, so they have to be printed before booking, which
    // drops the lines. Printing leaves the dialog open.
    if (Dm->DbSangpumIntmp->isEmpty()) {
        Prompter::get().info(QStringLiteral("인쇄할 상품이 없습니다."), this);
        return;
    }
    guarded(this, [this] { TFrmBarPrint::printLines(labels::scratchLines(), this); });
}

// Goes straight to done(), past the question that reject() asks.
void TFrmSangpumipgo::cancelClicked() { done(QDialog::Rejected); }

void TFrmSangpumipgo::reject()
{
    // A true answer means the lines are to be kept, so the dialog stays open. Otherwise the base
    // class closes it through done().
    if (!m_picker->keepLinesOnClose(QStringLiteral("입고")))
        QDialog::reject();
}

void TFrmSangpumipgo::done(int result)
{
    // QDialog's accept() and reject() both end in this virtual method, as does the cancel button,
    // so the lines are dropped in one place.
    goods::dropLines();
    QDialog::done(result);
}

int TFrmSangpumipgo::execute(QWidget* parent)
{
    if (!Dm->DbCompany->active() || Dm->DbCompany->isEmpty()) {
        Prompter::get().info(QStringLiteral("거래처을 등록 하신후 입고을 하세요"), parent);
        return QDialog::Rejected;
    }
    // Stays rejected if building or running the dialog throws.
    int result = QDialog::Rejected;
    // Lines left in the scratch table from earlier would otherwise show up in the new dialog and
    // be booked with it.
    goods::dropLines();
    guarded(parent, [&] {
        TFrmSangpumipgo dlg(parent);
        result = Prompter::get().run(dlg);
    });
    // Also covers a constructor that threw, since the destructor does not run then.
    goods::dropLines();
    return result;
}
