#include "base/IniFile.h"
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

IniFile::IniFile(const QString& path) : m_path(path)
{
    QFile f(path);
    if (!f.exists()) {
        m_status = LoadStatus::Missing;
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        m_status = LoadStatus::Unreadable;
        m_error = f.errorString();
        return;
    }
    const QByteArray raw = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_status = LoadStatus::Unreadable;
        m_error = f.errorString();
        return;
    }
    m_status = LoadStatus::Ok;
    parse(decode(raw));
    // Bytes that hold no section at all are not a settings file; whoever saves
    // over it keeps the old bytes aside first.
    m_damaged = m_sections.isEmpty() && !raw.trimmed().isEmpty();
}

QString IniFile::decode(const QByteArray& raw)
{
    // Editors on Windows save "Unicode" files as UTF-16 with a byte-order mark.
    if (raw.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(raw.mid(2));
    if (raw.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(raw.mid(2));
    QByteArray bytes = raw;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder legacy("windows-949");
    if (legacy.isValid())
        return legacy.decode(bytes);
    return QString::fromLatin1(bytes);
}

void IniFile::parse(const QString& text)
{
    Section* current = nullptr;
    const auto lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = find(name);
            if (!current)
                current = &add(name);
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || !current)
            continue;
        put(*current, line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
}

IniFile::Section* IniFile::find(const QString& section)
{
    const auto it = m_index.constFind(fold(section));
    return it == m_index.constEnd() ? nullptr : &m_sections[*it];
}

IniFile::Section& IniFile::add(const QString& section)
{
    m_index.insert(fold(section), int(m_sections.size()));
    m_sections.append(Section{section.trimmed(), {}, {}});
    return m_sections.last();
}

// A section's keys are few as a rule and are then searched in a row; a hash
// is kept only for a section that grows past that (a hash per section would
// cost more than the file itself for many small sections).
constexpr int kIndexedKeys = 16;

int IniFile::keyAt(const Section& s, const QString& key)
{
    if (s.entries.size() > kIndexedKeys)
        return s.index.value(fold(key), -1);
    const QString k = key.trimmed();
    for (int i = 0; i < s.entries.size(); ++i)
        if (s.entries[i].first.compare(k, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void IniFile::put(Section& s, const QString& key, const QString& value)
{
    const int at = keyAt(s, key);
    if (at >= 0) {
        s.entries[at].second = value;
        return;
    }
    s.entries.append({key.trimmed(), value});
    if (s.entries.size() == kIndexedKeys + 1) {
        for (int i = 0; i < s.entries.size(); ++i)
            s.index.insert(fold(s.entries[i].first), i);
    } else if (s.entries.size() > kIndexedKeys + 1) {
        s.index.insert(fold(key), int(s.entries.size() - 1));
    }
}

const QString* IniFile::lookup(const Section& s, const QString& key)
{
    const int at = keyAt(s, key);
    return at < 0 ? nullptr : &s.entries[at].second;
}

const IniFile::Section* IniFile::find(const QString& section) const
{
    return const_cast<IniFile*>(this)->find(section);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    if (const Section* s = find(section))
        if (const QString* v = lookup(*s, key))
            return *v;
    return def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    bool ok = false;
    const int v = readString(section, key).trimmed().toInt(&ok);
    return ok ? v : def;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    const Section* s = find(section);
    return s && lookup(*s, key);
}

bool IniFile::hasSection(const QString& section) const { return find(section) != nullptr; }

QStringList IniFile::sections() const
{
    QStringList out;
    for (const auto& s : m_sections)
        out << s.name;
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    if (const Section* s = find(section))
        for (const auto& e : s->entries)
            out << e.first;
    return out;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // Stored trimmed, as parse() reads them, so a name written with blanks is
    // the same entry before and after a save.
    Section* s = find(section);
    if (!s)
        s = &add(section);
    // A value is one line; a line break would split it into a bogus key.
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    put(*s, key, clean);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::eraseSection(const QString& section)
{
    const auto it = m_index.constFind(fold(section));
    if (it == m_index.constEnd())
        return;
    m_sections.removeAt(*it);
    m_index.clear();
    for (int i = 0; i < m_sections.size(); ++i)
        m_index.insert(fold(m_sections[i].name), i);
}

bool IniFile::save()
{
    // What could not be read is not known, so writing would lose it.
    if (m_status == LoadStatus::Unreadable) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("파일을 읽지 못해 저장하지 않았습니다.");
        return false;
    }
    QString text;
    for (const auto& s : m_sections) {
        text += QLatin1Char('[') + s.name + QStringLiteral("]\n");
        for (const auto& e : s.entries)
            text += e.first + QLatin1Char('=') + e.second + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    if (m_damaged) {
        const QString aside = m_path + QStringLiteral(".bad");
        QFile::remove(aside);
        if (!QFile::copy(m_path, aside)) {
            m_error = QStringLiteral("손상된 설정 파일을 %1 (으)로 옮길 수 없습니다.").arg(aside);
            return false;
        }
    }
    const QByteArray bytes = text.toUtf8();
    // Unbuffered, so a failed write (a full disk) is seen by the write itself
    // and commit() keeps the old file instead of renaming an empty one over it.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_error = f.errorString();
        return false;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = f.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            m_error = f.errorString();
            f.cancelWriting();
            return false;
        }
        done += n;
    }
    if (!f.commit()) {
        m_error = f.errorString();
        return false;
    }
    m_status = LoadStatus::Ok;
    m_damaged = false;
    return true;
}
