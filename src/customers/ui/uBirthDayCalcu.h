#pragma once
#include <QDialog>

class QProgressBar;
class QPushButton;

// "금년 생일 정리": once a year, this year's solar birthday and anniversary
// of every customer, with the Korean age.
class TFrmBirthDayCalcu : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBirthDayCalcu(QWidget* parent = nullptr);

    // The main menu's "금년생일/기념 정리".
    static int execute(QWidget* parent);

    QProgressBar* bar() const { return m_bar; }

public Q_SLOTS:
    // "정리": runs the refresh for today's year, the bar following it, then
    // "완료 되었습니다.".
    void refresh();

private:
    QProgressBar* m_bar;
    QPushButton* m_run;
    QPushButton* m_close;
};
