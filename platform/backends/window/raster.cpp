/*
 * Paints the text screen into a pixel buffer, repainting just the cells whose look has changed.
 * Prepare sizes the buffers for a font and must run before Draw. Draw keeps one key word per cell
 * from its last painting, skips cells whose key is the same, and returns the band of pixel rows it
 * touched so that the caller can upload that much. Blinking comes from the time alone, through
 * PhaseAt and NextPhaseChange, so no blink state is stored.
 */
#include "platform/backends/window/raster.h"

#include <algorithm>

#include "platform/vga/text_colours.h"

namespace window {
namespace {

// Whole microseconds, 14285, so a cursor phase of 8 frames lasts 114280 us and a character phase
// of 16 lasts 228560.
constexpr uint64_t kFrameUs = 1000000 / 70;
constexpr uint64_t kCursorFrames = 8;
constexpr uint64_t kCharFrames = 16;
constexpr uint32_t kOpaque = 0xFF000000;

// Bit 5 of the start line hides the cursor. Its row and column count from 1, so 0 is off the
// screen.
bool CursorShown(const pc::CursorState& c) {
    return c.visible && !(c.start_line & 0x20) && c.row >= 1 && c.row <= pc::kRows && c.col >= 1 &&
           c.col <= pc::kCols;
}

// The programs set the cursor in the CGA's 8 scan lines; the VGA BIOS
// stretches that to the font's height.
void CursorLines(const pc::CursorState& c, int height, int& top, int& bottom) {
    const int start = c.start_line & 0x1F, end = c.end_line & 0x1F;
    if (start <= 7 && end <= 7) {
        top = start * height / 8;
        bottom = (end + 1) * height / 8 - 1;
    } else {
        // A line above 7 means the shape is already in font lines, so it is only clamped to the
        // cell.
        top = std::min(start, height - 1);
        bottom = std::min(end, height - 1);
    }
    if (bottom < top) {  // a wrapped shape: the whole cell, as the VGA shows it
        top = 0;
        bottom = height - 1;
    }
}

// Everything a cell's picture depends on, in one word; never 0.
uint32_t KeyOf(const pc::Cell& cell, const vga::CellLook& look, bool chars_on, bool cursor_here,
               const Screen& s) {
    // Character in bits 0-7, attribute in 8-15, hidden by blinking in 16, cursor in 17 with its
    // shape in 18-27, then the two screen modes. The shape enters only under the cursor, so
    // changing it repaints one cell.
    uint32_t key = cell.ch | static_cast<uint32_t>(cell.attr) << 8;
    if (look.blinks && !chars_on) key |= 1u << 16;
    if (cursor_here)
        key |= 1u << 17 | (s.cursor.start_line & 0x1Fu) << 18 | (s.cursor.end_line & 0x1Fu) << 23;
    if (s.blink) key |= 1u << 28;
    if (s.monochrome) key |= 1u << 29;
    // Bit 30 keeps the key apart from the 0 that Prepare stores for a cell not yet drawn.
    return key | 1u << 30;
}

void DrawCell(Raster& r, const Font& font, int row0, int col0, const pc::Cell& cell,
              const vga::CellLook& look, bool show_char, int cursor_top, int cursor_bottom) {
    const uint32_t fg = kOpaque | look.fg, bg = kOpaque | look.bg;
    const int underline = font.height - 2;
    for (int y = 0; y < font.height; ++y) {
        uint32_t* out = &r.pixels[static_cast<std::size_t>(row0 * font.height + y) * r.width +
                                  static_cast<std::size_t>(col0 * font.width)];
        // The cursor and the underline use the foreground colour. A cursor range of 0 to -1
        // matches no line.
        const bool solid = (y >= cursor_top && y <= cursor_bottom) ||
                           (show_char && look.underline && y == underline);
        const uint8_t* bits = font.Row(cell.ch, y);
        for (int x = 0; x < font.width; ++x) {
            // The leftmost pixel is the top bit: x = 9 tests 0x40 in the second byte.
            const bool on = solid || (show_char && (bits[x / 8] & (0x80 >> (x % 8))));
            out[x] = on ? fg : bg;
        }
    }
}

}  // namespace

// Frame 20 gives 20 / 16 = 1, odd, so blinking characters are off, and 20 / 8 = 2, even, so the
// cursor is on.
Phase PhaseAt(uint64_t us) {
    const uint64_t frame = us / kFrameUs;
    return Phase{(frame / kCharFrames) % 2 == 0, (frame / kCursorFrames) % 2 == 0};
}

// Character changes fall on every second cursor change, so the next cursor boundary serves both.
// At 200000 us, frame 14, that is 2 * 8 * 14285 = 228560.
uint64_t NextPhaseChange(uint64_t us) {
    const uint64_t frame = us / kFrameUs;
    return (frame / kCursorFrames + 1) * kCursorFrames * kFrameUs;
}

void Prepare(Raster& r, const Font& font) {
    r.width = pc::kCols * font.width;
    r.height = pc::kRows * font.height;
    r.pixels.assign(static_cast<std::size_t>(r.width) * r.height, kOpaque);
    r.drawn.assign(pc::kRows * pc::kCols, 0);
}

Rows Draw(Raster& r, const Font& font, const Screen& s, Phase phase) {
    // Starts as an empty band, first at the bottom and last at 0, for min and max to widen.
    Rows rows{r.height, 0};
    const bool cursor = CursorShown(s.cursor) && phase.cursor_on;
    int cursor_top = 0, cursor_bottom = -1;
    if (cursor) CursorLines(s.cursor, font.height, cursor_top, cursor_bottom);
    for (int row = 0; row < pc::kRows; ++row) {
        for (int col = 0; col < pc::kCols; ++col) {
            const int i = row * pc::kCols + col;
            const pc::Cell& cell = s.cells[i];
            const vga::CellLook look = vga::LookOf(cell.attr, s.blink, s.monochrome);
            const bool here = cursor && s.cursor.row == row + 1 && s.cursor.col == col + 1;
            const uint32_t key = KeyOf(cell, look, phase.chars_on, here, s);
            if (r.drawn[i] == key) continue;
            r.drawn[i] = key;
            DrawCell(r, font, row, col, cell, look, !look.blinks || phase.chars_on,
                     here ? cursor_top : 0, here ? cursor_bottom : -1);
            // The band excludes its last row: text row 3 of a 16-line font covers 48 up to 64.
            rows.first = std::min(rows.first, row * font.height);
            rows.last = std::max(rows.last, (row + 1) * font.height);
        }
    }
    if (rows.first >= rows.last) rows = Rows{};
    return rows;
}

// Looks at the cursor without its phase; otherwise nothing would wake the window to turn it on
// again.
bool Blinks(const Screen& s) {
    if (CursorShown(s.cursor)) return true;
    if (!s.blink) return false;
    for (int i = 0; i < pc::kRows * pc::kCols; ++i)
        if (s.cells[i].attr & 0x80) return true;
    return false;
}

// A 640x400 raster in 1500x900 gets min(2, 2) = 2. An area smaller than the raster still gets 1.
int ScaleFor(const Raster& r, int w, int h) {
    if (r.width <= 0 || r.height <= 0) return 1;
    return std::max(1, std::min(w / r.width, h / r.height));
}

std::vector<uint32_t> Framed(const Raster& r, int scale, int w, int h) {
    std::vector<uint32_t> out(static_cast<std::size_t>(w) * h, kOpaque);
    // Negative when the picture is larger than the area, which then shows its middle: width 640 in
    // 600 gives -20, so x = 0 reads column 20.
    const int left = (w - r.width * scale) / 2, top = (h - r.height * scale) / 2;
    for (int y = 0; y < h; ++y) {
        const int sy = y - top;
        if (sy < 0 || sy >= r.height * scale) continue;
        const uint32_t* src = &r.pixels[static_cast<std::size_t>(sy / scale) * r.width];
        uint32_t* dst = &out[static_cast<std::size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            const int sx = x - left;
            if (sx >= 0 && sx < r.width * scale) dst[x] = src[sx / scale];
        }
    }
    return out;
}

}  // namespace window
