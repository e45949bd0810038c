#pragma once
#include <QDialog>

class DbGrid;

// "고객 선택": the customers a name search found (the data module's totals
// query); "선택" takes the current one.
class TFrmYeyakSelect : public QDialog {
    Q_OBJECT
public:
    explicit TFrmYeyakSelect(QWidget* parent = nullptr);
    DbGrid* grid() const { return m_grid; }

public Q_SLOTS:
    void chooseClicked();   // "선택"

private:
    DbGrid* m_grid;
};
