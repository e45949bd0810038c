#include "maintenance/Download.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "base/uCommon.h"
#include "maintenance/FileSync.h"
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <algorithm>

namespace download {

QString defaultServerAddress() { return QStringLiteral("https://www.vetly.co.kr"); }

QString serverAddress()
{
    const IniFile ini(ProgramDir::file(QStringLiteral("Vetly.ini")));
    const QString s = ini.readString(QStringLiteral("Download"), QStringLiteral("Server")).trimmed();
    return s.isEmpty() ? defaultServerAddress() : s;
}

QUrl urlFor(const QString& server, const QString& path)
{
    QString base = server.trimmed();
    // A bare host name is taken as the secure address of that host.
    if (!base.contains(QLatin1String("://")))
        base.prepend(QLatin1String("https://"));
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + path);
}

QString utilityFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("vtutil.exe");
#else
    return QStringLiteral("vtutil");
#endif
}

QString progressText(qint64 received, qint64 maximum, qint64 elapsedMs)
{
    // A first piece within the same millisecond would divide by zero.
    const double seconds = double(std::max<qint64>(elapsedMs, 1)) / 1000.0;
    const double speed = double(received) / 1024.0 / seconds;
    QString text = QStringLiteral("Download Speed ") + common::FormatFloat(QStringLiteral("0.00"), speed)
                   + QStringLiteral(" KB/s");
    if (speed > 0 && maximum > 0) {
        const qint64 left = qint64(double(std::max<qint64>(maximum - received, 0)) / 1024.0 / speed);
        text += QStringLiteral("; 남은 시간 : ")
                + QString::asprintf("%2d:%2d:%2d", int(left / 3600), int(left % 3600 / 60), int(left % 60));
    }
    return text;
}

bool saveWhole(const QString& path, const QByteArray& bytes, QString* why)
{
    auto fail = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (QFileInfo(path).isDir())
        return fail(QStringLiteral("%1\r같은 이름의 폴더가 있습니다.").arg(path));
    // Unbuffered, so a failed write (a full disk) is seen by the write itself
    // and the old file is kept.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(f.errorString());
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = f.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            const QString e = f.errorString();
            f.cancelWriting();
            return fail(e);
        }
        done += n;
    }
    if (!filesync::device(f)) {
        f.cancelWriting();
        return fail(QStringLiteral("%1\r디스크에 기록할 수 없습니다.").arg(path));
    }
    if (!f.commit())
        return fail(f.errorString());
    filesync::folder(QFileInfo(path).absolutePath());
    return true;
}

// ---- Fetch -------------------------------------------------------------------

Fetch::Fetch(QObject* parent) : QObject(parent), m_net(new QNetworkAccessManager(this)) {}

Fetch::~Fetch() { abort(); }

void Fetch::abort()
{
    if (QNetworkReply* r = m_reply) {
        m_reply = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
}

void Fetch::get(const QUrl& url)
{
    abort();
    m_body.clear();
    m_length = -1;
    m_head = false;
    m_clock.start();

    QNetworkRequest req(url);
    // A redirect is the server's answer, shown as it is, never followed.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    const QByteArray agent = QByteArrayLiteral("Vetly/") + QByteArrayLiteral(VETLY_VERSION_TEXT);
    req.setHeader(QNetworkRequest::UserAgentHeader, agent);

    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    emit status(QStringLiteral("Connecting to %1:%2.").arg(url.host()).arg(port));
    QString path = url.path(QUrl::FullyEncoded);
    if (url.hasQuery())
        path += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    emit sent(QStringLiteral("GET %1 HTTP/1.1\nHost: %2\nUser-Agent: %3\nAccept: */*")
                  .arg(path.isEmpty() ? QStringLiteral("/") : path, url.authority(), QString::fromLatin1(agent)));

    QNetworkReply* r = m_net->get(req);
    m_reply = r;
    connect(r, &QNetworkReply::encrypted, this, [this] { emit status(QStringLiteral("Encrypted.")); });
    connect(r, &QNetworkReply::metaDataChanged, this, &Fetch::headArrived);
    connect(r, &QIODevice::readyRead, this, [this] {
        if (!m_reply)
            return;
        if (!m_head)
            headArrived();
        m_body += m_reply->readAll();
        emit progress(m_body.size(), m_length, m_clock.elapsed());
    });
    connect(r, &QNetworkReply::finished, this, &Fetch::done);
}

void Fetch::headArrived()
{
    if (m_head || !m_reply)
        return;
    const QVariant code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid())
        return;
    m_head = true;
    emit status(QStringLiteral("Connected."));
    QStringList lines{QStringLiteral("HTTP/1.1 %1 %2")
                          .arg(code.toInt())
                          .arg(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())};
    for (const auto& [name, value] : m_reply->rawHeaderPairs())
        lines << QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value);
    emit received(lines.join(QLatin1Char('\n')));
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    m_length = known && m_reply->hasRawHeader("Content-Length") ? length : -1;
    // The start of the body is noted here, so the speed counts the transfer only.
    m_clock.start();
    emit started(m_length);
}

void Fetch::done()
{
    QNetworkReply* r = m_reply;
    if (!r)
        return;
    m_reply = nullptr;
    r->deleteLater();
    if (!m_head)
        headArrived();
    m_body += r->readAll();

    const QVariant code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QString error;
    if (code.isValid() && (code.toInt() < 200 || code.toInt() > 299)) {
        error = QStringLiteral("HTTP/1.1 %1 %2")
                    .arg(code.toInt())
                    .arg(r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        const QByteArray location = r->rawHeader("Location");
        if (!location.isEmpty())
            error += QStringLiteral("\rLocation: ") + QString::fromLatin1(location);
    } else if (r->error() != QNetworkReply::NoError) {
        error = r->errorString();
    } else if (!code.isValid()) {
        error = QStringLiteral("응답이 HTTP가 아닙니다.");
    } else if (m_length >= 0 && m_body.size() != m_length) {
        // The connection ended before the announced length.
        error = QStringLiteral("Connection closed gracefully. (%1 / %2 bytes)").arg(m_body.size()).arg(m_length);
    }
    emit status(QStringLiteral("Disconnected."));
    const QByteArray body = error.isEmpty() ? m_body : QByteArray();
    m_body.clear();
    emit finished(error.isEmpty(), body, error);
}

} // namespace download
