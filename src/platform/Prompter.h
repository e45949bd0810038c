#pragma once
#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QFileDialog;
class QInputDialog;
class QMessageBox;
class QWidget;

// Every message box, question, file choice and every one of our own modal
// dialogs goes through here, so screens never block a test on a modal loop:
// tests install a ScriptedPrompter.
// A "\r" in a text is a line break, as the system's messages are written.
class Prompter {
public:
    // Caution: a question whose "예" does something that cannot be undone;
    // "아니오" is its default answer, so Enter alone never does it.
    enum class Kind { Information, Warning, Error, Question, Caution };

    virtual ~Prompter() = default;
    virtual void message(const QString& text, Kind kind = Kind::Information, QWidget* parent = nullptr) = 0;
    virtual bool ask(const QString& text, Kind kind = Kind::Question, QWidget* parent = nullptr) = 0;
    virtual std::optional<QString> input(const QString& caption, const QString& prompt, const QString& value,
                                         QWidget* parent = nullptr) = 0;
    virtual QString openFile(const QString& caption, const QString& dir, const QString& filter,
                             QWidget* parent = nullptr) = 0;
    virtual QString saveFile(const QString& caption, const QString& dir, const QString& filter,
                             QWidget* parent = nullptr) = 0;
    // Shows one of our dialogs modally and gives its result, as exec() does.
    virtual int run(QDialog& dialog) = 0;

    void error(const QString& text, QWidget* parent = nullptr) { message(text, Kind::Error, parent); }
    void info(const QString& text, QWidget* parent = nullptr) { message(text, Kind::Information, parent); }

    static Prompter& get();
    // Installs p (not owned); nullptr goes back to the dialog prompter.
    static void install(Prompter* p);
    static QString displayText(const QString& text);
};

// The real one: Qt dialogs with Korean buttons.
class DialogPrompter : public Prompter {
public:
    // The dialogs as they are shown, made ready but not run.
    static std::unique_ptr<QMessageBox> messageBox(const QString& text, Kind kind, QWidget* parent);
    static std::unique_ptr<QMessageBox> questionBox(const QString& text, Kind kind, QWidget* parent);
    static std::unique_ptr<QInputDialog> inputDialog(const QString& caption, const QString& prompt,
                                                     const QString& value, QWidget* parent);
    static std::unique_ptr<QFileDialog> fileDialog(const QString& caption, const QString& dir, const QString& filter,
                                                   bool save, QWidget* parent);

    void message(const QString& text, Kind kind, QWidget* parent) override;
    bool ask(const QString& text, Kind kind, QWidget* parent) override;
    std::optional<QString> input(const QString& caption, const QString& prompt, const QString& value,
                                 QWidget* parent) override;
    QString openFile(const QString& caption, const QString& dir, const QString& filter, QWidget* parent) override;
    QString saveFile(const QString& caption, const QString& dir, const QString& filter, QWidget* parent) override;
    int run(QDialog& dialog) override;
};

// The test double: records every prompt and answers from a queue. A dialog
// is answered by the handler registered for its class (or the nearest base
// class that has one): the handler fills its boxes and presses its buttons
// while the dialog is not shown, and what it returns is the dialog's result.
// A handler that returns nothing gives the dialog's own result() (what
// accept() or reject() set). A dialog with no handler is rejected.
class ScriptedPrompter : public Prompter {
public:
    struct Entry {
        QString kind;   // "message", "error", "warning", "ask", "input", "open", "save", "dialog"
        QString text;   // for a dialog, its class name
        bool defaultNo = false;   // a question asked with "아니오" as its default
    };
    enum Times { Always, Once };

    ScriptedPrompter() { install(this); }
    ~ScriptedPrompter() override { install(nullptr); }

    // Answers, used in order by ask (bool), input / file choices (QString; a
    // null QVariant means cancel).
    void answer(const QVariant& v) { m_answers << v; }
    QList<Entry> entries;
    QStringList texts(const QString& kind = QString()) const;
    QString last() const { return entries.isEmpty() ? QString() : entries.last().text; }
    int unanswered = 0;   // prompts and dialogs that found no answer (they get "no"/cancel)
    void clear() { entries.clear(); m_answers.clear(); unanswered = 0; }

    // Answers every dialog of the class named (until removed or replaced),
    // or only the next one. The handler takes QDialog&.
    template <class F>
    void onDialog(const QString& className, F handler, Times times = Always)
    {
        addHandler(className, wrap<QDialog>(std::move(handler)), times);
    }
    // The same, named by the class: onDialog<TFrmGoInput>([](TFrmGoInput& d) { ... }).
    template <class D, class F>
    void onDialog(F handler, Times times = Always)
    {
        static_assert(std::is_base_of_v<QDialog, D>, "a dialog class");
        addHandler(QString::fromLatin1(D::staticMetaObject.className()), wrap<D>(std::move(handler)), times);
    }
    void removeDialog(const QString& className) { m_handlers.remove(className); }

    void message(const QString& text, Kind kind, QWidget* parent) override;
    bool ask(const QString& text, Kind kind, QWidget* parent) override;
    std::optional<QString> input(const QString& caption, const QString& prompt, const QString& value,
                                 QWidget* parent) override;
    QString openFile(const QString& caption, const QString& dir, const QString& filter, QWidget* parent) override;
    QString saveFile(const QString& caption, const QString& dir, const QString& filter, QWidget* parent) override;
    int run(QDialog& dialog) override;

private:
    using Handler = std::function<int(QDialog&)>;
    struct Registered {
        Handler handler;
        Times times;
    };

    template <class D, class F>
    static Handler wrap(F handler)
    {
        return [h = std::move(handler)](QDialog& d) mutable {
            D& dlg = static_cast<D&>(d);
            if constexpr (std::is_void_v<std::invoke_result_t<F&, D&>>) {
                h(dlg);
                return d.result();
            } else {
                return int(h(dlg));
            }
        };
    }
    void addHandler(const QString& className, Handler handler, Times times)
    {
        m_handlers.insert(className, {std::move(handler), times});
    }

    QVariant next();
    QVariantList m_answers;
    QHash<QString, Registered> m_handlers;
};
