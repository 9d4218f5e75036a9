#include "tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace terminal {

int OpenTty() {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (!isatty(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

termios RawMode(const termios& saved) {
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT);  // a line break is no SIGINT
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL);   // Enter stays CR, as the PC gives it
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON);    // Ctrl+S and Ctrl+Q are keys, not flow control
    raw.c_iflag &= ~static_cast<tcflag_t>(INPCK | ISTRIP);  // all eight bits, for UTF-8
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);           // frames place every byte themselves
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO);    // keys are not printed
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);  // bytes as they come, not lines
    raw.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);  // Ctrl+V and Ctrl+O are keys
    raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);    // Ctrl+C, Ctrl+Z, Ctrl+\ are keys too
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

bool WriteAll(int fd, const char* text, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = write(fd, text + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN) {
            pollfd p = {fd, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        if (w <= 0) return false;  // hung up: nobody left to show it to
        done += static_cast<std::size_t>(w);
    }
    return true;
}

bool TtySize(int fd, int& rows, int& cols) {
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    rows = ws.ws_row;
    cols = ws.ws_col;
    return true;
}

void DrainInput(int fd, int quiet_ms, int max_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
    char buf[512];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        end - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return;
        pollfd p = {fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(std::min<long>(quiet_ms, left)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || !(p.revents & POLLIN)) return;
        if (read(fd, buf, sizeof buf) <= 0) return;
    }
}

}  // namespace terminal
