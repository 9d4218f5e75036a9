/*
 * Types strings into a vector of cells and checks the characters, colours and cursor left behind.
 * The first test covers control characters, the second scrolling and wrapping.
 */
#include "teletype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Row(const std::vector<pc::Cell>& cells, int row1, int n = 12) {
    std::string s;
    for (int c = 0; c < n; ++c) s += static_cast<char>(cells[(row1 - 1) * pc::kCols + c].ch);
    return s;
}

TEST(Teletype, ControlCharactersAsTheBiosTakesThem) {
    std::vector<pc::Cell> cells(pc::kRows * pc::kCols, pc::Cell{' ', 0x1E});
    pc::CursorState c{1, 1};
    // The backspace only moves back to column 3, so X replaces the c. The tab goes from column 2
    // to 9, where B lands.
    window::Type(cells.data(), c, "abc\bX\r\nA\tB\x07");
    EXPECT_EQ(Row(cells, 1), "abX         ");
    EXPECT_EQ(Row(cells, 2), "A       B   ");
    EXPECT_EQ(c.row, 2);
    EXPECT_EQ(c.col, 10);
    EXPECT_EQ(cells[0].attr, 0x1E) << "characters keep the cell's colour";
}

TEST(Teletype, TheLastLineScrollsAndTheLastColumnWraps) {
    std::vector<pc::Cell> cells(pc::kRows * pc::kCols, pc::Cell{' ', 0x07});
    pc::CursorState c{1, 1};
    // Only the last of the 25 line feeds scrolls, which puts "25" on row 24.
    for (int i = 1; i <= pc::kRows; ++i) window::Type(cells.data(), c, std::to_string(i) + "\r\n");
    EXPECT_EQ(Row(cells, 1, 2), "2 ") << "line 1 scrolled away";
    EXPECT_EQ(Row(cells, pc::kRows - 1, 2), "25");
    EXPECT_EQ(c.row, pc::kRows);
    cells[(pc::kRows - 1) * pc::kCols].attr = 0x4E;
    // The last x wraps and scrolls, taking 0x4E from column 1.
    window::Type(cells.data(), c, std::string(pc::kCols, 'x') + "y");
    EXPECT_EQ(Row(cells, pc::kRows - 1, 2), "xx");
    EXPECT_EQ(Row(cells, pc::kRows, 2), "y ");
    EXPECT_EQ(cells[(pc::kRows - 1) * pc::kCols + 5].attr, 0x4E)
        << "the new line in the colour of the cell left behind";
    EXPECT_EQ(c.col, 2);
}

}  // namespace
