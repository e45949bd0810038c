/*
 * Pushes file data, and outside Windows folder entries too, out of the system's cache; file()
 * opens by path and leaves the flushing to device().
 */
#include "maintenance/FileSync.h"
#include <QFile>
#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace filesync {

bool file(const QString& path)
{
    QFile f(path);
    // FlushFileBuffers needs a handle with write access; ReadWrite does not truncate, so the
    // contents stay.
    if (!f.open(QIODevice::ReadWrite))
        return false;
    return device(f);
}

bool device(QFileDevice& f)
{
    if (!f.flush() || f.handle() < 0)
        return false;
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(f.handle()))) != 0;
#else
    return ::fsync(f.handle()) == 0;
#endif
}

void folder(const QString& path)
{
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

} // namespace filesync
