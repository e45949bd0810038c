#pragma once
#include <QDialog>

class QLabel;

// "프로그램 정보": the seller's contact and this computer's details.
class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget* parent = nullptr);
    static QString memoryText();   // installed memory, "#,### MB"

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLabel* m_picture;
};
