#pragma once
#include <QDialog>
#include <functional>

class DbGrid;
class QPushButton;

// "상품관리": the vendors with their accounts and, for the current vendor,
// every stock-in, return and payment row. Vendors are made, changed and
// deleted here; goods are received and returned, vendors paid, movements
// deleted (their effect taken back) and the stock reports printed. Each
// button is a public slot for tests.
class TFrmSangpumIO : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSangpumIO(QWidget* parent = nullptr);

    // The "상품 관리" menu action.
    static void execute(QWidget* parent);

    // The dialogs this screen opens on the current vendor: a new vendor,
    // a change of it, the stock-in and the payment. Each is given the screen
    // as parent; the screen has already checked that a vendor exists where
    // one is needed. A button whose dialog is not set is disabled.
    struct Dialogs {
        std::function<void(QWidget*)> newVendor, editVendor, stockIn, payVendor;
    };
    static Dialogs& dialogs();

    DbGrid* vendorList() const { return m_vendors; }
    DbGrid* movementList() const { return m_movements; }
    // The list "삭제" acts on: the one that had the focus last.
    DbGrid* activeList() const { return m_active; }
    void setActiveList(DbGrid* list);

public Q_SLOTS:
    void addClicked();      // "등록", Insert
    void editClicked();     // "수정3", F3
    void deleteClicked();   // "삭제", Delete
    void findClicked();     // "찾기", Space
    void stockInClicked();  // "입고", Enter
    void printClicked();    // "출력4", F4
    void payClicked();      // "결제5", F5

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    DbGrid* m_vendors;
    DbGrid* m_movements;
    DbGrid* m_active;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_stockIn;
    QPushButton* m_print;
    QPushButton* m_pay;
};
