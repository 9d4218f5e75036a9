// The kit's screen side on the PC state: windows, standard output with
// wrapping and scrolling, direct writes, recolouring, cursor, keys.
#include <gtest/gtest.h>

#include <string>

#include "platform/kit/kit.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc.h"

namespace {

// Calls the kit's screen and key functions directly on the PC state, without the virtual machine,
// and reads the results from the cells and the cursor. SetUp resets the PC, initialises the kit,
// fills the screen with a pattern and only then takes the snapshot in original_; that order
// matters, since Changed reports differences from the snapshot. A test can thus check both what
// was written and that the rest of the screen stayed as it was.
class WindowTest : public ::testing::Test {
   protected:
    void SetUp() override {
        pc::Reset();
        kit::Init();
        // Every cell different, so a write to the wrong place shows.
        for (int row = 1; row <= pc::kRows; ++row) {
            for (int col = 1; col <= pc::kCols; ++col) {
                // The characters run from '0' to 'W', so a cleared cell always differs from the
                // pattern. The attribute is the row number, which gives away a cell that was
                // scrolled in from another row.
                pc::CellAt(row, col) = pc::Cell{static_cast<uint8_t>('0' + (row * 7 + col) % 40),
                                                static_cast<uint8_t>(row)};
            }
        }
        original_ = Snapshot();
    }
    static std::string Row(int row, int from, int count) {
        std::string out;
        for (int col = from; col < from + count; ++col) {
            out += static_cast<char>(pc::CellAt(row, col).ch);
        }
        return out;
    }
    // Two bytes a cell, character then attribute, row after row: the character of a cell is at
    // ((row - 1) * 80 + col - 1) * 2, the formula the tests use to look into original_.
    static std::string Snapshot() {
        std::string out;
        for (int row = 1; row <= pc::kRows; ++row) {
            for (int col = 1; col <= pc::kCols; ++col) {
                out += static_cast<char>(pc::CellAt(row, col).ch);
                out += static_cast<char>(pc::CellAt(row, col).attr);
            }
        }
        return out;
    }
    // Cells that changed, as "row:col" marks, for a compact comparison.
    std::string Changed() const {
        std::string now = Snapshot();
        std::string out;
        // Steps over whole cells and compares both bytes, so a change of colour alone counts too.
        // Offset 160 is cell 80, which is reported as "2:1". A cell rewritten with its old
        // contents is not listed.
        for (std::size_t i = 0; i < now.size(); i += 2) {
            if (now.compare(i, 2, original_, i, 2) != 0) {
                int cell = static_cast<int>(i / 2);
                out += std::to_string(cell / pc::kCols + 1) + ":" +
                       std::to_string(cell % pc::kCols + 1) + " ";
            }
        }
        return out;
    }
    std::string original_;
};

TEST_F(WindowTest, WriteWrapsAndScrollsInsideTheWindowOnly) {
    kit::Window(10, 5, 13, 6);  // 4 by 2
    EXPECT_EQ(kit::WhereX(), 1);
    EXPECT_EQ(kit::WhereY(), 1);
    kit::SetTextColour(0x5A);
    // The three cells after the wrapped E; they must still hold the pattern, as wrapping alone
    // clears nothing.
    std::string row6_before = Row(6, 11, 3);
    kit::Write("ABCDE");  // wraps after D
    EXPECT_EQ(Row(5, 10, 4), "ABCD");
    EXPECT_EQ(Row(6, 10, 1), "E");
    EXPECT_EQ(Row(6, 11, 3), row6_before);
    EXPECT_EQ(kit::WhereX(), 2);
    EXPECT_EQ(kit::WhereY(), 2);
    kit::Write("FGHIJ");  // fills row 6, scrolls, J on the new bottom row
    EXPECT_EQ(Row(5, 10, 4), "EFGH");
    EXPECT_EQ(Row(6, 10, 4), "IJ  ");
    EXPECT_EQ(pc::CellAt(6, 13).attr, 0x5A);  // the new row is cleared in the colour
    // Exactly the eight cells of the window: the scroll must not move anything beside, above or
    // below it.
    EXPECT_EQ(Changed(), "5:10 5:11 5:12 5:13 6:10 6:11 6:12 6:13 ");
}

TEST_F(WindowTest, WritingPastTheLastScreenRowScrollsTheWholeScreen) {
    kit::FullWindow();
    // Read before the write, because after the scroll this text is expected in row 1.
    const std::string row2 = Row(2, 1, 80);
    kit::GotoXY(1, 25);
    // The line feed on row 25 moves everything up by one: x ends in row 24, and row 25 is left
    // blank.
    kit::Write("x\r\n");
    EXPECT_EQ(Row(1, 1, 80), row2);
    EXPECT_EQ(Row(24, 1, 1), "x");
    EXPECT_EQ(Row(25, 1, 80), std::string(80, ' '));
}

TEST_F(WindowTest, ControlCharactersMoveTheCursor) {
    kit::Window(21, 3, 30, 10);
    // Backspace moves back without erasing, and X then overwrites the c. The return leads Y over
    // the a, and the line feed goes down in column 2, so Z lands at row 4, column 22.
    kit::Write("abc\bX\rY\nZ");
    EXPECT_EQ(Row(3, 21, 3), "YbX");
    EXPECT_EQ(pc::CellAt(4, 22).ch, 'Z');
    EXPECT_EQ(Changed(), "3:21 3:22 3:23 4:22 ");
    EXPECT_EQ(kit::WhereX(), 3);  // LF keeps the column
    EXPECT_EQ(kit::WhereY(), 2);
    kit::WriteLine("Q");
    EXPECT_EQ(kit::WhereX(), 1);
    EXPECT_EQ(kit::WhereY(), 3);
}

TEST_F(WindowTest, ClearScreenAndClearToEndOfLineStayInTheWindow) {
    kit::Window(5, 2, 8, 3);
    kit::SetTextColour(0x1E);
    kit::ClearScreen();
    EXPECT_EQ(Row(2, 5, 4), "    ");
    EXPECT_EQ(pc::CellAt(3, 8).attr, 0x1E);
    EXPECT_EQ(Changed(), "2:5 2:6 2:7 2:8 3:5 3:6 3:7 3:8 ");
    kit::FullWindow();
    // The last three cells of the screen: clearing up to the corner must not scroll, or the cell
    // at column 77 checked below would no longer hold its pattern.
    kit::GotoXY(78, 25);
    kit::SetTextColour(0x70);
    kit::ClearToEndOfLine();
    EXPECT_EQ(Row(25, 78, 3), "   ");
    EXPECT_EQ(pc::CellAt(25, 77).ch, original_[(24 * 80 + 76) * 2]);
    EXPECT_EQ(pc::CellAt(25, 80).attr, 0x70);
}

TEST_F(WindowTest, GotoXYIsWindowRelativeAndIgnoresPlacesOutside) {
    kit::Window(11, 6, 20, 9);
    kit::GotoXY(3, 2);
    // Window places start at 1: row 6 + 2 - 1 = 7 and column 11 + 3 - 1 = 13.
    EXPECT_EQ(pc::GetCursor().row, 7);
    EXPECT_EQ(pc::GetCursor().col, 13);
    kit::GotoXY(11, 1);  // one past the right edge
    kit::GotoXY(1, 5);   // one past the bottom
    kit::GotoXY(0, 1);
    kit::GotoXY(1, 0);
    EXPECT_EQ(pc::GetCursor().row, 7);
    EXPECT_EQ(pc::GetCursor().col, 13);
    // A refused window must leave the old one in force. The later GotoXY(10, 4) proves it by
    // reaching row 9, column 20, the lower right corner of the window set first.
    kit::Window(0, 1, 80, 25);  // does not fit: ignored
    kit::Window(1, 1, 80, 26);
    kit::Window(1, 0, 80, 25);
    kit::GotoXY(10, 4);
    EXPECT_EQ(pc::GetCursor().row, 9);
    EXPECT_EQ(pc::GetCursor().col, 20);
}

TEST_F(WindowTest, WriteAtAndRecolourTouchOnlyTheirCellsAndLeaveTheCursor) {
    pc::MoveCursor(20, 20);
    kit::WriteAt(3, 79, 0x4E, "xyz");  // runs on into the next row as screen memory does
    EXPECT_EQ(Row(3, 79, 2), "xy");
    EXPECT_EQ(Row(4, 1, 1), "z");
    EXPECT_EQ(pc::CellAt(4, 1).attr, 0x4E);
    kit::Recolour(10, 5, 3, 0x70);
    EXPECT_EQ(Changed(), "3:79 3:80 4:1 10:5 10:6 10:7 ");
    EXPECT_EQ(pc::CellAt(10, 5).ch, original_[(9 * 80 + 4) * 2]);
    // Only the a has a cell left; the b is dropped and does not start again at the top.
    kit::WriteAt(25, 80, 0x07, "ab");  // the end of the screen stops it
    kit::WriteAt(0, 1, 0x07, "q");
    kit::WriteAt(1, 81, 0x07, "q");
    // Nine cells are asked for but only columns 79 and 80 remain on the last row.
    kit::Recolour(25, 79, 9, 0x11);
    EXPECT_EQ(pc::CellAt(25, 80).ch, 'a');
    EXPECT_EQ(pc::CellAt(25, 79).attr, 0x11);
    EXPECT_EQ(pc::GetCursor().row, 20);
    EXPECT_EQ(pc::GetCursor().col, 20);
}

TEST_F(WindowTest, CursorSaveRestoreAndHide) {
    pc::SetCursor(pc::CursorState{4, 9, 0, 7, true});
    kit::CursorShape saved = kit::SaveCursor();
    kit::HideCursor();
    // Moves the cursor while it is hidden, so the restore has to bring back the place as well as
    // the shape and visibility.
    pc::MoveCursor(1, 1);
    EXPECT_FALSE(pc::GetCursor().visible);
    kit::RestoreCursor(saved);
    pc::CursorState now = pc::GetCursor();
    EXPECT_EQ(now.row, 4);
    EXPECT_EQ(now.col, 9);
    EXPECT_EQ(now.start_line, 0);
    EXPECT_TRUE(now.visible);
}

TEST_F(WindowTest, RestoreScreenGivesFullWindowColour7AndAShownCursor) {
    kit::Window(5, 5, 10, 10);
    kit::SetTextColour(0x4E);
    kit::HideCursor();
    kit::RestoreScreen();
    EXPECT_EQ(kit::TextColour(), 0x07);
    EXPECT_TRUE(pc::GetCursor().visible);
    // Works only if the full window is back: the window set above is six by six, and this place
    // would be ignored in it.
    kit::GotoXY(80, 25);
    EXPECT_EQ(pc::GetCursor().row, 25);
    EXPECT_EQ(pc::GetCursor().col, 80);
}

TEST_F(WindowTest, ReadKeyGivesZeroThenTheScanForExtendedKeys) {
    // Queues a finished keystroke without a raw scan byte, which is all that ReadKey needs here.
    auto deliver = [](uint8_t ch, uint8_t scan) {
        pc::KeyEvent e;
        e.has_scan_byte = false;
        e.has_keystroke = true;
        e.keystroke = {ch, scan};
        pc::DeliverKey(e);
    };
    EXPECT_FALSE(kit::KeyPressed());
    deliver('a', 0x1E);
    // Character 0 marks an extended key, which takes two reads, first 0 and then the scan code.
    // The plain keys around it take one read each, and their scan codes are not handed out.
    deliver(0, 0x48);
    deliver(13, 0x1C);
    EXPECT_TRUE(kit::KeyPressed());
    EXPECT_EQ(kit::ReadKey(), 'a');
    EXPECT_EQ(kit::ReadKey(), 0);
    EXPECT_TRUE(kit::KeyPressed());  // the scan half is still to come
    EXPECT_EQ(kit::ReadKey(), 0x48);
    EXPECT_EQ(kit::ReadKey(), 13);
    EXPECT_FALSE(kit::KeyPressed());
}

}  // namespace
