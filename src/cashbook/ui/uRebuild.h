#pragma once
#include <QDialog>

class DateEdit;
class QProgressBar;

// "기간 자료 삭제": deletes the cash book rows of a period and leaves one
// carry row with their sums on the period's last day.
class TFrmRebuild : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRebuild(QWidget* parent = nullptr);

    DateEdit* fromBox() const { return m_from; }
    DateEdit* toBox() const { return m_to; }
    QProgressBar* gauge() const { return m_gauge; }

public Q_SLOTS:
    void deleteClicked();   // "삭제"

private:
    DateEdit* m_from;
    DateEdit* m_to;
    QProgressBar* m_gauge;
};
