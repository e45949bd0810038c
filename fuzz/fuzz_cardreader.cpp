// The serial card reader's byte rule: any bytes in any pieces, any cut.
#include "FuzzInput.h"
#include "devices/CardReaderProtocol.h"
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    devices::CardReaderProtocol p;
    p.setCut(QString::fromLatin1(in.piece()), QString::fromLatin1(in.piece()));
    qsizetype crs = 0;
    qsizetype reads = 0;
    while (!in.empty()) {
        const QByteArray piece = in.piece();
        crs += piece.count('\r');
        reads += p.feed(piece).size();
    }
    // At most one read per CR (a CR with nothing before it reads nothing),
    // and no CR is left waiting.
    if (reads > crs || p.buffer().contains('\r'))
        std::abort();
    return 0;
}
