#pragma once
#include <QString>

class QFileDevice;

// Flushing to the disk itself: an archive or a restored file that is only in
// the system's cache is lost with the power, after the user was told it was safe.
namespace filesync {

// True when the file's data reached the disk.
bool file(const QString& path);
// The same for a file open for writing (a QSaveFile before its commit).
bool device(QFileDevice& open);
// Makes renames and new names inside a folder durable (a no-op where the
// platform has no such call).
void folder(const QString& path);

} // namespace filesync
