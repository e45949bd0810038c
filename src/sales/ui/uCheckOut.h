#pragma once
#include <QDialog>

class DateEdit;
class DbBinder;
class DbGrid;
class MoneyEdit;
class QComboBox;
class QGroupBox;
class QLayout;
class QLineEdit;
class QPushButton;

// "동물 호텔 체크 아웃": any current stay (every Hotel row, whoever's pet it
// is) finished and settled as a sale on the InoutChk row execute() appends.
// Picking a stay (Enter or double-click on the stays list, "Stays") counts
// its days; entering the empty daily-rate box opens the care-rate list
// ("CareRates") over the finished-stay boxes, and picking a rate prices the
// stay. "퇴실" settles the stay's own customer, which becomes the current
// customer, and removes the stay, all together. Boxes are named after their
// fields; the check-out date box is "OutTime".
class TFrmCheckOut : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCheckOut(QWidget* parent = nullptr);
    ~TFrmCheckOut() override;

    // Dates the check-out today, appends the InoutChk row and shows the
    // dialog; a row still pending afterwards is cancelled. QDialog::Accepted
    // when a stay was checked out.
    static int execute(QWidget* parent);

public Q_SLOTS:
    void pickStay();          // the stays list's current row
    void pickRate();          // the care-rate list's current row
    void checkOutClicked();   // "퇴실"
    void done(int result) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildStays();
    void buildFinished();
    QLayout* buildButtons();
    void bindFields();
    // Term from the current stay's check-in and the check-out date; false
    // (message shown) when the check-in is not a date.
    bool countDays();
    void dateLeft();
    void showRates();
    void hideRates();
    void price(double danga);

    DbBinder* m_binder;
    DbGrid* m_stays;
    DbGrid* m_rates;
    QGroupBox* m_finished;
    DateEdit* m_outDate;
    QLineEdit* m_term;
    MoneyEdit* m_danga;
    MoneyEdit* m_outPay;
    MoneyEdit* m_inPay;
    MoneyEdit* m_miPay;
    QComboBox* m_payGubun;
    QLineEdit* m_gono;
    QLineEdit* m_name;
    QLineEdit* m_pet;
    QPushButton* m_out;
    QPushButton* m_cancel;
};
