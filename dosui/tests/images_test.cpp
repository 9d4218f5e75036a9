/*
 * Checks the stored screen images against the positions, texts and colours the programs count on.
 * The first test walks the image table and the byte store together and decodes each entry; most of
 * the others paint an image onto a test Screen and look at cells by row and column, both counted
 * from 1. Characters from 0xB3 up are code page 437 line and block shapes, and an attribute has
 * the background in its high digit and the text colour in its low one. Moving something within an
 * image therefore means changing its entry in the tables here as well.
 */
#include "dosui/images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "dosui/paint_image.h"
#include "dosui/tests/screen_support.h"

namespace {

using dosui_test::Painted;
using dosui_test::Screen;

// Edges are inclusive: rows 21 to 25 and columns 1 to 80 make 5 x 80 = 400 cells. The name must
// match the one in the image table.
struct Window {
    const char* name;
    int top, left, bottom, right;
};

// Every screen the programs paint, with its window.
const Window kWindows[] = {
    {"page01", 21, 1, 25, 80},          {"page02", 21, 1, 25, 80},
    {"page03", 21, 1, 25, 80},          {"page04", 21, 1, 25, 80},
    {"page05", 21, 1, 25, 80},          {"page06", 2, 1, 20, 80},
    {"page07", 2, 1, 20, 80},           {"page08", 2, 1, 20, 80},
    {"page09", 2, 1, 20, 80},           {"page10", 2, 1, 20, 80},
    {"page11", 2, 1, 25, 80},           {"page12", 2, 1, 25, 80},
    {"page13", 2, 1, 20, 80},           {"page17", 14, 1, 25, 80},
    {"page18", 14, 1, 25, 80},          {"page19", 14, 1, 25, 80},
    {"page20", 15, 2, 24, 79},          {"page21", 14, 1, 25, 80},
    {"critical_error", 2, 1, 15, 50},   {"chooser", 2, 1, 25, 80},
    {"installer_main", 2, 1, 25, 80},   {"installer_checking", 18, 20, 20, 60},
    {"installer_okay", 18, 3, 24, 78},  {"installer_files20", 18, 3, 24, 78},
    {"installer_error", 18, 3, 24, 78},
};

TEST(StoredImages, EveryImageDecodesToItsWindowAndEndsWhereTheNextBegins) {
    std::size_t count = 0, store_size = 0;
    const dosui::StoredImage* table = dosui::StoredImages(count);
    const uint8_t* store = dosui::ImageStore(store_size);
    // Equal counts here and the lookup of each window name further down together mean that neither
    // list has an entry the other lacks.
    ASSERT_EQ(count, std::size(kWindows));
    std::size_t expected_offset = 0;
    std::map<std::string, dosui::ImageHeader> headers;
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(table[i].name);
        // The expected offset is the sum of the sizes so far, so both a gap and an overlap between
        // two images fail here.
        EXPECT_EQ(table[i].offset, expected_offset);
        std::vector<pc::Cell> cells;
        // Decoding may run on to the end of the store: it must stop by itself.
        const std::size_t used =
            dosui::DecodeImage(store + table[i].offset, store_size - table[i].offset, cells);
        EXPECT_EQ(used, table[i].size);
        dosui::ImageHeader h;
        ASSERT_TRUE(dosui::ReadImageHeader(store + table[i].offset, table[i].size, h));
        EXPECT_EQ(cells.size(), static_cast<std::size_t>(dosui::WindowCells(h)));
        // Cut one byte short, the image is incomplete.
        EXPECT_EQ(dosui::DecodeImage(store + table[i].offset, table[i].size - 1, cells), 0u);
        // Byte 6 of the header is the fill colour and byte 8 the mode. 9 and 41 are the modes that
        // the painter's own test shows being passed on unchanged.
        const uint8_t* head = store + table[i].offset;
        EXPECT_TRUE(head[8] == 9 || head[8] == 41);
        EXPECT_EQ(head[9] | head[10] | head[11], 0);
        EXPECT_EQ(head[6], 0) << "fill rows are black";
        headers[table[i].name] = h;
        expected_offset += table[i].size;
    }
    // The last image has to end with the store, so no stray bytes follow it.
    EXPECT_EQ(expected_offset, store_size);
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        // Stops the test ahead of the [] below, which would add an empty header for a missing name
        // and then report wrong edges.
        ASSERT_TRUE(headers.count(w.name));
        const auto& h = headers[w.name];
        EXPECT_EQ(h.top, w.top);
        EXPECT_EQ(h.left, w.left);
        EXPECT_EQ(h.bottom, w.bottom);
        EXPECT_EQ(h.right, w.right);
    }
    std::printf("stored images: %zu, %zu bytes\n", count, store_size);
    ::testing::Test::RecordProperty("stored_bytes", static_cast<int>(store_size));
}

TEST(StoredImages, PagesWithoutAnImage) {
    // Pages 14 to 16 are a hole inside the range; the other numbers lie beyond its ends. A null
    // pointer is the sign that a page has no image.
    for (int n : {-1, 0, 14, 15, 16, 22, 99}) EXPECT_EQ(dosui::PageImage(n), nullptr) << n;
    for (int n = 1; n <= 21; ++n) {
        if (n >= 14 && n <= 16) continue;
        EXPECT_NE(dosui::PageImage(n), nullptr) << n;
    }
    for (auto id :
         {dosui::ImageId::CriticalError, dosui::ImageId::Chooser, dosui::ImageId::InstallerMain,
          dosui::ImageId::CheckingFiles, dosui::ImageId::FilesOkay, dosui::ImageId::FilesAdvice,
          dosui::ImageId::FilesError})
        EXPECT_NE(dosui::Image(id), nullptr);
}

// The decoded colours of an image, as a set.
std::set<uint8_t> Colours(const uint8_t* image) {
    std::vector<pc::Cell> cells;
    // Only a pointer is known here, not a size, so the limit is left open. The decoder stops once
    // the window is full, which the first test checks.
    dosui::DecodeImage(image, SIZE_MAX, cells);
    std::set<uint8_t> out;
    for (auto c : cells) out.insert(c.attr);
    return out;
}

TEST(StoredImages, EditorScreensUseTheEditorColours) {
    // Grey on blue, yellow on blue and black on grey. A page may use fewer than these three but no
    // other, while the critical error screen below has to use exactly its two.
    const std::set<uint8_t> editor = {0x17, 0x1E, 0x70};
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 18, 19, 20, 21}) {
        for (uint8_t a : Colours(dosui::PageImage(n)))
            EXPECT_TRUE(editor.count(a)) << "page " << n << " colour " << int(a);
    }
    auto critical = Colours(dosui::Image(dosui::ImageId::CriticalError));
    EXPECT_EQ(critical, (std::set<uint8_t>{0x47, 0x4E}));
}

// Frames and titles are black on light grey: corners of every frame and the
// first cell of each title.
TEST(StoredImages, FramesAndTitlesAreBlackOnGrey) {
    struct Frame {
        int page, top, left, bottom, right;
    };
    // A frame can be smaller than its image's window: page 12 is framed only from row 14 down, and
    // page 13 has two frames, the grid and the narrow box to its right.
    const Frame frames[] = {
        {1, 21, 1, 25, 80},  {2, 21, 1, 25, 80},  {3, 21, 1, 25, 80},  {4, 21, 1, 25, 80},
        {5, 21, 1, 25, 80},  {6, 2, 1, 20, 80},   {7, 2, 1, 20, 80},   {8, 2, 1, 20, 80},
        {9, 2, 1, 20, 80},   {10, 2, 1, 20, 80},  {11, 2, 1, 25, 80},  {12, 14, 1, 25, 80},
        {13, 2, 1, 20, 71},  {13, 3, 78, 19, 80}, {17, 14, 1, 25, 80}, {18, 14, 1, 25, 80},
        {19, 14, 1, 25, 80}, {21, 14, 1, 25, 80},
    };
    for (const Frame& f : frames) {
        Screen s = Painted(dosui::PageImage(f.page));
        for (auto [r, c] : {std::pair{f.top, f.left},
                            {f.top, f.right},
                            {f.bottom, f.left},
                            {f.bottom, f.right}}) {
            EXPECT_EQ(s.at(r, c).attr, 0x70) << "page " << f.page << " at " << r << "," << c;
            const uint8_t ch = s.at(r, c).ch;
            // The line-drawing characters lie from 0xB3 to 0xDA, so single and double corners both
            // pass, while a blank, a letter or the full block 0xDB fails.
            EXPECT_TRUE(ch >= 0xB3 && ch <= 0xDA)
                << "page " << f.page << " at " << r << "," << c << ": " << int(ch);
        }
    }
    const std::pair<int, int> titles[] = {{1, 22}, {2, 22},  {3, 22},  {4, 22},
                                          {5, 22}, {18, 15}, {19, 15}, {21, 15}};
    for (auto [page, row] : titles) {
        Screen s = Painted(dosui::PageImage(page));
        // Skips blanks and the frame's vertical bars. The index counts from 0 and columns from 1:
        // on page 1 the bar is at index 0 and the title at index 1, hence column 2.
        const int col = static_cast<int>(s.Row(row).find_first_not_of(" \xB3\xBA")) + 1;
        EXPECT_EQ(s.at(row, col).attr, 0x70) << "title of page " << page;
    }
}

// Texts the programs rely on, and the blank cells they write their values into.
struct Spot {
    const char* image;
    int row, col;
    const char* text;
};
// Blanks are part of the expected text, because values are written over them. On page 11 "version
// " takes eight characters from column 11, which puts the number at 19. On page 12 the 37
// characters of the notice run from column 18 to 54 and so end before "Play" at 59.
const Spot kSpots[] = {
    {"page11", 14, 11, "version     "},  // version text at column 19
    {"page11", 24, 17, "       bytes free -- You can record       notes."},
    {"page12", 11, 8, "Melodeck                                       "},  // notice at 18
    {"page12", 3, 70, "legato"},
    {"page12", 5, 62, "Rec"},
    {"page12", 11, 59, "Play"},
    {"page12", 11, 67, "Erase"},
    {"page12", 7, 67, " "},
    {"page17", 15, 6, "Greatest Common Divisor =      "},
    {"page18", 15, 58, "GCD =      "},
    {"page18", 20, 35, "Your GCD is too small -- for a .-voice"},
    {"page18", 21, 4, "tune, .. is the smallest allowable GCD."},
    {"page19", 16, 39, "VOICE #  has total length             "},
    {"page19", 19, 39, "VOICE #  has total length             "},
    {"page20", 19, 22, "Voice   plays a note that is       units long while the"},
    {"page20", 20, 4, "preceding notes are      units long."},
    {"page21", 16, 39, "VOICE #  has       notes."},
    {"page21", 19, 39, "VOICE #  has       notes."},
    {"critical_error", 3, 3, "CRITICAL ERROR #      "},
    {"critical_error", 4, 4, "at program address     :    "},
    {"critical_error", 5, 4, "PROGRAM :         "},
    {"critical_error", 6, 4, "VERSION :      "},
    {"installer_main", 5, 3, "Do you have a Black-and-White composite monitor:   "},
    {"installer_main", 7, 3, "Default Quarter Note length:      "},
    {"installer_main", 9, 3, "Press the key to the left of the top-row 1 key:                  "},
    {"installer_main", 14, 3, "Press the key to the left of the Z key:                  "},
    {"installer_main", 11, 6, "   "},
    {"installer_main", 16, 6, "   "},
    {"installer_checking", 19, 29, "Now checking files ..."},
    {"installer_okay", 18, 37, " OKAY! "},
    {"chooser", 2, 37, " TUNES "},
    {"page01", 22, 2, "NOTE EDITING"},
    {"page02", 22, 2, "GLOBAL EDITING"},
    {"page03", 22, 2, "BLOCK EDITING"},
    {"page04", 22, 2, "KEYPAD"},
    {"page05", 22, 2, "FILE & MISC."},
    {"page12", 5, 72, "\x18"},
    {"page12", 9, 72, "\x19"},   // the octave arrows
    {"page13", 2, 75, "\x0D#"},  // a note sign over the row numbers
};

TEST(StoredImages, HelpPanelsNameTheirTwoKeysInTheFirstColumn) {
    for (int n = 1; n <= 5; ++n) {
        Screen s = Painted(dosui::PageImage(n));
        EXPECT_EQ(s.Text(23, 2, 12), "?  more help") << "panel " << n;
        EXPECT_EQ(s.Text(24, 2, 10), "F1 detail ") << "panel " << n;
        EXPECT_EQ(s.at(23, 2).attr, 0x1E) << "panel " << n;
        EXPECT_EQ(s.at(24, 2).attr, 0x1E) << "panel " << n;
        EXPECT_EQ(s.at(24, 3).attr, 0x1E) << "panel " << n;
        // A single-line box across the full width.
        EXPECT_EQ(static_cast<uint8_t>(s.at(21, 1).ch), 0xDA) << "panel " << n;
        EXPECT_EQ(static_cast<uint8_t>(s.at(25, 80).ch), 0xD9) << "panel " << n;
    }
}

TEST(StoredImages, TextsSitWhereTheProgramsWriteNextToThem) {
    for (const Spot& s : kSpots) {
        // Each spot gets a freshly painted screen. Cells outside the image hold '~', so a run of
        // blanks passes only where the image itself painted blanks.
        Screen screen = Painted(dosui::ImageByName(s.image));
        EXPECT_EQ(screen.Text(s.row, s.col, static_cast<int>(std::strlen(s.text))), s.text)
            << s.image << " at " << s.row << "," << s.col;
    }
}

// Finds the text wherever it stands, so a help page can be laid out anew without a change here;
// texts bound to a position belong in kSpots.
bool Contains(Screen& s, const std::string& text) {
    return s.All().find(text) != std::string::npos;
}

TEST(StoredImages, HelpTextsNamedForThePages) {
    // The '~' in these texts is compared as a painted character like the others.
    const std::map<int, std::vector<std::string>> texts = {
        {1,
         {"<w>hole  <q>uarter   <-> rest", "<e>ighth <3>2nd      <t>riplet",
          "<f>lat  <l>ess <d>own", "<a>djust"}},
        {2,
         {"~Tempo  ~Quarter-note set ~Zap rests   ~Play tune",
          "~Octave ~Staccato         ~Identicalize", "<Alt>X"}},
        {3, {"~Un-mark block  ~Move block", "~Retrieve File", "~Play block"}},
        {4, {"PgUp,PgDn Screen up/down", "<Ctrl>PgUp,PgDn Tune top/bottom"}},
        {5, {"(F3) ~Retrieve File", "toggle ad~Vance", "e~Xamine", "Melodeck"}},
        {8,
         {"[F2]  File save", "[F3]  Retrieve file", "[F7]  Begin block", "[F8]  End Block",
          "[F9]  Single-note play", "[F10] Tune or block play"}},
        {10, {"TUNEWEAVE"}},
        {12,
         {"<Scroll Lock> = legato on/off",
          "<Home> = recording on/off, <Ins> = playback, <Del> = erase",
          "Press <End> to end the program", "Press F1 for tune editing",
          "F2 saves current tune, F3 loads a tune from disk",
          "F5 merges 2-4 tunes \"Fugue Style\" (each note must be the same length)",
          "F6 merges 2-4 tunes \"Harmony Style\" (each tune the same total length)"}},
        {18, {"Greatest Common Divisor ERROR"}},
        {19, {"Tune Length ERROR"}},
        {20, {"Note Length ERROR"}},
    };
    for (const auto& [page, lines] : texts) {
        Screen s = Painted(dosui::PageImage(page));
        for (const auto& t : lines) EXPECT_TRUE(Contains(s, t)) << "page " << page << ": " << t;
    }
    for (int page = 6; page <= 10; ++page) {
        Screen s = Painted(dosui::PageImage(page));
        EXPECT_NE(s.Row(2).find(" HELP "), std::string::npos) << page;
        // The general frame test accepts either line style; the help pages are held to the double
        // one here.
        EXPECT_EQ(static_cast<uint8_t>(s.at(2, 1).ch), 0xC9) << "double frame on page " << page;
    }
}

// The piano key table's label cells: row, column and the note name shown.
struct KeyCell {
    // A label cell is three characters wide and col is its first, so the dividing bars stand at
    // col - 1 and col + 3.
    int row, col;
    const char* name;
};
// Cells repeat every four columns, three for the label and one for the bar. Rows 3 and 7 hold the
// sharps, rows 5 and 9 the naturals. A sharps row skips a place where two naturals have no sharp
// between them: A# at 4 is followed by C# at 12, not by a cell at 8.
const KeyCell kKeyCells[] = {
    {3, 4, "A#"},  {3, 12, "C#"}, {3, 16, "D#"}, {3, 24, "F#"}, {3, 28, "G#"}, {3, 32, "A#"},
    {3, 40, "C#"}, {3, 44, "D#"}, {3, 52, "F#"}, {5, 5, "B"},   {5, 9, "C"},   {5, 13, "D"},
    {5, 17, "E"},  {5, 21, "F"},  {5, 25, "G"},  {5, 29, "A"},  {5, 33, "B"},  {5, 37, "C"},
    {5, 41, "D"},  {5, 45, "E"},  {5, 49, "F"},  {5, 53, "G"},  {7, 10, "F#"}, {7, 14, "G#"},
    {7, 18, "A#"}, {7, 26, "C#"}, {7, 30, "D#"}, {7, 38, "F#"}, {7, 42, "G#"}, {7, 46, "A#"},
    {9, 9, "F"},   {9, 13, "G"},  {9, 17, "A"},  {9, 21, "B"},  {9, 25, "C"},  {9, 29, "D"},
    {9, 33, "E"},  {9, 37, "F"},  {9, 41, "G"},  {9, 45, "A"},  {9, 49, "B"},  {9, 53, "C"},
};

// Strips blanks at both ends, so the table can name a note without saying how it is centred in its
// cell. A cell of blanks becomes an empty string and fails the comparison.
std::string Trim(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(StoredImages, MainScreenKeyCellsCarryTheirNotesAtTheLabelPositions) {
    Screen s = Painted(dosui::PageImage(12));
    for (const KeyCell& k : kKeyCells) {
        EXPECT_EQ(Trim(s.Text(k.row, k.col, 3)), k.name) << k.row << "," << k.col;
        // The colour must cover the whole cell, including the blanks beside a one-letter name.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.at(k.row, k.col + i).attr, 0x1E) << k.row << "," << k.col + i;
        // Bars on both sides separate the cells.
        EXPECT_NE(std::string("\xB3\xBA").find(static_cast<char>(s.at(k.row, k.col - 1).ch)),
                  std::string::npos);
        // The cast to char gives 0xB3 and 0xBA the same value as in the string, whether char is
        // signed or not. Single and double bars both pass here; the double ones are pinned down
        // below.
        EXPECT_NE(std::string("\xB3\xBA").find(static_cast<char>(s.at(k.row, k.col + 3).ch)),
                  std::string::npos);
    }
    // Between B and C the bar is double.
    EXPECT_EQ(static_cast<uint8_t>(s.at(5, 8).ch), 0xBA);
    // B fills columns 33 to 35 and C starts at 37, so their bar is at 36; row 9 has the same at 24
    // and 52. Column 12 parts C from D and stays single.
    EXPECT_EQ(static_cast<uint8_t>(s.at(5, 36).ch), 0xBA);
    EXPECT_EQ(static_cast<uint8_t>(s.at(9, 24).ch), 0xBA);
    EXPECT_EQ(static_cast<uint8_t>(s.at(9, 52).ch), 0xBA);
    EXPECT_EQ(static_cast<uint8_t>(s.at(5, 12).ch), 0xB3);
}

TEST(StoredImages, EditorFrameCellsAreBlankBetweenDoubleLines) {
    Screen s = Painted(dosui::PageImage(13));
    for (int k = 0; k < 60; ++k) {
        // Ten cells to a row and six rows of them, each cell 6 columns plus a bar wide and two
        // text rows plus a rule high. Cell 0 is at row 3, column 2; cell 59 is at row 18, column
        // 65, and its right bar at 71 is the edge of the grid.
        const int row = 3 * (k / 10) + 3, col = 7 * (k % 10) + 2;
        EXPECT_EQ(s.Text(row, col, 6), "      ") << k;
        EXPECT_EQ(s.Text(row + 1, col, 6), "      ") << k;
        EXPECT_EQ(static_cast<uint8_t>(s.at(row, col - 1).ch), 0xBA) << k;
        EXPECT_EQ(static_cast<uint8_t>(s.at(row, col + 6).ch), 0xBA) << k;
        // This is the rule above the cell; for the first ten cells it is the top border in row 2.
        EXPECT_EQ(static_cast<uint8_t>(s.at(row - 1, col).ch), 0xCD) << k;
    }
}

// The editor writes its row labels (columns 72-76 of rows 3, 6 .. 18), the
// advance arrow (row 2, columns 77-78) and BLOCK (row 20, columns 72-76)
// over the frame: the Esc box keeps clear of them, its letters one per row
// with no gaps.
TEST(StoredImages, EditorFrameLeavesTheEditorsFieldsFree) {
    Screen s = Painted(dosui::PageImage(13));
    std::string down;
    // Reads column 79 downwards. Rows 4 to 18 give 15 characters: two blanks, the eleven of the
    // text and two more blanks.
    for (int row = 4; row <= 18; ++row) down += s.Text(row, 79, 1);
    EXPECT_EQ(down, "  Esc to Exit  ");
    for (int row = 3; row <= 19; ++row) {
        // Upper corner, lower corner and plain bars between them. Column 78 is as far left as the
        // box can go, since columns 72 to 77 must stay blank.
        const uint8_t edge = row == 3 ? 0xDA : row == 19 ? 0xC0 : 0xB3;
        EXPECT_EQ(static_cast<uint8_t>(s.at(row, 78).ch), edge) << row;
        EXPECT_EQ(s.Text(row, 72, 6), "      ") << row;
    }
    EXPECT_EQ(s.Text(2, 76, 1), "#");
    EXPECT_EQ(s.Text(2, 77, 4), "    ");
    EXPECT_EQ(s.Text(20, 72, 9), "         ");
}

TEST(StoredImages, TitleScreenSpellsTheNameInBlocks) {
    Screen s = Painted(dosui::PageImage(11));
    int blocks = 0;
    for (int r = 3; r <= 10; ++r)
        for (int c = 1; c <= 80; ++c) blocks += s.at(r, c).ch == 0xDB;
    // A lower bound and not an exact count, out of 8 x 80 = 640 cells, so the lettering can be
    // redrawn without a change here.
    EXPECT_GT(blocks, 100);
    EXPECT_NE(s.All().find("version"), std::string::npos);
}

}  // namespace
