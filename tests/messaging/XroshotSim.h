#pragma once
#include "LoopbackPeer.h"
// The messaging gateway, played by tools/xroshot-sim.py on loopback. The
// target that includes this defines VETLY_XROSHOT_SIM as the script's path.
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStringList>
#include <QTest>

class XroshotSim {
public:
    static bool available() { return QFileInfo::exists(QStringLiteral("/usr/bin/python3")); }

    // Extra options such as "--account", "id:pw:2:23:1000" (see the script).
    explicit XroshotSim(const QStringList& options = {}, const QString& scheme = QStringLiteral("http"))
        : m_scheme(scheme)
    {
        const QStringList args{QStringLiteral(VETLY_XROSHOT_SIM), QStringLiteral("--base"), base()};
        m_port = startLoopbackPeer(m_proc, args + options, "messaging simulator");
    }
    ~XroshotSim()
    {
        m_proc.kill();
        m_proc.waitForFinished(5000);
    }

    static QString base() { return QStringLiteral("/vetly/v1"); }
    // The gateway address for XroshotSettings::serviceUrl.
    QString url() const { return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_scheme).arg(m_port).arg(base()); }

    // Changes how the next requests are answered: {"failNext": 4, "code": 3}...
    void control(const QJsonObject& what) { ask("POST", "/_control", QJsonDocument(what).toJson()); }
    void forgetReceived() { ask("POST", "/_reset", "{}"); }
    // Every request so far: method, target, headers, body (text).
    QJsonArray received() { return QJsonDocument::fromJson(ask("GET", "/_received", QByteArray())).array(); }
    // Each account's "balance" and number of "batches" taken, by id.
    QJsonObject accounts() { return QJsonDocument::fromJson(ask("GET", "/_accounts", QByteArray())).object(); }
    // The received requests to one call ("submit", "results"...).
    QList<QJsonObject> receivedAt(const QString& call)
    {
        QList<QJsonObject> out;
        const QString path = base() + "/" + call;
        for (const QJsonValue& v : received()) {
            const QJsonObject o = v.toObject();
            const QString target = o.value("target").toString();
            if (target == path || target.startsWith(path + "?"))
                out << o;
        }
        return out;
    }

private:
    // Control and inspection always go over plain HTTP or the test's own TLS
    // set-up; a test that needs them over TLS trusts the certificate first.
    QByteArray ask(const QByteArray& method, const QString& path, const QByteArray& body)
    {
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(m_scheme).arg(m_port).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply* reply = net.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray answer = reply->readAll();
        if (reply->error() != QNetworkReply::NoError)
            qFatal("the messaging simulator did not answer %s: %s", qPrintable(path), qPrintable(reply->errorString()));
        delete reply;
        return answer;
    }

    QString m_scheme;
    QProcess m_proc;
    int m_port = 0;
};
