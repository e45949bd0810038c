#pragma once
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A plain INI file kept in UTF-8, keys written as they are (Korean keys too).
// Sections and keys compare without regard to case, as the shop's older
// files expect. A file that is not valid UTF-8 is read as windows-949;
// UTF-16 with a byte-order mark is read too.
class IniFile {
public:
    enum class LoadStatus { Ok, Missing, Unreadable };

    explicit IniFile(const QString& path);

    LoadStatus status() const { return m_status; }
    bool exists() const { return m_status != LoadStatus::Missing; }
    // The file held bytes but no section (junk, or an unknown encoding).
    bool damaged() const { return m_damaged; }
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

    // Writes the whole file at once: a temporary file, every write checked,
    // flushed to the disk, then renamed over the old one. False, with
    // errorString(), when it cannot be written; the old file is then left as
    // it was. A file that could not be read is never saved over; a damaged
    // one is first copied to <path>.bad.
    bool save();
    QString errorString() const { return m_error; }

    static QString decode(const QByteArray& raw);

private:
    struct Section {
        QString name;
        QList<QPair<QString, QString>> entries;
        QHash<QString, int> index;   // folded key -> entry, for a section of many keys
    };
    // Looked up through folded names, so a file of any number of sections
    // or keys loads in time linear in its size.
    static QString fold(const QString& name) { return name.trimmed().toCaseFolded(); }
    Section* find(const QString& section);
    const Section* find(const QString& section) const;
    Section& add(const QString& section);
    static void put(Section& s, const QString& key, const QString& value);
    static const QString* lookup(const Section& s, const QString& key);
    static int keyAt(const Section& s, const QString& key);
    void parse(const QString& text);

    QString m_path;
    LoadStatus m_status = LoadStatus::Missing;
    QList<Section> m_sections;
    QHash<QString, int> m_index;   // folded section name -> m_sections
    QString m_error;
    bool m_damaged = false;
};
