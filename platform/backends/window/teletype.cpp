/*
 * Walks a string byte by byte over a grid of cells with a 1-based cursor, changing both in place.
 * Type clamps the cursor first, because At turns it into an index without checking. Printing bytes
 * go through Put, which wraps after the last column by calling LineFeed.
 */
#include "teletype.h"

#include <algorithm>

namespace window {
namespace {

constexpr uint8_t kBell = 7;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kReturn = 13;
constexpr int kTabStop = 8;

pc::Cell& At(pc::Cell* cells, int row1, int col1) {
    return cells[(row1 - 1) * pc::kCols + (col1 - 1)];
}

void LineFeed(pc::Cell* cells, pc::CursorState& c) {
    if (c.row < pc::kRows) {
        ++c.row;
        return;
    }
    // Read before the fill below overwrites it. After a wrap Put has already set the column to 1,
    // so the row's first cell gives the colour.
    const uint8_t attr = At(cells, c.row, c.col).attr;
    std::copy(cells + pc::kCols, cells + pc::kRows * pc::kCols, cells);
    std::fill(cells + (pc::kRows - 1) * pc::kCols, cells + pc::kRows * pc::kCols,
              pc::Cell{' ', attr});
}

void Put(pc::Cell* cells, pc::CursorState& c, uint8_t ch) {
    At(cells, c.row, c.col).ch = ch;
    if (c.col < pc::kCols) {
        ++c.col;
        return;
    }
    c.col = 1;
    LineFeed(cells, c);
}

}  // namespace

void Type(pc::Cell* cells, pc::CursorState& cursor, const std::string& text) {
    cursor.row = std::clamp(cursor.row, 1, pc::kRows);
    cursor.col = std::clamp(cursor.col, 1, pc::kCols);
    for (char byte : text) {
        const auto ch = static_cast<uint8_t>(byte);
        switch (ch) {
            case kBell: break;  // no bell in the window
            case kReturn: cursor.col = 1; break;
            case kLineFeed: LineFeed(cells, cursor); break;
            case kBackspace:
                if (cursor.col > 1) --cursor.col;
                break;
            case kTab:
                // From column 2 this writes seven blanks and stops at column 9; a wrap to column 1
                // ends it too.
                do Put(cells, cursor, ' ');
                while ((cursor.col - 1) % kTabStop != 0);
                break;
            default: Put(cells, cursor, ch);
        }
    }
}

}  // namespace window
