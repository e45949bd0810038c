#pragma once
#include "maintenance/DownloadReply.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryFile>
#include <QUrl>
#include <memory>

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

// A work file for a body on its way to target: hidden, in target's folder
// so the finished file is renamed into place, and removed unless installed.
// Null with the reason when the folder takes no file.
std::unique_ptr<QTemporaryFile> workFileFor(const QString& target, QString* why = nullptr);
// A work file for a body that is read, not kept (the temporary folder).
std::unique_ptr<QTemporaryFile> scratchFile(QString* why = nullptr);

// Puts a finished work file in place of target: flushed to the disk, then
// renamed over any older file. False with the reason when it could not; an
// older file of that name is then untouched.
bool install(QTemporaryFile& work, const QString& target, QString* why = nullptr);

// One GET over Qt Network, the body written to a work file as it arrives
// and never past a ceiling. Redirects are not followed: the server's 302
// comes back as an error naming it, and so does any answer but 2xx, whose
// body is not taken.
class Fetch : public QObject {
    Q_OBJECT
public:
    explicit Fetch(QObject* parent = nullptr);
    ~Fetch() override;

    // sink receives the body; it must outlive the fetch or its next get().
    void get(const QUrl& url, QIODevice* sink, qint64 ceiling);
    bool running() const { return m_reply != nullptr; }
    void abort();
    // What came of the last get(): its length, whether it stopped at the ceiling.
    const Reply& reply() const { return m_body; }

Q_SIGNALS:
    // What the client reports it is doing ("Connecting to host:port.").
    void status(const QString& text);
    // The request as sent and the response head as received, "\n"-separated.
    void sent(const QString& lines);
    void received(const QString& lines);
    // The response head arrived; length is the announced body length, -1 when none.
    void started(qint64 length);
    void progress(qint64 received, qint64 length, qint64 elapsedMs);
    // ok: a 2xx answer whose body came whole into the sink. Otherwise error
    // holds the client's or the server's error text ("HTTP/1.1 404 Not Found").
    // Always after the call that caused it has returned.
    void finished(bool ok, const QString& error);

private:
    void headArrived();
    void readBody();
    void done();
    // Ends the transfer early with error.
    void stop(const QString& error);

    QNetworkAccessManager* m_net;
    QPointer<QNetworkReply> m_reply;
    Reply m_body{nullptr, 0};
    bool m_head = false;
    quint64 m_generation = 0;   // of the last get(): an early end of an older one is dropped
    QElapsedTimer m_clock;
};

} // namespace download
