// Stored screen images: run-coded text-mode pictures with a window, painted
// straight into the text buffer. Format:
//   0 'S', 1 3, 2..5 top, left, bottom, right, 6 background colour of the
//   fill row, 7 unused, 8 display mode byte (9 or 41), 9..11 zero, then items
//   of 2-byte pairs (a, b): b = 0xFF a run (next pair repeated a times),
//   b = 0x00 a literal block (next a pairs), else one cell (a, b).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pc/pc.h"

namespace dosui {

constexpr std::size_t kImageHeaderSize = 12;

struct ImageHeader {
    int top = 0, left = 0, bottom = 0, right = 0;
    uint8_t fill_background = 0;
    uint8_t spare = 0;
    uint8_t mode = 9;
};

// False when the bytes are not an image header (or the window is off screen).
bool ReadImageHeader(const uint8_t* image, std::size_t size, ImageHeader& header);
int WindowCells(const ImageHeader& header);

// Decodes the cells of an image of `size` bytes. Returns the bytes used
// (header included), or 0 when the data ends or breaks before the window is
// full.
std::size_t DecodeImage(const uint8_t* image, std::size_t size, std::vector<pc::Cell>& cells);

// Black background and white foreground, intensity kept; light grey
// backgrounds become reverse video.
inline uint8_t MonochromeAttribute(uint8_t a) {
    return (a & 0x70) == 0x70 ? 0x70 : static_cast<uint8_t>((a & 0x0F) | 0x07);
}

// Paints a stored image in its window (trusted, built-in images).
void PaintImage(const uint8_t* image, bool monochrome);
// The painting itself, into a 80 x 25 cell buffer; returns the window's
// cells (0 for a bad header).
int PaintImageTo(pc::Cell* screen, const uint8_t* image, bool monochrome, bool cga);
// The byte for the mode-control register: 9 or 41, anything else as 41.
uint8_t DisplayModeByte(const uint8_t* image);

// Page n of the tune editor, with the block's monochrome flag; pages without
// an image give four BEL characters.
void ShowPage(int n);

}  // namespace dosui
