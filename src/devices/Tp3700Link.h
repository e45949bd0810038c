#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// The TP3700 point-card terminal's serial link: how commands are framed, how
// replies are cut out of the received bytes, and the texts of the operation
// results and of the terminal's error letters. No port inside.
namespace devices::tp3700 {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ACK = 0x06;
constexpr char SI = 0x0F;

// Exclusive-or of every byte given.
char bcc(const QByteArray& bytes);

// STX, the command letter, its data, ETX, then the exclusive-or of all of
// those from STX through ETX.
QByteArray frame(char letter, const QByteArray& data = QByteArray());

// One reply of the terminal: its letter and what follows it up to ETX.
struct Reply {
    char letter = 0;
    QByteArray data;
};

// Cuts replies out of the bytes as the port delivers them, in any pieces. A
// reply is STX … ETX and one more byte (its BCC, which the terminal does not
// always get right and is therefore not checked). Each reply completed is to
// be answered with ACK at once. Noise never deafens it: every STX that is not
// in a BCC's place starts a reply over, and noise longer than any reply is
// dropped up to the next STX.
class Receiver {
public:
    QList<Reply> feed(const QByteArray& bytes);
    const QByteArray& buffer() const { return m_buffer; }
    void clear() { m_buffer.clear(); }

    // Nothing the terminal sends is this long; a buffer that grows past it
    // is noise and is dropped, up to the next STX.
    static constexpr int MaxReply = 1024;

private:
    QByteArray m_buffer;
};

// Operation results.
enum Result {
    Ok = 0,
    Failed = -1,
    NotInitialized = 65,
    CustomerIdRange = 66,
    DownloadIdRange = 67,
    BuzzerRange = 68,
    SumRange = 69,
    ReadDataSize = 70,
    UnknownCardType = 71,
    MarkCard = 72,
    NoUseCommand = 73,
    PrintLineNo = 74,
    PortRange = 75,
    IssueCountRange = 76,
};

// The device log's text for an operation result: "-> OK!!", "-> FAILED!!", …
// A code without a text of its own shows as the character of that code
// (76 → "-> L").
QString resultText(int code);

// The message for an error the terminal reports (event 101): by the error
// letter's code (97 'a' … 118 'v') or 70 and 71 for a card reply that could
// not be read.
QString errorMessage(int code);

} // namespace devices::tp3700
