#include "platform/vga/text_colours.h"

namespace vga {
namespace {

constexpr std::array<uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The MDA's shades on its monitor: normal and bright on black.
constexpr uint32_t kMonoNormal = 0xAAAAAA;
constexpr uint32_t kMonoBright = 0xFFFFFF;

}  // namespace

const std::array<uint32_t, 16>& TextPalette() {
    return kPalette;
}

CellLook LookOf(uint8_t attr, bool blink_enabled, bool monochrome) {
    CellLook l;
    const bool bit7 = (attr & 0x80) != 0;
    l.blinks = blink_enabled && bit7;
    if (monochrome) {
        // Black on black, reverse video, or a normal or bright foreground
        // (underlined when its colour is 1) on black.
        const int low = attr & 0x77;
        const bool bright_bg = !blink_enabled && bit7;
        if (low == 0x00 || low == 0x70) {
            const uint32_t paper = bright_bg ? kMonoBright : kMonoNormal;
            l.bg = low == 0x70 ? paper : 0;
            l.fg = 0;
            if (low == 0x70 && (attr & 0x08)) l.fg = kMonoNormal;  // bright on grey stays visible
        } else {
            l.underline = (attr & 0x07) == 1;
            l.fg = (attr & 0x08) ? kMonoBright : kMonoNormal;
            l.bg = bright_bg ? kMonoNormal : 0;
        }
        return l;
    }
    int bg = (attr >> 4) & 0x07;
    if (!blink_enabled && bit7) bg |= 8;
    l.fg = kPalette[attr & 0x0F];
    l.bg = kPalette[static_cast<std::size_t>(bg)];
    return l;
}

}  // namespace vga
