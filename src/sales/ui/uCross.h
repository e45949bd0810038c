#pragma once
#include <QDialog>
#include <functional>

class DateEdit;
class DbBinder;
class MoneyEdit;
class QComboBox;
class QLayout;
class QLineEdit;
class QPushButton;

// The boxes both breeding dialogs share ("교 배"), on the current Cross row,
// which is in insert or edit state while the dialog is open. Boxes are named
// after their fields; the three dates ("GDate", "BDate", "BirthDay") are
// plain entries written only when applying. Closing without applying cancels
// the row.
class TCrossForm : public QDialog {
    Q_OBJECT
public:
    ~TCrossForm() override;

public Q_SLOTS:
    virtual void applyClicked() = 0;   // "적용"
    // "취소", Esc and the window's close button end here too.
    void done(int result) override;

protected:
    explicit TCrossForm(QWidget* parent);
    bool eventFilter(QObject* o, QEvent* e) override;
    // The row takes the two birth dates from their boxes.
    void writeBirthDates();
    // Runs an apply step: a refusal is shown as a message, any other failure
    // in the error box; true when it went through.
    bool attempt(const std::function<void()>& step);

    DbBinder* m_binder;
    DateEdit* m_mating;
    DateEdit* m_expected;
    DateEdit* m_birth;
    MoneyEdit* m_outPay;
    MoneyEdit* m_inPay;
    MoneyEdit* m_miPay;
    QComboBox* m_payGubun;

private:
    QLayout* buildFields();
    QLayout* buildButtons();
    void bindFields();
    void matingLeft();
    void outPayLeft();
    void inPayLeft();

    QLineEdit* m_gono;
    QLineEdit* m_name;
    QComboBox* m_pet;
    QComboBox* m_staff;
    QLineEdit* m_bigo;
    QLineEdit* m_female;
    QLineEdit* m_male;
    QPushButton* m_apply;
    QPushButton* m_cancel;
};

// A new mating, on the Cross row that execute() appends for the current
// customer; applying settles it as a sale.
class TFrmCross : public TCrossForm {
    Q_OBJECT
public:
    explicit TFrmCross(QWidget* parent = nullptr);
    // Appends the row (the customer's Gono and Name, amounts 0, "현금"),
    // dates the mating today and shows the dialog; a row still pending
    // afterwards is cancelled. QDialog::Accepted when the sale was settled.
    static int execute(QWidget* parent);

public Q_SLOTS:
    void applyClicked() override;
};

// An earlier mating completed or corrected: the amounts and the payment kind
// are shown only; applying moves the customer's points by the change alone.
class TFrmCrossEdit : public TCrossForm {
    Q_OBJECT
public:
    explicit TFrmCrossEdit(QWidget* parent = nullptr);
    // Puts the current Cross row in edit state and shows the dialog; nothing
    // when the customer has no breeding row.
    static int execute(QWidget* parent);

public Q_SLOTS:
    void applyClicked() override;

private:
    double m_pointsBefore = 0;
};
