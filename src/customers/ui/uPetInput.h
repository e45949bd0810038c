#pragma once
#include <QDialog>

class DateEdit;
class DbBinder;
class MoneyEdit;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// The boxes both pet dialogs share, on the current Pet row, which the caller
// has put in insert or edit state. Boxes are named after their fields
// ("SalesPay", "BirthDay", ...). The two dates are plain entries, written only
// when saving. Closing without saving cancels the row.
class TPetForm : public QDialog {
    Q_OBJECT
public:
    ~TPetForm() override;

public Q_SLOTS:
    // "취  소", Esc and the window's close button end here too.
    void done(int result) override;

protected:
    explicit TPetForm(QWidget* parent);
    QPushButton* addButton(const QString& caption);
    // Call once the buttons are in: tab order, keys, input hints.
    void finish();
    // Leaving the price box; only the sale does something there.
    virtual void priceLeft() {}
    // Boxes into the row; false (message shown) when one was refused.
    bool flush();
    // After a failed save: the boxes show the row again.
    void reload();

    bool eventFilter(QObject* o, QEvent* e) override;
    // Puts an amount typed in one box into another box and its field.
    void copyAmount(MoneyEdit* to, const QString& field, double value);

    DbBinder* m_binder;
    DateEdit* m_salesDay;
    DateEdit* m_birthDay;
    MoneyEdit* m_price;
    MoneyEdit* m_paid;
    MoneyEdit* m_owing;
    QLineEdit* m_age;

private:
    void paidLeft();
    void birthLeft();

    QHBoxLayout* m_buttons;
    QList<QWidget*> m_order;
};

// "애완동물 분양": an animal sold to the customer, or one only brought in,
// on the Pet row the customer screen has appended (Gono, Name, SalesDay
// today, amounts 0). Saving moves the owing amount and the visit into the
// customer's totals.
class TFrmPetInput : public TPetForm {
    Q_OBJECT
public:
    explicit TFrmPetInput(QWidget* parent = nullptr);

    // Shows the dialog; QDialog::Accepted when the sale was saved.
    static int execute(QWidget* parent);

public Q_SLOTS:
    void cashClicked();   // "현금 결제"
    void cardClicked();   // "카드 결제"

protected:
    void priceLeft() override;

private:
    void save(const QString& payGubun);
};
