#pragma once
#include <QLockFile>
#include <QString>
#include <memory>

// One running program per data directory: a lock file inside the directory,
// taken before anything opens the database and held for the whole run. Two
// shops in two folders each get their own. A lock left by a program that
// died is taken over (the lock names its process).
namespace store {

class DataLock {
public:
    static const QString kFileName;   // never backed up or restored

    explicit DataLock(const QString& dataDir);
    ~DataLock();
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;

    // False when another program holds it (or it cannot be made).
    bool tryLock(int waitMs = 250);
    bool locked() const;
    // True when the lock file could not even be written (a read-only folder).
    bool unwritable() const { return m_unwritable; }

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_unwritable = false;
};

} // namespace store
