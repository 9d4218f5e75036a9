#include "platform/dos/console.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/dos.h"

namespace dos {
namespace {

struct ConsoleState {
    const Console* console = nullptr;
    int tty = -2;  // -2: not tried yet, -1: none
    void (*warning_sink)(const std::string&) = nullptr;
    // Standard input read ahead in large pieces; lines and keys both take
    // from here, so a key read after a line still gets the very next byte.
    std::string input;
    std::size_t input_at = 0;
};

ConsoleState g_console;

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere to report a lost console
        done += static_cast<std::size_t>(n);
    }
}

void RealWriteStdout(const std::string& text) {
    WriteAll(1, text);
}

void RealWriteScreen(const std::string& text) {
    if (g_console.tty == -2) g_console.tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    WriteAll(g_console.tty >= 0 ? g_console.tty : 2, text);
}

// Reads what standard input has (a line from a terminal, up to 64 KB from a
// pipe or file); false at end of input.
bool FillInput() {
    char piece[65536];
    for (;;) {
        ssize_t n = read(0, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        g_console.input.assign(piece, static_cast<std::size_t>(n));
        g_console.input_at = 0;
        return true;
    }
}

bool InputWaiting() {
    return g_console.input_at < g_console.input.size();
}

// One byte of standard input; false at end of input.
bool ReadByte(uint8_t& byte) {
    if (!InputWaiting() && !FillInput()) return false;
    byte = static_cast<uint8_t>(g_console.input[g_console.input_at++]);
    return true;
}

// Keeps the first limit characters of the line and drops the rest of it,
// as DOS's line input stops at its buffer: a line of any length costs a few
// large reads and no memory.
bool RealReadLine(std::string& line, std::size_t limit) {
    line.clear();
    bool any = false;
    bool cut = false;
    for (;;) {
        if (!InputWaiting() && !FillInput()) break;
        any = true;
        const char* at = g_console.input.data() + g_console.input_at;
        const std::size_t left = g_console.input.size() - g_console.input_at;
        const void* end = std::memchr(at, '\n', left);
        const std::size_t length = end ? static_cast<const char*>(end) - at : left;
        const std::size_t room = limit - line.size();
        if (length > room) cut = true;
        line.append(at, std::min(length, room));
        g_console.input_at += end ? length + 1 : length;
        if (end) break;
    }
    if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// The terminal settings to put back if a signal ends the process during a
// raw key read, so the shell is not left without echo.
struct termios g_cooked;
volatile sig_atomic_t g_raw = 0;

void RestoreAndDie(int sig) {
    if (g_raw) tcsetattr(0, TCSANOW, &g_cooked);
    signal(sig, SIG_DFL);
    raise(sig);
}

bool RealReadKey(uint8_t& key) {
    // Keys typed ahead with a line come first.
    if (InputWaiting()) return ReadByte(key);
    struct termios saved;
    if (!isatty(0) || tcgetattr(0, &saved) != 0) return ReadByte(key);
    struct termios raw = saved;
    // One key, not a line; no echo; Ctrl+C as a key we see (DOS breaks on it).
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL);  // Enter arrives as CR, as on DOS
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_cooked = saved;
    struct sigaction restore {
    }, old_int{}, old_term{}, old_hup{};
    restore.sa_handler = RestoreAndDie;
    sigemptyset(&restore.sa_mask);
    sigaction(SIGINT, &restore, &old_int);
    sigaction(SIGTERM, &restore, &old_term);
    sigaction(SIGHUP, &restore, &old_hup);
    g_raw = 1;
    tcsetattr(0, TCSANOW, &raw);
    bool ok = false;
    for (;;) {
        ssize_t n = read(0, &key, 1);
        if (n < 0 && errno == EINTR) continue;
        ok = n == 1;
        break;
    }
    tcsetattr(0, TCSANOW, &saved);
    g_raw = 0;
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
    sigaction(SIGHUP, &old_hup, nullptr);
    // Ctrl+C at a key read is a break, as DOS's key input takes it.
    if (ok && key == 3) Exit(255);
    return ok;
}

bool RealReadAnyLine(std::string& line) {
    return RealReadLine(line, kLongestLine);
}

const Console kRealConsole = {RealWriteStdout, RealWriteScreen, RealReadAnyLine, RealReadKey};

const Console& Current() {
    return g_console.console ? *g_console.console : kRealConsole;
}

}  // namespace

void SetConsole(const Console* console) {
    g_console.console = console;
}

void WriteStdout(const std::string& text) {
    Current().write_stdout(text);
}
void WriteScreen(const std::string& text) {
    Current().write_screen(text);
}
bool ReadLine(std::string& line) {
    return ReadLine(line, kLongestLine);
}
bool ReadLine(std::string& line, std::size_t limit) {
    if (!g_console.console) return RealReadLine(line, limit);
    const bool ok = g_console.console->read_line(line);
    if (line.size() > limit) line.resize(limit);
    return ok;
}
bool ReadKey(uint8_t& key) {
    return Current().read_key(key);
}

void SetWarningSink(void (*sink)(const std::string& line)) {
    g_console.warning_sink = sink;
}

void Warn(const std::string& line) {
    if (g_console.warning_sink)
        g_console.warning_sink(line);
    else
        WriteAll(2, line);
}

}  // namespace dos
