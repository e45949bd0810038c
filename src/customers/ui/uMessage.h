#pragma once
#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

// The greeting window: a picture over the whole window and a white strip at
// the bottom with the two lines and "닫기". The button, a click on the
// picture, Enter and Esc close it.
class TFrmMessage : public QDialog {
    Q_OBJECT
public:
    explicit TFrmMessage(const QStringList& lines, QWidget* parent = nullptr);

    QString firstLine() const;
    QString secondLine() const;
    QLabel* picture() const { return m_picture; }
    QPushButton* closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel* m_picture;
    QLabel* m_first;
    QLabel* m_second;
    QPushButton* m_close;
};

// Run by the customer screen before a sale: greets the current customer when
// the birthday or anniversary is near.
void greetingCheck(QWidget* parent);
