// Names of the PC keys by scan code (set 1, US layout), for showing them.
#pragma once

#include <cstdint>

namespace keycheck {
// "Q", "Left Shift", "F10", "Keypad 5"; "?" for a code no key sends.
const char* KeyName(uint8_t scan);
}  // namespace keycheck
