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
    // What the terminal itself holds after the last frame, so that the next
    // one sends only what differs: most frames change a cell or two.
    int pen_attr = -1;  // colour last set; -1 unknown
    int at_row = 0;     // where output goes next; 0 unknown
    int at_col = 0;
    bool cursor_known = false;  // the two below are the terminal's
    bool cursor_on = true;
    int cursor_style = 0;  // DECSCUSR last sent; 0 none
};

// What to write to bring the terminal to `f`; empty when it already shows it.
std::string Render(Renderer& r, const Frame& f);
// The next Render draws everything (the terminal's screen was lost).
void Invalidate(Renderer& r);
// For a terminal that has just entered its alternate screen: the string
// that blanks it as the PC's power-on screen (grey on black), after which
// `r` takes the terminal to show that screen, so the first frame is only
// what the program drew. Empty, and nothing assumed, when the terminal is
// smaller than the PC's screen.
std::string StartOnBlank(Renderer& r, int term_rows, int term_cols);
// The screen as lines for the normal screen, coloured, with the trailing
// blanks of each line left out, as DOS leaves its screen behind.
std::string PlainText(const Frame& f);
// The words shown instead of the screen when the terminal is too small.
std::string TooSmallMessage(int rows, int cols);

}  // namespace terminal
