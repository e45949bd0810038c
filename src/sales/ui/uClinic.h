#pragma once
#include <QDialog>
#include <QList>
#include <QString>

class DateEdit;
class DbGrid;
class MoneyEdit;
class QComboBox;
class QLayout;
class QLineEdit;

// "진  료": one clinic visit of the current customer's pet. Items picked from
// the clinic price list gather as lines in Clinictmp (each line a posted
// row, so the total always matches what is listed); a payment button turns
// every line into a Clinic row and settles the visit once for the sum of
// the lines. The lines never outlive the dialog.
//
// Boxes are named after what they hold: "Gono", "Name", "GDate", "Damdang",
// "PetName", "TotalPay", "Find" (the search), "OutPay" and "Bigo" (the line
// tools); the lists are "ClinicStyle" and "Clinictmp".
class TFrmClinic : public QDialog {
    Q_OBJECT
public:
    explicit TFrmClinic(QWidget* parent = nullptr);
    ~TFrmClinic() override;

    // Opens the visit for the current customer (the customer screen has
    // checked there is one with a pet); QDialog::Accepted when it was paid.
    static int execute(QWidget* parent);

    // What the total box shows: the sum of the lines.
    double total() const;

public Q_SLOTS:
    void addItem();          // Enter or double-click on the price list
    void deleteLine();       // Delete on the lines list
    void amountClicked();    // "금액 수정"
    void noteClicked();      // "비고  내용  입력"
    void cashClicked();      // "현 금"
    void cardClicked();      // "카 드"
    void creditClicked();    // "외 상"
    // "취 소", Esc and the close button end here too.
    void done(int result) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void build();
    QLayout* buildHeader();
    QLayout* buildSearch();
    QLayout* buildLists();
    QLayout* buildPayment(QList<QWidget*>* buttons);
    void findItem(const QString& text);
    void recomputeTotal();
    void pay(const QString& payGubun);
    // The current line changed as fn says and posted; a failure leaves no
    // line half edited.
    template <typename Fn>
    void changeLine(Fn&& fn);
    bool linesFocused() const;
    void restorePriceOrder();

    DateEdit* m_date;
    QComboBox* m_damdang;
    QComboBox* m_pet;
    MoneyEdit* m_total;
    QLineEdit* m_find;
    DbGrid* m_prices;
    DbGrid* m_lines;
    MoneyEdit* m_amount;
    QLineEdit* m_note;

    // The price list's order as the program had it; the search changes it.
    QString m_priceIndexName;
    QString m_priceIndexFields;
    bool m_priceOrderChanged = false;
};
