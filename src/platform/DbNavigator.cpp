/*
 * Builds ten tool buttons over one table and turns each click into a call on it. Clicks go through
 * press(), which works inside guarded(), so a failed call ends as a message. The table's
 * currentChanged and stateChanged signals lead to updateButtons(), which works out afresh what may
 * be pressed.
 */
#include "platform/DbNavigator.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "store/Table.h"
#include <QHBoxLayout>
#include <QToolButton>

DbNavigator::DbNavigator(store::Table* table, QWidget* parent)
    : QWidget(parent), m_table(table), m_deleteQuestion(QStringLiteral("자료를 삭제할까요?"))
{
    // Plain signs, so they read the same in every font.
    static const struct {
        const char* glyph;
        const char* hint;
    } kinds[] = {{"|◀", "처음"}, {"◀", "이전"}, {"▶", "다음"}, {"▶|", "마지막"}, {"+", "추가"},
                 {"−", "삭제"},  {"▲", "편집"}, {"✔", "저장"}, {"✘", "편집 취소"}, {"↻", "새로 고침"}};
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    // The index is cast to Button, so kinds must keep the order of the enum: row 5 is the minus
    // sign, and Delete is 5.
    for (int i = 0; i < int(std::size(kinds)); ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(kinds[i].glyph));
        b->setToolTip(QString::fromUtf8(kinds[i].hint));
        b->setAccessibleName(QString::fromUtf8(kinds[i].hint));
        // A click leaves the focus in the box being typed in, so that box is not left by it;
        // beforePost gives its text a way into the row before post().
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(30);
        connect(b, &QToolButton::clicked, this, [this, i] { press(Button(i)); });
        row->addWidget(b);
        m_buttons << b;
    }
    row->addStretch(1);
    connect(table, &store::DataSet::currentChanged, this, &DbNavigator::updateButtons);
    connect(table, &store::DataSet::stateChanged, this, &DbNavigator::updateButtons);
    updateButtons();
}

void DbNavigator::press(Button b)
{
    guarded(this, [&] {
        store::Table* t = m_table;
        switch (b) {
        case First: t->first(); break;
        case Prior: t->prior(); break;
        case Next: t->next(); break;
        case Last: t->last(); break;
        case Insert: t->append(); break;
        case Delete:
            // An empty table stops here before any question is put, since press() is a public slot
            // and can be called without the button.
            if (!t->isEmpty()
                && (m_deleteQuestion.isEmpty() || Prompter::get().ask(m_deleteQuestion, Prompter::Kind::Question, this)))
                t->deleteRecord();
            break;
        case Edit: t->edit(); break;
        case Post:
            if (t->editing()) {
                Q_EMIT beforePost();
                t->post();
            }
            break;
        case Cancel:
            if (t->editing())
                t->cancel();
            break;
        case Refresh: t->refresh(); break;
        }
    });
    // Also reached when the call failed, so the buttons match whatever state the table was left
    // in.
    updateButtons();
}

void DbNavigator::updateButtons()
{
    const bool active = m_table->active();
    // An inactive table makes both editing and browse false, which greys all ten buttons.
    const bool editing = active && m_table->editing();
    const bool rows = active && !m_table->isEmpty();
    const bool browse = active && !editing;
    m_buttons[First]->setEnabled(browse && rows && !m_table->bof());
    m_buttons[Prior]->setEnabled(browse && rows && !m_table->bof());
    m_buttons[Next]->setEnabled(browse && rows && !m_table->eof());
    m_buttons[Last]->setEnabled(browse && rows && !m_table->eof());
    m_buttons[Insert]->setEnabled(browse);
    m_buttons[Delete]->setEnabled(browse && rows);
    m_buttons[Edit]->setEnabled(browse && rows);
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
    m_buttons[Refresh]->setEnabled(browse);
}
