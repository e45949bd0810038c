#pragma once
#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class DbBinder;
class DbGrid;
class QComboBox;
class QLineEdit;
class TDm;
namespace store {
class Table;
class TableModel;
}

// The reference lists (grooming, clinic and care prices, staff) are one
// screen and one entry dialog, told per list by a RefListMember. The entry
// dialog also serves the postal codes and the products.

// One box of an entry dialog, bound to a field.
struct RefBox {
    enum Kind {
        Code,    // read-only, skipped by Tab
        Text,    // Latin input
        Hangul,  // Hangul input
        Money,   // separators shown, dropped on entry
        Date,    // "YYYY-MM-DD" with the blank mask
        Choice,  // a fixed list of texts
    };
    RefBox(const QString& label, const QString& field, Kind kind = Text, int width = 0,
           const QStringList& choices = {})
        : label(label), field(field), kind(kind), width(width), choices(choices)
    {
    }
    QString label;       // empty: a further line of the box above (a second address line)
    QString field;
    Kind kind;
    int width;           // fixed width; 0: the kind's own (text boxes stretch)
    QStringList choices; // Choice only
};

struct RefForm {
    QString caption;
    QList<RefBox> boxes;
    QString okText = QStringLiteral("적  용");
    QString cancelText = QStringLiteral("취  소");
    // Staff: a value of this field that another row holds is refused...
    QString uniqueField;
    // ...and every failed save says this instead of the store's text.
    QString saveFailed;
};

// An entry dialog over the current row of a table that the caller has put
// into edit or insert mode. OK takes every box, posts and closes; a refused
// value or a failed post shows its message and the dialog stays open with the
// row still in edit mode. Closing any other way cancels the row.
class TFrmRefInput : public QDialog {
    Q_OBJECT
public:
    TFrmRefInput(const RefForm& form, store::Table* table, QWidget* parent = nullptr);
    ~TFrmRefInput() override;

    store::Table* table() const { return m_table; }
    // The bound box of a field (also found by findChild under the field's name).
    QLineEdit* edit(const QString& field) const;
    QComboBox* choice(const QString& field) const;

public Q_SLOTS:
    void okClicked();                   // "적  용"
    void done(int result) override;     // "취  소", Esc and the close button end here

protected:
    DbBinder* binder() const { return m_binder; }

private:
    RefForm m_form;
    store::Table* m_table;
    DbBinder* m_binder;
    QList<QWidget*> m_boxes;
};

// What sets one reference list apart from the others.
struct RefListMember {
    QString caption;
    store::Table* TDm::*table;
    store::TableModel* TDm::*model;
    QString codeField;
    bool numbered = false;                         // the next code is the highest plus one; false: the user types it
    std::function<QString()> nextCode;             // a code given as text ("0001"), in place of the numbering
    QList<QPair<QString, QVariant>> newRowValues;  // set on a new row beside its code
    QString deleteQuestion;
    bool editOnEmptyStartsNew = false;             // staff: "수정" on an empty list adds
    int width = 420;
    QString stretchField;                          // the grid column that takes the spare width; "": the last
    RefForm form;
    std::function<std::unique_ptr<TFrmRefInput>(QWidget*)> makeInput; // the member's own dialog class
};

// The list screen: the data module's table in a read-only grid with "등록",
// "수정", "삭제" and "닫기" (Insert, Enter, Delete and Esc in the grid). Each
// button is a public slot, so a test presses it without a modal loop.
class TFrmRefList : public QDialog {
    Q_OBJECT
public:
    TFrmRefList(const RefListMember& member, QWidget* parent = nullptr);

    const RefListMember& member() const { return m_member; }
    store::Table* table() const;
    DbGrid* grid() const { return m_grid; }

public Q_SLOTS:
    void addClicked();     // "등록", Insert
    void editClicked();    // "수정", Enter
    void deleteClicked();  // "삭제", Delete

private:
    void runInput();

    const RefListMember& m_member;
    DbGrid* m_grid;
};
