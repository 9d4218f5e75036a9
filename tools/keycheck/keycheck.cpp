// keycheck: shows the key events a DOS program gets from this terminal, so a
// user can see whether presses, repeats and releases come through: the scan
// byte of each keyboard interrupt (bit 7 set for a release) and each BIOS
// keystroke (character and scan code). Esc twice in a row quits.
//
//   keycheck [--log FILE]     FILE gets one line per event as well
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/backends/terminal/terminal.h"
#include "platform/dos/dos.h"
#include "platform/pc/cp437.h"
#include "platform/pc/keymap.h"
#include "platform/pc/pc.h"
#include "platform/pc/scan_codes.h"
#include "tools/cli/cli.h"

namespace keycheck {
namespace {

// Text attributes: the high four bits are the background, the low four the foreground. 0x1F is
// white on blue; presses show in green, releases in red, keystrokes in yellow.
constexpr uint8_t kTitle = 0x1F;
constexpr uint8_t kText = 0x07;
constexpr uint8_t kPress = 0x0A;
constexpr uint8_t kRelease = 0x0C;
constexpr uint8_t kKeystroke = 0x0E;
constexpr uint8_t kHelp = 0x70;
// Rows count from 1. Rows 5 to 22 give the 18 lines that Add keeps.
constexpr int kLogTop = 5;
constexpr int kLogBottom = 22;
constexpr int kHeldRow = 24;

struct Line {
    std::string text;
    uint8_t attr;
};

struct State {
    // Filled by the keyboard hook, emptied by the main loop.
    uint8_t ring[256];
    // Running totals, reduced modulo 256 on access. head - tail is the number of bytes waiting,
    // and stays right when the counters wrap because 256 divides the range of unsigned.
    unsigned head = 0, tail = 0;
    // Indexed by scan code without the release bit. AddScan updates it; Draw lists the held keys
    // from it.
    bool down[128] = {};
    std::deque<Line> lines;
    unsigned count = 0;
    FILE* log = nullptr;
};

// Global because Hook takes no argument through which it could reach the state.
State g;

void Hook() {
    uint8_t scan = pc::ReadKeyboardPort();
    // With 256 bytes waiting the new one is dropped, so unread bytes are not overwritten.
    if (g.head - g.tail < sizeof g.ring) g.ring[g.head++ % sizeof g.ring] = scan;
}

// Text past the last column is cut, not wrapped. Cells after the text keep their contents, so Draw
// clears a row before putting text on it.
void Put(int row, int col, const std::string& text, uint8_t attr) {
    for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) <= pc::kCols; ++i)
        pc::CellAt(row, col + static_cast<int>(i)) = {static_cast<uint8_t>(text[i]), attr};
}

void ClearRow(int row, uint8_t attr) {
    for (int col = 1; col <= pc::kCols; ++col) pc::CellAt(row, col) = {' ', attr};
}

std::string Hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}

void Add(const std::string& text, uint8_t attr, const std::string& log_text) {
    ++g.count;
    char number[16];
    std::snprintf(number, sizeof number, "%5u  ", g.count);
    g.lines.push_back({number + text, attr});
    while (g.lines.size() > static_cast<std::size_t>(kLogBottom - kLogTop + 1)) g.lines.pop_front();
    if (g.log) {
        std::fprintf(g.log, "%s\n", log_text.c_str());
        // Flushed after each event, so the log is complete up to the moment the program ends,
        // however it ends.
        std::fflush(g.log);
    }
}

void AddScan(uint8_t byte) {
    uint8_t scan = byte & 0x7F;
    bool release = byte & 0x80;
    // Has to be worked out before down changes. 0x1E is a press, a second 0x1E a repeat, and 0x9E,
    // the same code with bit 7, the release after which 0x1E is a press again.
    bool repeat = !release && g.down[scan];
    g.down[scan] = !release;
    const char* what = release ? "release" : repeat ? "repeat " : "press  ";
    char text[80];
    std::snprintf(text, sizeof text, "scan %s  %s  %s", Hex(byte).c_str(), what,
                  pc::ScanName(scan));
    Add(text, release ? kRelease : kPress,
        "scan " + Hex(byte) +
            (release  ? " release"
             : repeat ? " repeat"
                      : " press"));
}

void AddKeystroke(pc::Keystroke k) {
    // Characters below 0x20 are shown by their hex code alone.
    std::string shown = k.ch >= 0x20 ? std::string("'") + static_cast<char>(k.ch) + "'" : "";
    char text[80];
    std::snprintf(text, sizeof text, "keystroke  ch %s  scan %s  %s", Hex(k.ch).c_str(),
                  Hex(k.scan).c_str(), shown.c_str());
    Add(text, kKeystroke, "keystroke " + Hex(k.ch) + " " + Hex(k.scan));
}

void Draw() {
    ClearRow(1, kTitle);
    Put(1, 2, "KEYCHECK  -  the keys a DOS program sees in this terminal", kTitle);
    ClearRow(2, kText);
    Put(2, 2,
        terminal::ReleasesReported()
            ? "This terminal reports key releases (kitty keyboard protocol)."
            : "This terminal reports no releases: they are inferred from the key repeat.",
        kText);
    ClearRow(3, kText);
    if (!terminal::ReleasesReported())
        Put(3, 2, "Key repeat: " + terminal::RepeatTimingText() + ".", kText);
    ClearRow(4, kText);
    Put(4, 2, "    #  event", 0x0F);
    for (int row = kLogTop; row <= kLogBottom; ++row) ClearRow(row, kText);
    int row = kLogTop;
    for (const Line& l : g.lines) Put(row++, 2, l.text, l.attr);
    ClearRow(kHeldRow, kText);
    std::string held = "Held:";
    for (int scan = 1; scan < 128; ++scan)
        if (g.down[scan]) held += std::string(" ") + pc::ScanName(static_cast<uint8_t>(scan));
    Put(kHeldRow, 2, held, 0x0F);
    ClearRow(25, kHelp);
    Put(25, 2, "Esc twice quits.   Ctrl+Break or Ctrl+C ends the program as a break.", kHelp);
}

int Main(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        // --log as the last argument has no file name and ends in the usage message.
        if (args[i] == "--log" && i + 1 < args.size()) {
            // Append mode keeps earlier sessions; the start line written below separates them.
            g.log = std::fopen(args[++i].c_str(), "a");
            if (!g.log) {
                dos::WriteStdout("keycheck: cannot open " + args[i] + ": " + std::strerror(errno) +
                                 "\n");
                return cli::kBadUsage;
            }
        } else {
            dos::WriteStdout("usage: keycheck [--log FILE]\n");
            return cli::kBadUsage;
        }
    }
    if (g.log) {
        std::fprintf(g.log, "start releases %s\n",
                     terminal::ReleasesReported() ? "reported" : "inferred");
        if (!terminal::ReleasesReported())
            std::fprintf(g.log, "start repeat %s\n", terminal::RepeatTimingText().c_str());
        std::fflush(g.log);
    }
    pc::ShowCursor(false);
    pc::InstallKeyboardHook(Hook);
    // The early returns above leave before the hook exists, so they need no cleanup. g.log is
    // cleared after closing because Add tests it before writing.
    dos::AddExitHandler([] {
        pc::RemoveKeyboardHook();
        if (g.log) std::fclose(g.log);
        g.log = nullptr;
    });
    bool esc_last = false;
    for (;;) {
        Draw();
        pc::WaitForInterrupt();
        // Hook moves head from the interrupt, so the ring is emptied with interrupts off. The
        // bytes are copied and formatted after interrupts are on again, which keeps the blocked
        // time short.
        pc::DisableInterrupts();
        std::vector<uint8_t> scans;
        while (g.tail != g.head) scans.push_back(g.ring[g.tail++ % sizeof g.ring]);
        pc::EnableInterrupts();
        for (uint8_t s : scans) AddScan(s);
        while (pc::KeyWaiting()) {
            pc::Keystroke k = pc::ReadKeystroke();
            AddKeystroke(k);
            bool esc = k.ch == 27;
            // Scan events do not touch esc_last, so the release between two Esc presses does not
            // break the pair; another keystroke does.
            if (esc && esc_last) {
                // Shows the final Esc before leaving.
                Draw();
                return 0;
            }
            esc_last = esc;
        }
    }
}

}  // namespace
}  // namespace keycheck

int main(int argc, char** argv) {
    cli::Setup("keycheck",
               "usage: keycheck [--log FILE]\n"
               "Shows the key presses and releases the terminal delivers; Esc twice quits.\n");
    // A negative status means that the program should go on.
    if (const int status = cli::StandardOptions(argc, argv, {"--log"}); status >= 0) return status;
    return terminal::RunDosProgram(keycheck::Main, argc, argv);
}
