/*
 * Answers from the pinned moment while g_pinned is valid, otherwise from the system clock. An
 * invalid QDateTime stands for "not pinned", so pinning one has the effect of unpin.
 */
#include "base/Clock.h"

namespace {
QDateTime g_pinned;
}

QDateTime Clock::now() { return g_pinned.isValid() ? g_pinned : QDateTime::currentDateTime(); }
QDate Clock::today() { return now().date(); }
qint64 Clock::secsSinceEpoch()
{
    return g_pinned.isValid() ? g_pinned.toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch();
}
QString Clock::todayText() { return today().toString(QStringLiteral("yyyy-MM-dd")); }
void Clock::pin(const QDateTime& at) { g_pinned = at; }
void Clock::unpin() { g_pinned = QDateTime(); }
bool Clock::pinned() { return g_pinned.isValid(); }
QDateTime Clock::systemUtc() { return QDateTime::currentDateTimeUtc(); }
