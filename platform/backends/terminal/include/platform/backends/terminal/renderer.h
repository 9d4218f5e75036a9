// The 80x25 text screen as terminal output: one escape string per frame.
// The first frame (and the one after a resize) draws every cell; later ones
// only the cells that changed. Characters are CP437 shown as their Unicode
// glyphs; attributes become the 16 ANSI colours (bright backgrounds when the
// adapter's blinking is off, blinking text when it is on). Pure: the caller
// writes the string and gives the terminal's size.
#pragma once

#include <array>
#include <string>

#include "platform/pc/pc.h"

namespace terminal {

struct Frame {
    const pc::Cell* cells = nullptr;  // kRows * kCols, row-major
    pc::CursorState cursor;
    bool blink = true;        // mode-control bit 5
    bool monochrome = false;  // video mode 7: the MDA's attributes
    int term_rows = pc::kRows;
    int term_cols = pc::kCols;
};

struct Renderer {
    std::array<pc::Cell, pc::kRows * pc::kCols> shown{};
    bool drawn = false;  // `shown` is what the terminal has
    pc::CursorState cursor;
    bool blink = true;
    bool monochrome = false;
    int term_rows = 0;
    int term_cols = 0;
    bool too_small_shown = false;
};

// What to write to bring the terminal to `f`; empty when it already shows it.
std::string Render(Renderer& r, const Frame& f);
// The next Render draws everything (the terminal's screen was lost).
void Invalidate(Renderer& r);
// The screen as lines for the normal screen, coloured, with the trailing
// blanks of each line left out, as DOS leaves its screen behind.
std::string PlainText(const Frame& f);
// The words shown instead of the screen when the terminal is too small.
std::string TooSmallMessage(int rows, int cols);

}  // namespace terminal
