#include "messaging/SmtpSender.h"
#include "base/Clock.h"

#include <algorithm>

#include <QPointer>
#include <QSysInfo>

#include <atomic>
#include <chrono>
#include <curl/curl.h>
#include <mutex>

namespace messaging {

// One message on its way, shared by the sender and the thread running it.
// The thread alone touches the curl handle and the protocol state.
struct SmtpSender::Transfer {
    SmtpSender* owner = nullptr;   // only to post events to its thread
    int connection = 0;
    quint64 generation = 0;
    std::atomic<bool> abort{false};
    std::atomic<bool> ended{false};
    // The connection's time-out for this address, on the steady clock.
    std::chrono::steady_clock::time_point deadline;
    int timeoutSeconds = 0;
    bool timedOut = false;          // the deadline passed (the thread's own)

    CURL* easy = nullptr;
    curl_slist* recipients = nullptr;
    QByteArray message;
    qsizetype sent = 0;             // bytes of `message` handed to curl

    QByteArray partialIn, partialOut;
    QByteArray lastVerb;            // of the last command sent
    bool greeted = false;
    bool inAuth = false;            // between AUTH and its final reply
    bool inData = false;            // after 354: the next reply ends the message
    QStringList replyLines;
    int failCode = 0;               // the last refusal of this transfer
    QString failText;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(recipients);
    }

    void post(std::function<void()> emitIt)
    {
        SmtpSender* o = owner;
        const int n = connection;
        const quint64 g = generation;
        QMetaObject::invokeMethod(o, [o, n, g, emitIt = std::move(emitIt)] { o->arrive(n, g, emitIt); },
                                  Qt::QueuedConnection);
    }
};

namespace {

QString lineText(const QByteArray& line) { return QString::fromUtf8(line).trimmed(); }

void splitLines(QByteArray& partial, const char* data, size_t size, const std::function<void(const QByteArray&)>& each)
{
    partial.append(data, qsizetype(size));
    qsizetype end;
    while ((end = partial.indexOf('\n')) >= 0) {
        QByteArray line = partial.left(end);
        partial.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        each(line);
    }
}

} // namespace

// What runs on a transfer's thread: curl's callbacks and the protocol reading.
struct TransferThread {
    using Transfer = SmtpSender::Transfer;

    static size_t read(char* buffer, size_t size, size_t count, void* userp)
    {
        auto* t = static_cast<Transfer*>(userp);
        const qsizetype n = qMin(qsizetype(size * count), t->message.size() - t->sent);
        memcpy(buffer, t->message.constData() + t->sent, size_t(n));
        t->sent += n;
        return size_t(n);
    }

    // Curl calls this about once a second even while it waits for a reply,
    // which is how stop() ends a transfer stuck on a silent server, and how
    // the deadline holds where curl's own time-outs do not reach (the wait
    // for the answer to QUIT).
    static int progress(void* userp, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* t = static_cast<Transfer*>(userp);
        if (t->abort.load())
            return 1;
        if (std::chrono::steady_clock::now() >= t->deadline) {
            t->timedOut = true;
            return 1;
        }
        return 0;
    }

    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* userp)
    {
        auto* t = static_cast<Transfer*>(userp);
        if (type == CURLINFO_HEADER_IN)
            splitLines(t->partialIn, data, size, [t](const QByteArray& l) { serverLine(*t, l); });
        else if (type == CURLINFO_HEADER_OUT)
            splitLines(t->partialOut, data, size, [t](const QByteArray& l) { clientLine(*t, l); });
        return 0;
    }

    static void serverLine(Transfer& t, const QByteArray& line)
    {
        SmtpSender* o = t.owner;
        const int n = t.connection;
        const QString shown = QStringLiteral("S: ") + lineText(line);
        t.post([o, n, shown] { emit o->protocolMessage(n, shown); });

        const bool coded = line.size() >= 3 && isdigit(uchar(line[0])) && isdigit(uchar(line[1]))
            && isdigit(uchar(line[2]));
        if (!coded)
            return;
        t.replyLines << lineText(line.mid(4));
        if (line.size() > 3 && line[3] == '-')
            return;   // more lines of this reply follow
        const int code = line.left(3).toInt();
        const QString text = t.replyLines.join(QLatin1Char(' '));
        t.replyLines.clear();

        if (!t.greeted) {
            t.greeted = true;
            if (code == 220)
                t.post([o, n] { emit o->connected(n); });
        } else if (t.inAuth && code != 334) {
            t.inAuth = false;
        }
        if (code == 354) {
            t.inData = true;
        } else if (t.inData) {
            t.inData = false;
            if (code == 250)
                t.post([o, n] { emit o->messageSent(n); });
        } else if (code == 250 && t.lastVerb == "MAIL") {
            t.post([o, n] { emit o->senderAccepted(n); });
        } else if ((code == 250 || code == 251) && t.lastVerb == "RCPT") {
            t.post([o, n] { emit o->recipientAccepted(n); });
        }

        // The reply that ends a failed transfer is its last refusal; a later
        // acceptance (HELO after a refused EHLO) clears it. QUIT's answer
        // comes after the outcome and says nothing about it.
        if (t.lastVerb != "QUIT") {
            if (code >= 400) {
                t.failCode = code;
                t.failText = text;
            } else {
                t.failCode = 0;
                t.failText.clear();
            }
        }
    }

    static void clientLine(Transfer& t, const QByteArray& line)
    {
        QByteArray shown = line;
        if (t.inAuth) {
            shown = "***";   // the login name and the password, base64
        } else {
            const qsizetype space = line.indexOf(' ');
            const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
            if (verb == "AUTH") {
                t.inAuth = true;
                const QList<QByteArray> words = line.split(' ');
                shown = words.size() > 2 ? words[0] + ' ' + words[1] + " ***" : line;
            }
            if (line != ".")
                t.lastVerb = verb;
        }
        SmtpSender* o = t.owner;
        const int n = t.connection;
        const QString text = QStringLiteral("C: ") + lineText(shown);
        t.post([o, n, text] { emit o->protocolMessage(n, text); });
    }

    static void run(std::shared_ptr<Transfer> t)
    {
        const CURLcode result = curl_easy_perform(t->easy);
        int error = 0;
        QString text;
        if (result == CURLE_OPERATION_TIMEDOUT || (result == CURLE_ABORTED_BY_CALLBACK && t->timedOut)) {
            error = 10000 + int(CURLE_OPERATION_TIMEDOUT);
            text = SmtpSender::timeoutText(t->timeoutSeconds);
        } else if (result != CURLE_OK) {
            if (t->failCode) {
                error = t->failCode;
                text = t->failText;
            } else {
                error = 10000 + int(result);
                text = t->errorBuffer[0] ? QString::fromUtf8(t->errorBuffer)
                                         : QString::fromUtf8(curl_easy_strerror(result));
            }
        }
        SmtpSender* o = t->owner;
        const int n = t->connection;
        t->post([o, n, error, text] { o->transferDone(n, error, text); });
        t->ended = true;
    }
};

SmtpSender::SmtpSender(QObject* parent) : MailSender(parent), m_slots(5), m_connections(5)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    // EHLO names this computer; a name curl would refuse falls back.
    QByteArray host = QSysInfo::machineHostName().toLatin1();
    for (char ch : host)
        if (!(QChar::isLetterOrNumber(uchar(ch)) || ch == '-' || ch == '.')) {
            host.clear();
            break;
        }
    m_ehloName = host.isEmpty() ? QByteArrayLiteral("localhost") : host;
}

SmtpSender::~SmtpSender()
{
    // Every transfer notices its stop within about a second; none may post
    // to this object once it is gone.
    for (int n = 0; n < m_connections.size(); ++n)
        abort(n);
    for (auto& t : m_threads)
        t.second.join();
}

void SmtpSender::setSettings(const MailSettings& settings) { m_settings = settings; }

void SmtpSender::setRecipient(int connection, const QString& address)
{
    if (connection >= 0 && connection < m_slots.size())
        m_slots[connection] = address;
}

QString SmtpSender::recipient(int connection) const
{
    return connection >= 0 && connection < m_slots.size() ? m_slots[connection] : QString();
}

bool SmtpSender::start(QString* errorText)
{
    auto refuse = [errorText](const QString& text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    if (m_settings.host.trimmed().isEmpty())
        return refuse(QStringLiteral("SMTP 계정을 입력하세요."));
    if (m_settings.senderAddress.trimmed().isEmpty())
        return refuse(QStringLiteral("보내는 사람 메일 정보를 입력하세요."));
    MimeMessage message;
    QString why;
    if (!message.prepare(m_settings, &why))
        return refuse(why);
    m_message = message;

    m_errorTexts.clear();
    for (int n = 0; n < m_connections.size(); ++n) {
        abort(n);
        m_connections[n].attempt = 0;
        m_connections[n].lastFailed = false;
        m_connections[n].finished = 0;
    }
    const int count = qBound(1, m_settings.connections, int(m_connections.size()));
    for (int n = 0; n < count; ++n)
        if (!m_slots[n].trimmed().isEmpty())
            send(n);
    return true;
}

void SmtpSender::send(int connection) { transmit(connection, QStringLiteral("Normal")); }

void SmtpSender::retryNextExchanger(int connection) { transmit(connection, QStringLiteral("MX")); }

void SmtpSender::transmit(int connection, const QString& retryKind)
{
    if (connection < 0 || connection >= m_connections.size())
        return;
    const QString address = m_slots[connection].trimmed();
    if (address.isEmpty())
        return;
    abort(connection);
    reapThreads();
    Connection& c = m_connections[connection];
    const quint64 generation = ++c.generation;
    const bool again = c.lastFailed && c.address == address;
    c.address = address;
    if (c.lastFailed) {
        ++c.attempt;
        post(connection, generation, [this, connection, retryKind] { emit retrying(connection, retryKind); });
    } else {
        c.attempt = 1;
    }
    // The time-out is the connection's for this address, attempts included:
    // a silent server holds it up once, not once per attempt.
    const int timeout = m_settings.timeoutSeconds > 0 ? m_settings.timeoutSeconds : kDefaultTimeoutSeconds;
    if (!again)
        c.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(c.deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
        c.running = true;
        post(connection, generation, [this, connection, timeout] {
            transferDone(connection, 10000 + int(CURLE_OPERATION_TIMEDOUT), timeoutText(timeout));
        });
        return;
    }
    // The address goes into the RCPT command as it is: a blank, a bracket or
    // a control character would end it or start another command.
    const bool usable = std::none_of(address.cbegin(), address.cend(), [](QChar ch) {
        return ch.unicode() <= 0x20 || ch.unicode() == 0x7f || ch == QLatin1Char('<') || ch == QLatin1Char('>');
    });
    if (!usable) {
        c.running = true;
        post(connection, generation, [this, connection] {
            transferDone(connection, 501, QStringLiteral("받는 사람 주소가 올바르지 않습니다."));
        });
        return;
    }

    auto t = std::make_shared<Transfer>();
    t->owner = this;
    t->connection = connection;
    t->generation = generation;
    t->message = m_message.forRecipient(address, Clock::now());
    t->deadline = c.deadline;
    t->timeoutSeconds = timeout;
    t->easy = curl_easy_init();
    CURL* e = t->easy;

    QByteArray host = m_settings.host.trimmed().toUtf8();
    if (host.contains(':') && !host.startsWith('['))
        host = '[' + host + ']';
    const int port = m_settings.port > 0 ? m_settings.port : 25;
    // 465 is the port of SMTP inside TLS from the first byte.
    const QByteArray url = (port == 465 ? "smtps://" : "smtp://") + host + ':' + QByteArray::number(port) + '/' + m_ehloName;
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    if (!m_settings.user.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_USERNAME, m_settings.user.toUtf8().constData());
        curl_easy_setopt(e, CURLOPT_PASSWORD, m_settings.password.toUtf8().constData());
        curl_easy_setopt(e, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    const QByteArray from = '<' + m_settings.senderAddress.trimmed().toUtf8() + '>';
    curl_easy_setopt(e, CURLOPT_MAIL_FROM, from.constData());
    t->recipients = curl_slist_append(nullptr, ('<' + address.toUtf8() + '>').constData());
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT, t->recipients);
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &TransferThread::read);
    curl_easy_setopt(e, CURLOPT_READDATA, t.get());
    curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(t->message.size()));
    // Curl waits for each reply up to its own 120 seconds unless told; both
    // waits end with what is left of the connection's time-out.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(left));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(left));
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((left + 999) / 1000));
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &TransferThread::progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    // QUIT is then sent before curl returns, on the transfer's thread, and
    // each message meets a fresh greeting; a refusal never leaves a
    // half-open transaction for the next message.
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);   // the debug callback only runs when verbose
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &TransferThread::debug);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, t.get());

    c.transfer = t;
    c.running = true;
    m_threads.emplace_back(t, std::thread(&TransferThread::run, t));
    scheduleFlush();
}

void SmtpSender::abort(int connection)
{
    Connection& c = m_connections[connection];
    if (c.transfer)
        c.transfer->abort = true;
    c.transfer.reset();
    if (c.running) {
        c.running = false;
        ++c.generation;   // whatever it still reports is dropped
    }
}

void SmtpSender::stop(int connection)
{
    if (connection >= 0 && connection < m_connections.size())
        abort(connection);
}

void SmtpSender::reset(int connection)
{
    if (connection < 0 || connection >= m_connections.size())
        return;
    abort(connection);
    m_connections[connection].attempt = 0;
    m_connections[connection].lastFailed = false;
}

qint64 SmtpSender::counter(int connection) const
{
    return connection >= 0 && connection < m_connections.size() ? m_connections[connection].finished : 0;
}

void SmtpSender::stopAll()
{
    for (int n = 0; n < m_connections.size(); ++n)
        abort(n);
    post(-1, 0, [this] { emit finished(); });
}

QString SmtpSender::timeoutText(int seconds)
{
    return QStringLiteral("서버가 %1초 안에 응답하지 않았습니다.").arg(seconds);
}

QString SmtpSender::errorText(int error) const
{
    const auto it = m_errorTexts.constFind(error);
    if (it != m_errorTexts.constEnd())
        return *it;
    if (error > 10000)
        return QString::fromUtf8(curl_easy_strerror(CURLcode(error - 10000)));
    return QString();
}

void SmtpSender::transferDone(int connection, int error, const QString& text)
{
    Connection& c = m_connections[connection];
    c.running = false;
    c.transfer.reset();
    reapThreads();
    ++c.finished;
    const int attempt = c.attempt;
    const QString address = c.address;
    c.lastFailed = error != 0;
    if (error == 0) {
        emit processed(connection, attempt, -1, 0, address);
        emit closedAfterMessage(connection);
        return;
    }
    m_errorTexts.insert(error, text);
    emit processed(connection, attempt, -1, error, address);
}

void SmtpSender::arrive(int connection, quint64 generation, std::function<void()> emitIt)
{
    m_events.push_back({connection, generation, std::move(emitIt)});
    flush();
}

void SmtpSender::post(int connection, quint64 generation, std::function<void()> emitIt)
{
    m_events.push_back({connection, generation, std::move(emitIt)});
    scheduleFlush();
}

void SmtpSender::reapThreads()
{
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        if (it->first->ended) {
            it->second.join();   // past its last step: returns at once
            it = m_threads.erase(it);
        } else {
            ++it;
        }
    }
}

void SmtpSender::scheduleFlush()
{
    if (m_flushScheduled || m_events.empty())
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        m_flushScheduled = false;
        flush();
    }, Qt::QueuedConnection);
}

void SmtpSender::flush()
{
    // One event at a time and never inside a handler: a handler that opens a
    // dialog lets further events wait until it returns. An event of a
    // transfer stopped since is dropped.
    if (m_flushing)
        return;
    m_flushing = true;
    QPointer<SmtpSender> alive(this);
    while (!m_events.empty()) {
        Event e = std::move(m_events.front());
        m_events.pop_front();
        if (e.connection >= 0 && e.generation != m_connections[e.connection].generation)
            continue;
        e.emitIt();
        if (!alive)
            return;
    }
    m_flushing = false;
}

} // namespace messaging
