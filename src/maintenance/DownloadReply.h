#pragma once
#include <QByteArray>
#include <QString>

class QIODevice;

// How the download handles what the server sends, apart from the network:
// the announced length, each piece of the body on its way to the work file,
// the ceiling and the end. The server is not trusted for any of it: a length
// too large to hold, more bytes than announced, a body that never ends.
namespace download {

// The largest file each kind of download takes. Past it the download stops
// and nothing is replaced.
enum class Kind { Help, Utility, Postal, Proof };
qint64 ceiling(Kind kind);
// "64 MB" for a message.
QString sizeText(qint64 bytes);

// Panel 2 while the body arrives: "Download Speed 12.34 KB/s; 남은 시간 :  0: 1: 5".
// maximum is the announced length (0 when none); the remaining time is left
// out while the speed is still zero, and shown as at most 99:59:59.
QString progressText(qint64 received, qint64 maximum, qint64 elapsedMs);

// The announced length from the header's text: -1 when there is none or it
// is no plain decimal number; a number too large for qint64 gives the largest one.
qint64 announcedLength(const QByteArray& header);

// One body from the head to the end, written to sink as it arrives.
class Reply {
public:
    enum class State { Waiting, Receiving, Whole, Failed };

    Reply(QIODevice* sink, qint64 ceiling) : m_sink(sink), m_ceiling(ceiling) {}

    // The head: the length it announces (-1 none). False when the body is
    // not wanted (announced past the ceiling).
    bool head(qint64 length);
    // One piece of the body. False when the download must stop: past the
    // ceiling, past the announced length, or the work file refused it.
    bool piece(const char* data, qint64 size);
    // The transfer ended without an error of the network's.
    void end();

    State state() const { return m_state; }
    bool whole() const { return m_state == State::Whole; }
    // The body ended at the announced length; without a length the end of
    // the connection may as well have been a cut.
    bool provedWhole() const { return whole() && m_length >= 0; }
    bool tooLarge() const { return m_tooLarge; }
    qint64 received() const { return m_received; }
    qint64 length() const { return m_length; }
    qint64 ceilingBytes() const { return m_ceiling; }
    QString error() const { return m_error; }

private:
    bool fail(const QString& error);

    QIODevice* m_sink;
    qint64 m_ceiling;
    qint64 m_length = -1;
    qint64 m_received = 0;
    State m_state = State::Waiting;
    bool m_tooLarge = false;
    QString m_error;
};

} // namespace download
