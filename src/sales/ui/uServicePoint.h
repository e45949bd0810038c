#pragma once
#include <QDialog>

class DateEdit;
class DbBinder;
class MoneyEdit;

// "지급( - 지급금액을 입력하세요)": points paid out to the current customer
// (a negative figure) or granted (a positive one), on the SangpumOut row that
// execute() appends. Boxes are named after their fields; the unbound payout
// date is "GDate". Closing without applying cancels the row.
class TFrmServicePoint : public QDialog {
    Q_OBJECT
public:
    explicit TFrmServicePoint(QWidget* parent = nullptr);
    ~TFrmServicePoint() override;

    // Appends the payout row, shows the dialog, and cancels the row when it
    // was not applied. QDialog::Accepted when the payout was saved.
    static int execute(QWidget* parent);

public Q_SLOTS:
    void applyClicked();   // "적용"
    void done(int result) override;

private:
    DbBinder* m_binder;
    DateEdit* m_date;
    MoneyEdit* m_points;
};
