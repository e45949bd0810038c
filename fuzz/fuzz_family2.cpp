// The KB205S exchange: calls and replies in any order, replies in any pieces.
#include "FuzzInput.h"
#include "devices/Family2Protocol.h"
#include "devices/Johab.h"
#include <cstdlib>

using namespace devices;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    Family2Protocol p;
    CardHolder h;
    // At most five characters, all hex digits; a short or empty piece gives a shorter or empty
    // number.
    h.number = QString::fromLatin1(in.piece().toHex().left(5));
    h.name = QString::fromUtf8(in.piece());
    // The Johab conversion keeps the length of what it converts.
    const QByteArray raw = in.piece();
    if (johab::fromWansung(raw).size() != raw.size())
        std::abort();
    h.title = QString::fromLatin1(raw);
    h.issueCnt = in.byte();
    h.cardIssue = in.byte();
    CardSale s;
    s.done = true;
    s.monthDay = QStringLiteral("1215");
    s.amount = double(in.byte()) * 1000;
    while (!in.empty()) {
        CardReaction r;
        // Both 6 and 7 reach the default case, so reply bytes are fed in twice as often as any
        // single call is made.
        switch (in.byte() % 8) {
        case 0: r = p.waitForCard(); break;
        case 1: r = p.eject(); break;
        case 2: r = p.end(); break;
        case 3: r = p.giveBack(PointCardDevice::GiveBack(in.byte() % 5)); break;
        case 4: r = p.issue(h, s); break;
        case 5: r = p.print(h, in.byte() % 40, s); break;
        default: r = p.feed(in.piece()); break;
        }
        // Whatever the order of calls, a command must be at least five bytes, open with 0x02,
        // close with 0x03 as its very last byte and ask for no negative delay. An empty send list
        // passes.
        for (const CardCommand& c : r.send)
            if (c.bytes.size() < 5 || c.bytes.at(0) != 0x02 || c.bytes.back() != 0x03 || c.delayMs < 0)
                std::abort();
    }
    return 0;
}
