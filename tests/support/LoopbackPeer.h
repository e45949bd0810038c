#pragma once
// A test peer written in Python (a web, mail or messaging server) started on
// 127.0.0.1: it prints "PORT <n>" once it listens.
#include <QProcess>
#include <QStringList>

// Starts /usr/bin/python3 with args in proc and gives the port it listens on;
// what names the peer in the failure message.
inline int startLoopbackPeer(QProcess& proc, const QStringList& args, const char* what)
{
    proc.setProgram(QStringLiteral("/usr/bin/python3"));
    proc.setArguments(args);
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc.start();
    if (!proc.waitForStarted(10000))
        qFatal("the %s did not start", what);
    while (!proc.canReadLine())
        if (!proc.waitForReadyRead(10000))
            qFatal("the %s told no port", what);
    const QByteArray line = proc.readLine().trimmed();
    if (!line.startsWith("PORT "))
        qFatal("the %s said %s", what, line.constData());
    return line.mid(5).toInt();
}
