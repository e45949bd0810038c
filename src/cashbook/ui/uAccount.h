#pragma once
#include <QDialog>

class DateEdit;
class DbGrid;
class MoneyEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// "금전출납부": the cash book rows of a period with their totals, the entry
// of rows, the balances' recalculation, the account codes, the period
// deletion and the printed reports. Each button is a public slot for tests.
class TFrmAccount : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAccount(QWidget* parent = nullptr);
    ~TFrmAccount() override;

    // The "금전 출납부" menu action: both period dates today.
    static void execute(QWidget* parent);

    DateEdit* date1() const { return m_date1; }
    DateEdit* date2() const { return m_date2; }
    DbGrid* grid() const { return m_grid; }
    MoneyEdit* inTotal() const { return m_inTotal; }
    MoneyEdit* outTotal() const { return m_outTotal; }
    MoneyEdit* difference() const { return m_diff; }
    QWidget* progressPanel() const { return m_progress; }
    QPushButton* button(const QString& caption) const;

public Q_SLOTS:
    void refreshList();      // "열기", activation, a new end date
    void accountsClicked();  // "계정"
    void recalcClicked();    // "계산"
    void printClicked();     // "출력"
    void addClicked();       // "등록", Insert
    void editClicked();      // "수정", Enter
    void deleteClicked();    // "삭제", Delete
    void rebuildClicked();   // "자료삭제"

protected:
    bool event(QEvent* e) override;
    void done(int result) override;

private:
    // Finds the list's current row in the table by No2; false when it is gone.
    bool findCurrent();
    void runInput(const QString& date, const QString& code);

    DateEdit* m_date1;
    DateEdit* m_date2;
    DbGrid* m_grid;
    MoneyEdit* m_inTotal;
    MoneyEdit* m_outTotal;
    MoneyEdit* m_diff;
    QWidget* m_progress;
    QProgressBar* m_bar;
    QList<QPushButton*> m_buttons;
};
