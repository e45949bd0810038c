/*
 * Pins the process-wide clock and points ProgramDir at the temporary folder; destruction only
 * unpins the clock.
 */
#include "TestHome.h"
#include "base/Clock.h"
#include "base/ProgramDir.h"
#include <QDir>

TestHome::TestHome(const QDateTime& now)
{
    Clock::pin(now);
    ProgramDir::set(m_dir.path());
}

TestHome::~TestHome() { Clock::unpin(); }

QString TestHome::file(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
