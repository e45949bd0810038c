/*
 * Holds the text boxes for amounts and dates, a byte-length validator, and the event filters that
 * give Enter, the arrows and list keys their meaning. MoneyEdit keeps a number beside its text,
 * and m_typed says which of the two counts at the moment. The filters work on key presses before
 * the target widget gets them: returning true swallows the key, false lets it go on. ButtonEnter
 * sits on the application and so comes before the filters installed on single widgets.
 */
#include "platform/Inputs.h"
#include "base/CodePage.h"
#include "base/uCommon.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <cmath>

QValidator::State ByteLimitValidator::validate(QString& input, int&) const
{
    // A negative length means the text cannot be counted and is refused like one that is too long.
    // With a limit of 10, five Hangul syllables (10 bytes) pass and a sixth (12) does not.
    const int bytes = codepage::cp949Length(input);
    if (bytes < 0 || bytes > m_bytes)
        return Invalid;
    return Acceptable;
}

// ---- MoneyEdit -------------------------------------------------------------

MoneyEdit::MoneyEdit(QWidget* parent) : QLineEdit(parent), m_format(QStringLiteral(",0;-,0"))
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Any text not put there by the box itself (typing, pasting, setText)
    // stands for the amount until it is read.
    connect(this, &QLineEdit::textChanged, this, [this] {
        // refreshText() raises m_showing around its own setText(), so formatting a held amount is
        // not mistaken for typing.
        if (!m_showing)
            m_typed = true;
    });
}

QString MoneyEdit::fullText(double v)
{
    // The shortest text that reads back as the same double, never with an
    // exponent: "1234.567", "25.025", "-5000".
    return QString::number(v, 'f', QLocale::FloatingPointShortest);
}

QString MoneyEdit::plainText() const
{
    if (m_typed)
        return common::RemoveAll(text(), QStringLiteral(",")).trimmed();
    return m_blank ? QString() : fullText(m_value);
}

double MoneyEdit::value(bool* ok) const
{
    // Reading the held number and not the screen keeps decimals that the display format leaves
    // out.
    if (!m_typed) {
        if (ok)
            *ok = true;
        return m_blank ? 0.0 : m_value;
    }
    const QString t = plainText();
    if (t.isEmpty()) {
        if (ok)
            *ok = true;
        return 0.0;
    }
    bool read = false;
    const double v = t.toDouble(&read);
    if (ok)
        *ok = read && std::isfinite(v);
    return v;
}

void MoneyEdit::setValue(double v)
{
    m_value = v;
    m_blank = false;
    // Cleared before refreshText(), so the new amount wins over any text still waiting to be read.
    m_typed = false;
    refreshText();
}

void MoneyEdit::setBlank()
{
    m_value = 0.0;
    m_blank = true;
    m_typed = false;
    refreshText();
}

void MoneyEdit::setDisplayFormat(const QString& format)
{
    m_format = format.isEmpty() ? QStringLiteral(",0;-,0") : format;
    // Typed text that has not been read is left alone, since redrawing would replace it with the
    // older held amount.
    if (!m_typed)
        refreshText();
}

void MoneyEdit::refreshText()
{
    QString t;
    if (!m_blank)
        t = hasFocus() ? fullText(m_value) : common::FormatFloat(m_format, m_value);
    m_showing = true;
    setText(t);
    m_showing = false;
}

void MoneyEdit::takeTypedText()
{
    if (!m_typed)
        return;
    bool ok = false;
    const double v = value(&ok);
    // Text that is no number stays as typed, for the field to refuse.
    if (!ok)
        return;
    // Must come before m_typed is cleared: from then on plainText() describes the held amount and
    // no longer the typed text. Typed "1,234.5" gives m_value 1234.5; an emptied box gives blank
    // and 0.
    m_blank = plainText().isEmpty();
    m_value = m_blank ? 0.0 : v;
    m_typed = false;
}

void MoneyEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (m_typed) {
        // The typed amount, separators dropped, still counts as typed.
        const QString t = plainText();
        m_showing = true;
        setText(t);
        m_showing = false;
    } else {
        refreshText();
    }
    // Comes last because setText() drops the selection; with everything selected, the first key
    // typed replaces the amount.
    selectAll();
}

void MoneyEdit::focusOutEvent(QFocusEvent* e)
{
    // The base class may emit editingFinished here, while m_typed is still set; value() then reads
    // the typed text, so a handler gets the new amount.
    QLineEdit::focusOutEvent(e);
    takeTypedText();
    if (!m_typed)
        refreshText();
}

// ---- DateEdit ----------------------------------------------------------------

const QString DateEdit::kBlank = QStringLiteral("    -  -");

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent)
{
    // The space after the semicolon is the mask's blank character, so places not filled in read as
    // spaces.
    setInputMask(QStringLiteral("9999-99-99; "));
    setInputMethodHints(Qt::ImhDigitsOnly);
}

QString DateEdit::dateText() const
{
    // The box shows ten places; an empty one is kept as the eight-character blank mask.
    QString t = displayText();
    // The empty box shows ten characters, "    -  -  "; dropping the two trailing spaces leaves
    // the eight of kBlank. displayText() is used because text() leaves out the mask's blanks and
    // would lose the positions.
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

bool DateEdit::isBlank() const { return dateText() == kBlank; }

void DateEdit::setDateText(const QString& text)
{
    setText(text.trimmed().isEmpty() ? QString() : text);
}

// ---- EnterNavigator ------------------------------------------------------------

EnterNavigator::EnterNavigator(QWidget* root, bool arrows) : QObject(root), m_root(root), m_arrows(arrows) {}

EnterNavigator* EnterNavigator::install(QWidget* root, bool arrows)
{
    auto* nav = new EnterNavigator(root, arrows);
    // Finds the children at every depth, but only those that exist now; a box added later has no
    // filter. The navigator belongs to root and goes with it.
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* w : children)
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w))
            w->installEventFilter(nav);
    return nav;
}

namespace {
// The same move as Tab / Shift+Tab, so the dialog's tab order decides.
void moveFocus(QWidget* from, bool forward)
{
    // This event passes through eventFilter() again when from is a filtered box; Tab falls to the
    // default case there, so it does not loop.
    QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
    QCoreApplication::sendEvent(from, &tab);
}
} // namespace

bool EnterNavigator::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress || !m_root)
        return false;
    auto* w = qobject_cast<QWidget*>(o);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    auto* combo = qobject_cast<QComboBox*>(w);
    // An open list needs Enter and the arrows to pick its entry.
    if (combo && combo->view() && combo->view()->isVisible())
        return false;
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Some boxes act on Enter (a login box logs in); they say so.
        if (w && w->property("enterActs").toBool())
            return false;
        moveFocus(w, true);
        return true;
    case Qt::Key_Down:
        // A combo box keeps Up and Down even when closed, to change its choice.
        if (!m_arrows || combo)
            return false;
        moveFocus(w, true);
        return true;
    case Qt::Key_Up:
        if (!m_arrows || combo)
            return false;
        moveFocus(w, false);
        return true;
    default:
        return false;
    }
}

// ---- ButtonEnter -----------------------------------------------------------------

void ButtonEnter::install()
{
    QCoreApplication* app = QCoreApplication::instance();
    // The filter is a direct child of the application, so finding one there shows the rule is
    // already in place.
    if (!app || app->findChild<ButtonEnter*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new ButtonEnter(app));
}

namespace {
// Every program that has our widgets has the rule, the tests and tools too.
void installButtonEnter() { ButtonEnter::install(); }
Q_COREAPP_STARTUP_FUNCTION(installButtonEnter)
} // namespace

bool ButtonEnter::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return false;
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    auto* b = qobject_cast<QAbstractButton*>(o);
    // A check box is a QAbstractButton too but is let through, so EnterNavigator can move on from
    // it.
    if (!b || !(qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)))
        return false;
    // Taken here, before the button or its dialog sees it, so only this
    // button acts and only on the first press of the key.
    if (!k->isAutoRepeat() && b->isEnabled() && b->isVisible())
        b->click();
    // Swallowed even when nothing was clicked, so a repeat or a disabled button does not pass
    // Enter on to the dialog.
    return true;
}

// ---- ListKeys --------------------------------------------------------------------

ListKeys* ListKeys::install(QWidget* target, const Map& map)
{
    // The map is copied but holds plain pointers, so the buttons must live as long as target keeps
    // its filter.
    auto* keys = new ListKeys(target, map);
    target->installEventFilter(keys);
    return keys;
}

bool ListKeys::eventFilter(QObject*, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    QAbstractButton* b = nullptr;
    switch (k->key()) {
    case Qt::Key_Insert:
        b = m_map.insert;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        b = m_map.enter;
        break;
    case Qt::Key_Delete:
        b = m_map.del;
        break;
    case Qt::Key_Escape:
        b = m_map.esc;
        break;
    case Qt::Key_Space:
        b = m_map.space;
        break;
    default:
        return false;
    }
    // The key then goes on to the target with its usual meaning.
    if (!b || !b->isEnabled())
        return false;
    // The click runs its handlers at once and may close the screen, so no member is read after it.
    b->click();
    return true;
}

// ---- input hints -------------------------------------------------------------------

namespace inputhint {

void hangul(QWidget* w)
{
    // The mark makes applyDefaults() pass over this box; clearing the Latin hints as well lets
    // hangul() be called before or after it.
    w->setProperty("hangulInput", true);
    w->setInputMethodHints(w->inputMethodHints() & ~(Qt::ImhPreferLatin | Qt::ImhLatinOnly));
}

// Adds to the hints already set, so the digit hint of a DateEdit stays.
void latin(QWidget* w) { w->setInputMethodHints(w->inputMethodHints() | Qt::ImhPreferLatin); }

void applyDefaults(QWidget* root)
{
    const auto edits = root->findChildren<QLineEdit*>();
    for (QLineEdit* e : edits)
        if (!e->property("hangulInput").toBool())
            latin(e);
}

} // namespace inputhint
