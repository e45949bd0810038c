#pragma once
#include "settings/ui/RefList.h"
#include <QDialog>

class DbGrid;
namespace store {
class Table;
class TableModel;
}

// One postal row of the list's own Zipcode table, in edit or insert mode.
class TFrmZipcodeInput : public TFrmRefInput {
    Q_OBJECT
public:
    explicit TFrmZipcodeInput(store::Table* zipcode, QWidget* parent = nullptr);
};

// The postal code directory kept by hand, and filled from a text file. The
// table is not one of the data module's: the list opens its own cursor on it
// for its lifetime. Each button is a public slot for tests.
class TFrmZipcode : public QDialog {
    Q_OBJECT
public:
    explicit TFrmZipcode(QWidget* parent = nullptr);
    ~TFrmZipcode() override;

    // The "우편번호 등록" menu action.
    static void execute(QWidget* parent);

    store::Table* table() const { return m_table; }
    DbGrid* grid() const { return m_grid; }

public Q_SLOTS:
    void addClicked();     // "추가", Insert
    void editClicked();    // "수정", Enter
    void deleteClicked();  // "삭제", Delete
    void searchClicked();  // "검색", Space: nearest town name
    void importClicked();  // "가져오기": the directory from a text file

private:
    void runInput();
    void arrangeColumns();

    store::Table* m_table;
    store::TableModel* m_model;
    DbGrid* m_grid;
};
