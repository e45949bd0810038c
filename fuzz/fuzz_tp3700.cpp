// libFuzzer target for the TP3700 terminal's reply parser: whatever arrives
// on the port, in whatever pieces, the terminal answers each reply with ACK,
// posts only the events it knows, reads card fields only from digits, fits
// any text into exactly its width, and is never deafened: after any bytes at
// all, of two replies sent one after the other at least the second is taken.
//
// Built and run by scripts/fuzz with the other device targets.
#include "devices/Tp3700.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace devices::tp3700;

namespace {

struct Port : Tp3700Port {
    QByteArray written;
    bool open(int) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    bool write(const QByteArray& bytes) override
    {
        written += bytes;
        return true;
    }
};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte chooses the settings and how the rest is cut into reads.
    const int idMode = data[0] & 1;
    const int printMode = (data[0] >> 1 & 1) + 1;
    const size_t piece = (data[0] >> 2) % 16 + 1;
    const QByteArray in(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    Port port;
    Terminal t(port);
    Settings s;
    s.idMode = idMode;
    s.printMode = printMode;
    check(t.setInitial(s) == Ok);
    // A command waits for its completion, so "oW" has something to complete.
    if (data[0] & 0x80) {
        Print p;
        p.line = 6;
        p.text = in.left(60);
        check(t.printCard(NormalCard, p) == Ok);
    }
    port.written.clear();

    QList<Event> events;
    for (qsizetype at = 0; at < in.size(); at += qsizetype(piece))
        events += t.receive(in.mid(at, qsizetype(piece)));

    // Every event is one of the terminal's, with values it can hold.
    for (const Event& e : events) {
        switch (e.code) {
        case ErrorEvent:
            check(e.value == 70 || e.value == 71 || (e.value >= 'a' && e.value <= 'm') || e.value == 'q' ||
                  e.value == 'v');
            break;
        case CardFullEvent:
        case IssuedCardEvent:
            check(e.card.type == 1 || e.card.type == 3);
            check(e.card.issueCount >= 0 && e.card.issueCount <= 9);
            check(e.card.customerId >= 0 && e.card.customerId < (idMode == 0 ? 10000000LL : 1000000000LL));
            check(e.card.line >= 0 && e.card.line <= 99);
            check(e.card.sum >= 0 && e.card.sum <= 99999999LL);
            break;
        case IdentityEvent:
            check(e.value >= 0 && e.value <= 99999);
            break;
        case KeypadEvent:
            check(!e.keypad.contains(QLatin1Char(' ')));
            break;
        case StatusEvent:
            check(std::strchr("CPQRUVXW", e.value) != nullptr);
            break;
        case BlankCardEvent:
        case NeedDownloadEvent:
        case CardIssuedEvent:
        case CardPrintedEvent:
        case MarkPrintedEvent:
            break;
        default:
            check(false);
        }
    }
    // Whatever went back is ACKs and ejects only.
    for (qsizetype at = 0; at < port.written.size();) {
        if (port.written.at(at) == ACK) {
            ++at;
            continue;
        }
        const QByteArray x = frame('X');
        check(port.written.mid(at, x.size()) == x);
        at += x.size();
    }
    check(t.receive(QByteArray()).isEmpty());

    // The first reply may still go to what the noise left behind (its STX
    // taken for a BCC); the second may not.
    const QByteArray blank = frame('j');
    const QList<Event> after = t.receive(blank + blank);
    check(!after.isEmpty() && after.last().code == BlankCardEvent);

    // Any text fits its width, and a cut never leaves half a character.
    for (const int width : {25, 50}) {
        const QByteArray f = fitted(in, width);
        check(f.size() == width);
        if (in.size() <= width)
            continue;
        for (int at = 0; at < width;)
            if (uchar(f.at(at)) >= 0x81) {
                check(at + 1 < width);
                at += 2;
            } else {
                ++at;
            }
    }
    return 0;
}
