#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QWidget;

// Every message box, question and file choice goes through here, so screens
// never block a test on a modal box: tests install a ScriptedPrompter.
// A "\r" in a text is a line break, as the system's messages are written.
class Prompter {
public:
    enum class Kind { Information, Warning, Error, Question };

    virtual ~Prompter() = default;
    virtual void message(const QString& text, Kind kind = Kind::Information, QWidget* parent = nullptr) = 0;
    virtual bool ask(const QString& text, Kind kind = Kind::Question, QWidget* parent = nullptr) = 0;
    virtual std::optional<QString> input(const QString& caption, const QString& prompt, const QString& value,
                                         QWidget* parent = nullptr) = 0;
    virtual QString openFile(const QString& caption, const QString& dir, const QString& filter,
                             QWidget* parent = nullptr) = 0;
    virtual QString saveFile(const QString& caption, const QString& dir, const QString& filter,
                             QWidget* parent = nullptr) = 0;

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
    void message(const QString& text, Kind kind, QWidget* parent) override;
    bool ask(const QString& text, Kind kind, QWidget* parent) override;
    std::optional<QString> input(const QString& caption, const QString& prompt, const QString& value,
                                 QWidget* parent) override;
    QString openFile(const QString& caption, const QString& dir, const QString& filter, QWidget* parent) override;
    QString saveFile(const QString& caption, const QString& dir, const QString& filter, QWidget* parent) override;
};

// The test double: records every prompt and answers from a queue.
class ScriptedPrompter : public Prompter {
public:
    struct Entry {
        QString kind;   // "message", "error", "warning", "ask", "input", "open", "save"
        QString text;
    };

    ScriptedPrompter() { install(this); }
    ~ScriptedPrompter() override { install(nullptr); }

    // Answers, used in order by ask (bool), input / file choices (QString; a
    // null QVariant means cancel).
    void answer(const QVariant& v) { m_answers << v; }
    QList<Entry> entries;
    QStringList texts(const QString& kind = QString()) const;
    QString last() const { return entries.isEmpty() ? QString() : entries.last().text; }
    int unanswered = 0;   // prompts that found no queued answer (they get "no"/cancel)
    void clear() { entries.clear(); m_answers.clear(); unanswered = 0; }

    void message(const QString& text, Kind kind, QWidget* parent) override;
    bool ask(const QString& text, Kind kind, QWidget* parent) override;
    std::optional<QString> input(const QString& caption, const QString& prompt, const QString& value,
                                 QWidget* parent) override;
    QString openFile(const QString& caption, const QString& dir, const QString& filter, QWidget* parent) override;
    QString saveFile(const QString& caption, const QString& dir, const QString& filter, QWidget* parent) override;

private:
    QVariant next();
    QVariantList m_answers;
};
