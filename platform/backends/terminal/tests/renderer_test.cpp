/*
 * Renders PC text screens to terminal escape sequences and checks the result, mostly by playing
 * the bytes into a small terminal model and comparing it cell by cell with the source screen.
 * Where the cost of a frame matters, the exact bytes are compared instead. A test sets cells and
 * cursor in a Screen, calls Render, and feeds the string to a Vt. The Renderer remembers what it
 * has sent, so frames from one Renderer must be fed in order to one Vt, unless the test is about a
 * terminal that lost its contents.
 */
#include "platform/backends/terminal/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "platform/pc/cp437.h"

namespace terminal {
namespace {

// A small VT interpreter for what the renderer sends: absolute and relative
// cursor moves, carriage return and line feed (no output processing), SGR,
// clear, cursor visibility and style, and UTF-8 text (one glyph per cell, no
// wrap). Tests read its screen instead of matching escape codes; a cell's
// colours read as one canonical SGR ("0;5;93;44": blinking yellow on blue)
// however the renderer got there.
struct Vt {
    // Holds raw SGR numbers, each set on its own, because the renderer may send only the part of a
    // colour that changed: after "0;93;44" a lone "40" leaves fg at 93.
    struct Colours {
        int fg = 0, bg = 0;  // 0: the terminal's default
        bool blink = false, underline = false;
        // The parts come in a fixed order, so two routes to the same look give the same string.
        // Underline with 37 on 40 reads "0;4;37;40".
        std::string Canonical() const {
            std::string s = "0";
            if (blink) s += ";5";
            if (underline) s += ";4";
            if (fg) s += ";" + std::to_string(fg);
            if (bg) s += ";" + std::to_string(bg);
            return s;
        }
    };
    // The state the next SGR code changes. The member sgr is its canonical text, refreshed at the
    // end of Sgr, and the two must stay in step because Put copies only the text.
    Colours colours;
    struct Cell {
        std::string glyph = " ";
        std::string sgr = "0";
    };
    int rows, cols;
    std::vector<Cell> cells;
    // Counted from 1 as in the escape codes. Relative moves are clamped to the screen, but an
    // absolute move is taken as sent and can leave it.
    int row = 1, col = 1;
    std::string sgr = "0";
    bool cursor_visible = true;
    int cursor_style = 0;
    // Counts glyphs dropped because the pen was off the screen, so a test can tell a stray write
    // from no write.
    int writes_outside = 0;

    Vt(int r, int c) : rows(r), cols(c), cells(static_cast<std::size_t>(r * c)) {}
    // Takes places counted from 1 and checks no bounds: on 80 columns, row 2 column 3 is index 82.
    Cell& At(int r, int c) { return cells[static_cast<std::size_t>((r - 1) * cols + (c - 1))]; }

    void Put(const std::string& g) {
        if (row < 1 || row > rows || col < 1 || col > cols) {
            ++writes_outside;
            return;
        }
        At(row, col) = {g, sgr};
        // In the last column the pen stays where it is, so a further glyph would replace the one
        // just written.
        if (col < cols) ++col;
    }

    // The pen, colours and cells carry over between calls, but an escape sequence must arrive
    // whole in one string. A failed ASSERT returns only from the function it stands in, so after a
    // failure inside Csi the loop here goes on with the next sequence.
    void Feed(const std::string& s) {
        std::size_t i = 0;
        while (i < s.size()) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == 0x1B) {
                ASSERT_LT(i + 1, s.size());
                ASSERT_EQ(s[i + 1], '[');
                // Digits, ';' and '?' all lie below 0x40, so the first byte from 0x40 to 0x7E ends
                // the sequence: "5;10H" splits into the body "5;10" and the final 'H'.
                std::size_t j = i + 2;
                while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
                ASSERT_LT(j, s.size());
                std::string body = s.substr(i + 2, j - i - 2);
                char final = s[j];
                Csi(body, final);
                i = j + 1;
                continue;
            }
            // Each of the two moves along one axis only. A line feed keeps the column, so from row
            // 5 column 11 it goes to row 6 column 11.
            if (c == '\r' || c == '\n') {
                if (c == '\r') col = 1;
                if (c == '\n') {
                    // On the last row a real terminal would scroll and shift the whole picture, so
                    // this counts as an error and not as a move.
                    ASSERT_LT(row, rows) << "a line feed that scrolls";
                    ++row;
                }
                ++i;
                continue;
            }
            ASSERT_GE(c, 0x20) << "control byte in the frame";
            // The lead byte alone gives the length: 0xE2, which starts the box and block glyphs,
            // means three bytes. Bytes 0x80 and up never count as control bytes here.
            std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            Put(s.substr(i, len));
            i += len;
        }
    }

    void Csi(const std::string& body, char final) {
        if (final == 'H') {
            // Both numbers have to be sent, since std::stoi throws on an empty part.
            std::size_t semi = body.find(';');
            row = std::stoi(body.substr(0, semi));
            col = std::stoi(body.substr(semi + 1));
        } else if (final == 'A' || final == 'B' || final == 'C' || final == 'D') {
            // A missing count means 1, as in "\x1b[C". A count of 0 is refused because terminals
            // commonly move by 1 for it too.
            const int n = body.empty() ? 1 : std::stoi(body);
            ASSERT_GT(n, 0);
            if (final == 'A') row = std::max(1, row - n);
            if (final == 'B') row = std::min(rows, row + n);
            if (final == 'C') col = std::min(cols, col + n);
            if (final == 'D') col = std::max(1, col - n);
        } else if (final == 'm') {
            Sgr(body);
        } else if (final == 'J') {
            ASSERT_EQ(body, "2");
            // Cleared cells take the current colours, so a colour set just before the clear
            // becomes the screen's background. The pen does not move.
            for (Cell& c : cells) c = {" ", sgr};
        } else if (body == "?25l" && final == 'l') {
        } else if (final == 'h' || final == 'l') {
            // Mode 2026, the synchronized update, changes when a terminal shows a frame and not
            // what it shows, so it is accepted and has no effect here.
            if (body == "?25")
                cursor_visible = final == 'h';
            else
                ASSERT_EQ(body, "?2026");
        } else if (final == 'q') {
            // The body still holds the space that belongs to this sequence, as in "3 "; std::stoi
            // stops at it and gives 3.
            cursor_style = std::stoi(body);
        } else {
            FAIL() << "unexpected sequence " << body << final;
        }
    }

    // Parameters apply from left to right, so a 0 wipes what came before it and keeps what
    // follows: "0;93;44" resets, then sets the two colours.
    void Sgr(const std::string& body) {
        std::size_t pos = 0;
        do {
            std::size_t semi = body.find(';', pos);
            if (semi == std::string::npos) semi = body.size();
            // An empty parameter counts as 0. The loop runs at least once, so an empty body is a
            // full reset.
            const int p = semi == pos ? 0 : std::stoi(body.substr(pos, semi - pos));
            if (p == 0)
                colours = Colours{};
            else if (p == 5 || p == 25)
                colours.blink = p == 5;
            else if (p == 4 || p == 24)
                colours.underline = p == 4;
            else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97))
                colours.fg = p;
            else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107))
                colours.bg = p;
            else
                FAIL() << "unexpected colour " << p;
            pos = semi + 1;
        } while (pos <= body.size());
        sgr = colours.Canonical();
    }

    std::string RowText(int r) {
        std::string s;
        for (int c = 1; c <= cols; ++c) s += At(r, c).glyph;
        return s;
    }
};

// The frame points into this object's own cells, so a change made through At is seen by the next
// Render without further steps. Don't copy a Screen: the copy's frame would still point at the
// first one's cells.
struct Screen {
    std::array<pc::Cell, pc::kRows * pc::kCols> cells{};
    Frame frame;
    Screen() {
        frame.cells = cells.data();
        // Hidden unless a test asks for it, so that tests about cells get no cursor bytes in their
        // output.
        frame.cursor.visible = false;
    }
    pc::Cell& At(int r, int c) {
        return cells[static_cast<std::size_t>((r - 1) * pc::kCols + (c - 1))];
    }
};

// Every cell different: character and attribute from its position.
void FillAllDifferent(Screen& s) {
    // Both values wrap at a byte, and 7 and 13 are odd, so any 256 cells in a row go through every
    // character and every attribute. Cell 0 is character 1 with attribute 5, cell 1 is 8 with 18.
    for (int i = 0; i < pc::kRows * pc::kCols; ++i)
        s.cells[static_cast<std::size_t>(i)] = {static_cast<uint8_t>(i * 7 + 1),
                                                static_cast<uint8_t>(i * 13 + 5)};
}

// Works out the colours apart from the renderer, for colour screens only. With 0x9E the foreground
// is 14, giving 93, and the background 1, giving 44; the top bit adds "5" when blinking is on, and
// otherwise makes the background 9, giving 104.
std::string ExpectedSgr(uint8_t attr, bool blink) {
    // The PC has blue in bit 0 and red in bit 2, ANSI the other way round, so 1 and 4 swap, 3 and
    // 6 swap, and the rest stay.
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int fg = attr & 15, bg = (attr >> 4) & 7;
    std::string s = "0;";
    if (blink && (attr & 0x80)) s += "5;";
    if (!blink && (attr & 0x80)) bg += 8;
    s += std::to_string(fg < 8 ? 30 + ansi[fg] : 90 + ansi[fg - 8]) + ";" +
         std::to_string(bg < 8 ? 40 + ansi[bg] : 100 + ansi[bg - 8]);
    return s;
}

// Compares only the PC screen's own rows and columns, at the top left, so the Vt may be larger but
// not smaller. The first wrong cell ends this check, though not the test that called it.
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

// The expected strings are written out by hand, so a mistake shared by ExpectedSgr and the
// renderer would still show.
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
    // Four cells changed, so even with moves and colours the frame must stay under a twentieth of
    // the full one.
    EXPECT_LT(second.size(), first.size() / 20);
    // A mark in the terminal shows that unchanged cells were left alone.
    vt.At(5, 5).glyph = "#";
    vt.Feed(second);
    EXPECT_EQ(vt.At(5, 5).glyph, "#");
    // Puts the true contents back over the mark, since the renderer rightly never will and the
    // full comparison would stop there.
    vt.At(5, 5) = {pc::Cp437ToUtf8(s.At(5, 5).ch), ExpectedSgr(s.At(5, 5).attr, true)};
    ExpectShows(vt, s, true);
}

TEST(Renderer, SmallGapsAreRewrittenAndStillCorrect) {
    Screen s;
    FillAllDifferent(s);
    Renderer r;
    Vt vt(pc::kRows, pc::kCols);
    vt.Feed(Render(r, s.frame));
    // Leaves two unchanged cells between changes. The XOR always alters the byte, so each of these
    // cells really is a change.
    for (int c = 1; c <= pc::kCols; c += 3) s.At(7, c).ch ^= 0x55;  // every third cell of a row
    vt.Feed(Render(r, s.frame));
    ExpectShows(vt, s, true);
}

// A start line of 6 gives the underline, style 3; 4 or 0 gives the block, style 1. Bit 5 of the
// start line hides the cursor even when its visible flag is set.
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
        // Where a hidden cursor stands and how it looks is nobody's business.
        if (row.visible) {
            EXPECT_EQ(vt.cursor_style, row.style);
            EXPECT_EQ(vt.row, row.c.row);
            EXPECT_EQ(vt.col, row.c.col);
        }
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
    // An empty string is the answer for an unchanged frame, so a cursor move has to count as a
    // change by itself.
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
    // A first frame is large enough for the synchronized update, whose opening comes first. The
    // hide must follow it directly, before any cell is drawn.
    EXPECT_EQ(f.find("\x1b[?25l"), f.find("\x1b[") + std::string("\x1b[?2026h").size());
    // The last show, six bytes long, must end exactly where the closing of the synchronized update
    // begins.
    EXPECT_EQ(f.rfind("\x1b[?25h") + 6, f.size() - std::string("\x1b[?2026l").size());
}

TEST(Renderer, BlinkModeChangeRedraws) {
    Screen s;
    s.At(2, 2) = {'B', 0x9E};
    Renderer r;
    Vt vt(pc::kRows, pc::kCols);
    vt.Feed(Render(r, s.frame));
    EXPECT_EQ(vt.At(2, 2).sgr, "0;5;93;44");
    // No cell changes here, only the meaning of the attribute's top bit, so comparing cells alone
    // would miss it.
    s.frame.blink = false;
    vt.Feed(Render(r, s.frame));
    EXPECT_EQ(vt.At(2, 2).sgr, "0;93;104");
}

TEST(Renderer, MonochromeAttributes) {
    struct Row {
        uint8_t attr;
        std::string sgr;
    };
    // Monochrome has its own mapping: 0x01 and 0x09 become underlined normal and bright text
    // instead of blue, and 0x1F keeps a black background. Of these rows only 0x70 gets a light
    // one.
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
    // Rows are joined without breaks, so the test does not depend on which row the message stands
    // in.
    std::string text;
    for (int row = 1; row <= 20; ++row) text += small.RowText(row);
    EXPECT_NE(text.find("80 columns"), std::string::npos);
    EXPECT_NE(text.find("60 columns and 20"), std::string::npos);
    EXPECT_FALSE(small.cursor_visible);
    EXPECT_EQ(Render(r, s.frame), "") << "the message is shown once per size";

    s.frame.term_rows = 30;
    s.frame.term_cols = 100;
    // A new, blank Vt: once the size fits, the renderer must draw every cell and count nothing
    // from before the message as shown.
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
    // The result is dropped on purpose. The renderer now takes the screen as shown, so only the
    // size change or Invalidate can make it send everything again.
    Render(r, s.frame);
    // Each redraw alone, on a terminal that lost everything, shows it all.
    s.frame.term_cols = 120;
    Vt resized(pc::kRows, 120);
    resized.Feed(Render(r, s.frame));
    ExpectShows(resized, s, true);
    Invalidate(r);
    Vt lost(pc::kRows, 120);
    lost.Feed(Render(r, s.frame));
    ExpectShows(lost, s, true);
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
        // Relies on each row, the last included, ending in a newline, which brings pos exactly to
        // the end of the text.
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    // Blank rows stay as empty lines, so a line's index is its screen row less one.
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "\x1b[0;37;40mHi\x1b[0m");
    EXPECT_EQ(lines[1], "");
    EXPECT_NE(lines[2].find("\x1b[0;97;41m\xe2\x96\x88"), std::string::npos);
    EXPECT_EQ(lines[4], "\x1b[0;37;44m \x1b[0m");
}

}  // namespace
}  // namespace terminal

namespace terminal {
namespace {

// Exact bytes of small frames after a first frame of a blank grey screen,
// with the cursor hidden unless a row shows it: what a typical frame of the
// programs costs on the terminal.
TEST(Renderer, SmallFramesSendOnlyWhatChanged) {
    struct Cell {
        int row, col;
        pc::Cell cell;
    };
    struct Row {
        const char* name;
        std::vector<Cell> changes;
        pc::CursorState cursor;  // of the frame after the first
        std::string bytes;
    };
    const pc::CursorState hidden{1, 1, 6, 7, false};
    const pc::CursorState home{1, 1, 6, 7, true};
    // Leaves g unchanged cells between x and y. Moving over them with "\x1b[5C" takes four bytes,
    // so four spaces cost no more, while five would.
    auto gap = [](int g) {
        return std::vector<Cell>{{5, 10, {'x', 0x07}}, {5, 10 + g + 1, {'y', 0x07}}};
    };
    // Moves take the shorter form. From row 5 column 11 to row 7 column 1, "\r\x1b[2B" is five
    // bytes against six for "\x1b[7;1H"; to row 6 column 3, a line feed and eight to the left also
    // make five.
    const Row rows[] = {
        {"nothing", {}, hidden, ""},
        {"hidden cursor moved", {}, {9, 9, 6, 7, false}, ""},
        {"one cell", {{5, 10, {'x', 0x07}}}, hidden, "\x1b[5;10Hx"},
        {"one cell, new colour", {{5, 10, {'x', 0x1E}}}, hidden, "\x1b[5;10H\x1b[93;44mx"},
        {"one glyph", {{5, 10, {0xC9, 0x07}}}, hidden, "\x1b[5;10H\xe2\x95\x94"},
        // The switch between rewriting unchanged cells and moving over them.
        {"gap of 4 rewritten", gap(4), hidden, "\x1b[5;10Hx    y"},
        {"gap of 5 moved over", gap(5), hidden, "\x1b[5;10Hx\x1b[5Cy"},
        {"the next row below the pen",
         {{5, 10, {'x', 0x07}}, {6, 3, {'y', 0x07}}},
         hidden,
         "\x1b[5;10Hx\n\x1b[8Dy"},
        {"back to the first column",
         {{5, 10, {'x', 0x07}}, {7, 1, {'y', 0x07}}},
         hidden,
         "\x1b[5;10Hx\r\x1b[2By"},
        // Each colour once: the pen's own first, then the others in screen order.
        {"a cell of another colour after its neighbours",
         {{5, 10, {'x', 0x07}}, {5, 11, {' ', 0x1E}}, {5, 12, {'y', 0x07}}},
         hidden,
         "\x1b[5;10Hx\x1b[Cy\x1b[2D\x1b[93;44m "},
        {"blinking goes off with a reset",
         {{5, 10, {'x', 0x9E}}, {5, 11, {'y', 0x1E}}},
         hidden,
         "\x1b[5;10H\x1b[5;93;44mx\x1b[0;93;44my"},
        {"cells in a run", {{5, 10, {'x', 0x07}}, {5, 11, {'y', 0x07}}}, hidden, "\x1b[5;10Hxy"},
    };
    for (const Row& row : rows) {
        Screen s;
        for (pc::Cell& c : s.cells) c = {' ', 0x07};
        s.frame.cursor = hidden;
        Renderer r;
        // Sent nowhere: it only brings the renderer to a blank screen with the pen at 37 on 40,
        // which is why 0x07 cells below need no colour code.
        Render(r, s.frame);
        for (const Cell& c : row.changes) s.At(c.row, c.col) = c.cell;
        s.frame.cursor = row.cursor;
        EXPECT_EQ(Render(r, s.frame), row.bytes) << row.name;
    }

    // A shown cursor is hidden while cells are drawn and put back after;
    // its shape and visibility go out only when they change.
    struct Step {
        const char* name;
        std::vector<Cell> changes;
        pc::CursorState cursor;
        std::string bytes;
    };
    // These steps share one Screen and one Renderer, so each expects the state the last one left.
    // After x at row 5 column 10 the pen is in column 11, and "\r\x1b[4A" takes it home. The z
    // drawn while hidden leaves the pen away from the cursor, so showing it again needs a move
    // first.
    const Step steps[] = {
        {"shown", {}, home, "\x1b[1;1H\x1b[3 q\x1b[?25h"},
        {"one cell", {{5, 10, {'x', 0x07}}}, home, "\x1b[?25l\x1b[5;10Hx\r\x1b[4A\x1b[?25h"},
        // The pen stood at the cursor, and ends where the cursor goes next.
        {"typed at the cursor", {{1, 1, {'a', 0x07}}}, {1, 2, 6, 7, true}, "\x1b[?25la\x1b[?25h"},
        {"moved", {}, {3, 4, 6, 7, true}, "\x1b[3;4H"},
        {"block", {}, {3, 4, 0, 7, true}, "\x1b[1 q"},
        {"hidden", {}, {3, 4, 0, 7, false}, "\x1b[?25l"},
        {"drawn while hidden", {{5, 10, {'z', 0x07}}}, {3, 4, 0, 7, false}, "\x1b[5;10Hz"},
        {"shown again", {}, {3, 4, 0, 7, true}, "\x1b[3;4H\x1b[?25h"},
    };
    Screen s;
    for (pc::Cell& c : s.cells) c = {' ', 0x07};
    s.frame.cursor = hidden;
    Renderer r;
    Render(r, s.frame);
    for (const Step& step : steps) {
        for (const Cell& c : step.changes) s.At(c.row, c.col) = c.cell;
        s.frame.cursor = step.cursor;
        EXPECT_EQ(Render(r, s.frame), step.bytes) << step.name;
    }
}

TEST(Renderer, ColourAndPlaceCarryAcrossFrames) {
    Screen s;
    for (pc::Cell& c : s.cells) c = {' ', 0x07};
    Renderer r;
    Render(r, s.frame);
    s.At(5, 10) = {'x', 0x1E};
    EXPECT_EQ(Render(r, s.frame), "\x1b[5;10H\x1b[93;44mx");
    s.At(7, 3) = {'z', 0x1E};
    // The colour is still set from the frame before and is not sent again. The absolute move is
    // six bytes, against eight for two down and eight to the left.
    EXPECT_EQ(Render(r, s.frame), "\x1b[7;3Hz");
    s.At(7, 4) = {'w', 0x1E};
    EXPECT_EQ(Render(r, s.frame), "w");  // the pen stands right after the last cell
}

TEST(Renderer, OnlyLargeFramesUseTheSynchronizedUpdate) {
    for (int cells : {1, 63, 64, 200}) {
        Screen s;
        for (pc::Cell& c : s.cells) c = {' ', 0x07};
        Renderer r;
        Render(r, s.frame);
        // The limit counts changed cells, not the stretch they cover: 63 of them, three apart,
        // already span 187 cells and still go without the synchronized update.
        for (int i = 0; i < cells; ++i) s.cells[static_cast<std::size_t>(i * 3)].ch = 'q';
        std::string f = Render(r, s.frame);
        // rfind with position 0 matches only at the very start, so this asks for the opening at
        // the front and the closing at the very end.
        bool sync = f.rfind("\x1b[?2026h", 0) == 0 && f.size() >= 8 &&
                    f.compare(f.size() - 8, 8, "\x1b[?2026l") == 0;
        EXPECT_EQ(sync, cells >= 64) << cells;
        EXPECT_EQ(f.find("2026"), sync ? 3u : std::string::npos) << cells;
    }
}

// The terminal blanked at start-up takes the place of a first full frame:
// a program's first screen is sent as the cells it drew.
TEST(Renderer, StartOnBlankSendsNoBlankFrame) {
    Renderer r;
    std::string start = StartOnBlank(r, pc::kRows, pc::kCols);
    // The colour goes out before the clear so that the blanked cells get it; they then equal PC
    // blanks of attribute 0x07, and a blank first frame costs nothing.
    EXPECT_EQ(start, "\x1b[?25l\x1b[0;37;40m\x1b[2J");
    Screen s;
    for (pc::Cell& c : s.cells) c = {' ', 0x07};
    EXPECT_EQ(Render(r, s.frame), "");
    s.At(12, 30) = {'T', 0x07};
    Vt vt(pc::kRows, pc::kCols);
    vt.Feed(start);
    std::string title = Render(r, s.frame);
    EXPECT_EQ(title, "\x1b[12;30HT");
    vt.Feed(title);
    ExpectShows(vt, s, true);
    Renderer small;
    // 24 rows cannot hold the 25 of the PC screen, so nothing is sent and the renderer must not
    // believe a screen is there.
    EXPECT_EQ(StartOnBlank(small, 24, 80), "");
    EXPECT_FALSE(small.drawn);
}

// Random frames fed to one terminal, one after another: whatever the
// renderer leaves out because the terminal has it already, the terminal
// shows every frame exactly, cursor included.
TEST(Renderer, RandomFramesKeepTheTerminalExact) {
    // A fixed seed makes a failing run repeatable. Changing the number or order of the rng calls
    // changes all later frames.
    std::mt19937 rng(2026);
    Screen s;
    FillAllDifferent(s);
    Renderer r;
    Vt vt(pc::kRows, pc::kCols);
    vt.Feed(Render(r, s.frame));
    for (int frame = 0; frame < 300; ++frame) {
        // Every tenth frame may have up to 399 changes, the others at most 11, so frames with and
        // without the synchronized update are likely to follow each other. A cell may be picked
        // twice or given its old value.
        int changes = static_cast<int>(rng() % (frame % 10 == 0 ? 400 : 12));
        for (int i = 0; i < changes; ++i) {
            std::size_t at = rng() % s.cells.size();
            // Few attributes, so that runs and gaps in one colour are common;
            // some blink, which only a reset turns off.
            s.cells[at] = {
                static_cast<uint8_t>(rng() % 256),
                static_cast<uint8_t>((0x07 + (rng() % 3) * 0x10) | (rng() % 4 == 0 ? 0x80 : 0))};
        }
        // Two frames in three keep the cursor as it was, so drawing must bring the pen back to an
        // unmoved cursor.
        if (rng() % 3 == 0)
            s.frame.cursor = {static_cast<int>(1 + rng() % 25), static_cast<int>(1 + rng() % 80),
                              static_cast<uint8_t>(rng() % 2 ? 6 : 0), 7, rng() % 2 == 0};
        vt.Feed(Render(r, s.frame));
        ExpectShows(vt, s, true);
        // Visibility is checked for each frame, but place and shape only while shown, because the
        // renderer does not update them for a hidden cursor.
        ASSERT_EQ(vt.cursor_visible, s.frame.cursor.visible) << frame;
        if (s.frame.cursor.visible) {
            ASSERT_EQ(vt.row, s.frame.cursor.row) << frame;
            ASSERT_EQ(vt.col, s.frame.cursor.col) << frame;
            ASSERT_EQ(vt.cursor_style, s.frame.cursor.start_line == 6 ? 3 : 1) << frame;
        }
    }
}

}  // namespace
}  // namespace terminal
