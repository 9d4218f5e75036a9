// How the VGA shows a text cell: its 16 text colours (the DAC as the BIOS
// sets it for the colour text modes) and what an attribute byte means with
// blinking on or off, and on the monochrome display of video mode 7.
#pragma once

#include <array>
#include <cstdint>

namespace vga {

// 0xRRGGBB for colour 0 (black) to 15 (white); 6 is brown, not dark yellow.
const std::array<uint32_t, 16>& TextPalette();

struct CellLook {
    uint32_t fg = 0;  // 0xRRGGBB
    uint32_t bg = 0;
    bool blinks = false;     // the character is hidden in the blink's off phase
    bool underline = false;  // monochrome attributes with foreground 1
};

// blink_enabled: mode-control bit 5 (attribute bit 7 blinks the character;
// clear, it brightens the background).
CellLook LookOf(uint8_t attr, bool blink_enabled, bool monochrome);

}  // namespace vga
