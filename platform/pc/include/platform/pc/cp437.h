// The PC character set as Unicode, for showing the text screen.
#pragma once

#include <cstdint>

namespace pc {
// UTF-8 of the glyph the PC shows for a CP437 character.
const char* Cp437ToUtf8(uint8_t ch);
}  // namespace pc
