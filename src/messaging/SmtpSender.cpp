#include "messaging/SmtpSender.h"

#include <QDateTime>
#include <QPointer>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTimer>

#include <curl/curl.h>
#include <mutex>

namespace messaging {

struct SmtpSender::Connection {
    int index = 0;
    SmtpSender* owner = nullptr;
    CURL* easy = nullptr;
    curl_slist* recipients = nullptr;
    bool running = false;
    QString address;            // of the message in flight
    QByteArray message;
    qsizetype sent = 0;         // bytes of `message` handed to curl
    int attempt = 0;
    bool lastFailed = false;
    qint64 finished = 0;
    // Reading the protocol.
    QByteArray partialIn, partialOut;
    QByteArray lastVerb;        // of the last command sent
    bool greeted = false;
    bool inAuth = false;        // between AUTH and its final reply
    bool inData = false;        // after 354: the next reply ends the message
    QStringList replyLines;
    int failCode = 0;           // the last refusal of this transfer
    QString failText;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

CURLM* multiOf(void* m) { return static_cast<CURLM*>(m); }

QString lineText(const QByteArray& line)
{
    return QString::fromUtf8(line).trimmed();
}

} // namespace

// curl's C callbacks, forwarding to the sender.
struct CurlCallbacks {
    static int socket(CURL*, curl_socket_t s, int what, void* userp, void*)
    {
        static_cast<SmtpSender*>(userp)->watchSocket(qintptr(s), what);
        return 0;
    }
    static int timer(CURLM*, long ms, void* userp)
    {
        static_cast<SmtpSender*>(userp)->startTimer(ms);
        return 0;
    }
    static size_t read(char* buffer, size_t size, size_t count, void* userp)
    {
        auto* c = static_cast<SmtpSender::Connection*>(userp);
        const qsizetype n = qMin(qsizetype(size * count), c->message.size() - c->sent);
        memcpy(buffer, c->message.constData() + c->sent, size_t(n));
        c->sent += n;
        return size_t(n);
    }
    static void lines(QByteArray& partial, const char* data, size_t size,
                      const std::function<void(const QByteArray&)>& each)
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
    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* userp)
    {
        auto* c = static_cast<SmtpSender::Connection*>(userp);
        if (type == CURLINFO_HEADER_IN)
            lines(c->partialIn, data, size, [c](const QByteArray& l) { c->owner->serverLine(*c, l); });
        else if (type == CURLINFO_HEADER_OUT)
            lines(c->partialOut, data, size, [c](const QByteArray& l) { c->owner->clientLine(*c, l); });
        return 0;
    }
};

SmtpSender::SmtpSender(QObject* parent) : MailSender(parent), m_slots(5)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    for (int i = 0; i < m_slots.size(); ++i) {
        auto c = std::make_unique<Connection>();
        c->index = i;
        c->owner = this;
        m_connections.push_back(std::move(c));
    }
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { drive(CURL_SOCKET_TIMEOUT, 0); });

    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &CurlCallbacks::socket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &CurlCallbacks::timer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    m_multi = multi;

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
    for (auto& c : m_connections) {
        abort(*c);
        if (c->easy)
            curl_easy_cleanup(c->easy);
        curl_slist_free_all(c->recipients);
    }
    curl_multi_cleanup(multiOf(m_multi));
    for (const Watch& w : std::as_const(m_watches)) {
        delete w.read;
        delete w.write;
    }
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
    for (auto& c : m_connections) {
        abort(*c);
        c->attempt = 0;
        c->lastFailed = false;
        c->finished = 0;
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
    if (connection < 0 || connection >= int(m_connections.size()))
        return;
    Connection& c = *m_connections[size_t(connection)];
    const QString address = m_slots[connection].trimmed();
    if (address.isEmpty())
        return;
    abort(c);
    if (c.lastFailed) {
        ++c.attempt;
        post([this, connection, retryKind] { emit retrying(connection, retryKind); });
    } else {
        c.attempt = 1;
    }

    c.address = address;
    c.message = m_message.forRecipient(address, QDateTime::currentDateTime());
    c.sent = 0;
    c.partialIn.clear();
    c.partialOut.clear();
    c.lastVerb.clear();
    c.greeted = c.inAuth = c.inData = false;
    c.replyLines.clear();
    c.failCode = 0;
    c.failText.clear();
    c.errorBuffer[0] = 0;

    if (!c.easy)
        c.easy = curl_easy_init();
    CURL* e = c.easy;
    curl_easy_reset(e);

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
    curl_slist_free_all(c.recipients);
    c.recipients = curl_slist_append(nullptr, ('<' + address.toUtf8() + '>').constData());
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT, c.recipients);
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &CurlCallbacks::read);
    curl_easy_setopt(e, CURLOPT_READDATA, &c);
    curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(c.message.size()));
    if (m_settings.timeoutSeconds > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT, long(m_settings.timeoutSeconds));
    // One message per connection: every message meets a fresh greeting, and
    // a refusal never leaves a half-open transaction for the next one.
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, c.errorBuffer);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);   // the debug callback only runs when verbose
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &CurlCallbacks::debug);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, &c);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &c);

    c.running = true;
    curl_multi_add_handle(multiOf(m_multi), e);
    scheduleFlush();
}

void SmtpSender::abort(Connection& c)
{
    if (!c.running)
        return;
    c.running = false;
    curl_multi_remove_handle(multiOf(m_multi), c.easy);
}

void SmtpSender::stop(int connection)
{
    if (connection >= 0 && connection < int(m_connections.size()))
        abort(*m_connections[size_t(connection)]);
    scheduleFlush();   // closing may have logged a last line
}

void SmtpSender::reset(int connection)
{
    if (connection < 0 || connection >= int(m_connections.size()))
        return;
    Connection& c = *m_connections[size_t(connection)];
    abort(c);
    c.attempt = 0;
    c.lastFailed = false;
    c.address.clear();
}

qint64 SmtpSender::counter(int connection) const
{
    return connection >= 0 && connection < int(m_connections.size())
        ? m_connections[size_t(connection)]->finished : 0;
}

void SmtpSender::stopAll()
{
    for (auto& c : m_connections)
        abort(*c);
    post([this] { emit finished(); });
    scheduleFlush();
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

void SmtpSender::watchSocket(qintptr socket, int what)
{
    Watch& w = m_watches[socket];
    if (what == CURL_POLL_REMOVE) {
        for (QSocketNotifier* n : {w.read, w.write})
            if (n) {
                n->setEnabled(false);
                n->deleteLater();   // it may be the one whose signal is running
            }
        m_watches.remove(socket);
        return;
    }
    auto make = [this, socket](QSocketNotifier::Type type, int event) {
        auto* n = new QSocketNotifier(socket, type, this);
        connect(n, &QSocketNotifier::activated, this, [this, socket, event] { drive(socket, event); });
        return n;
    };
    if (!w.read)
        w.read = make(QSocketNotifier::Read, CURL_CSELECT_IN);
    if (!w.write)
        w.write = make(QSocketNotifier::Write, CURL_CSELECT_OUT);
    w.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    w.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void SmtpSender::startTimer(long milliseconds)
{
    if (milliseconds < 0)
        m_timer->stop();
    else
        m_timer->start(int(milliseconds));
}

void SmtpSender::drive(qintptr socket, int events)
{
    int running = 0;
    curl_multi_socket_action(multiOf(m_multi), curl_socket_t(socket), events, &running);
    collectFinished();
    flush();
}

void SmtpSender::collectFinished()
{
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multiOf(m_multi), &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        Connection* c = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &c);
        const CURLcode result = msg->data.result;
        if (!c || !c->running)
            continue;
        c->running = false;
        curl_multi_remove_handle(multiOf(m_multi), c->easy);
        ++c->finished;
        const int n = c->index;
        const int attempt = c->attempt;
        const QString address = c->address;
        if (result == CURLE_OK) {
            c->lastFailed = false;
            post([this, n, attempt, address] {
                emit processed(n, attempt, -1, 0, address);
                emit closedAfterMessage(n);
            });
            continue;
        }
        c->lastFailed = true;
        int error;
        QString text;
        if (c->failCode) {
            error = c->failCode;
            text = c->failText;
        } else {
            error = 10000 + int(result);
            text = c->errorBuffer[0] ? QString::fromUtf8(c->errorBuffer)
                                     : QString::fromUtf8(curl_easy_strerror(result));
        }
        post([this, n, attempt, error, text, address] {
            // Set as the event goes out, so errorText() answers for this very
            // failure even when another connection met the same code since.
            m_errorTexts.insert(error, text);
            emit processed(n, attempt, -1, error, address);
        });
    }
}

void SmtpSender::serverLine(Connection& c, const QByteArray& line)
{
    const int n = c.index;
    const QString shown = QStringLiteral("S: ") + lineText(line);
    post([this, n, shown] { emit protocolMessage(n, shown); });

    const bool coded = line.size() >= 3 && isdigit(uchar(line[0])) && isdigit(uchar(line[1])) && isdigit(uchar(line[2]));
    if (!coded)
        return;
    c.replyLines << lineText(line.mid(4));
    if (line.size() > 3 && line[3] == '-')
        return;   // more lines of this reply follow
    const int code = line.left(3).toInt();
    const QString text = c.replyLines.join(QLatin1Char(' '));
    c.replyLines.clear();

    if (!c.greeted) {
        c.greeted = true;
        if (code == 220)
            post([this, n] { emit connected(n); });
    } else if (c.inAuth && code != 334) {
        c.inAuth = false;
    }
    if (code == 354) {
        c.inData = true;
    } else if (c.inData) {
        c.inData = false;
        if (code == 250)
            post([this, n] { emit messageSent(n); });
    } else if (code == 250 && c.lastVerb == "MAIL") {
        post([this, n] { emit senderAccepted(n); });
    } else if ((code == 250 || code == 251) && c.lastVerb == "RCPT") {
        post([this, n] { emit recipientAccepted(n); });
    }

    // The reply that ends a failed transfer is its last refusal; a later
    // acceptance (HELO after a refused EHLO) clears it. QUIT's answer comes
    // after the outcome and says nothing about it.
    if (c.lastVerb != "QUIT") {
        if (code >= 400) {
            c.failCode = code;
            c.failText = text;
        } else {
            c.failCode = 0;
            c.failText.clear();
        }
    }
}

void SmtpSender::clientLine(Connection& c, const QByteArray& line)
{
    QByteArray shown = line;
    if (c.inAuth) {
        shown = "***";   // the login name and password, base64
    } else {
        const qsizetype space = line.indexOf(' ');
        const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
        if (verb == "AUTH") {
            c.inAuth = true;
            const QList<QByteArray> words = line.split(' ');
            shown = words.size() > 2 ? words[0] + ' ' + words[1] + " ***" : line;
        }
        if (line != ".")
            c.lastVerb = verb;
    }
    const int n = c.index;
    const QString text = QStringLiteral("C: ") + lineText(shown);
    post([this, n, text] { emit protocolMessage(n, text); });
}

void SmtpSender::post(std::function<void()> event)
{
    m_events.push_back(std::move(event));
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
    // One event at a time, never from inside curl nor inside a handler: a
    // handler that opens a dialog lets further events wait until it returns.
    if (m_flushing)
        return;
    m_flushing = true;
    QPointer<SmtpSender> alive(this);
    while (!m_events.empty()) {
        std::function<void()> event = std::move(m_events.front());
        m_events.pop_front();
        event();
        if (!alive)
            return;
    }
    m_flushing = false;
}

} // namespace messaging
