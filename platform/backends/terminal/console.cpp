#include "console.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/backends/dos_screen/console_input.h"
#include "platform/backends/terminal/renderer.h"
#include "platform/pc/pc.h"
#include "restore.h"
#include "tty.h"

namespace terminal {
namespace {

struct HeldText {
    int fd;  // 1 = standard output, -1 = the screen (the terminal)
    std::string text;
};

// The held text again as records (fd byte, length, bytes) in a fixed
// buffer, which a crash handler can write out with plain write calls.
constexpr std::size_t kCrashCopySize = 1 << 16;

struct ConsoleState {
    std::mutex out_mutex;
    bool holding = false;
    std::vector<HeldText> held_output;
    char crash_copy[kCrashCopySize] = {};
    std::atomic<std::size_t> crash_copy_len{0};
};

ConsoleState g_console;

// Under out_mutex. Text past the buffer's end is not copied.
void CopyForCrash(int fd, const std::string& text) {
    std::size_t at = g_console.crash_copy_len.load();
    uint32_t n = static_cast<uint32_t>(text.size());
    if (at + 1 + sizeof n + n > kCrashCopySize) return;
    g_console.crash_copy[at] = static_cast<char>(fd == 1 ? 1 : 2);
    std::memcpy(g_console.crash_copy + at + 1, &n, sizeof n);
    std::memcpy(g_console.crash_copy + at + 1 + sizeof n, text.data(), n);
    g_console.crash_copy_len.store(at + 1 + sizeof n + n, std::memory_order_release);
}

void Hold(int fd, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(g_console.out_mutex);
        if (g_console.holding) {
            if (!g_console.held_output.empty() && g_console.held_output.back().fd == fd)
                g_console.held_output.back().text += text;
            else
                g_console.held_output.push_back({fd, text});
            CopyForCrash(fd, text);
            return;
        }
    }
    WriteAll(fd == 1 ? 1 : Tty(), text);
}

void ConsoleStdout(const std::string& text) {
    Hold(1, text);
}
void ConsoleScreen(const std::string& text) {
    Hold(-1, text);
}

// With the keyboard on the terminal, console keys are BIOS keystrokes;
// redirected input is read as it stands.
bool ConsoleKey(uint8_t& key) {
    return dos_screen::ReadKey(key, !isatty(0));
}

// Echo at the cursor, as DOS's buffered input does through the BIOS.
void Echo(uint8_t ch) {
    pc::CursorState c = pc::GetCursor();
    if (ch == '\r') {
        pc::MoveCursor(std::min(c.row + 1, pc::kRows), 1);
        return;
    }
    if (ch == 8) {
        if (c.col > 1) {
            pc::CellAt(c.row, c.col - 1).ch = ' ';
            pc::MoveCursor(c.row, c.col - 1);
        }
        return;
    }
    pc::CellAt(c.row, c.col).ch = ch;
    if (c.col < pc::kCols)
        pc::MoveCursor(c.row, c.col + 1);
    else
        pc::MoveCursor(std::min(c.row + 1, pc::kRows), 1);
}

bool ConsoleLine(std::string& line) {
    return dos_screen::ReadLine(line, !isatty(0), Echo);
}

const dos::Console kConsole = {ConsoleStdout, ConsoleScreen, ConsoleLine, ConsoleKey};

}  // namespace

const dos::Console& TerminalConsole() {
    dos_screen::ResetInput();
    return kConsole;
}

void HoldOutput() {
    std::lock_guard<std::mutex> lock(g_console.out_mutex);
    g_console.holding = true;
    g_console.crash_copy_len = 0;
}

void WriteHeldForCrash() {
    const std::size_t len = g_console.crash_copy_len.load(std::memory_order_acquire);
    std::size_t at = 0;
    uint32_t n = 0;
    while (at + 1 + sizeof n <= len) {
        const int fd = g_console.crash_copy[at] == 1 ? 1 : Tty();
        std::memcpy(&n, g_console.crash_copy + at + 1, sizeof n);
        WriteAll(fd, g_console.crash_copy + at + 1 + sizeof n, n);
        at += 1 + sizeof n + n;
    }
}

void HoldWarning(const std::string& text) {
    Hold(2, text);
}

void WriteLeftovers(int exit_code) {
    if (exit_code != 0) {
        Frame f;
        f.cells = pc::TextBuffer();
        f.blink = pc::BlinkEnabled();
        f.monochrome = pc::VideoMode() == 7;
        // Blank rows at the bottom show nothing, and would push the top of
        // the screen off the terminal once the report lines follow.
        std::string text = PlainText(f);
        while (text.size() >= 2 && text.ends_with("\n\n")) text.pop_back();
        if (text == "\n") text.clear();
        WriteAll(Tty(), text);
    }
    std::vector<HeldText> out;
    {
        std::lock_guard<std::mutex> lock(g_console.out_mutex);
        g_console.holding = false;
        out.swap(g_console.held_output);
        g_console.crash_copy_len = 0;
    }
    for (const HeldText& t : out) WriteAll(t.fd == 1 ? 1 : Tty(), t.text);
}

}  // namespace terminal
