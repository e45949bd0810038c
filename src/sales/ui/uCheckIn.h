#pragma once
#include <QDialog>

class DateEdit;
class DbBinder;

// "동물호텔 체크인": a pet of the current customer checked into the hotel, or
// a stay changed, on the current Hotel row (insert or edit state while the
// dialog is open). Boxes are named after their fields; the two dates
// ("InTime", "OutTime") are plain entries written when applying. Nothing is
// paid at check-in; applying counts a visit. Closing without applying
// cancels the row.
class TFrmCheckIn : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCheckIn(QWidget* parent = nullptr);
    ~TFrmCheckIn() override;

    // A new stay: appends the Hotel row with the current customer's Gono,
    // Name, Tel (the customer's Tel1), Handphone and today as InTime, and
    // shows the dialog. QDialog::Accepted when the stay was saved.
    static int execute(QWidget* parent);
    // Changing the current stay: the Hotel row in edit state, the same dialog.
    static int executeEdit(QWidget* parent);

public Q_SLOTS:
    void applyClicked();   // "적용"
    void done(int result) override;

private:
    DbBinder* m_binder;
    DateEdit* m_in;
    DateEdit* m_out;
};
