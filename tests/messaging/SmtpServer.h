#pragma once
#include "LoopbackPeer.h"
// aiosmtpd on loopback, played by smtp_server.py (VETLY_SMTP_SERVER), for the
// mail sender's and the e-mail window's tests.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPair>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace {

const QString kUser = QStringLiteral("vetly-login");
const QString kPassword = QStringLiteral("pa55-Word!");

class SmtpServer {
public:
    explicit SmtpServer(const QStringList& extra = {})
    {
        m_box = m_dir.path() + QStringLiteral("/box");
        const QStringList args{QStringLiteral(VETLY_SMTP_SERVER), QStringLiteral("serve"), m_box,
                               QStringLiteral("--user"), kUser, QStringLiteral("--password"), kPassword};
        m_port = startLoopbackPeer(m_proc, args + extra, "mail server");
    }
    ~SmtpServer() { kill(); }

    int port() const { return m_port; }
    void kill()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        m_proc.kill();
        m_proc.waitForFinished(5000);
    }
    // Every saved message, decoded by Python's email package.
    QJsonArray messages() const
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VETLY_SMTP_SERVER), QStringLiteral("decode"), m_box});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            qFatal("decoding the saved mail failed: %s", p.readAllStandardError().constData());
        return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    }
    // Most connections open at once, and all so far.
    QPair<int, int> connections() const
    {
        const QList<QByteArray> v = stats();
        return {v.value(0).toInt(), v.value(1).toInt()};
    }
    // Messages to a "hang" address whose data has arrived and gets no answer.
    int held() const { return stats().value(2).toInt(); }

private:
    QList<QByteArray> stats() const
    {
        QFile f(m_box + QStringLiteral("/connections"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll().trimmed().split(' ');
    }

    QTemporaryDir m_dir;
    QString m_box;
    QProcess m_proc;
    int m_port = 0;
};

} // namespace
