/*
 * Shows a period's cash book rows with their totals and starts the dialogs and actions that change
 * them. The list is the query Dm->QrAnalyze, while changes go through the table Dm->DbAccount;
 * findCurrent links the two by No2 before an edit or a deletion. refreshList reopens the query and
 * recounts the totals, and it runs on activation, on a complete end date and after changes. Adding
 * and editing put the table in append or edit state first, then runInput opens the entry dialog on
 * that pending row and cancels whatever is left pending.
 */
#include "cashbook/ui/uAccount.h"
#include "base/Clock.h"
#include "cashbook/CashBook.h"
#include "cashbook/ui/uAccountInput.h"
#include "cashbook/ui/uAccountPrint.h"
#include "cashbook/ui/uGaejung.h"
#include "cashbook/ui/uRebuild.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/uDm.h"
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using store::Query;
using store::Table;

TFrmAccount::TFrmAccount(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("금전출납부"));

    auto* bar = new QHBoxLayout;
    // Buttons take focus by Tab but not by a click, so a click leaves the keyboard in the grid.
    // Without autoDefault, Enter in the dialog does not press one of them.
    auto addButton = [&](const char* caption, void (TFrmAccount::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        m_buttons << b;
        return b;
    };
    addButton("열기", &TFrmAccount::refreshList);
    addButton("계정", &TFrmAccount::accountsClicked);
    addButton("계산", &TFrmAccount::recalcClicked);
    addButton("출력", &TFrmAccount::printClicked);
    QPushButton* add = addButton("등록", &TFrmAccount::addClicked);
    QPushButton* edit = addButton("수정", &TFrmAccount::editClicked);
    QPushButton* del = addButton("삭제", &TFrmAccount::deleteClicked);
    QPushButton* close = addButton("닫기", &TFrmAccount::reject);
    addButton("자료삭제", &TFrmAccount::rebuildClicked);
    bar->addSpacing(16);
    m_date1 = new DateEdit(this);
    m_date2 = new DateEdit(this);
    m_date1->setFixedWidth(110);
    m_date2->setFixedWidth(110);
    bar->addWidget(new QLabel(QStringLiteral("기간"), this));
    bar->addWidget(m_date1);
    bar->addWidget(new QLabel(QStringLiteral("~"), this));
    bar->addWidget(m_date2);
    bar->addStretch(1);
    const QString today = Clock::todayText();
    m_date1->setDateText(today);
    m_date2->setDateText(today);
    // Connected after both dates are set, because refreshList needs the grid and total boxes
    // created further down. Half-typed dates are passed over, and a new start date waits for the
    // next refresh.
    connect(m_date2, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (cashbook::isDate(t))
            refreshList();
    });

    m_grid = new DbGrid(this);
    m_grid->setDataSet(Dm->QrAnalyze, Dm->DsAnalyze);
    ListKeys::install(m_grid, {add, edit, del, close, nullptr});

    auto* totals = new QGroupBox(QStringLiteral("기간 입출금 합계"), this);
    m_inTotal = new MoneyEdit(totals);
    m_outTotal = new MoneyEdit(totals);
    m_diff = new MoneyEdit(totals);
    auto* t = new QHBoxLayout(totals);
    for (const auto& [caption, box] : {std::pair{"수입", m_inTotal}, {"지출", m_outTotal}, {"차액", m_diff}}) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setFixedWidth(150);
        box->setAlignment(Qt::AlignRight);
        t->addWidget(new QLabel(QString::fromUtf8(caption), totals));
        t->addWidget(box);
        t->addSpacing(12);
    }
    t->addStretch(1);

    m_progress = new QWidget(this);
    auto* p = new QHBoxLayout(m_progress);
    m_bar = new QProgressBar(m_progress);
    m_bar->setFormat(QStringLiteral("%p%"));
    p->addWidget(new QLabel(QStringLiteral("재 계산중...... 잠시만 기다려 주세요......."), m_progress));
    p->addWidget(m_bar, 1);
    m_progress->hide();

    auto* main = new QVBoxLayout(this);
    main->addLayout(bar);
    main->addWidget(m_grid, 1);
    main->addWidget(m_progress);
    main->addWidget(totals);
    resize(1000, 620);

    // Comes last, since it fills the grid and the total boxes built above.
    refreshList();
    m_grid->setFocus();
}

TFrmAccount::~TFrmAccount()
{
    // done() has normally closed the query already; this covers a dialog destroyed without it, and
    // a data module that is gone first.
    if (Dm && Dm->QrAnalyze->active())
        Dm->QrAnalyze->close();
}

void TFrmAccount::execute(QWidget* parent)
{
    guarded(parent, [parent] {
        TFrmAccount dlg(parent);
        Prompter::get().run(dlg);
    });
}

QPushButton* TFrmAccount::button(const QString& caption) const
{
    // The visible caption is the key, so renaming a button also changes what callers must ask for;
    // an unknown caption gives nullptr.
    for (QPushButton* b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

bool TFrmAccount::event(QEvent* e)
{
    // Coming back from another window reads the list again, so changes made there show up. The
    // event still goes on to QDialog.
    if (e->type() == QEvent::WindowActivate)
        refreshList();
    return QDialog::event(e);
}

void TFrmAccount::done(int result)
{
    // accept() and reject() both end here, so the shared query is closed whichever way the dialog
    // is left.
    if (Dm->QrAnalyze->active())
        Dm->QrAnalyze->close();
    QDialog::done(result);
}

void TFrmAccount::refreshList()
{
    guarded(this, [this] {
        Query* q = Dm->QrAnalyze;
        // The row shown before stays current when it is still listed.
        const QVariant shown = q->active() && q->recNo() > 0 ? q->fieldByName(QStringLiteral("No2")).value() : QVariant();
        // The current row's No2 has to be taken before this point, because openPeriod closes the
        // query and its position is lost.
        const QString from = m_date1->dateText();
        const QString to = m_date2->dateText();
        cashbook::openPeriod(q, from, to);
        static const QList<QPair<const char*, const char*>> captions = {
            {"GDate", "월일"},   {"GaejungCode", "계정코드"}, {"GaejungName", "계정명"}, {"InOutText", "내  역"},
            {"Inpay", "입금"},   {"Outpay", "출금"},         {"Janpay", "잔금"}};
        for (int i = 0; i < q->fieldCount(); ++i) {
            store::FieldInfo& f = q->fieldInfo(i);
            // No and No2 are hidden, not left out of the query: No2 is what finds the row again
            // here and in findCurrent. Names are compared without regard to case.
            f.visible = f.name.compare(QLatin1String("No"), Qt::CaseInsensitive) != 0
                && f.name.compare(QLatin1String("No2"), Qt::CaseInsensitive) != 0;
            for (const auto& c : captions)
                if (f.name.compare(QLatin1String(c.first), Qt::CaseInsensitive) == 0)
                    f.caption = QString::fromUtf8(c.second);
        }
        Dm->DsAnalyze->refreshColumns();
        if (!shown.isNull()) {
            const int col = q->fieldIndex(QStringLiteral("No2"));
            for (int r = 0; r < q->recordCount(); ++r)
                if (q->valueAt(r, col) == shown) {
                    // Record numbers start at 1 and r at 0, so a match at r = 4 becomes record 5.
                    q->setRecNo(r + 1);
                    break;
                }
        }

        Dm->QrTotal->close();
        const cashbook::PeriodSums sums = cashbook::periodSums(from, to);
        const double in = sums.in;
        const double out = sums.out;
        m_inTotal->setValue(in);
        m_outTotal->setValue(out);
        // The difference covers the period alone: 5000 in and 2000 out show 3000, whatever balance
        // was brought into it.
        m_diff->setValue(in - out);
    });
}

void TFrmAccount::accountsClicked()
{
    TFrmGaejung::execute(this);
    m_grid->setFocus();
}

void TFrmAccount::recalcClicked()
{
    guarded(this, [this] {
        m_bar->setRange(0, std::max(1, Dm->DbAccount->recordCount()));
        m_bar->setValue(0);
        m_progress->show();
        // The destructor hides the panel when the block is left, also when recalculate throws.
        struct Hide {
            QWidget* w;
            ~Hide() { w->hide(); }
        } hide{m_progress};
        cashbook::recalculate([this](int done, int total) {
            // The range changes from the table's row count to the number of rows being written. At
            // least 1 is kept because a QProgressBar with range 0 to 0 shows a busy bar, not a
            // percentage.
            m_bar->setRange(0, std::max(1, total));
            m_bar->setValue(done);
            // Painted at once, since the event loop does not run while the balances are being
            // recalculated.
            m_bar->repaint();
        });
    });
    refreshList();
}

void TFrmAccount::printClicked()
{
    guarded(this, [this] {
        TFrmAccountPrint dlg(m_date1->dateText(), m_date2->dateText(), this);
        Prompter::get().run(dlg);
    });
}

bool TFrmAccount::findCurrent()
{
    Query* q = Dm->QrAnalyze;
    Table* a = Dm->DbAccount;
    // Without a current list row or with an empty table there is nothing to look for, and the
    // cursor is not moved.
    if (!q->active() || q->recNo() < 1 || a->isEmpty())
        return false;
    // findKey searches by the index in use, so iNo2 has to be chosen before a No2 value is passed.
    a->setIndexName(QStringLiteral("iNo2"));
    return a->findKey({q->fieldByName(QStringLiteral("No2")).value()});
}

void TFrmAccount::runInput(const QString& date, const QString& code)
{
    {
        TFrmAccountInPut dlg(this);
        dlg.setDate(date);
        dlg.setCode(code);
        Prompter::get().run(dlg);
    }
    // After 계속F8 an appended row may still be pending when the dialog closes. The table must not
    // stay in that state, because the refresh after a recalculation is skipped while it is
    // editing.
    if (Dm->DbAccount->editing())
        guarded(this, [] { Dm->DbAccount->cancel(); });
    refreshList();
    m_grid->setFocus();
}

void TFrmAccount::addClicked()
{
    guarded(this, [this] {
        // The append has to come before runInput, because the entry dialog loads its boxes from
        // the pending row while it is constructed.
        Dm->DbAccount->append();
        runInput(Clock::todayText(), QString());
    });
}

void TFrmAccount::editClicked()
{
    guarded(this, [this] {
        if (!findCurrent())
            return;
        Table* a = Dm->DbAccount;
        a->edit();
        runInput(a->fieldByName(QStringLiteral("GDate")).asString(),
                 a->fieldByName(QStringLiteral("GaejungCode")).asString());
    });
}

void TFrmAccount::deleteClicked()
{
    guarded(this, [this] {
        // The result must be checked: deleteRecord removes the table's current record, which is
        // the listed row only after findCurrent succeeds.
        if (!findCurrent()) {
            Prompter::get().info(QStringLiteral("찾을 수 없습니다."), this);
        } else {
            // The deletion and the new balances belong together, so a failed recalculation does
            // not leave the row missing with old balances. recalculate opens its own Transaction
            // within this one.
            store::Transaction tx(*Dm->db());
            Dm->DbAccount->deleteRecord();
            cashbook::recalculate();
            tx.commit();
        }
    });
    refreshList();
    m_grid->setFocus();
}

void TFrmAccount::rebuildClicked()
{
    guarded(this, [this] {
        TFrmRebuild dlg(this);
        Prompter::get().run(dlg);
    });
    refreshList();
}
