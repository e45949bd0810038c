#pragma once
#include <QDate>
#include <QDateTime>

// The one source of "today" and "now". Tests pin it; nothing else reads the
// system clock, so date rules can be checked on any day.
class Clock {
public:
    static QDateTime now();
    static QDate today();
    static QString todayText();   // "YYYY-MM-DD"
    // now() in seconds since 1970, without the local-time conversion: cheap
    // enough to ask once per logged row.
    static qint64 secsSinceEpoch();
    static void pin(const QDateTime& at);
    static void unpin();
    static bool pinned();
    // The machine's own time in UTC, never pinned: for comparing with the
    // times the disk writes on files, which a pinned day knows nothing of.
    static QDateTime systemUtc();
};
