#pragma once
#include <QDialog>
#include <functional>

class QLineEdit;

// "고객번호변경": gives the current customer (Gomast, in edit or append
// state under the member dialog) a new number, histories included.
class TFrmGonoEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGonoEdit(QWidget* parent = nullptr);

    // Accepted when the number was changed.
    static int execute(QWidget* parent);
    // When set, execute calls this instead of exec(). Reset it when done.
    static inline std::function<int(TFrmGonoEdit&)> runner;

    QLineEdit* oldNumber() const { return m_old; }
    QLineEdit* newNumber() const { return m_new; }

public Q_SLOTS:
    void changeClicked(); // "변경"

private:
    QLineEdit* m_old;
    QLineEdit* m_new;
};
