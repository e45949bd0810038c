#pragma once
#include <QDialog>

class DateEdit;
class DbBinder;
class DbGrid;
class MoneyEdit;
class QLineEdit;
class QPushButton;

// "출납": one cash book row, which the caller has put in append or edit
// state, with the account codes beside it. "계속F8" saves and starts the next
// row on the same day; "저장F9" saves, recalculates the balances and closes;
// "취 소" (and Esc) drops what is pending. Each button is a public slot.
class TFrmAccountInPut : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAccountInPut(QWidget* parent = nullptr);
    ~TFrmAccountInPut() override;

    void setDate(const QString& text);
    void setCode(const QString& code);

    DateEdit* dateBox() const { return m_date; }
    QLineEdit* codeBox() const { return m_code; }
    QLineEdit* nameBox() const { return m_name; }
    QLineEdit* textBox() const { return m_text; }
    MoneyEdit* inBox() const { return m_in; }
    MoneyEdit* outBox() const { return m_out; }
    DbGrid* accounts() const { return m_grid; }

    bool eventFilter(QObject* o, QEvent* e) override;

public Q_SLOTS:
    void continueClicked();   // "계속F8"
    void saveClicked();       // "저장F9"
    // The account list's current account goes into the row.
    void pickAccount();
    void done(int result) override;

private:
    bool saveRow();
    void seekCode(const QString& text);
    void amountNext();

    DbBinder* m_binder;
    DateEdit* m_date;
    QLineEdit* m_code;
    // Entered by a click: the text is selected once the click is over, as
    // Tab selects it, so what is typed replaces the code.
    bool m_selectOnRelease = false;
    QLineEdit* m_name;
    QLineEdit* m_text;
    MoneyEdit* m_in;
    MoneyEdit* m_out;
    QPushButton* m_continue;
    QPushButton* m_save;
    QPushButton* m_cancel;
    DbGrid* m_grid;
};
