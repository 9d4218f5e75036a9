// The 80x25 text screen as pixels, drawn with a PC font in the VGA's text
// colours: what the window shows, and what tests and the docs compare it
// with. Only cells whose picture changed are drawn again. Pure: no window,
// no clock (the blink phase is given).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/backends/window/font.h"
#include "platform/pc/pc.h"

namespace window {

struct Screen {
    const pc::Cell* cells = nullptr;  // kRows * kCols, row-major
    pc::CursorState cursor;
    bool blink = true;        // mode-control bit 5
    bool monochrome = false;  // video mode 7
};

// The VGA blinks at 70 frames a second: the cursor every 8 frames, blinking
// characters every 16.
struct Phase {
    bool chars_on = true;
    bool cursor_on = true;
};
Phase PhaseAt(uint64_t us);
// The first moment after `us` at which the phase changes.
uint64_t NextPhaseChange(uint64_t us);

struct Raster {
    int width = 0;  // pixels: 80 and 25 cells of the font
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xFFRRGGBB, row-major
    std::vector<uint32_t> drawn;   // what each cell shows now; 0 = not drawn yet
};

// Sized for the font, nothing drawn.
void Prepare(Raster& r, const Font& font);

// Pixel rows [first, last) that changed; first == last when none did.
struct Rows {
    int first = 0;
    int last = 0;
};
// Draws the cells whose picture differs from what the raster holds.
Rows Draw(Raster& r, const Font& font, const Screen& s, Phase phase);

// Something on the screen blinks (a blinking character or the cursor), so
// the picture changes with time.
bool Blinks(const Screen& s);

// The largest whole scale at which the picture fits w x h (at least 1).
int ScaleFor(const Raster& r, int w, int h);
// The picture at `scale`, nearest neighbour, centred on a w x h black area:
// what the window shows at that size.
std::vector<uint32_t> Framed(const Raster& r, int scale, int w, int h);

}  // namespace window
