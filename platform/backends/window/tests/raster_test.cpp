#include "platform/backends/window/raster.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 2x2 font: glyph 'A' has its top-left pixel set, every other glyph none.
window::Font TinyFont() {
    window::Font f;
    f.width = 2;
    f.height = 2;
    f.glyphs = 256;
    f.row_bytes = 1;
    f.bits.assign(256 * 2, 0);
    f.bits['A' * 2] = 0x80;
    return f;
}

struct Fixture {
    window::Font font = TinyFont();
    window::Raster r;
    std::vector<pc::Cell> cells = std::vector<pc::Cell>(pc::kRows * pc::kCols, pc::Cell{' ', 0x07});
    window::Screen s;
    Fixture() {
        window::Prepare(r, font);
        s.cells = cells.data();
        s.cursor.visible = false;
    }
    uint32_t Px(int x, int y) const { return r.pixels[y * r.width + x] & 0xFFFFFF; }
};

TEST(Raster, CellsInTheirColoursAndOnlyChangesDrawnAgain) {
    Fixture f;
    EXPECT_EQ(f.r.width, 160);
    EXPECT_EQ(f.r.height, 50);
    window::Rows rows = window::Draw(f.r, f.font, f.s, {});
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.last, 50);
    EXPECT_EQ(f.Px(0, 0), 0x000000u);

    f.cells[2 * pc::kCols + 3] = pc::Cell{'A', 0x1E};  // row 3, column 4: yellow on blue
    rows = window::Draw(f.r, f.font, f.s, {});
    EXPECT_EQ(rows.first, 4);
    EXPECT_EQ(rows.last, 6);
    EXPECT_EQ(f.Px(6, 4), 0xFFFF55u) << "the glyph's pixel in the foreground";
    EXPECT_EQ(f.Px(7, 4), 0x0000AAu);
    EXPECT_EQ(f.Px(6, 5), 0x0000AAu);

    rows = window::Draw(f.r, f.font, f.s, {});
    EXPECT_EQ(rows.first, rows.last) << "nothing changed, nothing drawn";

    // Every change of character or attribute is drawn, also one that trades
    // the character's top bit for the attribute's lowest.
    f.cells[0] = pc::Cell{0x80, 0x00};
    window::Draw(f.r, f.font, f.s, {});
    f.cells[0] = pc::Cell{0x00, 0x01};
    rows = window::Draw(f.r, f.font, f.s, {});
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.last, 2);
}

TEST(Raster, BlinkingCharactersAndTheCursorFollowThePhase) {
    Fixture f;
    f.cells[0] = pc::Cell{'A', 0x8F};  // blinking white on black
    f.s.blink = true;
    window::Draw(f.r, f.font, f.s, {true, true});
    EXPECT_EQ(f.Px(0, 0), 0xFFFFFFu);
    EXPECT_TRUE(window::Blinks(f.s));
    window::Rows rows = window::Draw(f.r, f.font, f.s, {false, true});
    EXPECT_EQ(f.Px(0, 0), 0x000000u) << "hidden in the off phase";
    EXPECT_EQ(rows.last, 2) << "only the blinking row";

    // Blinking off: the same attribute is bright white on dark grey, steady.
    f.s.blink = false;
    window::Draw(f.r, f.font, f.s, {false, true});
    EXPECT_EQ(f.Px(0, 0), 0xFFFFFFu);
    EXPECT_EQ(f.Px(1, 0), 0x555555u);
    EXPECT_FALSE(window::Blinks(f.s));

    // The cursor's CGA lines 0-7 fill the cell in the foreground colour.
    f.s.cursor = pc::CursorState{2, 1, 0, 7, true};
    f.cells[pc::kCols] = pc::Cell{' ', 0x1E};
    EXPECT_TRUE(window::Blinks(f.s));
    window::Draw(f.r, f.font, f.s, {true, true});
    EXPECT_EQ(f.Px(1, 3), 0xFFFF55u);
    window::Draw(f.r, f.font, f.s, {true, false});
    EXPECT_EQ(f.Px(1, 3), 0x0000AAu);
    // The usual shape, lines 6-7: only the bottom line of a 2-line cell.
    f.s.cursor.start_line = 6;
    window::Draw(f.r, f.font, f.s, {true, true});
    EXPECT_EQ(f.Px(1, 2), 0x0000AAu);
    EXPECT_EQ(f.Px(1, 3), 0xFFFF55u);
    // Lines past the CGA's 8 are taken as the cell's own, cut at its last
    // line; a shape that ends above its start fills the whole cell.
    const struct {
        uint8_t start, end;
        uint32_t top, bottom;
    } shapes[] = {
        {20, 20, 0x0000AA, 0xFFFF55},
        {1, 20, 0x0000AA, 0xFFFF55},
        {6, 2, 0xFFFF55, 0xFFFF55},
        {20, 1, 0x0000AA, 0xFFFF55},
    };
    for (const auto& c : shapes) {
        f.s.cursor.start_line = c.start;
        f.s.cursor.end_line = c.end;
        window::Draw(f.r, f.font, f.s, {true, true});
        EXPECT_EQ(f.Px(1, 2), c.top) << int{c.start} << "-" << int{c.end};
        EXPECT_EQ(f.Px(1, 3), c.bottom) << int{c.start} << "-" << int{c.end};
    }
}

TEST(Raster, PhasesAtTheVgaRate) {
    // 70 frames a second: the cursor toggles every 8 frames (about 114 ms).
    EXPECT_TRUE(window::PhaseAt(0).cursor_on);
    EXPECT_TRUE(window::PhaseAt(0).chars_on);
    const uint64_t change = window::NextPhaseChange(0);
    EXPECT_NEAR(static_cast<double>(change), 8e6 / 70, 200);
    EXPECT_FALSE(window::PhaseAt(change).cursor_on);
    EXPECT_TRUE(window::PhaseAt(change).chars_on);
    EXPECT_FALSE(window::PhaseAt(window::NextPhaseChange(change)).chars_on);
    EXPECT_GT(window::NextPhaseChange(change), change);
}

TEST(Raster, FramedAtAWholeScaleCentredOnBlack) {
    Fixture f;
    f.cells[0] = pc::Cell{'A', 0x4E};
    window::Draw(f.r, f.font, f.s, {});
    EXPECT_EQ(window::ScaleFor(f.r, 330, 160), 2);
    EXPECT_EQ(window::ScaleFor(f.r, 100, 40), 1) << "never below 1";
    const int w = 330, h = 110;
    std::vector<uint32_t> out = window::Framed(f.r, 2, w, h);
    // 320x100 centred: 5 columns and 5 rows of black around.
    auto px = [&](int x, int y) { return out[y * w + x] & 0xFFFFFF; };
    EXPECT_EQ(px(4, 5), 0x000000u);
    EXPECT_EQ(px(5, 4), 0x000000u);
    EXPECT_EQ(px(5, 5), 0xFFFF55u);
    EXPECT_EQ(px(6, 6), 0xFFFF55u) << "the glyph's pixel, doubled";
    EXPECT_EQ(px(7, 5), 0xAA0000u);
    EXPECT_EQ(px(5, 7), 0xAA0000u);
}

}  // namespace
