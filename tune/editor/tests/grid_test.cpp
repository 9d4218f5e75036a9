// The note grid on the virtual PC: what each cell shows and how it is lit,
// the row labels, the indicators, and every movement of the highlight.
#include <gtest/gtest.h>

#include "tune/core/tune_state.h"
#include "tune/editor/tests/editor_support.h"

namespace editor_test {
namespace {

using tune::MakeMarkerEntry;
using tune::MakeNote;
using tune::MakeRest;
using tune::MuzNote;

// The label shares the screen row of its cells' first text row, so grid row 5 is read at screen
// row 18. Numbers are right-aligned in the five columns, which end at column 76.
std::string Label(int grid_row) {
    return Editor::Text(3 * grid_row + 3, 72, 5);
}

TEST_F(Editor, EmptyTuneShowsBlankCellsAndLabelsTenToSixty) {
    EditWith({});
    for (int k = 0; k < 60; ++k) EXPECT_EQ(Cell(k), "      |      ") << "cell " << k;
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(Label(r), std::string(3, ' ') + std::to_string(10 * (r + 1)));
        EXPECT_EQ(vm::AttrAt(3 * r + 3, 76), kHighlight);
    }
    // With no notes, the position after the last one is 0, so the highlight still has a cell to
    // stand on.
    EXPECT_EQ(HighlightCell(), 0);
    EXPECT_NE(Text(20, 72, 5), "BLOCK");  // the frame, untouched
    EXPECT_NE(Text(2, 77, 2), "\xCD\x10");
}

TEST_F(Editor, CellsShowNotesRestsAndMarkersInTheirColours) {
    // Cells follow note order. The 65535 fills all five duration columns and leaves no gap after
    // the staccato digit, and pitch 14 has no name.
    EditWith({MakeNote(4, 2, 7, 360), MakeRest(1440), MakeMarkerEntry('7'),
              MakeNote(12, 14, 3, 65535), MakeNote(9, 12, 0, 5)});
    Key(kCtrlPgDn);  // the highlight off the notes
    EXPECT_EQ(Cell(0), "C#  4 |7  360");
    EXPECT_EQ(Cell(1), "Rest  |  1440");
    EXPECT_EQ(Cell(2), "MARKER|  7   ");
    EXPECT_EQ(Cell(3), "X  12 |365535");
    EXPECT_EQ(Cell(4), "B   9 |0    5");
    EXPECT_EQ(Cell(5), "      |      ");
    // Cell 2 is left out because a marker's word stays lit without the highlight.
    for (int k : {0, 1, 3, 4}) {
        EXPECT_EQ(CellAttr(k, 0), kNormal) << k;
        EXPECT_EQ(CellAttr(k, 1), kNormal) << k;
    }
    EXPECT_EQ(CellAttr(2, 0), kHighlight);
    EXPECT_EQ(CellAttr(2, 1), kNormal);
    // Cells are seven columns apart from column 2, so cell 2 starts at column 16 and its digit,
    // two further on, is at column 18.
    EXPECT_EQ(vm::AttrAt(4, 7 * 2 + 2 + 2), kHighlight);  // the digit lit
    // The marker in cell 2 is not counted, since its second row is lit at the digit alone and a
    // highlighted cell needs both rows lit.
    EXPECT_EQ(HighlightCell(), 5);
}

// A pitch of 0 or 14 (from a file) is no note name.
TEST_F(Editor, CellsShowAnOddPitchAsX) {
    // The middle byte is written raw: pitch in the high four bits, staccato in the low four. 0x03
    // is pitch 0 with staccato 3, and 0xE1 is pitch 14 with staccato 1, the digits that open the
    // second rows below.
    EditWith({MuzNote{4, 0x03, 100}, MuzNote{4, 0xE1, 50}});
    Key(kCtrlPgDn);
    EXPECT_EQ(Cell(0), "X   4 |3  100");
    EXPECT_EQ(Cell(1), "X   4 |1   50");
}

TEST_F(Editor, MarkerStaysLitWhenTheHighlightLeavesIt) {
    EditWith({MakeMarkerEntry('3'), MakeNote(4, 1, 0, 100)});
    EXPECT_EQ(HighlightCell(), 0);
    Key(kRight);
    EXPECT_EQ(HighlightCell(), 1);
    EXPECT_EQ(Cell(0), "MARKER|  3   ");
    for (int c = 0; c < 6; ++c) EXPECT_EQ(vm::AttrAt(3, 2 + c), kHighlight);
    // Column 2 of the cell is skipped here because it holds the digit, which the next check
    // expects lit.
    for (int c : {0, 1, 3, 4, 5}) EXPECT_EQ(vm::AttrAt(4, 2 + c), kNormal);
    EXPECT_EQ(vm::AttrAt(4, 4), kHighlight);
}

TEST_F(Editor, ShownBlockLightsTheFirstRowOfItsCells) {
    StartWith(DistinctRun(8));
    // The block goes straight into the tune state before F1, so the editor finds it when it first
    // draws the grid. Both ends belong to the block: 2 to 4 is three cells.
    tune::Tune().block_begin = 2;
    tune::Tune().block_end = 4;
    tune::Tune().block_shown = true;
    Key(kF1);
    EXPECT_EQ(Text(20, 72, 5), "BLOCK");
    EXPECT_EQ(vm::AttrAt(20, 72), kHighlight);
    // Cell 0 is skipped because the highlight stands there and lights both its rows.
    for (int k = 1; k < 8; ++k) {
        const bool inside = k >= 2 && k <= 4;
        EXPECT_EQ(CellAttr(k, 0), inside ? kHighlight : kNormal) << k;
        EXPECT_EQ(CellAttr(k, 1), kNormal) << k;
    }
    // The highlight passing over the block gives each cell its look back.
    for (int i = 0; i < 6; ++i) Key(kRight);
    EXPECT_EQ(HighlightCell(), 6);
    for (int k = 2; k <= 4; ++k) EXPECT_EQ(CellAttr(k, 0), kHighlight);
    EXPECT_EQ(CellAttr(3, 1), kNormal);
    EXPECT_EQ(CellAttr(5, 0), kNormal);
}

// Each movement from a starting note: keys, then the note index and cell.
struct MoveCase {
    const char* name;
    // Length of the DistinctRun tune the case starts on, with the highlight at note 0.
    int notes;
    std::vector<uint8_t> keys;
    // May equal the note count, which is the position after the last note.
    int index;  // where the highlight ends
};

// Limits are tested on both sides. Down adds 10 and is refused if that passes the count: from 0 it
// reaches 10 in a tune of 10 notes but stays at 0 in one of 9. Screen down adds 60 and needs the
// next screen to start within the tune, so 59 notes refuse it; once allowed, the target is cut to
// the count, as when 59 + 60 = 119 becomes 70. Up from 61 crosses to the screen before, at 51.
const std::vector<MoveCase> kMoves = {
    {"right from the last note goes after it", 3, {kRight, kRight, kRight}, 3},
    {"a further right does nothing", 3, {kRight, kRight, kRight, kRight}, 3},
    {"left at the first note does nothing", 3, {kLeft}, 0},
    {"down ten", 30, {kDown}, 10},
    {"down refused past the count", 9, {kDown}, 0},
    {"down onto the position after the last", 10, {kDown}, 10},
    {"up from the first row refused", 30, {kUp}, 0},
    {"down from the last row goes to the next screen", 130, {kCtrlEnd, kDown}, 69},
    {"up from the first row of a later screen", 130, {kPgDn, kRight, kUp}, 51},
    {"up from the end of the first row of a later screen", 130, {kPgDn, kEnd, kUp}, 59},
    {"left from cell 0 of a later screen", 130, {kPgDn, kLeft}, 59},
    {"right from cell 59 to the next screen", 130, {kCtrlEnd, kRight}, 60},
    {"screen down with 60 notes", 60, {kPgDn}, 60},
    {"screen down with 59 notes refused", 59, {kPgDn}, 0},
    {"screen down keeps the cell when it can", 130, {kRight, kRight, kPgDn}, 62},
    {"screen down cuts the cell to the end", 70, {kCtrlEnd, kPgDn}, 70},
    {"screen up keeps the cell", 130, {kPgDn, kRight, kPgUp}, 1},
    {"line end", 30, {kEnd}, 9},
    {"line end on the second row", 30, {kDown, kRight, kEnd}, 19},
    {"line end at the line's end stays", 30, {kEnd, kEnd}, 9},
    {"line end on a short second row goes to the tune bottom", 15, {kDown, kEnd}, 15},
    {"ctrl-right is line end", 30, {kRight, kCtrlRight}, 9},
    {"line start", 30, {kRight, kRight, kHome}, 0},
    {"ctrl-left is line start", 30, {kDown, kRight, kCtrlLeft}, 10},
    {"screen bottom", 130, {kCtrlEnd}, 59},
    {"screen bottom of a short tune is the tune bottom", 20, {kCtrlEnd}, 20},
    {"screen top", 130, {kDown, kCtrlHome}, 0},
    {"tune bottom", 130, {kCtrlPgDn}, 130},
    {"tune top", 130, {kCtrlPgDn, kCtrlPgUp}, 0},
    {"65 notes: down from cell 3 of the second screen refused",
     65,
     {kPgDn, kRight, kRight, kRight, kDown},
     63},
    {"65 notes: line end from cell 0 goes to the tune bottom", 65, {kPgDn, kEnd}, 65},
};

TEST_F(Editor, MovementsFollowTheirRules) {
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE(c.name);
        EditWith(DistinctRun(static_cast<uint32_t>(c.notes)));
        for (uint8_t k : c.keys) Key(k);
        Key(pc::kKeyF11);  // an unused key: the loop passes its refresh again
        EXPECT_EQ(Current(), c.index);
        EXPECT_EQ(HighlightCell(), c.index % 60);
        // The top label is the first index of the screen plus 10. For index 69 that is 69 - 9 + 10
        // = 70, padded on the left to five columns.
        EXPECT_EQ(Label(0), [&] {
            std::string s = std::to_string(c.index - c.index % 60 + 10);
            return std::string(5 - s.size(), ' ') + s;
        }());
    }
}

TEST_F(Editor, SecondScreenShowsItsNotesAndBlanksAfterTheLast) {
    EditWith(DistinctRun(65));
    Key(kPgDn);
    EXPECT_EQ(Label(0), "   70");
    EXPECT_EQ(Label(5), "  120");
    // The second screen starts at note 60, so note 64 is in cell 4 and cell 5 is the first blank
    // one.
    const MuzNote n = Distinct(64);  // octave 1, pitch 9
    // Stops the test if Distinct makes other notes than the literal cell text below was written
    // for.
    ASSERT_EQ(n.pitch_staccato >> 4, 9);
    EXPECT_EQ(Cell(4), "G#  1 |4   74");
    EXPECT_EQ(Cell(5), "      |      ");
    EXPECT_EQ(Cell(59), "      |      ");
}

TEST_F(Editor, HelpPanelsCycleAndTheDetailPageComesBack) {
    EditWith(DistinctRun(3));
    const std::string panel1 = Text(21, 1, 80) + Text(22, 1, 80);
    Chars("?");
    const std::string panel2 = Text(21, 1, 80) + Text(22, 1, 80);
    EXPECT_NE(panel1, panel2);
    // With the "?" above this makes five steps, so both keys have to move through the same cycle
    // of panels.
    for (int i = 0; i < 4; ++i) Key(pc::kScanH);  // Alt-H, four more: panel 1 again
    EXPECT_EQ(Text(21, 1, 80) + Text(22, 1, 80), panel1);
    // Cell text is kept from before the detail page opens, to show that closing it draws the same
    // grid again.
    const std::string grid = Cell(1);
    Key(kF1);
    EXPECT_NE(Cell(1), grid);  // the detail page covers the grid
    Chars("x");
    EXPECT_EQ(Cell(1), grid);
    EXPECT_EQ(HighlightCell(), 0);
    EXPECT_EQ(Text(21, 1, 80) + Text(22, 1, 80), panel1);
}

TEST_F(Editor, DetailPageGivesTheIndicatorsBack) {
    StartWith(DistinctRun(3));
    tune::Tune().block_begin = 0;
    tune::Tune().block_end = 1;
    tune::Tune().block_shown = true;
    Key(kF1);
    // Turns on the arrow in the top frame, so that both indicators are showing when the detail
    // page covers them.
    Key(pc::kScanV);  // Alt-V: advance mode
    Key(kF1);
    EXPECT_NE(Text(20, 72, 5), "BLOCK");  // the detail page covers them
    Chars("x");
    EXPECT_EQ(Text(20, 72, 5), "BLOCK");
    // The two CP437 characters of the advance mode indicator, a double line and a right-pointing
    // triangle.
    EXPECT_EQ(Text(2, 77, 2), "\xCD\x10");
}

}  // namespace
}  // namespace editor_test
