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

}  // namespace dos
