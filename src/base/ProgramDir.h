#pragma once
#include <QString>

// The program directory: ini files, pic/, the default Data/ and Backup/.
// It is the executable's folder unless --home DIR or VETLY_HOME says otherwise.
class ProgramDir {
public:
    static QString path();                       // absolute, no trailing separator
    static void set(const QString& dir);
    static QString file(const QString& name);    // path() joined with name
    // Resolves --home / VETLY_HOME / the executable's folder, in that order.
    static QString resolve(const QString& homeArg, const QString& exeDir);
};
