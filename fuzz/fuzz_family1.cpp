// The TW2000/ZP2000 exchange: calls and replies in any order, replies in any
// pieces (frames, stray ACKs, broken BCCs, noise).
#include "FuzzInput.h"
#include "devices/Family1Protocol.h"
#include <cstdlib>

using namespace devices;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    Family1Protocol p;
    CardHolder h;
    h.number = QString::fromLatin1(in.piece().toHex().left(5));
    h.name = QString::fromUtf8(in.piece());
    h.title = QString::fromUtf8(in.piece());
    h.issueCnt = in.byte();
    CardSale s;
    s.done = true;
    s.monthDay = QStringLiteral("0307");
    s.kind = QStringLiteral(" 미용");
    s.amount = double(in.byte()) * 1000;
    s.point = -double(in.byte());
    while (!in.empty()) {
        CardReaction r;
        switch (in.byte() % 8) {
        case 0: r = p.ready(); break;
        case 1: r = p.reset(); break;
        case 2: r = p.cardDetected(); break;
        case 3: r = p.giveBack(PointCardDevice::GiveBack(in.byte() % 5)); break;
        case 4: r = p.issue(h, s); break;
        case 5: r = p.print(h, in.byte() % 40, s); break;
        default: r = p.feed(in.piece()); break;
        }
        // Every command goes out as one whole frame (or a lone ENQ).
        for (const CardCommand& c : r.send)
            if (c.bytes != QByteArray(1, 0x05) && (c.bytes.size() < 3 || c.bytes.at(0) != 0x02 || c.bytes.at(c.bytes.size() - 2) != 0x03))
                std::abort();
        if (r.card && !r.card->blank && r.card->number.size() > 5)
            std::abort();
    }
    return 0;
}
