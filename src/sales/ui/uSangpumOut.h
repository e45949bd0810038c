#pragma once
#include <QDialog>

class DateEdit;
class DbBinder;
class GoodsPicker;
class MoneyEdit;
class QComboBox;
class QLayout;

// "상품판매": the goods till of the current customer. Goods are found by
// barcode (typed, or scanned on the product list) or by name and gathered
// as lines in SangpumInTmp; the keypad sets a line's quantity or unit price
// (after "-" every amount is negative: a return); a payment button sells
// every line through the settlement rule. The total ("매출합계") is never
// typed: it is always the sum of the lines, so what the customer is charged
// is what the rows say.
//
// Boxes: "Total", "GDate", "Damdang", "Name", "BonusJanPay", and the
// picker's "Find", "Sangpum", "SangpumInTmp", "Amount".
class TFrmSangpumOut : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSangpumOut(QWidget* parent = nullptr);
    ~TFrmSangpumOut() override;

    // The customer screen's "판매F2". QDialog::Accepted when something was sold.
    static int execute(QWidget* parent);

    double total() const;
    GoodsPicker* picker() const { return m_picker; }

public Q_SLOTS:
    void unregisteredClicked();   // "미등록 상품"
    void cashClicked();           // "현금 결제"
    void cardClicked();           // "카드 결제"
    void pointsClicked();         // "적립금 결제"
    void creditClicked();         // "외상 판매"
    void cancelClicked();         // "판매 취소": the lines are dropped without asking
    // Esc and the window's close button: with lines gathered, asks before
    // dropping them.
    void reject() override;
    void done(int result) override;

private:
    void build();
    QLayout* buildHeader();
    QLayout* buildSearch();
    QLayout* buildListsAndKeypad();
    QLayout* buildPayment();
    void recomputeTotal();
    void pay(const QString& payGubun);

    GoodsPicker* m_picker;
    MoneyEdit* m_total;
    DateEdit* m_date;
    QComboBox* m_damdang;
};

// "상품판매" for goods that are not in the product list: the line appended
// to SangpumInTmp (code 0) is filled here. Leaving the unit price puts it in
// the amount; leaving the quantity makes the amount price × quantity.
class TFrmSangpumOutInput2 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSangpumOutInput2(QWidget* parent = nullptr);

public Q_SLOTS:
    void applyClicked();   // "적  용"
    void done(int result) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void priceLeft();
    void quantityLeft();

    DbBinder* m_binder;
    MoneyEdit* m_price;
    MoneyEdit* m_quantity;
    MoneyEdit* m_amount;
};
