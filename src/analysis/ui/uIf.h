#pragma once
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

// The range condition of one column: "시작" and "종료". "적용" hands both to
// the screen, which checks them, adds the condition and runs the list again;
// the dialog closes only when that worked, so a refused value stays in the
// box to be mended.
class TFrmIf : public QDialog {
    Q_OBJECT
public:
    using Apply = std::function<void(const QString& from, const QString& to)>;
    TFrmIf(const QString& columnTitle, const QString& from, Apply apply, QWidget* parent = nullptr);

    QLineEdit* fromBox() const { return m_from; }
    QLineEdit* toBox() const { return m_to; }

public Q_SLOTS:
    void applyClicked();   // "적용"

private:
    QLineEdit* m_from;
    QLineEdit* m_to;
    Apply m_apply;
};
