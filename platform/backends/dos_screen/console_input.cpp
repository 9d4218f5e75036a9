/*
 * Reads keys and lines from standard input when redirected, otherwise from pc::ReadKeystroke.
 * ReadKey delivers an extended key in two calls, first 0 and then the scan code, which g_input
 * holds until it is fetched or ResetInput drops it.
 */
#include "platform/backends/dos_screen/console_input.h"

#include <unistd.h>

#include <cerrno>

#include "platform/pc/pc.h"

namespace dos_screen {
namespace {

constexpr std::size_t kLongestLine = 127;  // DOS's buffered input

struct ConsoleInput {
    uint8_t pending_scan = 0;  // second half of an extended key for ReadKey
};

ConsoleInput g_input;

bool ReadStdinByte(uint8_t& b) {
    for (;;) {
        const ssize_t n = read(0, &b, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

}  // namespace

void ResetInput() {
    g_input.pending_scan = 0;
}

bool ReadKey(uint8_t& key, bool redirected) {
    if (redirected) return ReadStdinByte(key);
    if (g_input.pending_scan) {
        key = g_input.pending_scan;
        g_input.pending_scan = 0;
        return true;
    }
    const pc::Keystroke k = pc::ReadKeystroke();
    key = k.ch;
    if (k.ch == 0) g_input.pending_scan = k.scan;
    return true;
}

bool ReadLine(std::string& line, bool redirected, void (*echo)(uint8_t ch)) {
    line.clear();
    if (redirected) {
        uint8_t b = 0;
        bool any = false;
        while (ReadStdinByte(b)) {
            any = true;
            if (b == '\n') break;
            line += static_cast<char>(b);
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // An empty line still gives true; false means that input ended before any byte came.
        return any;
    }
    for (;;) {
        const pc::Keystroke k = pc::ReadKeystroke();
        if (k.ch == '\r') {
            echo('\r');
            return true;
        }
        if (k.ch == 8) {
            if (!line.empty()) {
                line.pop_back();
                echo(8);
            }
            continue;
        }
        // Extended keys and characters beyond the 127th are dropped without echo. Enter and
        // backspace are handled above, so they still work on a full line.
        if (k.ch == 0 || line.size() >= kLongestLine) continue;
        line += static_cast<char>(k.ch);
        echo(k.ch);
    }
}

}  // namespace dos_screen
