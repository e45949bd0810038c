#pragma once
#include <QDialog>

class DbBinder;
class DateEdit;
class QComboBox;
class QPushButton;
class QLineEdit;
class QTabWidget;

// "회원 정보": the current Gomast row, which the caller has put into append
// (a new customer) or edit state. Saving posts it, cancelling drops it.
// Every box is named after its field ("Name", "Tel11", "Juno"...); the two
// date entries are "BirthDay" and "MarryDay", the read-only figures of the
// third page "InfoIncount", "InfoMiPay" and "InfoLastDate".
class TFrmGoInput : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGoInput(QWidget* parent = nullptr);

    // Runs the dialog on the row as it stands; Accepted when it was saved.
    // The row is never left in edit state behind the caller.
    static int execute(QWidget* parent);

    QTabWidget* pages() const { return m_pages; }

public Q_SLOTS:
    void saveClicked();      // "저 장"
    void reject() override;  // "취  소", Esc
    void renumberClicked();  // "변경"
    void findPost1();        // "찾기" on the first page
    void findPost2();        // "찾기" on the second page

private:
    // One page of the dialog: its boxes in reading order, the Hangul ones,
    // and its buttons.
    struct Page {
        QWidget* widget;
        QString title;
        QList<QWidget*> order;
        QList<QWidget*> hangul;
        QList<QPushButton*> buttons;
    };
    Page personalPage();
    Page workPage();
    Page tradePage();
    Page memoPage();
    void bindBoxes(const QList<Page>& pages);
    void connectRules();
    void setKeys(const QList<Page>& pages);

    void junoEdited(const QString& text);
    void junoLeft();
    void birthCalendarChosen();
    void marryCalendarChosen();
    void findPost(QLineEdit* post, QLineEdit* line1, QLineEdit* line2);
    void setField(QLineEdit* box, const QString& value);
    bool dateAcceptable(DateEdit* box, const QString& what);

    DbBinder* m_binder;
    QTabWidget* m_pages;
    QLineEdit *m_gono, *m_juno, *m_ybirth, *m_nai, *m_ymarry;
    QLineEdit *m_post1, *m_juso11, *m_juso12, *m_post2, *m_juso21, *m_juso22;
    QLineEdit *m_tel11, *m_tel12, *m_tel13;
    DateEdit *m_birth, *m_marry;
    QComboBox *m_sex, *m_bEm, *m_mEm;
    int m_junoLength = 0;
};
