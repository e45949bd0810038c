// The simulators' end of a serial line: a pseudo-terminal of their own or a
// device path given on the command line, raw at 9600 baud either way.
#pragma once
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <cstdio>
#include <string>

inline void makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return;
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    tcsetattr(fd, TCSANOW, &t);
}

// Opens `path`, or with an empty path makes a pseudo-terminal pair: `fd` is
// the device's side, `keep` the program's side held open so the program may
// open and close it, `name` its path. Raw before anything is written, or the
// terminal would turn a CR into a line feed. False (with the reason printed)
// when nothing could be opened.
inline bool openSimPort(const std::string& path, int& fd, int& keep, std::string& name)
{
    keep = -1;
    if (path.empty()) {
        char buf[256] = {};
        if (openpty(&fd, &keep, buf, nullptr, nullptr) != 0) {
            std::perror("openpty");
            return false;
        }
        makeRaw(keep);
        name = buf;
    } else {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) {
            std::perror(path.c_str());
            return false;
        }
        name = path;
    }
    makeRaw(fd);
    return true;
}
