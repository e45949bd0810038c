#pragma once
#include <QDialog>

class DateEdit;
class DbBinder;
class DbGrid;
class MoneyEdit;
class QComboBox;
class QLineEdit;
class QStackedWidget;

// "미용시술": one grooming sold to the current customer, on the Inout row
// that execute() appends. Two pages: the entry boxes (named after their
// fields; the unbound sale date is "GDate") and the grooming price list,
// which comes up when the empty "시 술 명" box is entered. Closing without
// applying cancels the row.
class TFrmSisul : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSisul(QWidget* parent = nullptr);
    ~TFrmSisul() override;

    // Appends the customer's Inout row, shows the dialog, and cancels the
    // row when it was not applied. QDialog::Accepted when the sale was saved.
    static int execute(QWidget* parent);

    bool showingPriceList() const;
    DbGrid* priceList() const { return m_list; }

public Q_SLOTS:
    void applyClicked();   // "적  용"
    // The price list page, and back.
    void showPriceList();
    void showEntry();
    // The price list's current item into the row; the paid box gets the focus.
    void pickClicked();
    void done(int result) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void paidLeft();

    DbBinder* m_binder;
    QStackedWidget* m_pages;
    QWidget* m_entry;
    DbGrid* m_list;
    DateEdit* m_date;
    MoneyEdit* m_outPay;
    MoneyEdit* m_inPay;
    MoneyEdit* m_miPay;
    QLineEdit* m_name;
    QComboBox* m_kind;
};
