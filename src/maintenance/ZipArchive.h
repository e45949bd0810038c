#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct zip;

// ZIP archives of the data directory, on libzip: flat names, Deflate,
// archives stored as they are, file times kept. Failures throw store::Error
// with a Korean text that names the archive.
namespace ziparchive {

// What the dialogs follow while an archive is written or read.
struct Progress {
    std::function<void(const QString& name)> fileStarted;
    // Bytes of the current file and of the whole run so far.
    std::function<void(qint64 fileDone, qint64 fileSize, qint64 allDone, qint64 allSize)> moved;
};

struct InputFile {
    QString path;        // read from here
    QString name;        // stored under this name, without folders
    QDateTime modified;  // the entry's time
};

// Files compressed already (".zip", ".rar", ".cab", ...) gain nothing from
// Deflate and are stored.
bool storedAsIs(const QString& name);

// Writes a new archive at path, replacing any file there. Returns the number
// of files stored.
int write(const QString& path, const QList<InputFile>& files, const Progress& progress = {});

// Reopens a written archive and reads every entry through, so a bad write
// (full disk, damaged medium) shows before the archive is trusted. The
// entries must be exactly the names given, in that order.
void verify(const QString& path, const QStringList& names);

struct Entry {
    int index = -1;
    QString name;            // as stored: may hold folders, "..", anything
    qint64 size = 0;         // declared uncompressed size
    qint64 compressedSize = 0;
    QDateTime modified;
    bool link = false;       // a symbolic link or reparse point
    bool folder = false;     // a folder entry ("name/")
    bool encrypted = false;
    bool methodSupported = true;
};

class Reader {
public:
    // Throws when the file is missing, not an archive, or cut short.
    explicit Reader(const QString& path);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    const QString& path() const { return m_path; }
    const QList<Entry>& entries() const { return m_entries; }

    // Reads one entry through to its end, checking its size and CRC.
    void readThrough(const Entry& e) const;

    // Writes one entry to file (replacing it) and gives it the entry's time.
    // Stops as soon as the data runs past the declared size or fails its
    // check sum; the partial file is removed then.
    void extract(const Entry& e, const QString& file, const std::function<void(qint64 done)>& moved = {});

private:
    QString m_path;
    ::zip* m_zip = nullptr;
    QList<Entry> m_entries;
};

} // namespace ziparchive
