/*
 * Gives the program one place through which it shows messages, asks questions, takes text or file
 * names and runs dialogs. Callers use Prompter::get(), which hands out the installed prompter or
 * else the one that opens real windows. DialogPrompter builds each window in one function and runs
 * it in another, so a window can be had without being shown. ScriptedPrompter opens nothing
 * itself: it logs each request in entries, takes replies in order from a queue, and hands dialogs
 * to handlers found by class name.
 */
#include "platform/Prompter.h"
#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace {
// Constructed before main() makes the QApplication, so it must not create widgets until it is
// asked for one.
DialogPrompter g_dialogs;
Prompter* g_current = nullptr;

// Without a parent the window in use becomes the owner, so the box opens over it; with no active
// window the result is null and the box stands alone.
QWidget* owner(QWidget* parent) { return parent ? parent : QApplication::activeWindow(); }

// The file list's "type" column: Qt's Korean texts lack these.
class KoreanFileTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("폴더");
        if (info.suffix().isEmpty())
            return QStringLiteral("파일");
        // suffix() is what follows the last dot, so "a.tar.gz" is described by "gz" alone.
        return QStringLiteral("%1 파일").arg(info.suffix());
    }
};
} // namespace

Prompter& Prompter::get() { return g_current ? *g_current : g_dialogs; }

// Only the pointer is kept: the caller owns p and must install another, or nullptr for the real
// dialogs, before p is destroyed.
void Prompter::install(Prompter* p) { g_current = p; }

QString Prompter::displayText(const QString& text)
{
    QString t = text;
    // The pair goes first; replacing single returns first would make two line breaks of each
    // "\r\n". "a\r\nb\rc" becomes three lines.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

std::unique_ptr<QMessageBox> DialogPrompter::messageBox(const QString& text, Kind kind, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(owner(parent));
    box->setWindowTitle(QApplication::applicationDisplayName());
    box->setText(displayText(text));
    box->setIcon(kind == Kind::Error     ? QMessageBox::Critical
                 : kind == Kind::Warning ? QMessageBox::Warning
                                         : QMessageBox::Information);
    box->addButton(QStringLiteral("확인"), QMessageBox::AcceptRole);
    return box;
}

std::unique_ptr<QMessageBox> DialogPrompter::questionBox(const QString& text, Kind kind, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(owner(parent));
    box->setWindowTitle(QApplication::applicationDisplayName());
    box->setText(displayText(text));
    box->setIcon(kind == Kind::Information ? QMessageBox::Information
                 : kind == Kind::Warning || kind == Kind::Caution ? QMessageBox::Warning
                                                                  : QMessageBox::Question);
    QPushButton* yes = box->addButton(QStringLiteral("예"), QMessageBox::YesRole);
    // As the only button with NoRole it is also the one QMessageBox takes for Escape, so
    // dismissing the question answers no.
    QPushButton* no = box->addButton(QStringLiteral("아니오"), QMessageBox::NoRole);
    // Under Caution a hasty Enter declines; for the other kinds it agrees.
    box->setDefaultButton(kind == Kind::Caution ? no : yes);
    return box;
}

std::unique_ptr<QInputDialog> DialogPrompter::inputDialog(const QString& caption, const QString& prompt,
                                                          const QString& value, QWidget* parent)
{
    auto dlg = std::make_unique<QInputDialog>(owner(parent));
    dlg->setWindowTitle(caption);
    dlg->setLabelText(displayText(prompt));
    dlg->setInputMode(QInputDialog::TextInput);
    dlg->setTextValue(value);
    // Our own words, whether or not Qt's Korean texts could be loaded.
    dlg->setOkButtonText(QStringLiteral("확인"));
    dlg->setCancelButtonText(QStringLiteral("취소"));
    // Qt makes the dialog just as wide as its box and prompt, and the title
    // bar then cuts the caption. The prompt's label is widened to leave room
    // for the caption beside the title bar's icon and buttons (the dialog
    // fixes its own size from its contents, so the dialog's own minimum
    // would not hold).
    if (auto* label = dlg->findChild<QLabel*>()) {
        const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
        // A caption 300 pixels wide asks for 460; one of 120 or less stays at 280.
        label->setMinimumWidth(std::max(280, title.horizontalAdvance(caption) + 160));
    }
    return dlg;
}

std::unique_ptr<QFileDialog> DialogPrompter::fileDialog(const QString& caption, const QString& dir,
                                                        const QString& filter, bool save, QWidget* parent)
{
    auto dlg = std::make_unique<QFileDialog>(owner(parent), caption, dir, filter);
    // Qt's own dialog, so it speaks Korean on every system.
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    dlg->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet, while opening insists on a file that
    // does.
    dlg->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The dialog does not take ownership of the provider, so one static object serves every file
    // dialog and outlives them.
    static KoreanFileTypes types;
    dlg->setIconProvider(&types);
    return dlg;
}

void DialogPrompter::message(const QString& text, Kind kind, QWidget* parent)
{
    messageBox(text, kind, parent)->exec();
}

bool DialogPrompter::ask(const QString& text, Kind kind, QWidget* parent)
{
    const auto box = questionBox(text, kind, parent);
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    // clickedButton() may be null when the box was closed without a button, and that counts as no.
    return clicked && box->buttonRole(clicked) == QMessageBox::YesRole;
}

std::optional<QString> DialogPrompter::input(const QString& caption, const QString& prompt, const QString& value,
                                             QWidget* parent)
{
    const auto dlg = inputDialog(caption, prompt, value, parent);
    // Cancel gives nullopt, while OK on an emptied box gives an empty string, so callers can tell
    // them apart.
    if (dlg->exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg->textValue();
}

namespace {
QString chosenFile(QFileDialog& dlg)
{
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string for an empty list, the same result as Cancel.
    return dlg.selectedFiles().value(0);
}
} // namespace

QString DialogPrompter::openFile(const QString& caption, const QString& dir, const QString& filter, QWidget* parent)
{
    // The temporary unique_ptr lives to the end of this full expression, so the dialog exists
    // until chosenFile() has returned its copy of the name.
    return chosenFile(*fileDialog(caption, dir, filter, false, parent));
}

QString DialogPrompter::saveFile(const QString& caption, const QString& dir, const QString& filter, QWidget* parent)
{
    return chosenFile(*fileDialog(caption, dir, filter, true, parent));
}

int DialogPrompter::run(QDialog& dialog) { return dialog.exec(); }

// ---- scripted ----------------------------------------------------------------

QStringList ScriptedPrompter::texts(const QString& kind) const
{
    QStringList out;
    // An empty kind matches every entry; the order is that of the requests.
    for (const Entry& e : entries)
        if (kind.isEmpty() || e.kind == kind)
            out << e.text;
    return out;
}

QVariant ScriptedPrompter::next()
{
    if (m_answers.isEmpty()) {
        // With no reply left, the invalid QVariant turns into no for ask(), nullopt for input()
        // and an empty name for the file calls, as if the user had backed out. The count lets a
        // script notice it.
        ++unanswered;
        return QVariant();
    }
    return m_answers.takeFirst();
}

void ScriptedPrompter::message(const QString& text, Kind kind, QWidget*)
{
    // A message takes nothing from the answer queue, so scripts line up replies only for
    // questions, inputs and file choices.
    entries.append({kind == Kind::Error ? QStringLiteral("error")
                    : kind == Kind::Warning || kind == Kind::Caution ? QStringLiteral("warning")
                                            : QStringLiteral("message"),
                    text});
}

bool ScriptedPrompter::ask(const QString& text, Kind kind, QWidget*)
{
    // The third value records that the question came as a Caution, the kind whose real box
    // defaults to no.
    entries.append({QStringLiteral("ask"), text, kind == Kind::Caution});
    return next().toBool();
}

std::optional<QString> ScriptedPrompter::input(const QString&, const QString& prompt, const QString&, QWidget*)
{
    entries.append({QStringLiteral("input"), prompt});
    const QVariant v = next();
    // A null QVariant in the queue plays Cancel; a non-null empty string is returned as text the
    // user entered.
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

QString ScriptedPrompter::openFile(const QString& caption, const QString&, const QString&, QWidget*)
{
    entries.append({QStringLiteral("open"), caption});
    return next().toString();
}

QString ScriptedPrompter::saveFile(const QString& caption, const QString&, const QString&, QWidget*)
{
    entries.append({QStringLiteral("save"), caption});
    return next().toString();
}

int ScriptedPrompter::run(QDialog& dialog)
{
    // The class itself first, then its bases: one handler may serve a family
    // of dialogs (every reference list's entry dialog, say).
    const QString name = QString::fromLatin1(dialog.metaObject()->className());
    entries.append({QStringLiteral("dialog"), name});
    // Names are matched as the meta-object gives them, namespace included, and a class without
    // Q_OBJECT reports its nearest base that has it. A handler under "QDialog" therefore catches
    // whatever has no closer match.
    for (const QMetaObject* m = dialog.metaObject(); m; m = m->superClass()) {
        const auto it = m_handlers.constFind(QString::fromLatin1(m->className()));
        if (it == m_handlers.cend())
            continue;
        // A copy: the handler may replace or remove itself, and a dialog it
        // opens in turn comes back here.
        const Handler handler = it->handler;
        // Removed before the call, so a dialog of the same class opened from inside the handler
        // does not meet the used-up entry. The loop ends here, so the erased iterator is not used
        // again.
        if (it->times == Once)
            m_handlers.erase(it);
        return handler(dialog);
    }
    // No class in the chain had a handler: the dialog is treated as cancelled without being shown.
    ++unanswered;
    return QDialog::Rejected;
}
