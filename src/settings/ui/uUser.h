#pragma once
#include <QDialog>

class DbBinder;

// The shop's business details: the one row of User. Opening the dialog puts
// the row into edit mode (a new row when the table is empty); "적       용"
// posts and closes; any other way of closing cancels. Bound boxes are named
// after their fields (findChild<QLineEdit*>("Sangho")).
class TFrmUser : public QDialog {
    Q_OBJECT
public:
    explicit TFrmUser(QWidget* parent = nullptr);
    ~TFrmUser() override;

    // The "사용자 정보" menu action; true when the details were saved.
    static bool execute(QWidget* parent);

public Q_SLOTS:
    // "적       용": takes every box, posts and closes with OK. A refused
    // value or a failed post keeps the dialog open.
    void apply();

    // Closing without "적       용" cancels the edit.
    void done(int result) override;

private:
    DbBinder* m_binder;
};
