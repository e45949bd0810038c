#pragma once
#include <QDialog>

class DbGrid;
class TFrmUserInput;
namespace store {
class TableModel;
}

// The login accounts (UserList): who may add, edit and delete which account
// follows the current login's level. Each action is a public slot, so a test
// presses the buttons without the list's own modal loop.
class TFrmUserList : public QDialog {
    Q_OBJECT
public:
    explicit TFrmUserList(QWidget* parent = nullptr);

    // The "관리자 등록" menu action.
    static void execute(QWidget* parent);

    DbGrid* grid() const { return m_grid; }

public Q_SLOTS:
    void addClicked();     // "추가", Insert
    void editClicked();    // "수정", Enter
    void deleteClicked();  // "삭제", Delete

private:
    void runInput(bool lockName, bool lockLevel);
    void showColumns();

    DbGrid* m_grid;
    store::TableModel* m_model;
};
