/*
 * Keeps one process-wide home folder and joins file names to it; until set() stores one, path()
 * answers with the current directory.
 */
#include "base/ProgramDir.h"
#include <QDir>
#include <QFileInfo>

namespace {
QString g_home;
}

QString ProgramDir::path() { return g_home.isEmpty() ? QDir::currentPath() : g_home; }

void ProgramDir::set(const QString& dir)
{
    // Made absolute now, so a later change of the current directory does not move it.
    g_home = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
}

QString ProgramDir::file(const QString& name) { return QDir(path()).filePath(name); }

QString ProgramDir::resolve(const QString& homeArg, const QString& exeDir)
{
    if (!homeArg.isEmpty())
        return homeArg;
    const QString env = qEnvironmentVariable("VETLY_HOME");
    if (!env.isEmpty())
        return env;
    return exeDir;
}
