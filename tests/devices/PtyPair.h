// A socat pty pair for the device tests: a simulator opens one end, the
// program (as a COM port) the other.
#pragma once
#include <QFile>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <ctime>
#include <memory>

class PtyPair {
public:
    // Empty when socat is not installed.
    static QString socatProgram() { return QStandardPaths::findExecutable(QStringLiteral("socat")); }

    // simName names the simulator's end ("reader", "terminal", ...).
    explicit PtyPair(const QString& simName) : m_simName(simName) {}
    ~PtyPair()
    {
        if (m_socat.state() != QProcess::NotRunning) {
            m_socat.kill();
            m_socat.waitForFinished();
        }
    }

    // Starts socat and waits for both ends to exist; false when it could not.
    // After hangUp() the same two paths come back, new lines behind them.
    bool open()
    {
        QFile::remove(simEnd());
        QFile::remove(counterEnd());
        m_socat.start(socatProgram(), {"pty,raw,echo=0,link=" + simEnd(), "pty,raw,echo=0,link=" + counterEnd()});
        if (!m_socat.waitForStarted())
            return false;
        for (int i = 0; i < 100 && !(QFileInfo::exists(simEnd()) && QFileInfo::exists(counterEnd())); ++i)
            QTest::qWait(50);
        return QFileInfo::exists(simEnd()) && QFileInfo::exists(counterEnd());
    }
    // The line goes away under both ends, as an unplugged adapter does: the
    // program's port hangs up.
    void hangUp()
    {
        m_socat.kill();
        m_socat.waitForFinished();
    }
    QString simEnd() const { return m_dir.filePath(m_simName); }
    QString counterEnd() const { return m_dir.filePath(QStringLiteral("counter")); }
    // Another file beside the two ends.
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_simName;
    QProcess m_socat;
};

// Processor time this process spends while the event loop runs for ms
// milliseconds: a port left spinning on a dead line shows as most of it. A
// plain event loop, not QTest::qWait, which sleeps between its rounds.
inline double cpuSecondsOver(int ms)
{
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    const double start = now();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return now() - start;
}

// Ends a simulator: with sayQuit it is asked to "quit" first (and killed if
// it does not within 2 s), else killed at once.
inline void endSimulator(std::unique_ptr<QProcess>& sim, bool sayQuit)
{
    if (sim && sim->state() != QProcess::NotRunning) {
        if (sayQuit)
            sim->write("quit\n");
        if (!sayQuit || !sim->waitForFinished(2000)) {
            sim->kill();
            sim->waitForFinished();
        }
    }
    sim.reset();
}
