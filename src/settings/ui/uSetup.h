#pragma once
#include <QDialog>
#include <QList>

class DbBinder;

// The shop's operating settings: the one row of Setup, bound field by field.
// Every bound box is named after its field (findChild<QLineEdit*>("Alim")).
class TFrmSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSetup(QWidget* parent = nullptr);

    // The "기초 설정" menu action: begin(), the dialog run modally, finish().
    // True when the settings were saved.
    static bool execute(QWidget* parent);

    // The action in steps, so a test can drive it without a modal loop.
    // begin puts the Setup row into edit mode (a new row when there is none).
    static void begin();
    // On OK fills an empty BackupDate with today and an empty BackupPath with
    // the program folder's "Backup", then posts; otherwise cancels the edit.
    static void finish(bool accepted);

public Q_SLOTS:
    // "적용": closes with OK once every box's value was taken; a refused
    // value has shown its message and keeps the dialog open.
    void apply();

private:
    // Each builder makes its group of boxes and adds them to order.
    QWidget* readerBox(QList<QWidget*>& order);
    QWidget* ratesBox(QList<QWidget*>& order);
    QWidget* noticesBox(QList<QWidget*>& order);
    QWidget* textsBox(QList<QWidget*>& order);
    static void nameFieldsAsBoxes();

    DbBinder* m_binder;
};
