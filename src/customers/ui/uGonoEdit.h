#pragma once
#include <QDialog>

class QLineEdit;

// "고객번호변경": gives the current customer (Gomast, in edit or append
// state under the member dialog) a new number, histories included.
class TFrmGonoEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGonoEdit(QWidget* parent = nullptr);

    // Accepted when the number was changed.
    static int execute(QWidget* parent);

    QLineEdit* oldNumber() const { return m_old; }
    QLineEdit* newNumber() const { return m_new; }

public Q_SLOTS:
    void changeClicked(); // "변경"

private:
    QLineEdit* m_old;
    QLineEdit* m_new;
};
