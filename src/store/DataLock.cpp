#include "store/DataLock.h"
#include <QDir>

namespace store {

const QString DataLock::kFileName = QStringLiteral("Vetly.lock");

DataLock::DataLock(const QString& dataDir) : m_lock(std::make_unique<QLockFile>(QDir(dataDir).filePath(kFileName)))
{
    // Never stale by age: a live program may sit at its login for days.
    m_lock->setStaleLockTime(0);
}

DataLock::~DataLock() = default;

bool DataLock::tryLock(int waitMs)
{
    if (m_lock->isLocked())
        return true;
    const bool ok = m_lock->tryLock(waitMs);
    m_unwritable = !ok && m_lock->error() != QLockFile::LockFailedError;
    return ok;
}

bool DataLock::locked() const { return m_lock->isLocked(); }

} // namespace store
