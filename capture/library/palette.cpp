/*
 * Chooses the colours stored with a capture. SETPALETTE points the shared state at one of four
 * Windows tables, and BuildPalette later copies from it for table modes, while monochrome and CGA
 * modes get fixed entries. Until SETPALETTE is called, the eight-colour Windows 2 table is in
 * force.
 */
#include "capture/library/palette.h"

#include "capture/library/screen_modes.h"

namespace capture {

namespace {

// Splits 0xRRGGBB: 0xC04040 gives red 0xC0, green 0x40, blue 0x40.
constexpr Rgb Hex(uint32_t v) {
    return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
               static_cast<uint8_t>(v)};
}

PaletteState g_palettes;

}  // namespace

// Entries 8 to 15 repeat 0 to 7, so all sixteen pixel values have a colour though only eight
// differ.
const PaletteTable PaletteWin2Eight = {Hex(0x000000), Hex(0xC04040), Hex(0x40C040), Hex(0xC0C040),
                                       Hex(0x4040C0), Hex(0xC040C0), Hex(0x40C0C0), Hex(0xC0C0C0),
                                       Hex(0x000000), Hex(0xC04040), Hex(0x40C040), Hex(0xC0C040),
                                       Hex(0x4040C0), Hex(0xC040C0), Hex(0x40C0C0), Hex(0xC0C0C0)};

const PaletteTable PaletteWin2Sixteen = {
    Hex(0x000000), Hex(0x800000), Hex(0x008000), Hex(0x808000), Hex(0x000080), Hex(0x800080),
    Hex(0x008080), Hex(0x808080), Hex(0x404040), Hex(0xC04040), Hex(0x40C040), Hex(0xC0C040),
    Hex(0x4040C0), Hex(0xC040C0), Hex(0x40C0C0), Hex(0xC0C0C0)};

const PaletteTable PaletteWin3Ega = {Hex(0x000000), Hex(0x800040), Hex(0x008000), Hex(0x808040),
                                     Hex(0x404080), Hex(0x804080), Hex(0x408080), Hex(0x808080),
                                     Hex(0x808080), Hex(0xC00000), Hex(0x00C000), Hex(0xC0C040),
                                     Hex(0x0040C0), Hex(0xC040C0), Hex(0x40C0C0), Hex(0xC0C0C0)};

// Differs from PaletteWin3Ega only in entry 7, which is 0x404040 here and 0x808080 there.
const PaletteTable PaletteWin3Vga = {Hex(0x000000), Hex(0x800040), Hex(0x008000), Hex(0x808040),
                                     Hex(0x404080), Hex(0x804080), Hex(0x408080), Hex(0x404040),
                                     Hex(0x808080), Hex(0xC00000), Hex(0x00C000), Hex(0xC0C040),
                                     Hex(0x0040C0), Hex(0xC040C0), Hex(0x40C0C0), Hex(0xC0C0C0)};

const std::array<uint8_t, 16> EgaDefaultRegisters = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Each row holds the EGA codes for pixel values 1 to 3; value 0 takes the background colour
// instead.
const std::array<std::array<uint8_t, 3>, 7> CgaPaletteTable = {{
    {0x02, 0x04, 0x14},
    {0x3A, 0x3C, 0x3E},
    {0x03, 0x05, 0x07},
    {0x3B, 0x3D, 0x3F},
    {0x03, 0x04, 0x07},
    {0x3B, 0x3C, 0x3F},
    {0x38, 0x07, 0x3F},
}};

Rgb EgaCodeToRgb(uint8_t code) {
    // The full-strength bit adds 0x80 and the lower one 0x40, so a component is 0, 0x40, 0x80 or
    // 0xC0. Code 0x14 has bits 2 and 4 set and becomes 0x804000.
    auto component = [code](int full_bit, int low_bit) {
        return static_cast<uint8_t>(((code >> full_bit) & 1) * 0x80 +
                                    ((code >> low_bit) & 1) * 0x40);
    };
    return Rgb{component(2, 5), component(1, 4), component(0, 3)};
}

PaletteKind PaletteKindFor(int mode_id) {
    switch (mode_id) {
        case 4: return kPaletteCga;
        case 11:
        case 13:
        case 14: return kPaletteTable;
        // Also the answer for ids that cannot be read; BuildPalette turns those away before
        // asking.
        default: return kPaletteMonochrome;
    }
}

PaletteState& Palettes() {
    return g_palettes;
}
void ResetPalettes() {
    g_palettes = PaletteState{};
}

void SETPALETTE(uint16_t colours, uint16_t windows_major, uint16_t mode_id) {
    // The colour count matters only for version 2, the mode id only for other versions. Any count
    // but 8 selects the sixteen-colour table.
    if (windows_major == 2) {
        g_palettes.current = colours == 8 ? &PaletteWin2Eight : &PaletteWin2Sixteen;
    } else {
        g_palettes.current = mode_id == 14 ? &PaletteWin3Vga : &PaletteWin3Ega;
    }
}

bool BuildPalette(int mode_id, CapturePalette& out) {
    ScreenDescription d;
    // On failure out is left untouched.
    if (!CanReadMode(mode_id) || !DescribeScreen(mode_id, d)) return false;
    out = CapturePalette{};
    out.kind = PaletteKindFor(mode_id);
    out.count = 1 << d.bits;
    switch (out.kind) {
        case kPaletteMonochrome: {
            int n = 0;
            out.entries[n++] = Hex(0x000000);
            // Mode 9 gets four greys, black to white; the other monochrome ids get black and
            // white, with white at entry 1.
            if (mode_id == 9) {
                out.entries[n++] = Hex(0x808080);
                out.entries[n++] = Hex(0xC0C0C0);
            }
            out.entries[n++] = Hex(0xFFFFFF);
            break;
        }
        case kPaletteCga: {
            // The library always shows the two-colour CGA screen as four
            // greys: background 0, palette 6.
            out.cga_background = 0;
            out.cga_palette = 6;
            out.entries[0] = EgaCodeToRgb(EgaDefaultRegisters[out.cga_background]);
            // Codes 0x38, 0x07 and 0x3F come out as 0x404040, 0x808080 and 0xC0C0C0.
            for (int i = 0; i < 3; ++i) {
                out.entries[i + 1] = EgaCodeToRgb(CgaPaletteTable[out.cga_palette][i]);
            }
            break;
        }
        case kPaletteTable:
            // Copied by value, so a later SETPALETTE does not alter a palette already built.
            for (int i = 0; i < 16; ++i) out.entries[i] = (*g_palettes.current)[i];
            break;
    }
    return true;
}

}  // namespace capture
