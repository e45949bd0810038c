#pragma once
#include "LoopbackPeer.h"
// The maker's download server, played by tools/download-server.py on
// loopback over a folder the test fills.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class DownloadServer {
public:
    DownloadServer()
    {
        m_port = startLoopbackPeer(m_proc, {QStringLiteral(VETLY_DOWNLOAD_SERVER), m_root.path()}, "download server");
    }
    ~DownloadServer()
    {
        m_proc.kill();
        m_proc.waitForFinished(5000);
    }

    // The address a dialog is given; words such as "slow" or "drop" change
    // how the server answers (see the script).
    QString address(const QString& words = QString()) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(words.isEmpty() ? QString() : "/" + words);
    }
    // Puts a file on the server, at a path such as "/help/vetly.chm".
    void put(const QString& path, const QByteArray& bytes) const
    {
        const QString file = m_root.path() + path;
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file));
    }
    void remove(const QString& path) const { QFile::remove(m_root.path() + path); }

private:
    QTemporaryDir m_root;
    QProcess m_proc;
    int m_port = 0;
};
