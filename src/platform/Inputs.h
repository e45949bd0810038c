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

// An amount box. It keeps the exact amount it was given: not focused it
// shows the amount in a display format (",0;-,0" unless told otherwise),
// entered it shows every significant decimal, and as long as nobody types
// in it value() gives back exactly what was set, so no save rounds an
// amount. Typed text replaces the amount; every "," is dropped before the
// amount is read.
class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget* parent = nullptr);
    // The amount: the one set while the text is untouched, else the typed
    // text read as a number (0 when blank; ok false when it is no number).
    double value(bool* ok = nullptr) const;
    void setValue(double v);
    // Empty, holding no amount.
    void setBlank();
    bool isBlank() const { return plainText().isEmpty(); }
    // The amount as typed (separators dropped), or the held amount written
    // in full; empty when blank.
    QString plainText() const;
    // The held amount in full: no separators, no exponent, every significant
    // decimal ("1234.567").
    static QString fullText(double v);

    void setDisplayFormat(const QString& format);
    QString displayFormat() const { return m_format; }

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void refreshText();
    void takeTypedText();

    double m_value = 0.0;
    bool m_blank = true;
    // The text on screen is what was typed (or set with setText) and has not
    // been read into m_value yet.
    bool m_typed = false;
    bool m_showing = false;
    QString m_format;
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

// Enter on a focused push or tool button presses that button, once, in
// every window: a dialog's default button does not go in its place, a
// button that is not autoDefault is not dead to Enter, and a held-down key
// does not press it again. The rule is put on the application as it starts.
class ButtonEnter : public QObject {
    Q_OBJECT
public:
    // On the running application; a second call does nothing.
    static void install();
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    using QObject::QObject;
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
