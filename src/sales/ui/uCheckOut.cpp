/*
 * Finishes a hotel stay: the clerk picks one of the current stays, its days are counted and
 * priced, and the result is settled as a sale. A pending InoutChk row, appended by execute() once
 * the dialog is built, collects the figures; countDays() writes Term, and pickRate() and
 * dateLeft() feed the daily rate to price(). The event filter links these steps through Enter, Esc
 * and focus changes. checkOutClicked() checks the typed values, finds the stay's own customer, and
 * hands the row to the settlement together with a callback that deletes the stay. A row not
 * settled is cancelled when the dialog ends.
 */
#include "sales/ui/uCheckOut.h"
#include "customers/CustomerRules.h"
#include "sales/ui/uSaleForm.h"
#include "sales/Settlement.h"
#include "base/Clock.h"
#include "base/uCommon.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <QComboBox>
#include <QDate>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using store::Table;

namespace {

void cancelPendingRow()
{
    // Reached from done(), the destructor and execute(); once the row is posted or cancelled it
    // does nothing.
    if (Dm && Dm->DbInoutChk->editing())
        guarded(nullptr, [] { Dm->DbInoutChk->cancel(); });
}

QString text(Table* t, const char* field) { return t->fieldByName(QString::fromLatin1(field)).asString(); }

bool isDate(const QString& s) { return common::IsDateText(s) && QDate::fromString(s, Qt::ISODate).isValid(); }

} // namespace

TFrmCheckOut::TFrmCheckOut(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("동물 호텔 체크 아웃"));
    // An earlier sale's result must not be taken for this one if the dialog is left without a
    // check-out.
    sales::clearSaleResult();
    m_binder = new DbBinder(Dm->DbInoutChk, this);

    buildStays();
    buildFinished();
    QLayout* buttons = buildButtons();
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_stays, 1);
    main->addWidget(m_finished);
    main->addLayout(buttons);
    bindFields();

    connect(m_stays, &QAbstractItemView::doubleClicked, this, [this] { pickStay(); });
    connect(m_rates, &QAbstractItemView::doubleClicked, this, [this] { pickRate(); });
    // These four report to eventFilter(): Enter on the two lists, leaving the date box, entering
    // the rate box.
    for (QWidget* w : {static_cast<QWidget*>(m_stays), static_cast<QWidget*>(m_rates),
                       static_cast<QWidget*>(m_outDate), static_cast<QWidget*>(m_danga)})
        w->installEventFilter(this);

    const QList<QWidget*> order{m_stays, m_outDate,  m_term, m_danga,  m_outPay, m_inPay,
                                m_miPay, m_payGubun, m_out,  m_cancel};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    EnterNavigator::install(this);
    inputhint::applyDefaults(this);
    m_stays->setFocus();
}

// The stays in the hotel, one of which is being checked out.
void TFrmCheckOut::buildStays()
{
    m_stays = new DbGrid(this);
    m_stays->setObjectName(QStringLiteral("Stays"));
    m_stays->setDataSet(Dm->DbHotel, Dm->DsHotel);
    m_stays->setMinimumHeight(160);
    m_stays->setFieldText(QStringLiteral("Tel"), customer::shownTel);
    // Every column of a stay shows whole, its numbers and dates included:
    // the list decides the dialog's width.
    m_stays->setMinimumWidth(m_stays->horizontalHeader()->length() + 2 * m_stays->frameWidth()
                             + m_stays->verticalScrollBar()->sizeHint().width());
}

// The finished stay's boxes, named after their fields, and the rate list
// over them.
void TFrmCheckOut::buildFinished()
{
    m_finished = new QGroupBox(this);
    auto line = [this](const char* field) {
        auto* e = new QLineEdit(m_finished);
        e->setObjectName(QLatin1String(field));
        return e;
    };
    auto money = [this](const char* field) {
        auto* e = new MoneyEdit(m_finished);
        e->setObjectName(QLatin1String(field));
        return e;
    };
    m_gono = line("Gono");
    m_name = line("Name");
    m_pet = line("PetName");
    for (QLineEdit* e : {m_gono, m_name, m_pet}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    // Not bound to the row: the date is read from the box when days are counted and written to
    // OutTime at check-out.
    m_outDate = new DateEdit(m_finished);
    m_outDate->setObjectName(QStringLiteral("OutTime"));
    m_term = line("Term");
    m_danga = money("Danga");
    m_outPay = money("OutPay");
    m_inPay = money("InPay");
    m_miPay = money("MiPay");
    m_payGubun = saleform::choice(m_finished, "PayGubun", sales::kindsOffered(sales::Service::HotelOut));

    auto* g = new QGridLayout(m_finished);
    // c counts caption and box pairs, so pair 1 takes grid columns 2 and 3.
    auto put = [&](int r, int c, const QString& caption, QWidget* w) {
        g->addWidget(new QLabel(caption, m_finished), r, c * 2);
        g->addWidget(w, r, c * 2 + 1);
    };
    put(0, 0, QStringLiteral("고객번호"), m_gono);
    put(1, 0, QStringLiteral("고객성명"), m_name);
    put(2, 0, QStringLiteral("애완이름"), m_pet);
    put(3, 0, QStringLiteral("퇴실일"), m_outDate);
    put(4, 0, QStringLiteral("입실기간"), m_term);
    put(0, 1, QStringLiteral("요금기준"), m_danga);
    put(1, 1, QStringLiteral("요금합계"), m_outPay);
    put(2, 1, QStringLiteral("입금금액"), m_inPay);
    put(3, 1, QStringLiteral("미수금액"), m_miPay);
    put(4, 1, QStringLiteral("입금구분"), m_payGubun);
    g->setColumnMinimumWidth(1, 150);
    g->setColumnMinimumWidth(3, 150);

    // Over the finished-stay boxes, shown only while a rate is being chosen.
    m_rates = new DbGrid(m_finished);
    // Kept out of the grid layout; showRates() places it by hand.
    m_rates->setObjectName(QStringLiteral("CareRates"));
    m_rates->setDataSet(Dm->DbCarePay, Dm->DsCarePay);
    m_rates->hide();
}

QLayout* TFrmCheckOut::buildButtons()
{
    m_out = new QPushButton(QStringLiteral("퇴실"), this);
    m_cancel = new QPushButton(QStringLiteral("취소"), this);
    for (QPushButton* b : {m_out, m_cancel})
        b->setAutoDefault(false);
    connect(m_out, &QPushButton::clicked, this, &TFrmCheckOut::checkOutClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_out);
    buttons->addWidget(m_cancel);
    return buttons;
}

void TFrmCheckOut::bindFields()
{
    m_binder->bind(m_gono, QStringLiteral("Gono"));
    m_binder->bind(m_name, QStringLiteral("Name"));
    m_binder->bind(m_pet, QStringLiteral("PetName"));
    m_binder->bind(m_term, QStringLiteral("Term"));
    m_binder->bind(m_danga, QStringLiteral("Danga"));
    m_binder->bind(m_outPay, QStringLiteral("OutPay"));
    m_binder->bind(m_inPay, QStringLiteral("InPay"));
    m_binder->bind(m_miPay, QStringLiteral("MiPay"));
    m_binder->bind(m_payGubun, QStringLiteral("PayGubun"));
}

// Freed without being closed (never shown): the row must not stay pending.
TFrmCheckOut::~TFrmCheckOut() { cancelPendingRow(); }

void TFrmCheckOut::done(int result)
{
    if (result != QDialog::Accepted)
        cancelPendingRow();
    QDialog::done(result);
}

// Sees the watched widgets' events before they do. Returning true swallows the key; the focus
// events are passed on, so the boxes still handle them.
bool TFrmCheckOut::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && (o == m_stays || o == m_rates)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter on an empty rate list picks nothing, yet the key is still swallowed.
            if (o == m_stays)
                pickStay();
            else if (Dm->DbCarePay->recordCount() > 0)
                pickRate();
            return true;
        }
        if (key == Qt::Key_Escape && o == m_rates) {
            // Esc leaves the list, not the dialog.
            hideRates();
            // Not back to the empty rate box, whose focus-in would open the list again.
            m_outPay->setFocus();
            return true;
        }
    } else if (e->type() == QEvent::FocusOut && o == m_outDate
               && saleform::leaving(static_cast<QFocusEvent*>(e))) {
        guarded(this, [this] { dateLeft(); });
    } else if (e->type() == QEvent::FocusIn && o == m_danga && m_danga->isBlank()) {
        showRates();
    }
    return QDialog::eventFilter(o, e);
}

bool TFrmCheckOut::countDays()
{
    Table* stay = Dm->DbHotel;
    if (stay->isEmpty())
        return false;
    // From 2024-03-01 to 2024-03-03 this gives 3, since both end days count.
    const std::optional<int> term = sales::stayTerm(text(stay, "InTime"), m_outDate->dateText());
    if (!term) {
        Prompter::get().info(QStringLiteral("호텔기간에 문제가 있습니다."), this);
        return false;
    }
    Table* row = Dm->DbInoutChk;
    // The boxes above the dates show whose stay is being finished.
    for (const char* f : {"Gono", "Name", "PetName"})
        row->fieldByName(QString::fromLatin1(f)).setAsString(text(stay, f));
    row->fieldByName(QStringLiteral("Term")).setAsInteger(*term);
    // The fields were written directly, so the bound boxes are refreshed from the row.
    m_binder->load();
    return true;
}

void TFrmCheckOut::pickStay()
{
    guarded(this, [this] {
        // With the rate box still empty, this focus opens the rate list through eventFilter(),
        // which leads on to pickRate().
        if (countDays())
            m_danga->setFocus();
    });
}

void TFrmCheckOut::dateLeft()
{
    // A changed date changes Term, so a rate already entered is priced again; without one there is
    // nothing to price yet.
    if (!countDays() || m_danga->isBlank())
        return;
    bool ok = false;
    const double danga = m_danga->value(&ok);
    // A rate that is not a number leaves the totals as they were.
    if (ok)
        price(danga);
}

// OutPay and InPay: the daily rate for every day charged.
void TFrmCheckOut::price(double danga)
{
    Table* row = Dm->DbInoutChk;
    // Three days at 20000 give 60000. Term is read from the row, so it must be up to date before
    // this is called. InPay starts equal to OutPay, as if paid in full; MiPay is left to the
    // caller.
    const double total = danga * row->fieldByName(QStringLiteral("Term")).asFloat();
    saleform::putAmount(row, m_outPay, QStringLiteral("OutPay"), total);
    saleform::putAmount(row, m_inPay, QStringLiteral("InPay"), total);
}

void TFrmCheckOut::showRates()
{
    // Shared with the price-list screen: the list opens at its top, not on
    // the rate last added or edited there.
    if (Dm->DbCarePay->recordCount() > 0)
        Dm->DbCarePay->first();
    // The list's parent is m_finished, so the geometry is in its coordinates; raise() puts it
    // above the boxes created earlier.
    const QRect area = m_finished->contentsRect();
    m_rates->setGeometry(area.left(), area.top(), area.width(), 140);
    m_rates->raise();
    m_rates->show();
    m_rates->setFocus();
}

void TFrmCheckOut::hideRates() { m_rates->hide(); }

void TFrmCheckOut::pickRate()
{
    guarded(this, [this] {
        Table* rates = Dm->DbCarePay;
        if (rates->isEmpty())
            return;
        Table* row = Dm->DbInoutChk;
        // The binder keeps what was typed in the term box.
        if (!m_binder->flush())
            return;
        // The price list's OutPay is the charge for one day here, not a total.
        const double danga = rates->fieldByName(QStringLiteral("OutPay")).asFloat();
        saleform::putAmount(row, m_danga, QStringLiteral("Danga"), danga);
        price(danga);
        // A picked rate starts as paid in full in cash with nothing owing; the clerk changes the
        // boxes afterwards for another arrangement.
        saleform::putAmount(row, m_miPay, QStringLiteral("MiPay"), 0);
        row->fieldByName(QStringLiteral("PayGubun")).setAsString(sales::kCash);
        m_payGubun->setCurrentText(sales::kCash);
        hideRates();
        m_inPay->setFocus();
    });
}

void TFrmCheckOut::checkOutClicked()
{
    Table* stays = Dm->DbHotel;
    Table* row = Dm->DbInoutChk;
    Table* customers = Dm->DbGomast;
    sales::Sale sale;
    sale.service = sales::Service::HotelOut;
    sale.payGubun = m_payGubun->currentText();
    sale.saleDate = m_outDate->dateText();
    // Everything typed is checked before the stay's customer is looked up,
    // so a refusal leaves the customer screen where it was.
    const bool read = saleform::settle(this, [&] {
        // The box takes free text, so what it holds is checked against the offered kinds.
        if (!sales::kindsOffered(sale.service).contains(sale.payGubun))
            throw sales::Refused(QStringLiteral("입금구분을 선택하세요"));
        sale.outPay = saleform::amount(m_outPay, QStringLiteral("요금합계"));
        sale.inPay = saleform::amount(m_inPay, QStringLiteral("입금금액"));
        sale.miPay = saleform::amount(m_miPay, QStringLiteral("미수금액"));
        if (!isDate(sale.saleDate))
            throw sales::Refused(QStringLiteral("퇴실일을 바르게 입력하세요.\r%1").arg(sale.saleDate.trimmed()));
        if (stays->isEmpty())
            throw sales::Refused(QStringLiteral("입실한 애완동물이 없습니다."));
        if (!row->editing())
            throw store::Error(QStringLiteral("저장할 내역이 없습니다."));
    });
    // The typed values must be in the row before PendingRow sets it aside below.
    if (!read || !m_binder->flush())
        return;

    // The stay's fields are copied before the customer table moves, and the bookmark marks the
    // stay to remove.
    const QString gono = text(stays, "Gono");
    QStringList stay;
    for (const char* f : {"Name", "PetKinds", "PetName", "InTime"})
        stay << text(stays, f);
    const Table::Bookmark stayRow = stays->bookmark();
    // Captured by value and run by the settlement inside its transaction, so the sale is not saved
    // without the stay being removed.
    sale.within = [stays, stayRow] {
        stays->gotoBookmark(stayRow);
        stays->deleteRecord();
    };
    const bool settled = saleform::settle(this, [&] {
        // The finished stay belongs to the stay's customer, who may not be
        // the one on the screen: the row is set aside while the customer
        // table moves (its rows follow the customer) and taken up again.
        bool found = false;
        {
            // The pending values are put back on both paths: after a failed lookup the dialog
            // still has its row, and the error goes on to the caller.
            store::PendingRow keep(row);
            row->cancel();
            try {
                // findKey() searches the active index, which therefore has to be set first.
                customers->setIndexName(QStringLiteral("IGONO"));
                found = !customers->isEmpty() && customers->findKey({gono});
            } catch (...) {
                keep.restore();
                throw;
            }
            keep.restore();
        }
        // Taken from the stay current when the button was pressed, the same one the callback
        // removes, whatever the row held before.
        row->fieldByName(QStringLiteral("Gono")).setAsString(gono);
        const char* fields[] = {"Name", "PetKinds", "PetName", "InTime"};
        for (int i = 0; i < 4; ++i)
            row->fieldByName(QString::fromLatin1(fields[i])).setAsString(stay[i]);
        row->fieldByName(QStringLiteral("OutTime")).setAsString(sale.saleDate);
        // A customer number not found, or an empty customer table, passes null here, and the
        // history row is saved alone.
        sales::settle(sale, row, found ? customers : nullptr);
    });
    if (settled)
        accept();
    else
        m_binder->load();
}

int TFrmCheckOut::execute(QWidget* parent)
{
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        TFrmCheckOut dlg(parent);
        // The date box is not bound, so it can be filled before the row exists.
        dlg.m_outDate->setDateText(Clock::todayText());
        Dm->DbInoutChk->append();
        result = Prompter::get().run(dlg);
    });
    cancelPendingRow();
    return result;
}
