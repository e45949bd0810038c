#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;


// Fetching one file from the maker's web server, and keeping it only when it
// arrived whole: the help file, the update utility and the postal directory.
namespace download {

// The maker's server: "[Download] Server" in Vetly.ini, an address such as
// "https://www.vetly.co.kr" (a folder after the host is kept, so a mirror may
// serve from one). Blank or missing gives the default.
QString serverAddress();
QString defaultServerAddress();
// The server address joined with a path of ours ("/help/vetly.chm").
QUrl urlFor(const QString& server, const QString& path);

// The update utility's file name on this platform ("vtutil.exe" on Windows).
QString utilityFileName();

// Panel 2 while the body arrives: "Download Speed 12.34 KB/s; 남은 시간 :  0: 1: 5".
// maximum is the announced length (0 when none); the remaining time is left
// out while the speed is still zero.
QString progressText(qint64 received, qint64 maximum, qint64 elapsedMs);

// Writes bytes to path as a whole: a temporary file beside it, every write
// checked, flushed to the disk, then renamed over any older file. False with
// the reason when it could not; an older file of that name is then untouched.
bool saveWhole(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// One GET over Qt Network, the body kept in memory. Redirects are not
// followed: the server's 302 comes back as an error naming it.
class Fetch : public QObject {
    Q_OBJECT
public:
    explicit Fetch(QObject* parent = nullptr);
    ~Fetch() override;

    void get(const QUrl& url);
    bool running() const { return m_reply != nullptr; }
    void abort();

Q_SIGNALS:
    // What the client reports it is doing ("Connecting to host:port.").
    void status(const QString& text);
    // The request as sent and the response head as received, "\n"-separated.
    void sent(const QString& lines);
    void received(const QString& lines);
    // The response head arrived; length is the announced body length, -1 when none.
    void started(qint64 length);
    void progress(qint64 received, qint64 length, qint64 elapsedMs);
    // ok: a 2xx answer whose body came whole. Otherwise error holds the
    // client's or the server's error text ("HTTP/1.1 404 Not Found").
    void finished(bool ok, const QByteArray& body, const QString& error);

private:
    void headArrived();
    void done();

    QNetworkAccessManager* m_net;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    qint64 m_length = -1;
    bool m_head = false;
    QElapsedTimer m_clock;
};

} // namespace download
