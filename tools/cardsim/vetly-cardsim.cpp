// vetly-cardsim: plays a serial card reader (KT2220, MST1222, JST1320,
// WMR-100) on a pseudo-terminal, so the counter can be tried without the
// device. Each card is its text followed by CR, as the readers send it.
//
//   vetly-cardsim [--port PATH] [--chunk N] [CARD...]
//
// Without --port it makes its own pseudo-terminal and prints the path the
// program should open (first line of its output). With --port it writes to
// PATH, e.g. one end of `socat -d -d pty,raw,echo=0 pty,raw,echo=0`.
// CARDs on the command line are sent at once; then every line typed on
// standard input is sent as one card ("quit" or end of input ends); a line
// "cut TEXT" sends TEXT without its CR, as a reader unplugged mid-card.
// --chunk N sends each card in pieces of N bytes, a moment apart, as a slow
// reader or a busy port would deliver it.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "../common/SimPort.h"

namespace {


bool writeAll(int fd, const char* p, size_t n)
{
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

std::string shown(const std::string& s)
{
    std::string out;
    for (const char c : s)
        out += c == '\r' ? std::string("<CR>") : std::string(1, c);
    return out;
}

bool sendCard(int fd, const std::string& text, size_t chunk, bool cut = false)
{
    const std::string card = cut ? text : text + '\r';
    for (size_t at = 0; at < card.size();) {
        const size_t n = chunk == 0 ? card.size() : std::min(chunk, card.size() - at);
        if (!writeAll(fd, card.data() + at, n))
            return false;
        at += n;
        if (at < card.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    std::cout << "sent " << shown(card) << std::endl;
    return true;
}

int usage()
{
    std::cerr << "usage: vetly-cardsim [--port PATH] [--chunk N] [CARD...]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string port;
    size_t chunk = 0;
    std::vector<std::string> cards;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--port" && i + 1 < argc)
            port = argv[++i];
        else if (a == "--chunk" && i + 1 < argc)
            chunk = size_t(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--help" || a == "-h")
            return usage();
        else if (a.rfind("--", 0) == 0)
            return usage();
        else
            cards.push_back(a);
    }

    int fd = -1, keep = -1;
    std::string name;
    if (!openSimPort(port, fd, keep, name))
        return 1;
    if (port.empty()) {
        std::cout << name << std::endl;
        std::cerr << "카드리더기 시뮬레이터: Vetly.ini 의 [Ports] 에 COM1=" << name
                  << " 을 적고, 카드 내용을 한 줄씩 입력하세요. (끝: quit)\n";
    }

    for (const std::string& c : cards)
        if (!sendCard(fd, c, chunk))
            return 1;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "quit")
            break;
        if (line.empty())
            continue;
        const bool cut = line.rfind("cut ", 0) == 0;
        if (!sendCard(fd, cut ? line.substr(4) : line, chunk, cut)) {
            std::perror("write");
            return 1;
        }
    }
    ::close(fd);
    if (keep >= 0)
        ::close(keep);
    return 0;
}
