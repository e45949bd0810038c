/*
 * Edits the one pending row of Dm->DbAccount beside the list of account codes. The table must
 * already be in append or edit state when the dialog is built. The binder carries name, text and
 * amounts between the boxes and the row; the date is written by cashbook::saveRow, and the code
 * reaches the row through pickAccount. Typing a code just moves the account list, and Enter, Down
 * or a double click then takes its current account. Saving flushes the boxes, checks the date and
 * posts, and leaving in another way cancels the pending row.
 */
#include "cashbook/ui/uAccountInput.h"
#include "base/Clock.h"
#include "cashbook/CashBook.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using store::Table;

TFrmAccountInPut::TFrmAccountInPut(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("출납"));
    // Left through its buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Table* account = Dm->DbAccount;
    m_binder = new DbBinder(account, this);
    m_date = new DateEdit(this);
    m_date->setDateText(Clock::todayText());
    m_code = new QLineEdit(this);
    m_code->setMaxLength(4);
    m_name = new QLineEdit(this);
    m_text = new QLineEdit(this);
    inputhint::hangul(m_text);
    inputhint::hangul(m_name);
    m_in = new MoneyEdit(this);
    m_out = new MoneyEdit(this);
    // The date and code boxes are not bound, so load() leaves them as they are. continueClicked
    // relies on this to keep the day for the next row.
    m_binder->bind(m_name, QStringLiteral("GaejungName"));
    m_binder->bind(m_text, QStringLiteral("InOutText"));
    m_binder->bind(m_in, QStringLiteral("Inpay"));
    m_binder->bind(m_out, QStringLiteral("Outpay"));

    m_continue = new QPushButton(QStringLiteral("계속F8"), this);
    m_save = new QPushButton(QStringLiteral("저장F9"), this);
    m_cancel = new QPushButton(QStringLiteral("취 소"), this);
    // Enter moves between the boxes in eventFilter, so it must not press a default button.
    for (QPushButton* b : {m_continue, m_save, m_cancel})
        b->setAutoDefault(false);
    connect(m_continue, &QPushButton::clicked, this, &TFrmAccountInPut::continueClicked);
    connect(m_save, &QPushButton::clicked, this, &TFrmAccountInPut::saveClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* f8 = new QShortcut(QKeySequence(Qt::Key_F8), this);
    auto* f9 = new QShortcut(QKeySequence(Qt::Key_F9), this);
    // The keys click the buttons and so follow the same path as the mouse.
    connect(f8, &QShortcut::activated, m_continue, &QPushButton::click);
    connect(f9, &QShortcut::activated, m_save, &QPushButton::click);

    auto* form = new QGridLayout;
    const QList<QPair<const char*, QWidget*>> rows = {{"월  일", m_date},      {"계정코드", m_code},
                                                      {"계정명", m_name},      {"내    용", m_text},
                                                      {"수입금액", m_in},      {"지출금액", m_out}};
    int r = 0;
    for (const auto& row : rows) {
        form->addWidget(new QLabel(QString::fromUtf8(row.first), this), r, 0);
        form->addWidget(row.second, r, 1);
        ++r;
    }
    m_date->setFixedWidth(110);
    m_code->setFixedWidth(70);
    m_in->setFixedWidth(140);
    m_out->setFixedWidth(140);
    form->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_continue, m_save, m_cancel})
        buttons->addWidget(b);
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addStretch(1);
    left->addLayout(buttons);

    m_grid = new DbGrid(this);
    m_grid->setDataSet(Dm->DbGaejung, Dm->DsGaejung);
    m_grid->setMinimumWidth(300);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { guarded(this, [this] { pickAccount(); }); });

    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 3);
    main->addWidget(m_grid, 2);
    resize(720, 320);

    // textEdited comes from typing and not from setText, so pickAccount can fill the box without
    // moving the list.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString& t) { guarded(this, [&] { seekCode(t); }); });
    for (QWidget* w : {static_cast<QWidget*>(m_date), static_cast<QWidget*>(m_code), static_cast<QWidget*>(m_name),
                       static_cast<QWidget*>(m_text), static_cast<QWidget*>(m_in), static_cast<QWidget*>(m_out),
                       static_cast<QWidget*>(m_grid)})
        w->installEventFilter(this);
    setTabOrder(m_date, m_code);
    setTabOrder(m_code, m_name);
    setTabOrder(m_name, m_text);
    setTabOrder(m_text, m_in);
    setTabOrder(m_in, m_out);
    setTabOrder(m_out, m_continue);
    setTabOrder(m_continue, m_save);
    setTabOrder(m_save, m_cancel);
    inputhint::applyDefaults(this);

    Dm->DbGaejung->setIndexName(QStringLiteral("iGaejungCode"));
    // Fills the bound boxes from the pending row, with the old values when a row is being edited.
    m_binder->load();
    m_code->setFocus();
}

TFrmAccountInPut::~TFrmAccountInPut()
{
    // Covers a dialog destroyed without passing through done(); after a normal close nothing is
    // pending here.
    if (Dm && Dm->DbAccount->editing())
        guarded(nullptr, [] { Dm->DbAccount->cancel(); });
}

void TFrmAccountInPut::setDate(const QString& text) { m_date->setDateText(text); }

void TFrmAccountInPut::setCode(const QString& code)
{
    m_code->setText(code);
    // setText does not raise textEdited, so the list has to be moved to the code by hand.
    seekCode(code);
}

void TFrmAccountInPut::seekCode(const QString& text)
{
    Table* g = Dm->DbGaejung;
    if (g->isEmpty())
        return;
    bool ok = false;
    // Text that is not a number, the empty text of a new row included, puts the list on its first
    // account.
    const int n = text.trimmed().toInt(&ok);
    if (!ok) {
        g->first();
        return;
    }
    g->setIndexName(QStringLiteral("iGaejungCode"));
    // Padded to the four digits nextAccountCode gives, so typing 1 and then 2 looks for 0001 and
    // then 0012. The search needs the code index set just before.
    g->findNearest({QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'))});
}

void TFrmAccountInPut::pickAccount()
{
    Table* g = Dm->DbGaejung;
    Table* a = Dm->DbAccount;
    // The fields can be filled only while a row is pending, and an empty list has no account to
    // give.
    if (g->isEmpty() || !a->editing())
        return;
    const QString code = g->fieldByName(QStringLiteral("GaejungCode")).asString();
    a->fieldByName(QStringLiteral("GaejungCode")).setAsString(code);
    a->fieldByName(QStringLiteral("GaejungName")).setValue(g->fieldByName(QStringLiteral("GaejungName")).value());
    // Shows the account's name in its bound box. The code box is unbound and gets its text
    // separately.
    m_binder->load();
    m_code->setText(code);
    m_text->setFocus();
}

void TFrmAccountInPut::amountNext()
{
    // The choice follows the list's current account, not the code box: a 지출 account leads to the
    // payment box and a 수입 account to the receipt box. With another kind or an empty list the
    // focus stays.
    const QString kind = Dm->DbGaejung->isEmpty()
        ? QString() : Dm->DbGaejung->fieldByName(QStringLiteral("InorOut")).asString();
    if (kind == QStringLiteral("지출"))
        m_out->setFocus();
    else if (kind == QStringLiteral("수입"))
        m_in->setFocus();
}

bool TFrmAccountInPut::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_code) {
        // Focus arrives with the mouse press, before the click has placed the cursor, so selecting
        // the text waits for the release.
        if (e->type() == QEvent::FocusIn)
            m_selectOnRelease = static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason;
        else if (e->type() == QEvent::MouseButtonRelease && m_selectOnRelease) {
            // Cleared at the first release, so a later click in the focused box places the cursor
            // as usual.
            m_selectOnRelease = false;
            // A drag that chose part of the code keeps its choice.
            if (!m_code->hasSelectedText())
                m_code->selectAll();
        }
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    const int key = static_cast<QKeyEvent*>(e)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool up = key == Qt::Key_Up;
    const bool down = key == Qt::Key_Down;
    // A handled key is swallowed, so neither the box nor the dialog acts on it a second time.
    bool handled = false;
    guarded(this, [&] {
        if (o == m_grid) {
            if (enter) {
                pickAccount();
                handled = true;
            }
        } else if (o == m_code) {
            // Takes the account the list stands on, which may differ from the typed code when that
            // code does not exist.
            if (enter || down) {
                pickAccount();
                handled = true;
            } else if (up) {
                m_date->setFocus();
                handled = true;
            }
        } else if (o == m_text) {
            if (enter || down) {
                amountNext();
                handled = true;
            } else if (up) {
                m_code->setFocus();
                handled = true;
            }
        } else if (o == m_in || o == m_out) {
            // Either amount leads straight to the continue button, so the other one is passed
            // over.
            if (enter || down) {
                m_continue->setFocus();
                handled = true;
            } else if (up) {
                m_text->setFocus();
                handled = true;
            }
        } else if (o == m_date || o == m_name) {
            if (enter || down) {
                (o == m_date ? static_cast<QWidget*>(m_code) : m_text)->setFocus();
                handled = true;
            } else if (up) {
                // The date is the topmost box: Up is swallowed there without moving the focus.
                if (o == m_name)
                    m_code->setFocus();
                handled = true;
            }
        }
    });
    return handled || QDialog::eventFilter(o, e);
}

bool TFrmAccountInPut::saveRow()
{
    // The boxes must be in the row before it is posted; a failed flush stops the save before the
    // date is looked at.
    if (!m_binder->flush())
        return false;
    const QString date = m_date->dateText();
    if (!cashbook::isDate(date)) {
        Prompter::get().error(QStringLiteral("날짜를 바르게 입력하세요.\r%1").arg(date.trimmed()), this);
        m_date->setFocus();
        return false;
    }
    // The error is shown here and turned into false, which makes both callers stop and leave the
    // dialog open.
    try {
        cashbook::saveRow(Dm->DbAccount, date);
    } catch (const store::Error& e) {
        Prompter::get().error(e.text(), this);
        return false;
    }
    return true;
}

void TFrmAccountInPut::continueClicked()
{
    guarded(this, [this] {
        if (!saveRow())
            return;
        // The saved row is finished and a new one begins. Its balances are not recalculated here
        // but wait for saveClicked or 계산, which cover the whole book at once.
        Dm->DbAccount->append();
        m_binder->load();
        // The previous code stays in the box but selected, so typing replaces it and Enter takes
        // the list's current account again.
        m_code->selectAll();
        m_code->setFocus();
    });
}

void TFrmAccountInPut::saveClicked()
{
    bool saved = false;
    guarded(this, [&] {
        if (!saveRow())
            return;
        // Set once the row is posted; when saveRow fails it stays false and the dialog remains
        // open.
        saved = true;
        cashbook::recalculate();
    });
    if (saved)
        accept();
}

void TFrmAccountInPut::done(int result)
{
    // Cancel and Esc arrive here through reject(). Just the pending row is dropped, and rows
    // already saved with 계속F8 stay in the book.
    if (result != QDialog::Accepted && Dm->DbAccount->editing())
        guarded(this, [] { Dm->DbAccount->cancel(); });
    QDialog::done(result);
}
