/*
 * Fetches one URL at a time into a device the caller supplies, and puts a completed work file
 * under its final name. Fetch runs on the reply's signals: the status and headers are judged
 * first, then the body is passed piece by piece to m_body, which can refuse it, and finished
 * closes the run. A non-null m_reply marks the transfer in progress; the handlers return when it
 * is null, so clearing it is how a transfer is given up. Installing is separate and needs a work
 * file on the target's file system.
 */
#include "maintenance/Download.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "maintenance/FileSync.h"
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QDir>
#include <filesystem>
#include <system_error>

namespace download {

QString defaultServerAddress() { return QStringLiteral("https://www.vetly.co.kr"); }

QString serverAddress()
{
    const IniFile ini(ProgramDir::file(QStringLiteral("Vetly.ini")));
    const QString s = ini.readString(QStringLiteral("Download"), QStringLiteral("Server")).trimmed();
    // An entry that is blank after trimming counts as not set.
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

// The work file sits in the target's own folder so that install can rename it within one file
// system. For "/data/vtutil" the template is "/data/.vtutil.XXXXXX.part". Returns null when it
// cannot be opened, with the reason in why if one was passed; otherwise the returned object
// removes the file when it goes.
std::unique_ptr<QTemporaryFile> workFileFor(const QString& target, QString* why)
{
    const QFileInfo t(target);
    auto f = std::make_unique<QTemporaryFile>(t.absolutePath() + QStringLiteral("/.") + t.fileName()
                                              + QStringLiteral(".XXXXXX.part"));
    if (!f->open()) {
        if (why)
            *why = QStringLiteral("%1\r%2").arg(t.absolutePath(), f->errorString());
        return nullptr;
    }
    return f;
}

// The temporary folder may be on another file system than a target, so this suits content that is
// read and dropped, not installed.
std::unique_ptr<QTemporaryFile> scratchFile(QString* why)
{
    auto f = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/vetly-download.XXXXXX"));
    if (!f->open()) {
        if (why)
            *why = QStringLiteral("%1\r%2").arg(QDir::tempPath(), f->errorString());
        return nullptr;
    }
    return f;
}

bool install(QTemporaryFile& work, const QString& target, QString* why)
{
    auto fail = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (QFileInfo(target).isDir())
        return fail(QStringLiteral("%1\r같은 이름의 폴더가 있습니다.").arg(target));
    // The content goes to disk before the rename, so a crash cannot leave the target's name on a
    // file whose data was never written.
    if (!filesync::device(work))
        return fail(QStringLiteral("%1\r디스크에 기록할 수 없습니다.").arg(target));
    // The kept file gets the older one's permissions, or a plain file's
    // (the work file was made for this user alone).
    work.setPermissions(QFileInfo::exists(target) ? QFile::permissions(target)
                                                  : QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ReadUser | QFileDevice::WriteUser
                                                        | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString from = work.fileName();
    // Closed first: Windows renames no open file. The work file stays on the
    // disk until the object goes, which removes it unless it was installed.
    work.close();
    // This rename replaces an existing target, which QFile::rename refuses to do; the error code
    // form reports failure without throwing.
    std::error_code error;
#ifdef Q_OS_WIN
    std::filesystem::rename(from.toStdWString(), target.toStdWString(), error);
#else
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(target).toStdString(), error);
#endif
    if (error)
        return fail(QStringLiteral("%1\r%2").arg(target, QString::fromLocal8Bit(error.message().c_str())));
    work.setAutoRemove(false);
    // Records the new name in the folder too; the result is not looked at, since the target is
    // already in place.
    filesync::folder(QFileInfo(target).absolutePath());
    return true;
}

// ---- Fetch -------------------------------------------------------------------

Fetch::Fetch(QObject* parent) : QObject(parent), m_net(new QNetworkAccessManager(this)) {}

Fetch::~Fetch() { abort(); }

// Drops the transfer in progress without a finished signal. The reply is forgotten and
// disconnected before its own abort, which emits finished at once and would otherwise run done().
void Fetch::abort()
{
    if (QNetworkReply* r = m_reply) {
        m_reply = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
}

void Fetch::get(const QUrl& url, QIODevice* sink, qint64 ceiling)
{
    abort();
    // A finished signal that stop() queued for the previous request carries the old number and is
    // dropped.
    ++m_generation;
    m_body = Reply(sink, ceiling);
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
    // The client holds no more than this before we take it, so a fast server
    // cannot fill the memory while the work file is written.
    r->setReadBufferSize(256 * 1024);
    connect(r, &QNetworkReply::encrypted, this, [this] { emit status(QStringLiteral("Encrypted.")); });
    connect(r, &QNetworkReply::metaDataChanged, this, &Fetch::headArrived);
    connect(r, &QIODevice::readyRead, this, &Fetch::readBody);
    connect(r, &QNetworkReply::finished, this, &Fetch::done);
}

// Ends the transfer with an error. Clearing m_reply here makes the handlers still on the stack
// return, while the reply itself lives until the event loop runs again.
void Fetch::stop(const QString& error)
{
    // Called from the reply's own signals: it is aborted once they returned.
    if (QNetworkReply* r = m_reply) {
        m_reply = nullptr;
        r->disconnect(this);
        QMetaObject::invokeMethod(
            r,
            [r] {
                r->abort();
                r->deleteLater();
            },
            Qt::QueuedConnection);
    }
    emit status(QStringLiteral("Disconnected."));
    // Not from inside the reply's own signal: the receiver may open a box.
    QMetaObject::invokeMethod(
        this,
        [this, error, generation = m_generation] {
            // Silent if get() has been called since, because the receiver would take the old error
            // for the new request's result.
            if (generation == m_generation && !m_reply)
                emit finished(false, error);
        },
        Qt::QueuedConnection);
}

void Fetch::headArrived()
{
    // The reply can announce metadata more than once, and readBody() calls this too; m_head lets
    // the head be handled once per request.
    if (m_head || !m_reply)
        return;
    const QVariant code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status yet: m_head stays false, so a later call tries again.
    if (!code.isValid())
        return;
    m_head = true;
    emit status(QStringLiteral("Connected."));
    const QString statusLine = QStringLiteral("HTTP/1.1 %1 %2")
                                   .arg(code.toInt())
                                   .arg(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    QStringList lines{statusLine};
    for (const auto& [name, value] : m_reply->rawHeaderPairs())
        lines << QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value);
    emit received(lines.join(QLatin1Char('\n')));

    // Redirects end here as well: a 302 fails with its status line, followed by the Location it
    // names.
    if (code.toInt() < 200 || code.toInt() > 299) {
        // Only the head is wanted of an answer that is not the file.
        QString error = statusLine;
        const QByteArray location = m_reply->rawHeader("Location");
        if (!location.isEmpty())
            error += QStringLiteral("\rLocation: ") + QString::fromLatin1(location);
        stop(error);
        return;
    }
    const qint64 length = announcedLength(m_reply->rawHeader("Content-Length"));
    // The announced length is put to m_body before any of the body is read, so a refusal costs no
    // transfer.
    if (!m_body.head(length)) {
        stop(m_body.error());
        return;
    }
    // The start of the body is noted here, so the speed counts the transfer only.
    m_clock.start();
    emit started(m_body.length());
}

void Fetch::readBody()
{
    if (!m_reply)
        return;
    if (!m_head)
        headArrived();
    // headArrived() may just have stopped the transfer, which leaves no reply to read from.
    if (!m_reply)
        return;
    char buffer[64 * 1024];
    qint64 n;
    while ((n = m_reply->read(buffer, sizeof buffer)) > 0) {
        if (!m_body.piece(buffer, n)) {
            stop(m_body.error());
            return;
        }
    }
    // Reported once per batch of reads, not for each 64 KB piece.
    emit progress(m_body.received(), m_body.length(), m_clock.elapsed());
}

void Fetch::done()
{
    if (!m_reply)
        return;
    // Takes the bytes still buffered before judging the result. If they are refused, stop() has
    // cleared m_reply and queued its own finished, so the check below prevents a second one.
    readBody();
    QNetworkReply* r = m_reply;
    if (!r)
        return;
    // Cleared before finished is emitted, so a receiver can start the next get() from its handler
    // without touching this reply.
    m_reply = nullptr;
    r->disconnect(this);
    r->deleteLater();

    QString error;
    if (r->error() != QNetworkReply::NoError) {
        error = r->errorString();
    } else if (!r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        error = QStringLiteral("응답이 HTTP가 아닙니다.");
    } else {
        // Only a reply without a network error gets this closing check; success means m_body has
        // no error after it.
        m_body.end();
        error = m_body.error();
    }
    emit status(QStringLiteral("Disconnected."));
    emit finished(error.isEmpty(), error);
}

} // namespace download
