// vetly-f1sim / vetly-f2sim: play a point-card device on a pseudo-terminal,
// so the counter can be tried without one. vetly-f1sim is a TW2000/ZP2000
// (STX text ETX BCC, ACK then the result on ENQ, a card in the slot raises
// DSR), vetly-f2sim a KB205S (STX text ETX). Both hold one simulated card and
// print what the program does with it.
//
//   vetly-f1sim [--port PATH] [--dsr FILE] [--card CARD] [--fail-at CMD:CODE] [--die-at CMD]
//   vetly-f2sim [--port PATH] [--card CARD] [--fail-at CMD:CODE] [--die-at CMD]
//
// CARD is "blank" or "NUMBER,ISSUE,LASTLINE" (00012,3,24: customer 00012,
// issue count 3, last printed line 24). Without --port the simulator makes
// its own pseudo-terminal and prints its path. A pseudo-terminal has no
// modem lines, so vetly-f1sim writes its DSR line into FILE ("1" while a
// card is in): name the same file as COMnDSR in Vetly.ini's [Ports].
//
// A misbehaving device, for trying the program's side: --fail-at C91:99
// answers the first C91 with error code 99 (any code, known or not);
// --die-at C70 answers nothing from the first C70 on, as a device unplugged
// in the middle of an exchange ("silent C70" is printed).
//
// Commands on standard input: "insert CARD", "remove", "show", "quit".
// Output, one event a line: "card in …", "read …", "write DATA",
// "print LINE TEXT" (the text in UTF-8, control bytes as <US>/<RS>),
// "eject", "error CODE".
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
#include "../common/SimPort.h"
#include <termios.h>
#include <unistd.h>

#ifndef POINTSIM_FAMILY
#define POINTSIM_FAMILY 1
#endif

namespace {

constexpr char STX = 0x02, ETX = 0x03, ENQ = 0x05, ACK = 0x06;
constexpr bool family1 = POINTSIM_FAMILY == 1;

struct Card {
    bool in = false;
    bool blank = true;
    std::string number = "00000";
    int issue = 0;
    int lastLine = 0;
    std::map<int, std::string> lines; // what is printed on it
    bool announced = false;           // the KB205S told the program about it
};

Card card;
int port = -1;
std::string dsrFile;
std::string failAt, failCode; // --fail-at
std::string dieAt;            // --die-at
bool silent = false;

// The error --fail-at asks for, once; empty otherwise.
std::string injectedError(const std::string& cmd)
{
    if (failAt.empty() || cmd != failAt)
        return {};
    failAt.clear();
    std::cout << "error " << failCode << std::endl;
    return "N" + cmd.substr(1, 2) + failCode;
}

// --die-at: this command and everything after it go unanswered.
bool diesAt(const std::string& cmd)
{
    if (!silent && !dieAt.empty() && cmd == dieAt) {
        silent = true;
        std::cout << "silent " << cmd << std::endl;
    }
    return silent;
}


void writeAll(const std::string& s)
{
    const char* p = s.data();
    size_t n = s.size();
    while (n > 0) {
        const ssize_t w = ::write(port, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            std::perror("write");
            std::exit(1);
        }
        p += w;
        n -= size_t(w);
    }
}

std::string toUtf8(const std::string& bytes, const char* from)
{
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == iconv_t(-1))
        return bytes;
    std::string out;
    std::string in = bytes;
    char* ip = in.data();
    size_t il = in.size();
    while (il > 0) {
        char buf[256];
        char* op = buf;
        size_t ol = sizeof buf;
        const size_t rc = iconv(cd, &ip, &il, &op, &ol);
        out.append(buf, size_t(op - buf));
        if (rc == size_t(-1) && errno != E2BIG) {
            out += '?';
            ++ip;
            --il;
        }
    }
    iconv_close(cd);
    return out;
}

// Printed text for the output: control bytes by name, Korean in UTF-8.
std::string shown(const std::string& bytes)
{
    std::string out, run;
    auto flush = [&] {
        out += toUtf8(run, family1 ? "CP949" : "JOHAB");
        run.clear();
    };
    for (const char c : bytes) {
        if (c == 0x1F || c == 0x1E) {
            flush();
            out += c == 0x1F ? "<US>" : "<RS>";
        } else {
            run += c;
        }
    }
    flush();
    return out;
}

std::string two(int v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

void setDsr(bool on)
{
    if (dsrFile.empty())
        return;
    FILE* f = std::fopen(dsrFile.c_str(), "w");
    if (!f)
        return;
    std::fputs(on ? "1" : "0", f);
    std::fclose(f);
}

std::string describe()
{
    if (!card.in)
        return "no card";
    if (card.blank)
        return "blank";
    return card.number + "," + std::to_string(card.issue) + "," + std::to_string(card.lastLine);
}

bool parseCard(const std::string& spec, Card& c)
{
    c = Card();
    if (spec == "blank")
        return true;
    std::stringstream ss(spec);
    std::string number, issue, line;
    if (!std::getline(ss, number, ',') || !std::getline(ss, issue, ',') || !std::getline(ss, line))
        return false;
    c.blank = false;
    c.number = number;
    c.issue = std::atoi(issue.c_str());
    c.lastLine = std::atoi(line.c_str());
    return true;
}

void insert(const std::string& spec)
{
    Card c;
    if (!parseCard(spec, c)) {
        std::cout << "bad card: " << spec << std::endl;
        return;
    }
    card = c;
    card.in = true;
    setDsr(true);
    std::cout << "card in " << describe() << std::endl;
}

void eject()
{
    if (card.in)
        std::cout << "eject " << describe() << std::endl;
    card.in = false;
    setDsr(false);
}

void print(const std::string& rest)
{
    const int line = std::atoi(rest.substr(0, 2).c_str());
    // KB205S: line, separator, size (2), text; TW2000: line, text (US-sized).
    const std::string text = family1 ? rest.substr(2) : rest.substr(std::min<size_t>(rest.size(), 5));
    card.lines[line] = text;
    std::cout << "print " << two(line) << " " << shown(family1 ? text : rest.substr(2, 1) + text) << std::endl;
}

// ---- TW2000 / ZP2000 ---------------------------------------------------------------------

std::string frame1(const std::string& text)
{
    char bcc = ETX;
    for (const char c : text)
        bcc ^= c;
    return std::string(1, STX) + text + ETX + bcc;
}

std::string pending; // the result the next ENQ gets

std::string error1(const std::string& cmd, const char* code)
{
    std::cout << "error " << code << std::endl;
    return "N" + cmd.substr(1, 2) + code;
}

std::string command1(const std::string& text)
{
    std::cout << "command " << shown(text) << std::endl;
    const std::string cmd = text.substr(0, 3);
    const std::string data = text.substr(3);
    const std::string ok = "P" + cmd.substr(1, 2) + "00";
    if (const std::string e = injectedError(cmd); !e.empty())
        return e;
    if (cmd == "C00") {
        eject();
        return ok;
    }
    if (cmd == "C20" || cmd == "C21")
        return ok;
    if (!card.in)
        return error1(cmd, "04");
    if (cmd == "C30") {
        eject();
        return ok;
    }
    if (cmd == "C61") {
        std::cout << "read " << describe() << std::endl;
        return card.blank ? ok : ok + "1001" + card.number + two(card.issue) + two(card.lastLine);
    }
    if (cmd == "C70") {
        if (data.size() != 13 || data.compare(0, 4, "1001") != 0)
            return error1(cmd, "03");
        card.blank = false;
        card.number = data.substr(4, 5);
        card.issue = std::atoi(data.substr(9, 2).c_str());
        card.lastLine = std::atoi(data.substr(11, 2).c_str());
        std::cout << "write " << data << std::endl;
        return ok;
    }
    if (cmd == "C90" || cmd == "C91") {
        if (data.size() < 2)
            return error1(cmd, "33");
        print(data);
        return ok;
    }
    return error1(cmd, "01");
}

void receive1(const std::string& bytes)
{
    static std::string buf;
    static bool afterEtx = false;
    for (const char c : bytes) {
        if (afterEtx) {
            afterEtx = false;
            char bcc = 0;
            for (size_t i = 1; i < buf.size(); ++i)
                bcc ^= buf[i];
            const std::string text = buf.substr(1, buf.size() - 2);
            buf.clear();
            if (diesAt(text.substr(0, 3)))
                continue;
            pending = bcc == c ? command1(text) : error1(text.substr(0, 3) + "   ", "00");
            writeAll(std::string(1, ACK));
            continue;
        }
        if (c == ENQ && buf.empty()) {
            if (!pending.empty() && !silent)
                writeAll(frame1(pending));
            pending.clear();
            continue;
        }
        if (c == STX)
            buf.clear();
        buf += c;
        if (c == ETX)
            afterEtx = true;
    }
}

// ---- KB205S --------------------------------------------------------------------------------

std::string frame2(const std::string& text) { return std::string(1, STX) + text + ETX; }

std::string error2(const std::string& cmd, const char* code)
{
    std::cout << "error " << code << std::endl;
    return "N" + cmd.substr(1, 2) + code;
}

std::string command2(const std::string& text)
{
    std::cout << "command " << shown(text) << std::endl;
    const std::string cmd = text.substr(0, 3);
    const std::string data = text.substr(3);
    if (const std::string e = injectedError(cmd); !e.empty())
        return e;
    if (cmd == "C14") {
        if (!card.in || card.announced)
            return "P1402";
        card.announced = true;
        return "P6100";
    }
    if (cmd == "C70")
        return "P7000";
    if (cmd == "C20") {
        eject();
        return "P2000";
    }
    if (!card.in)
        return error2(cmd, "03");
    if (cmd == "C61") {
        std::cout << "read " << describe() << std::endl;
        if (card.blank)
            return "P6002";
        return "P3000" + ("1" + card.number + two(card.issue) + two(card.lastLine)).substr(0, 10);
    }
    if (cmd == "C10")
        return "P1000";
    if (cmd == "C40") {
        if (data.size() != 30)
            return error2(cmd, "15");
        card.blank = false;
        card.number = data.substr(1, 5);
        card.issue = std::atoi(data.substr(6, 2).c_str());
        card.lastLine = std::atoi(data.substr(8, 2).c_str());
        std::cout << "write " << data << std::endl;
        return "P4000";
    }
    if (cmd == "C50") {
        if (data.size() < 5)
            return error2(cmd, "21");
        if (data.size() - 5 > 52)
            return error2(cmd, "20");
        print(data);
        return "P5000";
    }
    return error2(cmd, "01");
}

void receive2(const std::string& bytes)
{
    static std::string buf;
    for (const char c : bytes) {
        if (c == STX)
            buf.clear();
        buf += c;
        if (c == ETX) {
            if (!buf.empty() && buf[0] == STX && !diesAt(buf.substr(1, 3)))
                writeAll(frame2(command2(buf.substr(1, buf.size() - 2))));
            buf.clear();
        }
    }
}

int usage()
{
    std::cerr << (family1 ? "usage: vetly-f1sim [--port PATH] [--dsr FILE] [--card CARD] [--fail-at CMD:CODE] [--die-at CMD]\n"
                          : "usage: vetly-f2sim [--port PATH] [--card CARD] [--fail-at CMD:CODE] [--die-at CMD]\n")
              << "CARD: blank | NUMBER,ISSUE,LASTLINE; stdin: insert CARD | remove | show | quit\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string path, first;
    bool ownDsr = false; // a file of our own naming goes when we do
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--port" && i + 1 < argc)
            path = argv[++i];
        else if (a == "--dsr" && i + 1 < argc && family1)
            dsrFile = argv[++i];
        else if (a == "--card" && i + 1 < argc)
            first = argv[++i];
        else if (a == "--fail-at" && i + 1 < argc) {
            const std::string spec = argv[++i];
            const size_t colon = spec.find(':');
            if (colon == std::string::npos || colon + 1 >= spec.size())
                return usage();
            failAt = spec.substr(0, colon);
            failCode = spec.substr(colon + 1);
        } else if (a == "--die-at" && i + 1 < argc)
            dieAt = argv[++i];
        else
            return usage();
    }
    int keep = -1;
    std::string name;
    if (!openSimPort(path, port, keep, name))
        return 1;
    if (path.empty()) {
        if (family1 && dsrFile.empty()) {
            dsrFile = "/tmp/vetly-f1sim-" + std::to_string(getpid()) + ".dsr";
            ownDsr = true;
        }
        std::cout << name << std::endl;
        std::cerr << "Vetly.ini [Ports]: COM1=" << name;
        if (family1)
            std::cerr << "  COM1DSR=" << dsrFile;
        std::cerr << "\n";
    }
    setDsr(false);
    if (!first.empty())
        insert(first);

    pollfd fds[2] = {{port, POLLIN, 0}, {0, POLLIN, 0}};
    std::string line;
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & POLLIN) {
            char buf[512];
            const ssize_t n = ::read(port, buf, sizeof buf);
            if (n > 0) {
                if (family1)
                    receive1(std::string(buf, size_t(n)));
                else
                    receive2(std::string(buf, size_t(n)));
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // A line given by path that hung up is gone for good (socat
            // ended); our own pty only waits for the program to open it again.
            if (!path.empty()) {
                std::cout << "hang up" << std::endl;
                break;
            }
            ::usleep(50000);
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buf[512];
            const ssize_t n = ::read(0, buf, sizeof buf);
            if (n <= 0)
                break;
            line.append(buf, size_t(n));
            size_t nl;
            bool quit = false;
            while ((nl = line.find('\n')) != std::string::npos) {
                std::string cmd = line.substr(0, nl);
                line.erase(0, nl + 1);
                if (!cmd.empty() && cmd.back() == '\r')
                    cmd.pop_back();
                if (cmd == "quit")
                    quit = true;
                else if (cmd.rfind("insert ", 0) == 0)
                    insert(cmd.substr(7));
                else if (cmd == "remove")
                    eject();
                else if (cmd == "show") {
                    std::cout << "card " << describe() << std::endl;
                    for (const auto& [no, text] : card.lines)
                        std::cout << "  " << two(no) << " " << shown(text) << std::endl;
                } else if (!cmd.empty())
                    std::cout << "commands: insert CARD | remove | show | quit" << std::endl;
            }
            if (quit)
                break;
        }
    }
    setDsr(false);
    if (ownDsr)
        ::unlink(dsrFile.c_str());
    ::close(port);
    if (keep >= 0)
        ::close(keep);
    return 0;
}
