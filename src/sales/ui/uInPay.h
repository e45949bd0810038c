#pragma once
#include "sales/Settlement.h"
#include <QDialog>

class DateEdit;
class DbBinder;
class MoneyEdit;
class QButtonGroup;
class QComboBox;

// "입금": money towards what the current customer owes, on the SangpumOut
// row that execute() appends, with points at the rates of the service
// chosen in "적립율 적용 구분" (radio buttons in the group "Rates"; 판매
// when shown). Boxes are named after their fields; the unbound payment date
// is "GDate". Closing without applying cancels the row.
class TFrmInPay : public QDialog {
    Q_OBJECT
public:
    explicit TFrmInPay(QWidget* parent = nullptr);
    ~TFrmInPay() override;

    // Appends the payment row, shows the dialog, and cancels the row when it
    // was not applied. QDialog::Accepted when the payment was saved.
    static int execute(QWidget* parent);

    sales::Rates rates() const;

public Q_SLOTS:
    void applyClicked();   // "적용"
    void done(int result) override;

private:
    DbBinder* m_binder;
    DateEdit* m_date;
    MoneyEdit* m_inPay;
    QComboBox* m_kind;
    QButtonGroup* m_rates;
};
