// What a download server may answer: any announced length (or a header that
// is none), a body in any pieces, any ceiling, any clock; then the body read
// as the utility's checksum and signature.
#include "FuzzInput.h"
#include "maintenance/DownloadReply.h"
#include "maintenance/UpdateCheck.h"
#include <QBuffer>
#include <cstdlib>

using namespace download;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const qint64 ceiling = qint64(in.byte()) * 16 + in.byte();
    qint64 length = -1;
    switch (in.byte() % 4) {
    case 0: break;
    case 1: length = qint64(in.byte()) * 8; break;
    case 2: length = announcedLength(in.piece()); break;
    default: {
        // Eight bytes of it, up to the largest qint64 and past it.
        quint64 v = 0;
        for (int i = 0; i < 8; ++i)
            v = v << 8 | in.byte();
        length = qint64(v >> 1);
    }
    }

    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    Reply r(&sink, ceiling);
    bool going = r.head(length);
    while (going && !in.empty()) {
        const QByteArray piece = in.piece();
        going = r.piece(piece.constData(), piece.size());
        qint64 elapsed = 0;
        for (int i = 0; i < 3; ++i)
            elapsed = elapsed << 16 | in.byte() << 8 | in.byte();
        const QString text = progressText(r.received(), std::max<qint64>(r.length(), 0), elapsed);
        if (!text.startsWith(QLatin1String("Download Speed ")))
            std::abort();
    }
    if (going)
        r.end();

    // The work file holds exactly what was taken, never past the ceiling nor
    // the announced length; a whole body with a length is that length.
    if (sink.size() != r.received() || r.received() > ceiling)
        std::abort();
    if (r.length() >= 0 && r.received() > r.length())
        std::abort();
    if (r.whole() && r.length() >= 0 && r.received() != r.length())
        std::abort();
    if (r.whole() != r.error().isEmpty() || (r.tooLarge() && r.whole()))
        std::abort();

    const QByteArray body = sink.data();
    const QByteArray sig = updatecheck::signatureBytes(body);
    if (!sig.isEmpty() && sig.size() != 64)
        std::abort();
    const QByteArray key(32, '\x5a');
    const int half = int(body.size() / 2);
    if (updatecheck::verify(body.left(half), body.mid(half), body, key))
        std::abort();   // no input signs with a key nobody holds the private half of
    return 0;
}
