// The host terminal device: raw mode, writing, sizes. Thin glue, no state.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string>

namespace terminal {

// Opens the controlling terminal for reading and writing; -1 without one.
int OpenTty();
// Raw mode for key-by-key input, derived from `saved`.
termios RawMode(const termios& saved);
// Writes all of `text` unless the terminal is gone. Async-signal-safe.
bool WriteAll(int fd, const char* text, std::size_t n);
inline bool WriteAll(int fd, const std::string& text) {
    return WriteAll(fd, text.data(), text.size());
}
// Rows and columns; false when the device does not say.
bool TtySize(int fd, int& rows, int& cols);
// Reads and drops input until none arrives for quiet_ms (at most max_ms).
void DrainInput(int fd, int quiet_ms, int max_ms);

}  // namespace terminal
