#pragma once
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
        m_proc.setProgram(QStringLiteral("/usr/bin/python3"));
        m_proc.setArguments({QStringLiteral(VETLY_DOWNLOAD_SERVER), m_root.path()});
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start();
        if (!m_proc.waitForStarted(10000))
            qFatal("the download server did not start");
        while (!m_proc.canReadLine())
            if (!m_proc.waitForReadyRead(10000))
                qFatal("the download server told no port");
        const QByteArray line = m_proc.readLine().trimmed();
        if (!line.startsWith("PORT "))
            qFatal("the download server said %s", line.constData());
        m_port = line.mid(5).toInt();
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
