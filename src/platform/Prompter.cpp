#include "platform/Prompter.h"
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
DialogPrompter g_dialogs;
Prompter* g_current = nullptr;

QWidget* owner(QWidget* parent) { return parent ? parent : QApplication::activeWindow(); }
} // namespace

Prompter& Prompter::get() { return g_current ? *g_current : g_dialogs; }

void Prompter::install(Prompter* p) { g_current = p; }

QString Prompter::displayText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void DialogPrompter::message(const QString& text, Kind kind, QWidget* parent)
{
    QMessageBox box(owner(parent));
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(displayText(text));
    box.setIcon(kind == Kind::Error     ? QMessageBox::Critical
                : kind == Kind::Warning ? QMessageBox::Warning
                                        : QMessageBox::Information);
    box.addButton(QStringLiteral("확인"), QMessageBox::AcceptRole);
    box.exec();
}

bool DialogPrompter::ask(const QString& text, Kind kind, QWidget* parent)
{
    QMessageBox box(owner(parent));
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(displayText(text));
    box.setIcon(kind == Kind::Information ? QMessageBox::Information
                : kind == Kind::Warning    ? QMessageBox::Warning
                                           : QMessageBox::Question);
    QPushButton* yes = box.addButton(QStringLiteral("예"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("아니오"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

std::optional<QString> DialogPrompter::input(const QString& caption, const QString& prompt, const QString& value,
                                             QWidget* parent)
{
    bool ok = false;
    const QString s = QInputDialog::getText(owner(parent), caption, displayText(prompt), QLineEdit::Normal, value, &ok);
    if (!ok)
        return std::nullopt;
    return s;
}

QString DialogPrompter::openFile(const QString& caption, const QString& dir, const QString& filter, QWidget* parent)
{
    return QFileDialog::getOpenFileName(owner(parent), caption, dir, filter);
}

QString DialogPrompter::saveFile(const QString& caption, const QString& dir, const QString& filter, QWidget* parent)
{
    return QFileDialog::getSaveFileName(owner(parent), caption, dir, filter);
}

int DialogPrompter::run(QDialog& dialog) { return dialog.exec(); }

// ---- scripted ----------------------------------------------------------------

QStringList ScriptedPrompter::texts(const QString& kind) const
{
    QStringList out;
    for (const Entry& e : entries)
        if (kind.isEmpty() || e.kind == kind)
            out << e.text;
    return out;
}

QVariant ScriptedPrompter::next()
{
    if (m_answers.isEmpty()) {
        ++unanswered;
        return QVariant();
    }
    return m_answers.takeFirst();
}

void ScriptedPrompter::message(const QString& text, Kind kind, QWidget*)
{
    entries.append({kind == Kind::Error ? QStringLiteral("error")
                    : kind == Kind::Warning ? QStringLiteral("warning")
                                            : QStringLiteral("message"),
                    text});
}

bool ScriptedPrompter::ask(const QString& text, Kind, QWidget*)
{
    entries.append({QStringLiteral("ask"), text});
    return next().toBool();
}

std::optional<QString> ScriptedPrompter::input(const QString&, const QString& prompt, const QString&, QWidget*)
{
    entries.append({QStringLiteral("input"), prompt});
    const QVariant v = next();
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
    for (const QMetaObject* m = dialog.metaObject(); m; m = m->superClass()) {
        const auto it = m_handlers.constFind(QString::fromLatin1(m->className()));
        if (it == m_handlers.cend())
            continue;
        // A copy: the handler may replace or remove itself, and a dialog it
        // opens in turn comes back here.
        const Handler handler = it->handler;
        if (it->times == Once)
            m_handlers.erase(it);
        return handler(dialog);
    }
    ++unanswered;
    return QDialog::Rejected;
}
