// vetly-tpsim: plays the TP3700 point-card terminal on a pseudo-terminal, so
// the counter can be tried without the device. It holds one simulated card,
// answers the program's commands and shows what the terminal would show on
// its display and print on the card.
//
//   vetly-tpsim [--port PATH] [--id-mode 0|1] [--user-id N] [--download-id N]
//               [--last-line N] [--card blank|ID:ISSUE:LINE:SUM] [--die-at LETTER]
//
// Without --port it makes its own pseudo-terminal and prints the path the
// program should open (first line of its output). With --port it uses PATH,
// e.g. one end of `socat -d -d pty,raw,echo=0 pty,raw,echo=0`.
// --card puts a card in from the start. Standard input takes commands:
//   blank                     insert a blank card
//   card ID ISSUE LINE [SUM]  insert an issued card (ISSUE 0-9, LINE its last printed line)
//   remove                    take the card out
//   show                      print the card
//   key TEXT                  typed on the terminal's keypad
//   error LETTER              report an error letter (a … v)
//   download                  ask for the download data
//   noise N                   send N bytes of line noise: STX and N-1 bytes with no STX or ETX
//   quit
// --die-at I answers nothing from the first command I on (not even its ACK),
// as a terminal unplugged in the middle of an exchange ("SILENT I" is printed).
// A card whose last line is --last-line (default 26) or more has no free
// line: it is reported as such when inserted, and a print past it fails.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <iostream>
#include <map>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>
#include "../common/SimPort.h"

namespace {

const char STX = 0x02, ETX = 0x03, ACK = 0x06, SI = 0x0F;

struct Options {
    int idMode = 0;
    int userId = 1;
    int downloadId = 1;
    int lastLine = 26;
    char dieAt = 0;
};

bool silent = false;

struct Card {
    bool in = false;
    bool blank = true;
    int issue = 0;
    long long id = 0;
    int line = 0;
    long long sum = 0;
    bool reported = false; // the program was told about it
    std::map<int, std::string> lines; // what is printed, as UTF-8
};

Options opt;
Card card;
int fd = -1;


bool writeAll(const std::string& s)
{
    const char* p = s.data();
    size_t n = s.size();
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

std::string toUtf8(const std::string& in, const char* from)
{
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == iconv_t(-1))
        return in;
    std::string out(in.size() * 3 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
            if (errno != EILSEQ && errno != EINVAL)
                break;
            // A byte the code does not know is shown as "?".
            *dst++ = '?';
            --dstLeft;
            ++src;
            --srcLeft;
        }
    }
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

std::string shown(const std::string& s)
{
    std::string out;
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u == STX)
            out += "<STX>";
        else if (u == ETX)
            out += "<ETX>";
        else if (u == ACK)
            out += "<ACK>";
        else if (u < 32 || u >= 127) {
            char b[8];
            std::snprintf(b, sizeof b, "<%02x>", u);
            out += b;
        } else
            out += c;
    }
    return out;
}

std::string digits(long long v, int width)
{
    std::string s = std::to_string(v);
    return s.size() >= size_t(width) ? s : std::string(size_t(width) - s.size(), '0') + s;
}

void say(const std::string& line) { std::cout << line << std::endl; }

void reply(const std::string& body)
{
    std::string f;
    f += STX;
    f += body;
    f += ETX;
    char x = 0;
    for (const char c : f)
        x = char(x ^ c);
    f += x;
    writeAll(f);
    say("-> " + body);
}

int idWidth() { return opt.idMode == 0 ? 7 : 9; }

std::string cardData()
{
    return std::to_string(1) + std::to_string(card.issue) + digits(opt.downloadId, 3) + "06" +
           digits(card.id, idWidth()) + digits(card.line, 2) + digits(card.sum, 8);
}

void reportCard()
{
    if (!card.in)
        return;
    card.reported = true;
    if (card.blank)
        reply("j");
    else
        reply((card.line >= opt.lastLine ? "g" : "r") + cardData());
}

void showCard()
{
    if (!card.in) {
        say("CARD none");
        return;
    }
    if (card.blank) {
        say("CARD blank");
        return;
    }
    say("CARD customer " + digits(card.id, idWidth()) + " issue " + std::to_string(card.issue) + " last line " +
        digits(card.line, 2) + " sum " + std::to_string(card.sum));
    for (const auto& [n, text] : card.lines)
        say("  " + digits(n, 2) + "|" + text + "|");
}

void insert(const Card& c)
{
    card = c;
    card.in = true;
    say("INSERTED");
    showCard();
    reportCard();
}

// One command frame from the program (STX, letter, data, ETX; BCC checked).
void command(const std::string& frame)
{
    const std::string body = frame.substr(1, frame.size() - 3);
    if (!silent && opt.dieAt != 0 && !body.empty() && body[0] == opt.dieAt) {
        silent = true;
        say(std::string("SILENT ") + opt.dieAt);
    }
    if (silent)
        return;
    char x = 0;
    for (size_t i = 0; i + 1 < frame.size(); ++i)
        x = char(x ^ frame[i]);
    say("<- " + shown(body));
    writeAll(std::string(1, ACK));
    if (x != frame.back() || body.empty()) {
        say("BAD FRAME (BCC)");
        reply("ei");
        return;
    }
    const char letter = body[0];
    const std::string data = body.substr(1);
    switch (letter) {
    case 'O':
        // A card in from the start is reported once the program asks; one
        // already reported is not reported again.
        reply("i" + digits(opt.userId, 2) + digits(opt.downloadId, 3));
        if (!card.reported)
            reportCard();
        return;
    case 'C':
        if (data.size() != 30) {
            reply("ei");
            return;
        }
        say("LCD |" + toUtf8(data.substr(0, 15), "CP949") + "|" + toUtf8(data.substr(15), "CP949") + "|");
        return;
    case 'F':
        say("BEEP " + data);
        return;
    case 'X':
        say(card.in ? "EJECTED" : "EJECT (no card)");
        card = Card();
        return;
    case 'I': {
        const size_t head = 1 + 1 + 3 + size_t(idWidth()) + 2 + 8;
        if (data.size() != head + 300 || data[0] != '1') {
            reply("ei");
            return;
        }
        if (!card.in) {
            reply("em");
            return;
        }
        if (!card.blank) {
            say("ISSUE REFUSED: the card is not blank");
            reply("ek"); // 107: issue error
            return;
        }
        card.blank = false;
        card.issue = data[1] - '0';
        card.id = std::atoll(data.substr(5, size_t(idWidth())).c_str());
        card.sum = std::atoll(data.substr(head - 8, 8).c_str());
        card.line = 6;
        for (int i = 0; i < 6; ++i)
            card.lines[i] = toUtf8(data.substr(head + size_t(i) * 50, 50), "JOHAB");
        say("ISSUED");
        showCard();
        reply("oW");
        return;
    }
    case 'P': {
        if (data.size() != 2 + 8 + 50) {
            reply("ei");
            return;
        }
        if (!card.in) {
            reply("em");
            return;
        }
        if (card.blank) {
            reply("eg"); // 103: no data on the card
            return;
        }
        const int line = std::atoi(data.substr(0, 2).c_str());
        if (line <= card.line || line > opt.lastLine + 2) {
            say("PRINT REFUSED: line " + digits(line, 2));
            reply("el");
            return;
        }
        card.line = line;
        card.sum = std::atoll(data.substr(2, 8).c_str());
        card.lines[line] = toUtf8(data.substr(10), "JOHAB");
        say("PRINTED " + digits(line, 2) + "|" + card.lines[line] + "|");
        reply("oW");
        return;
    }
    default:
        reply("ei");
        return;
    }
}

std::string received;

void bytesIn(const char* p, ssize_t n)
{
    for (ssize_t i = 0; i < n; ++i) {
        const char b = p[i];
        if (received.empty() && b != STX)
            continue; // the program's ACK after each reply, or noise
        received += b;
        const size_t k = received.size();
        if (k >= 3 && received[k - 2] == ETX) {
            command(received);
            received.clear();
        }
    }
}

bool parseCard(const std::string& spec, Card& c)
{
    if (spec == "blank")
        return true;
    long long id = 0, sum = 0;
    int issue = 0, line = 0;
    if (std::sscanf(spec.c_str(), "%lld:%d:%d:%lld", &id, &issue, &line, &sum) < 3)
        return false;
    c.blank = false;
    c.id = id;
    c.issue = issue % 10;
    c.line = line;
    c.sum = sum;
    return true;
}

// One line typed on standard input; false to end.
bool typed(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "quit")
        return false;
    if (word == "blank") {
        insert(Card());
    } else if (word == "card") {
        Card c;
        c.blank = false;
        in >> c.id >> c.issue >> c.line;
        if (!(in >> c.sum))
            c.sum = 0;
        c.issue %= 10;
        insert(c);
    } else if (word == "remove") {
        card = Card();
        say("REMOVED");
    } else if (word == "show") {
        showCard();
    } else if (word == "key") {
        std::string rest;
        std::getline(in, rest);
        reply("q" + rest);
    } else if (word == "error") {
        std::string l;
        in >> l;
        reply("e" + l.substr(0, 1));
    } else if (word == "download") {
        reply("s");
    } else if (word == "noise") {
        long n = 0;
        in >> n;
        std::string noise(1, STX);
        // Every byte value but STX and ETX, in a fixed scrambled order.
        unsigned x = 12345;
        while (long(noise.size()) < n) {
            x = x * 1103515245u + 12345u;
            const char b = char((x >> 16) & 0xFF);
            if (b != STX && b != ETX)
                noise += b;
        }
        writeAll(noise);
        say("NOISE " + std::to_string(noise.size()));
    } else if (!word.empty()) {
        std::cerr << "commands: blank | card ID ISSUE LINE [SUM] | remove | show | key TEXT | error LETTER | "
                     "download | noise N | quit\n";
    }
    return true;
}

int usage()
{
    std::cerr << "usage: vetly-tpsim [--port PATH] [--id-mode 0|1] [--user-id N] [--download-id N] "
                 "[--last-line N] [--card blank|ID:ISSUE:LINE:SUM] [--die-at LETTER]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string port;
    std::string cardSpec;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--port" && value)
            port = argv[++i];
        else if (a == "--id-mode" && value)
            opt.idMode = std::atoi(argv[++i]) == 1 ? 1 : 0;
        else if (a == "--user-id" && value)
            opt.userId = std::atoi(argv[++i]);
        else if (a == "--download-id" && value)
            opt.downloadId = std::atoi(argv[++i]);
        else if (a == "--last-line" && value)
            opt.lastLine = std::atoi(argv[++i]);
        else if (a == "--card" && value)
            cardSpec = argv[++i];
        else if (a == "--die-at" && value)
            opt.dieAt = argv[++i][0];
        else
            return usage();
    }

    int keep = -1;
    std::string name;
    if (!openSimPort(port, fd, keep, name))
        return 1;
    if (port.empty()) {
        std::cout << name << std::endl;
        std::cerr << "TP3700 시뮬레이터: Vetly.ini 의 [Ports] 에 COM1=" << name
                  << " 을 적고 리더기를 TP3700, COM1 로 설정하세요. 카드 넣기: blank 또는 card 번호 발급 줄 (끝: quit)\n";
    }
    if (!cardSpec.empty()) {
        Card c;
        if (!parseCard(cardSpec, c))
            return usage();
        card = c;
        card.in = true;
        showCard();
    }

    std::string pending;
    bool stdinOpen = true;
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, short(stdinOpen ? POLLIN : 0), 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (p[0].revents & POLLIN) {
            char buf[512];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0)
                bytesIn(buf, n);
        } else if (p[0].revents & (POLLHUP | POLLERR)) {
            // A line given by path that hung up is gone for good (socat
            // ended); our own pty only waits for the program to open it again.
            if (!port.empty()) {
                std::cout << "hang up" << std::endl;
                break;
            }
            ::usleep(50000);
        }
        if (stdinOpen && (p[1].revents & (POLLIN | POLLHUP))) {
            char buf[512];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                stdinOpen = false; // go on answering the program until killed
                continue;
            }
            pending.append(buf, size_t(n));
            size_t nl;
            while ((nl = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                if (!typed(line)) {
                    ::close(fd);
                    return 0;
                }
            }
        }
    }
    ::close(fd);
    if (keep >= 0)
        ::close(keep);
    return 0;
}
