#pragma once
#include <QDialog>

class QLineEdit;

// The sum and average of one column of the analysis list, read only.
class TFrmTotal : public QDialog {
    Q_OBJECT
public:
    TFrmTotal(const QString& columnTitle, const QString& sum, const QString& average, QWidget* parent = nullptr);

    QLineEdit* sumBox() const { return m_sum; }
    QLineEdit* averageBox() const { return m_average; }

private:
    QLineEdit* m_sum;
    QLineEdit* m_average;
};
