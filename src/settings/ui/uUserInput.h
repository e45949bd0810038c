#pragma once
#include <QDialog>

class DbBinder;
class QComboBox;
class QLineEdit;

// One login account: the UserList row the caller has put into edit or
// insert mode. "확인" stores the password's salted hash (never the password)
// and posts; both password boxes empty keep the stored one. Closing any
// other way cancels the edit or the new row.
class TFrmUserInput : public QDialog {
    Q_OBJECT
public:
    // The master row has its name and level locked; a restricted user
    // editing their own row has the level locked.
    TFrmUserInput(bool lockName, bool lockLevel, QWidget* parent = nullptr);
    ~TFrmUserInput() override;

    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* levelBox() const { return m_level; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* confirmEdit() const { return m_confirm; }

public Q_SLOTS:
    // "확인"
    void okClicked();
    // "취소", Esc and the window's close button end here too.
    void done(int result) override;

private:
    DbBinder* m_binder;
    QLineEdit* m_name;
    QComboBox* m_level;
    QLineEdit* m_password;
    QLineEdit* m_confirm;
};
