#include "platform/backends/terminal/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/pc/cp437.h"

namespace terminal {
namespace {

// A small VT interpreter for what the renderer sends: cursor moves, SGR,
// clear, cursor visibility and style, and UTF-8 text (one glyph per cell, no
// wrap). Tests read its screen instead of matching escape codes.
struct Vt {
    struct Cell {
        std::string glyph = " ";
        std::string sgr = "0";
    };
    int rows, cols;
    std::vector<Cell> cells;
    int row = 1, col = 1;
    std::string sgr = "0";
    bool cursor_visible = true;
    int cursor_style = 0;
    int writes_outside = 0;

    Vt(int r, int c) : rows(r), cols(c), cells(static_cast<std::size_t>(r * c)) {}
    Cell& At(int r, int c) { return cells[static_cast<std::size_t>((r - 1) * cols + (c - 1))]; }

    void Put(const std::string& g) {
        if (row < 1 || row > rows || col < 1 || col > cols) {
            ++writes_outside;
            return;
        }
        At(row, col) = {g, sgr};
        if (col < cols) ++col;
    }

    void Feed(const std::string& s) {
        std::size_t i = 0;
        while (i < s.size()) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == 0x1B) {
                ASSERT_LT(i + 1, s.size());
                ASSERT_EQ(s[i + 1], '[');
                std::size_t j = i + 2;
                while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
                ASSERT_LT(j, s.size());
                std::string body = s.substr(i + 2, j - i - 2);
                char final = s[j];
                Csi(body, final);
                i = j + 1;
                continue;
            }
            ASSERT_GE(c, 0x20) << "control byte in the frame";
            std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            Put(s.substr(i, len));
            i += len;
        }
    }

    void Csi(const std::string& body, char final) {
        if (final == 'H') {
            std::size_t semi = body.find(';');
            row = std::stoi(body.substr(0, semi));
            col = std::stoi(body.substr(semi + 1));
        } else if (final == 'm') {
            sgr = body;
        } else if (final == 'J') {
            ASSERT_EQ(body, "2");
            for (Cell& c : cells) c = {" ", sgr};
        } else if (body == "?25l" && final == 'l') {
        } else if (final == 'h' || final == 'l') {
            if (body == "?25")
                cursor_visible = final == 'h';
            else
                ASSERT_EQ(body, "?2026");
        } else if (final == 'q') {
            cursor_style = std::stoi(body);
        } else {
            FAIL() << "unexpected sequence " << body << final;
        }
    }

    std::string RowText(int r) {
        std::string s;
        for (int c = 1; c <= cols; ++c) s += At(r, c).glyph;
        return s;
    }
};

struct Screen {
    std::array<pc::Cell, pc::kRows * pc::kCols> cells{};
    Frame frame;
    Screen() {
        frame.cells = cells.data();
        frame.cursor.visible = false;
    }
    pc::Cell& At(int r, int c) {
        return cells[static_cast<std::size_t>((r - 1) * pc::kCols + (c - 1))];
    }
};

// Every cell different: character and attribute from its position.
void FillAllDifferent(Screen& s) {
    for (int i = 0; i < pc::kRows * pc::kCols; ++i)
        s.cells[static_cast<std::size_t>(i)] = {static_cast<uint8_t>(i * 7 + 1),
                                                static_cast<uint8_t>(i * 13 + 5)};
}

std::string ExpectedSgr(uint8_t attr, bool blink) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int fg = attr & 15, bg = (attr >> 4) & 7;
    std::string s = "0;";
    if (blink && (attr & 0x80)) s += "5;";
    if (!blink && (attr & 0x80)) bg += 8;
    s += std::to_string(fg < 8 ? 30 + ansi[fg] : 90 + ansi[fg - 8]) + ";" +
         std::to_string(bg < 8 ? 40 + ansi[bg] : 100 + ansi[bg - 8]);
    return s;
}

void ExpectShows(Vt& vt, Screen& s, bool blink) {
    for (int r = 1; r <= pc::kRows; ++r)
        for (int c = 1; c <= pc::kCols; ++c) {
            const pc::Cell& cell = s.At(r, c);
            ASSERT_EQ(vt.At(r, c).glyph, pc::Cp437ToUtf8(cell.ch)) << r << "," << c;
            ASSERT_EQ(vt.At(r, c).sgr, ExpectedSgr(cell.attr, blink)) << r << "," << c;
        }
}

TEST(Renderer, FirstFrameDrawsEveryCellWithItsColours) {
    for (bool blink : {true, false}) {
        Screen s;
        FillAllDifferent(s);
        s.frame.blink = blink;
        Renderer r;
        Vt vt(pc::kRows, pc::kCols);
        vt.Feed(Render(r, s.frame));
        ExpectShows(vt, s, blink);
        EXPECT_EQ(vt.writes_outside, 0);
    }
}

TEST(Renderer, ColourMappingOfSampleAttributes) {
    // PC blue is ANSI 4, PC brown (6) is ANSI yellow (3), bright colours 90+.
    struct Row {
        uint8_t attr;
        bool blink;
        std::string sgr;
    };
    const Row rows[] = {
        {0x07, true, "0;37;40"},   {0x1F, true, "0;97;44"},   {0x4E, true, "0;93;41"},
        {0x06, true, "0;33;40"},   {0x9E, true, "0;5;93;44"}, {0x9E, false, "0;93;104"},
        {0xF0, false, "0;30;107"}, {0x70, true, "0;30;47"},
    };
    for (const Row& row : rows) {
        Screen s;
        s.At(1, 1) = {'A', row.attr};
        s.frame.blink = row.blink;
        Renderer r;
        Vt vt(pc::kRows, pc::kCols);
        vt.Feed(Render(r, s.frame));
        EXPECT_EQ(vt.At(1, 1).sgr, row.sgr) << std::hex << int(row.attr);
    }
}

TEST(Renderer, LaterFramesSendOnlyChangedCells) {
    Screen s;
    FillAllDifferent(s);
    Renderer r;
    Vt vt(pc::kRows, pc::kCols);
    std::string first = Render(r, s.frame);
    vt.Feed(first);
    EXPECT_EQ(Render(r, s.frame), "") << "nothing changed, nothing sent";

    // Corners and a run across a row boundary.
    s.At(1, 1) = {0xC9, 0x1E};
    s.At(25, 80) = {0xBC, 0x4F};
    s.At(10, 80) = {'x', 0x07};
    s.At(11, 1) = {'y', 0x70};
    std::string second = Render(r, s.frame);
    EXPECT_LT(second.size(), first.size() / 20);
    // A mark in the terminal shows that unchanged cells were left alone.
    vt.At(5, 5).glyph = "#";
    vt.Feed(second);
    EXPECT_EQ(vt.At(5, 5).glyph, "#");
    vt.At(5, 5) = {pc::Cp437ToUtf8(s.At(5, 5).ch), ExpectedSgr(s.At(5, 5).attr, true)};
    ExpectShows(vt, s, true);
}

TEST(Renderer, SmallGapsAreRewrittenAndStillCorrect) {
    Screen s;
    FillAllDifferent(s);
    Renderer r;
    Vt vt(pc::kRows, pc::kCols);
    vt.Feed(Render(r, s.frame));
    for (int c = 1; c <= pc::kCols; c += 3) s.At(7, c).ch ^= 0x55;  // every third cell of a row
    vt.Feed(Render(r, s.frame));
    ExpectShows(vt, s, true);
}

TEST(Renderer, CursorPositionShapeAndVisibility) {
    struct Row {
        pc::CursorState c;
        bool visible;
        int style;
    };
    const Row rows[] = {
        {{5, 17, 6, 7, true}, true, 3},     // CGA underline
        {{25, 80, 0, 7, true}, true, 1},    // full block
        {{1, 1, 4, 7, true}, true, 1},      // half block
        {{3, 3, 6, 7, false}, false, 3},    // hidden by the program
        {{3, 3, 0x20, 0, true}, false, 1},  // hidden by the shape (start line bit 5)
    };
    for (const Row& row : rows) {
        Screen s;
        s.frame.cursor = row.c;
        Renderer r;
        Vt vt(pc::kRows, pc::kCols);
        vt.Feed(Render(r, s.frame));
        EXPECT_EQ(vt.cursor_visible, row.visible);
        EXPECT_EQ(vt.cursor_style, row.style);
        EXPECT_EQ(vt.row, row.c.row);
        EXPECT_EQ(vt.col, row.c.col);
    }
}

TEST(Renderer, CursorMoveAloneIsAFrame) {
    Screen s;
    s.frame.cursor = {1, 1, 6, 7, true};
    Renderer r;
    Vt vt(pc::kRows, pc::kCols);
    vt.Feed(Render(r, s.frame));
    s.frame.cursor.col = 40;
    std::string moved = Render(r, s.frame);
    ASSERT_FALSE(moved.empty());
    vt.Feed(moved);
    EXPECT_EQ(vt.col, 40);
    EXPECT_TRUE(vt.cursor_visible);
}

TEST(Renderer, FrameHidesTheCursorFirst) {
    Screen s;
    s.frame.cursor = {1, 1, 6, 7, true};
    Renderer r;
    std::string f = Render(r, s.frame);
    EXPECT_EQ(f.find("\x1b[?25l"), f.find("\x1b[") + std::string("\x1b[?2026h").size());
    EXPECT_EQ(f.rfind("\x1b[?25h") + 6, f.size() - std::string("\x1b[?2026l").size());
}

TEST(Renderer, BlinkModeChangeRedraws) {
    Screen s;
    s.At(2, 2) = {'B', 0x9E};
    Renderer r;
    Vt vt(pc::kRows, pc::kCols);
    vt.Feed(Render(r, s.frame));
    EXPECT_EQ(vt.At(2, 2).sgr, "0;5;93;44");
    s.frame.blink = false;
    vt.Feed(Render(r, s.frame));
    EXPECT_EQ(vt.At(2, 2).sgr, "0;93;104");
}

TEST(Renderer, MonochromeAttributes) {
    struct Row {
        uint8_t attr;
        std::string sgr;
    };
    const Row rows[] = {{0x07, "0;37;40"}, {0x0F, "0;97;40"},   {0x70, "0;30;47"},
                        {0x00, "0;30;40"}, {0x01, "0;4;37;40"}, {0x09, "0;4;97;40"},
                        {0x1F, "0;97;40"}};
    for (const Row& row : rows) {
        Screen s;
        s.At(1, 1) = {'M', row.attr};
        s.frame.monochrome = true;
        Renderer r;
        Vt vt(pc::kRows, pc::kCols);
        vt.Feed(Render(r, s.frame));
        EXPECT_EQ(vt.At(1, 1).sgr, row.sgr) << std::hex << int(row.attr);
    }
}

TEST(Renderer, TooSmallTerminalGetsAMessageThenARedraw) {
    Screen s;
    FillAllDifferent(s);
    Renderer r;
    s.frame.term_rows = 20;
    s.frame.term_cols = 60;
    Vt small(20, 60);
    small.Feed(Render(r, s.frame));
    EXPECT_EQ(small.writes_outside, 0);
    std::string text;
    for (int row = 1; row <= 20; ++row) text += small.RowText(row);
    EXPECT_NE(text.find("80 columns"), std::string::npos);
    EXPECT_NE(text.find("60 columns and 20"), std::string::npos);
    EXPECT_FALSE(small.cursor_visible);
    EXPECT_EQ(Render(r, s.frame), "") << "the message is shown once per size";

    s.frame.term_rows = 30;
    s.frame.term_cols = 100;
    Vt big(30, 100);
    big.Feed(Render(r, s.frame));
    for (int row = 1; row <= pc::kRows; ++row)
        for (int col = 1; col <= pc::kCols; ++col)
            ASSERT_EQ(big.At(row, col).glyph, pc::Cp437ToUtf8(s.At(row, col).ch));
}

TEST(Renderer, ResizeAndInvalidateRedrawEverything) {
    Screen s;
    FillAllDifferent(s);
    Renderer r;
    std::string first = Render(r, s.frame);
    s.frame.term_cols = 120;
    EXPECT_EQ(Render(r, s.frame).size(), first.size());
    Invalidate(r);
    EXPECT_EQ(Render(r, s.frame).size(), first.size());
}

TEST(Renderer, PlainTextKeepsRowsAndDropsTrailingBlanks) {
    Screen s;
    for (pc::Cell& c : s.cells) c = {' ', 0x07};
    s.At(1, 1) = {'H', 0x07};
    s.At(1, 2) = {'i', 0x07};
    s.At(3, 80) = {0xDB, 0x4F};
    s.At(5, 1) = {' ', 0x17};  // blank on blue still shows
    std::string text = PlainText(s.frame);
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "\x1b[0;37;40mHi\x1b[0m");
    EXPECT_EQ(lines[1], "");
    EXPECT_NE(lines[2].find("\x1b[0;97;41m\xe2\x96\x88"), std::string::npos);
    EXPECT_EQ(lines[4], "\x1b[0;37;44m \x1b[0m");
}

}  // namespace
}  // namespace terminal
