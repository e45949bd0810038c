/*
 * Turns sizes and speeds into text, and takes one body into its sink by way of a small state
 * machine. A Reply starts Waiting; head() moves it to Receiving, piece() checks and writes bytes,
 * and end() settles it as Whole or Failed. Both piece() and end() supply a head without a length
 * when none came. Whole and Failed are final: later calls change neither the counts nor the first
 * error.
 */
#include "maintenance/DownloadReply.h"
#include "base/uCommon.h"
#include <QFileDevice>
#include <QIODevice>
#include <algorithm>
#include <limits>

namespace download {

qint64 ceiling(Kind kind)
{
    constexpr qint64 MB = 1024 * 1024;
    switch (kind) {
    case Kind::Help: return 64 * MB;
    case Kind::Utility: return 128 * MB;
    case Kind::Postal: return 64 * MB;
    case Kind::Proof: return 64 * 1024;
    }
    // A value outside the enum gets a zero ceiling, under which piece() refuses the first byte.
    return 0;
}

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 바이트").arg(bytes);
}

QString progressText(qint64 received, qint64 maximum, qint64 elapsedMs)
{
    // A first piece within the same millisecond would divide by zero.
    const double seconds = double(std::max<qint64>(elapsedMs, 1)) / 1000.0;
    const double speed = double(std::max<qint64>(received, 0)) / 1024.0 / seconds;
    QString text = QStringLiteral("Download Speed ") + common::FormatFloat(QStringLiteral("0.00"), speed)
                   + QStringLiteral(" KB/s");
    if (speed > 0 && maximum > 0) {
        // In floating point all the way, and bounded before it becomes an
        // integer: a server may announce a length no counter of ours holds.
        constexpr double kMost = 99 * 3600 + 59 * 60 + 59;
        // Kilobytes still to come over KB/s: with 51200 of 102400 bytes after 2000 ms, speed is 25
        // and rest is 2 seconds. More received than announced makes it negative, which the clamp
        // turns into zero.
        const double rest = (double(maximum) - double(received)) / 1024.0 / speed;
        const int left = int(std::clamp(rest, 0.0, kMost));
        text += QStringLiteral("; 남은 시간 : ")
                + QString::asprintf("%2d:%2d:%2d", left / 3600, left % 3600 / 60, left % 60);
    }
    return text;
}

qint64 announcedLength(const QByteArray& header)
{
    const QByteArray text = header.trimmed();
    if (text.isEmpty())
        return -1;
    qint64 n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        const int digit = c - '0';
        // Tested before the multiplication, since signed overflow is undefined. The largest value,
        // returned here, is above every ceiling() result, so head() refuses it.
        if (n > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::numeric_limits<qint64>::max();
        n = n * 10 + digit;
    }
    return n;
}

bool Reply::fail(const QString& error)
{
    m_state = State::Failed;
    m_error = error;
    return false;
}

bool Reply::head(qint64 length)
{
    if (m_state != State::Waiting)
        return m_state == State::Receiving;
    m_state = State::Receiving;
    m_length = length < 0 ? -1 : length;
    if (m_length > m_ceiling) {
        m_tooLarge = true;
        return fail(QStringLiteral("파일이 너무 큽니다. (%1 bytes, 최대 %2)").arg(m_length).arg(sizeText(m_ceiling)));
    }
    return true;
}

bool Reply::piece(const char* data, qint64 size)
{
    if (m_state == State::Waiting)
        head(-1);
    if (m_state != State::Receiving)
        return false;
    if (size <= 0)
        return true;
    // Subtracting keeps the test from overflowing, and it comes before the write: at 65000 of
    // 65536 bytes a piece of 536 fits, while 537 fails with none of it written.
    if (size > m_ceiling - m_received) {
        m_tooLarge = true;
        return fail(QStringLiteral("파일이 너무 큽니다. (%1 bytes 넘게 받음, 최대 %2)")
                        .arg(m_received + size)
                        .arg(sizeText(m_ceiling)));
    }
    if (m_length >= 0 && size > m_length - m_received)
        return fail(QStringLiteral("알린 길이보다 많이 받았습니다. (%1 bytes)").arg(m_length));
    qint64 done = 0;
    while (done < size) {
        // write() may take only part of the piece, so the loop goes on from there; zero counts as
        // failure, or the loop might never end.
        const qint64 n = m_sink->write(data + done, size - done);
        if (n <= 0)
            return fail(QStringLiteral("받은 내용을 기록할 수 없습니다. %1").arg(m_sink->errorString()));
        done += n;
    }
    // On the disk piece by piece, so a full disk is seen now and what the
    // work file holds is what was received.
    if (auto* file = qobject_cast<QFileDevice*>(m_sink); file && !file->flush())
        return fail(QStringLiteral("받은 내용을 기록할 수 없습니다. %1").arg(file->errorString()));
    m_received += size;
    return true;
}

void Reply::end()
{
    if (m_state == State::Waiting)
        head(-1);
    if (m_state != State::Receiving)
        return;
    // piece() has already refused any excess, so a difference here means too few bytes. Without a
    // length any count, even zero, ends as Whole.
    if (m_length >= 0 && m_received != m_length) {
        // The connection ended before the announced length.
        fail(QStringLiteral("Connection closed gracefully. (%1 / %2 bytes)").arg(m_received).arg(m_length));
        return;
    }
    m_state = State::Whole;
}

} // namespace download
