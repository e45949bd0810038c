#pragma once
#include "settings/ui/RefList.h"
#include <QDialog>

class DateEdit;
class DbBinder;
class MoneyEdit;

// "거래처 등록" / "거래처 수정": one vendor of the data module's Company
// table with its account figures, which may also be typed directly.
class TFrmCompany : public TFrmRefInput {
    Q_OBJECT
public:
    explicit TFrmCompany(QWidget* parent = nullptr);

    // "등록": a new vendor numbered after the highest code, its account at 0.
    static int addVendor(QWidget* parent);
    // "수정3": the current vendor; "등록된 거처가 없습니다." when there is none.
    static int editVendor(QWidget* parent);
};

// "거래처 결제": a payment to the current vendor. The "결재" row is appended
// to SangpumIn when the dialog opens and saved with the vendor's OutPay and
// JanPay on "적  용"; closed any other way, it is dropped. The amount takes
// only digits.
class TFrmCompanyOutpay : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCompanyOutpay(QWidget* parent = nullptr);

    // "결제5": "등록된 거래처가 없습니다." when there is no vendor.
    static int execute(QWidget* parent);

public Q_SLOTS:
    void applyClicked();   // "적  용"
    void done(int result) override;

private:
    DbBinder* m_binder;
    DateEdit* m_date;
    MoneyEdit* m_amount;
};
