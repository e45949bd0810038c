/*
 * Lists the login accounts in a grid and decides, from the current login's level and the selected
 * name, who may add, edit or delete which one. The grid and the input dialog work on the same
 * shared table, Dm->DbUserList, so the selected grid row is the row that gets edited. Each action
 * puts the table into the right mode first, then runs the input dialog, which posts or cancels.
 * Afterwards the action cancels whatever is still pending, so no half-edited row stays behind in
 * the shared table.
 */
#include "settings/ui/uUserList.h"
#include "base/Login.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "settings/ui/uUserInput.h"
#include "store/uDm.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

using store::Table;

namespace {

const QString kNoRights = QStringLiteral("사용할 권한이 없습니다.\r\r기능제한이 없는 관리자만 허용되는 기능입니다.");
const QString kOwnOnly = QStringLiteral("사용할 권한이 없습니다.\r\r본인의 정보만 수정이 가능합니다.");
const QString kMasterUndeletable = QStringLiteral("마스터 관리자는  삭제 할 수 없습니다.");
const QString kAskDelete = QStringLiteral("선택된 관리자가 삭제됩니다.\r\r관리자를 삭제할까요?");

// UserList keeps its stored field names as captions for every other use;
// this grid alone names its two columns, so the shared table is left as it is.
class AccountModel : public store::TableModel {
public:
    using TableModel::TableModel;
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // Only the horizontal captions of the two visible columns are replaced. A column without a
        // field gives an empty name, matches neither and falls through to the base class, as do
        // all other roles.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && dataSet()) {
            const int f = fieldAt(section);
            const QString name = f < 0 ? QString() : dataSet()->fieldInfo(f).name;
            if (name == QLatin1String("dName"))
                return QStringLiteral("사용자");
            if (name == QLatin1String("Level"))
                return QStringLiteral("사용권한");
        }
        return TableModel::headerData(section, o, role);
    }
};

QString selectedName() { return Dm->DbUserList->fieldByName(QStringLiteral("dName")).asString(); }

void warn(const QString& text, QWidget* parent) { Prompter::get().message(text, Prompter::Kind::Warning, parent); }

} // namespace

TFrmUserList::TFrmUserList(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("관리자"));
    m_grid = new DbGrid(this);
    m_model = new AccountModel(Dm->DbUserList, this);
    m_grid->setDataSet(Dm->DbUserList, m_model);
    // The model rebuilds its columns on every reset (each post or delete);
    // whatever the header keeps, the stored password stays out of sight.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TFrmUserList::showColumns);
    // The reset signal was connected only after the grid got its model, so the first arrangement
    // has to be made by hand.
    showColumns();
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto* add = new QPushButton(QStringLiteral("추가"), this);
    auto* edit = new QPushButton(QStringLiteral("수정"), this);
    auto* del = new QPushButton(QStringLiteral("삭제"), this);
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    for (QPushButton* b : {add, edit, del, close})
        b->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &TFrmUserList::addClicked);
    connect(edit, &QPushButton::clicked, this, &TFrmUserList::editClicked);
    connect(del, &QPushButton::clicked, this, &TFrmUserList::deleteClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The last slot is for a search button, which this list does not have; the postal code list
    // passes its own there.
    ListKeys::install(m_grid, {add, edit, del, close, nullptr});

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {add, edit, del, close})
        buttons->addWidget(b);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_grid);
    main->addLayout(buttons);
    resize(420, 320);
    m_grid->setFocus();
}

// Works by exclusion: a column is hidden unless its field is dName or Level, so a field added to
// UserList later stays hidden until it is named here. Columns are looked up through the model,
// because a column number need not equal a field number.
void TFrmUserList::showColumns()
{
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int f = m_model->fieldAt(c);
        const QString name = f < 0 ? QString() : Dm->DbUserList->fieldInfo(f).name;
        m_grid->setColumnHidden(c, name != QLatin1String("dName") && name != QLatin1String("Level"));
    }
    m_grid->setColumnWidth(m_model->columnOf(Dm->DbUserList->fieldIndex(QStringLiteral("dName"))), 200);
}

void TFrmUserList::runInput(bool lockName, bool lockLevel)
{
    {
        // The inner block destroys the dialog before the grid takes the focus back. By then its
        // destructor has cancelled any edit it left open.
        TFrmUserInput dlg(lockName, lockLevel, this);
        Prompter::get().run(dlg);
    }
    m_grid->setFocus();
}

void TFrmUserList::addClicked()
{
    guarded(this, [this] {
        if (login::currentRestricted()) {
            warn(kNoRights, this);
            return;
        }
        Table* t = Dm->DbUserList;
        // The new row must exist before the dialog is built, because the dialog binds to the
        // current row and reads its level at construction.
        t->append();
        // An empty level would count as unrestricted anyway; show it as such.
        t->fieldByName(QStringLiteral("Level")).setAsString(login::kUnrestricted);
        runInput(false, false);
    });
    // Catches the case where something failed between append and the dialog's own cleanup: the
    // guard has ended the action, but the row would still be in insert mode.
    if (Dm->DbUserList->editing())
        guarded(this, [] { Dm->DbUserList->cancel(); });
}

void TFrmUserList::editClicked()
{
    guarded(this, [this] {
        Table* t = Dm->DbUserList;
        if (t->isEmpty())
            return;
        const QString name = selectedName();
        bool lockName = false;
        bool lockLevel = false;
        // The restricted case is tested first, so a restricted user reaches only their own row,
        // with the level locked so they cannot raise their own rights. An unrestricted user may
        // edit every account, and only the master row has its name and level locked.
        if (login::currentRestricted()) {
            // Login finds an account by its name in any letter case, so
            // "own row" does the same.
            if (name.compare(login::current().userName, Qt::CaseInsensitive) != 0) {
                warn(kOwnOnly, this);
                return;
            }
            lockLevel = true;
        } else if (name == login::kMaster) {
            lockName = lockLevel = true;
        }
        t->edit();
        runInput(lockName, lockLevel);
    });
    if (Dm->DbUserList->editing())
        guarded(this, [] { Dm->DbUserList->cancel(); });
}

void TFrmUserList::deleteClicked()
{
    guarded(this, [this] {
        Table* t = Dm->DbUserList;
        if (t->isEmpty())
            return;
        // The master row is refused before the rights are looked at, so it cannot be deleted by an
        // unrestricted user either, and a restricted one sees this message instead of the one
        // about rights.
        if (selectedName() == login::kMaster) {
            Prompter::get().error(kMasterUndeletable, this);
            return;
        }
        if (login::currentRestricted()) {
            warn(kNoRights, this);
            return;
        }
        if (Prompter::get().ask(kAskDelete, Prompter::Kind::Question, this))
            t->deleteRecord();
    });
    m_grid->setFocus();
}

void TFrmUserList::execute(QWidget* parent)
{
    guarded(parent, [&] {
        // The dialog is built inside the guard, so a failure while setting up the grid is handled
        // there too.
        TFrmUserList dlg(parent);
        Prompter::get().run(dlg);
    });
}
