// Where the DOS console goes. The real record writes to fd 1 and the
// terminal; the virtual machine of the tests installs its own.
#pragma once

#include <cstdint>
#include <string>

namespace dos {

struct Console {
    void (*write_stdout)(const std::string&);
    void (*write_screen)(const std::string&);
    bool (*read_line)(std::string&);
    bool (*read_key)(uint8_t&);
};

// nullptr puts the real console back.
void SetConsole(const Console* console);

// Where warnings about the environment (DOS_DRIVES and the like) go: standard
// error by default; a full-screen backend keeps them for after its screen,
// where the user can read them. nullptr puts standard error back.
void SetWarningSink(void (*sink)(const std::string& line));
void Warn(const std::string& line);

}  // namespace dos
