#pragma once
#include "settings/ui/RefList.h"
#include <QDialog>

class DbGrid;

// One product of the data module's Sangpum table, in edit or insert mode.
// Leaving the barcode box empty offers the shop's own barcode.
class TFrmSangpumInput : public TFrmRefInput {
    Q_OBJECT
public:
    explicit TFrmSangpumInput(QWidget* parent = nullptr);
    bool eventFilter(QObject* o, QEvent* e) override;

public Q_SLOTS:
    // The barcode box was left: when it is empty, ask "바코드를 자동으로
    // 생성할까요?" and on yes fill it and set the labels box to "True".
    void barcodeLeft();
};

// The product master: list, new, edit, delete, find by name, and the order
// of the shared product table from the grid's context menu (kept after the
// screen closes). Each button is a public slot for tests.
class TFrmSangpum : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSangpum(QWidget* parent = nullptr);

    // The "상품 등록" menu action.
    static void execute(QWidget* parent);

    DbGrid* grid() const { return m_grid; }

public Q_SLOTS:
    void addClicked();     // "등록", Insert
    void editClicked();    // "수정", Enter
    void deleteClicked();  // "삭제", Delete
    void findClicked();    // "찾기", Space

private:
    void runInput();
    DbGrid* m_grid;
};
