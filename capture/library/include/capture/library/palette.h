// The palette that goes into a capture: the kind by mode id, the four
// Windows palette tables, the EGA colour codes of the CGA palettes, and the
// table choice that SETPALETTE makes once for the library's life.
#pragma once

#include <array>
#include <cstdint>

namespace capture {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

using PaletteTable = std::array<Rgb, 16>;

extern const PaletteTable PaletteWin2Eight;
extern const PaletteTable PaletteWin2Sixteen;
extern const PaletteTable PaletteWin3Ega;
extern const PaletteTable PaletteWin3Vga;

// EGA colour codes: bits 2/1/0 red/green/blue at full strength, bits 5/4/3
// at the lower strength.
extern const std::array<uint8_t, 16> EgaDefaultRegisters;
extern const std::array<std::array<uint8_t, 3>, 7> CgaPaletteTable;

Rgb EgaCodeToRgb(uint8_t code);

enum PaletteKind : uint8_t {
    kPaletteMonochrome = 0,
    kPaletteCga = 1,
    kPaletteTable = 2,
};

// Kind used for a capture of that id (0 for ids without one).
PaletteKind PaletteKindFor(int mode_id);

// The library-wide table choice.
struct PaletteState {
    const PaletteTable* current = &PaletteWin2Eight;
};
PaletteState& Palettes();
void ResetPalettes();

// The front end calls this once with its display's colours, the Windows
// major version and the mode id.
void SETPALETTE(uint16_t colours, uint16_t windows_major, uint16_t mode_id);

// The palette of one capture.
struct CapturePalette {
    PaletteKind kind = kPaletteMonochrome;
    int count = 0;  // 2 to the power of the mode's bits
    std::array<Rgb, 16> entries{};
    uint8_t cga_background = 0;  // kind 1 only
    uint8_t cga_palette = 0;
};

// False for ids whose screens are not read.
bool BuildPalette(int mode_id, CapturePalette& out);

}  // namespace capture
