#pragma once
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

// A temporary program directory with the clock pinned, for one test case
// (or one test class). Removed with everything in it when destroyed.
class TestHome {
public:
    // The "now" most tests live in: 2026-12-15 10:30.
    static QDateTime defaultNow() { return QDateTime(QDate(2026, 12, 15), QTime(10, 30)); }

    explicit TestHome(const QDateTime& now = defaultNow());
    ~TestHome();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const;
    QString dataDir() const { return file(QStringLiteral("Data")); }

private:
    QTemporaryDir m_dir;
};
