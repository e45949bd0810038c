#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// The login dialog. Its effect is the process-wide login state; failures
// show on the login button's caption, never in a message box.
class TFrmLogIn : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLogIn(QWidget* parent = nullptr);

    QComboBox* userBox() const { return m_user; }
    QLineEdit* passwordBox() const { return m_password; }
    QPushButton* loginButton() const { return m_login; }

    // Runs what happens when the dialog is shown: the first account is made
    // when there is none, and the user list is filled. Called from showEvent.
    void prepare();

public Q_SLOTS:
    void logIn();
    void cancelClicked();

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QComboBox* m_user;
    QLineEdit* m_password;
    QPushButton* m_login;
    QPushButton* m_cancel;
    QPixmap m_background;
    bool m_prepared = false;
};
