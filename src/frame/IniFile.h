#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A plain INI file kept in UTF-8, keys written as they are (Korean keys too).
// Sections and keys compare without regard to case, as the shop's older
// files expect. A file that is not valid UTF-8 is read as windows-949.
class IniFile {
public:
    enum class LoadStatus { Ok, Missing, Unreadable };

    explicit IniFile(const QString& path);

    LoadStatus status() const { return m_status; }
    bool exists() const { return m_status != LoadStatus::Missing; }
    const QString& path() const { return m_path; }

    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    bool hasKey(const QString& section, const QString& key) const;
    bool hasSection(const QString& section) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void eraseSection(const QString& section);

    // Writes the whole file at once (temporary file + rename). False, with
    // errorString(), when it cannot be written.
    bool save();
    QString errorString() const { return m_error; }

    static QString decode(const QByteArray& raw);

private:
    struct Section {
        QString name;
        QList<QPair<QString, QString>> entries;
    };
    Section* find(const QString& section);
    const Section* find(const QString& section) const;
    void parse(const QString& text);

    QString m_path;
    LoadStatus m_status = LoadStatus::Missing;
    QList<Section> m_sections;
    QString m_error;
};
