#pragma once
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QValidator>

class QAbstractButton;

// Stops typing once the text would pass a field's size in windows-949 bytes
// (a Hangul syllable counts two), or when a character has no code there.
class ByteLimitValidator : public QValidator {
    Q_OBJECT
public:
    ByteLimitValidator(int bytes, QObject* parent = nullptr) : QValidator(parent), m_bytes(bytes) {}
    State validate(QString& input, int& pos) const override;

private:
    int m_bytes;
};

// An amount box: thousands separators while not being typed in; every ","
// is dropped before the amount is read.
class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget* parent = nullptr);
    double value(bool* ok = nullptr) const;
    void setValue(double v);
    // The typed text with separators dropped; empty when blank.
    QString plainText() const;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void reformat();
};

// A "YYYY-MM-DD" box; empty it holds the blank mask "    -  -".
class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    static const QString kBlank; // "    -  -"
    explicit DateEdit(QWidget* parent = nullptr);
    // "YYYY-MM-DD", or the blank mask when nothing is typed.
    QString dateText() const;
    void setDateText(const QString& text);
    bool isBlank() const;
};

// Entry dialogs: Enter moves to the next field and is swallowed, Up goes
// back, Down forward. Multi-line boxes, lists and open pop-ups keep their keys.
class EnterNavigator : public QObject {
    Q_OBJECT
public:
    // Installs itself on every input child of root (call after building it).
    static EnterNavigator* install(QWidget* root, bool arrows = true);
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    EnterNavigator(QWidget* root, bool arrows);
    QPointer<QWidget> m_root;
    bool m_arrows;
};

// List screens: Insert adds, Enter edits, Delete deletes, Esc closes,
// Space searches. Any key may be left unmapped (nullptr).
class ListKeys : public QObject {
    Q_OBJECT
public:
    struct Map {
        QAbstractButton* insert = nullptr;
        QAbstractButton* enter = nullptr;
        QAbstractButton* del = nullptr;
        QAbstractButton* esc = nullptr;
        QAbstractButton* space = nullptr;
    };
    static ListKeys* install(QWidget* target, const Map& map);
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    ListKeys(QObject* parent, const Map& map) : QObject(parent), m_map(map) {}
    Map m_map;
};

// Input hints: Hangul fields stay in Hangul; every other text box is marked
// for Latin input.
namespace inputhint {
void hangul(QWidget* w);
void latin(QWidget* w);
// Marks every line edit under root that was not marked Hangul as Latin.
void applyDefaults(QWidget* root);
} // namespace inputhint
