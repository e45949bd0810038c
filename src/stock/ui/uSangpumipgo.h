#pragma once
#include <QDialog>

class DateEdit;
class GoodsPicker;
class MoneyEdit;
class QPushButton;

// "상품입고": goods received from, or returned to, the vendor current in the
// data module's Company table. Lines are gathered in SangpumInTmp at the
// products' last purchase price; "상품 입고 처리" / "상품 반품 처리" write one
// SangpumIn row per line, move the stock and the vendor's account together.
// The total ("합계금액") is always the sum of the lines.
//
// Boxes: "GDate", "Total", "Sangho", and the picker's "Find", "Sangpum",
// "SangpumInTmp", "Amount".
class TFrmSangpumipgo : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSangpumipgo(QWidget* parent = nullptr);
    ~TFrmSangpumipgo() override;

    // "입고": "거래처을 등록 하신후 입고을 하세요" when there is no vendor.
    static int execute(QWidget* parent);

    double total() const;
    GoodsPicker* picker() const { return m_picker; }

public Q_SLOTS:
    void receiveClicked();   // "상품 입고 처리"
    void returnClicked();    // "상품 반품 처리"
    void labelsClicked();    // " 바코드 인쇄": the label sheet of the current lines
    void cancelClicked();    // "입 고  취 소": the lines are dropped without asking
    // Esc and the window's close button: with lines gathered, asks before
    // dropping them.
    void reject() override;
    void done(int result) override;

private:
    void recomputeTotal();
    void move(bool receive);

    GoodsPicker* m_picker;
    DateEdit* m_date;
    MoneyEdit* m_total;
    QPushButton* m_labels;
};
