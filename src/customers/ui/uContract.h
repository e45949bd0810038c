#pragma once
#include <QDialog>
#include <QDateTime>
#include <QString>

namespace report {
struct Document;
}
class DbBinder;
class DbNavigator;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;

// "계약서 작성": the sale contract of the current customer's current pet. The
// contract's fixed texts (Contract) are edited here through the navigator;
// vaccination, health and remarks are typed for one printing and start empty
// every time the dialog opens.
class TFrmContract : public QDialog {
    Q_OBJECT
public:
    explicit TFrmContract(QWidget* parent = nullptr);
    ~TFrmContract() override;

    // The pet list's "계약서 작성".
    static void execute(QWidget* parent);

    DbNavigator* navigator() const { return m_nav; }
    QLineEdit* titleBox() const { return m_title; }
    QPlainTextEdit* upperBox() const { return m_memo1; }
    QPlainTextEdit* lowerBox() const { return m_memo2; }
    QLineEdit* tailBox() const { return m_tail; }
    QLineEdit* vaccinationBox() const { return m_vaccination; }
    QLineEdit* healthBox() const { return m_health; }
    QLineEdit* remarksBox() const { return m_remarks; }
    QLineEdit* detail(const QString& field) const;

    bool eventFilter(QObject* o, QEvent* e) override;

    // Everything the printed contract shows.
    struct Texts {
        QString title, upper, lower, tail;
        QString kinds, sex, birthDay, vaccination, health, remarks;
        double price = 0;
        QByteArray picture;
        QString sellerName, sellerNo, sellerAddress1, sellerAddress2, sellerTel;
        QString buyerName, buyerNo, buyerAddress1, buyerAddress2, buyerTel;
        QDateTime printed;
    };
    // What this dialog and the data module hold now.
    Texts texts() const;
    // The one-page contract, printed even when every text is empty.
    static report::Document document(const Texts& t);

public Q_SLOTS:
    void printClicked();   // "출력"

protected:
    void done(int result) override;

private:
    void buildTexts();
    QWidget* buildDetails();
    QLayout* buildButtons();
    // A pending change of the contract's texts is saved (closing or printing).
    bool savePending();

    DbBinder* m_binder;
    DbNavigator* m_nav;
    QLineEdit* m_title;
    QPlainTextEdit* m_memo1;
    QPlainTextEdit* m_memo2;
    QLineEdit* m_tail;
    QLineEdit* m_vaccination;
    QLineEdit* m_health;
    QLineEdit* m_remarks;
    QLabel* m_picture;
    QList<QLineEdit*> m_details;
};
