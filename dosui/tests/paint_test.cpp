/*
 * Checks how stored screen images are decoded, painted and shown as pages. The Painter tests build
 * small images byte by byte, then decode them into a cell vector or paint them into a Screen
 * filled with '~' in 0x5A, so a stray write shows up. The mode byte test paints to the emulated
 * machine itself and reads its register back. The ShowPageTest cases run a short program in the
 * virtual machine, let it end, and then read its screen or tones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dosui/images.h"
#include "dosui/install_block.h"
#include "dosui/paint_image.h"
#include "dosui/tests/screen_support.h"
#include "platform/backends/virtual/vm.h"
#include "platform/kit/kit.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc.h"

namespace {

using dosui_test::Painted;
using dosui_test::Screen;

// Builds the 12 bytes that stand before the cell data. The window's edges are 1-based and
// inclusive, so 3, 5, 4, 7 means two rows of three columns. The fill byte lands at index 6 and the
// mode byte at index 8, where a test overwrites it in place.
std::vector<uint8_t> Header(int top, int left, int bottom, int right, uint8_t fill = 0,
                            uint8_t mode = 9) {
    return {0x53,
            3,
            static_cast<uint8_t>(top),
            static_cast<uint8_t>(left),
            static_cast<uint8_t>(bottom),
            static_cast<uint8_t>(right),
            fill,
            0x70,
            mode,
            0,
            0,
            0};
}

// A 2 x 3 window holding a run, a literal block (with the two attribute
// values that cannot stand alone) and a single cell.
std::vector<uint8_t> SixCells() {
    auto img = Header(3, 5, 4, 7);
    // The second byte of each record tells its kind: 0xFF repeats the cell that follows, 0x00
    // announces that many character and attribute pairs, and other values are the attribute of a
    // single cell. That is why cells with attribute 0x00 or 0xFF have to sit inside a literal
    // block. Here 2 + 3 + 1 cells fill the window.
    img.insert(img.end(), {2, 0xFF, 'A', 0x12,                        // run of 2
                           3, 0x00, 'B', 0x00, 'C', 0xFF, 'D', 0x34,  // literal block
                           'E', 0x56});                               // one cell
    return img;
}

TEST(Painter, DecodesRunsLiteralsAndSingleCells) {
    auto img = SixCells();
    std::vector<pc::Cell> cells;
    // The result is the number of image bytes used, and 0 means the image was refused.
    ASSERT_EQ(dosui::DecodeImage(img.data(), img.size(), cells), img.size());
    const std::vector<std::pair<char, uint8_t>> want = {{'A', 0x12}, {'A', 0x12}, {'B', 0x00},
                                                        {'C', 0xFF}, {'D', 0x34}, {'E', 0x56}};
    ASSERT_EQ(cells.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(cells[i].ch, want[i].first) << i;
        EXPECT_EQ(cells[i].attr, want[i].second) << i;
    }
    // Every shorter prefix must fail, including those that end cleanly between two records,
    // because the window still asks for six cells.
    for (std::size_t cut = 0; cut < img.size(); ++cut)
        EXPECT_EQ(dosui::DecodeImage(img.data(), cut, cells), 0u) << "cut at " << cut;
    // The rest of the image is still valid, so only the changed first byte can cause the refusal.
    img[0] = 'T';
    EXPECT_EQ(dosui::DecodeImage(img.data(), img.size(), cells), 0u);
    EXPECT_EQ(dosui::DecodeImage(nullptr, 0, cells), 0u);
    std::vector<pc::Cell> screen(pc::kRows * pc::kCols);
    EXPECT_EQ(dosui::PaintImageTo(screen.data(), nullptr, false, false), 0);  // nothing to paint
}

TEST(Painter, AOneColumnWindowIsAWindow) {
    // Left and right are both column 10, which gives a width of 10 - 10 + 1 = 1 and, over rows 5
    // to 7, three cells.
    auto img = Header(5, 10, 7, 10);
    img.insert(img.end(), {3, 0xFF, '|', 0x07});
    std::vector<pc::Cell> cells;
    ASSERT_EQ(dosui::DecodeImage(img.data(), img.size(), cells), img.size());
    EXPECT_EQ(cells.size(), 3u);
}

// An image cut anywhere (inside its literal block above all) is refused, and
// the decoder reads nothing past the cut: each piece lies in a heap block of
// exactly its size, so the sanitized build catches a read beyond it.
TEST(Painter, ImageCutAnywhereIsRefusedWithoutReadingPastItsEnd) {
    auto img = Header(1, 1, 1, 7);
    // Offset 12, where the literal record starts. The record takes 2 + 5 * 2 = 12 bytes, so cuts
    // 13 to 23 fall inside it. A cut at 24 leaves the literal whole but yields only 5 of the 7
    // cells, and is refused as well.
    const std::size_t literal = img.size();
    img.insert(img.end(),
               {5, 0x00, 'a', 0x11, 'b', 0x22, 'c', 0x33, 'd', 0xFF, 'e', 0x00,  // literal
                2, 0xFF, 'f', 0x44});                                            // run
    std::vector<pc::Cell> cells;
    ASSERT_EQ(dosui::DecodeImage(img.data(), img.size(), cells), img.size());
    ASSERT_EQ(cells.size(), 7u);
    for (std::size_t cut = 1; cut < img.size(); ++cut) {
        auto* piece = new uint8_t[cut];
        std::copy(img.begin(), img.begin() + static_cast<std::ptrdiff_t>(cut), piece);
        EXPECT_EQ(dosui::DecodeImage(piece, cut, cells), 0u)
            << "cut at " << cut << (cut > literal && cut < literal + 12 ? ", in the literal" : "");
        delete[] piece;
    }
}

TEST(Painter, PaintsRowByRowInsideTheWindowOnly) {
    auto img = SixCells();
    Screen s = Painted(img.data());
    EXPECT_EQ(s.Text(3, 5, 3), "AAB");
    EXPECT_EQ(s.Text(4, 5, 3), "CDE");
    EXPECT_EQ(s.at(4, 6).attr, 0x34);
    // Counts the cells that differ from the background in character or attribute. No cell of the
    // image equals '~' in 0x5A, so exactly the 2 x 3 window must show up.
    int touched = 0;
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) touched += s.at(r, c).ch != '~' || s.at(r, c).attr != 0x5A;
    EXPECT_EQ(touched, 6);
}

TEST(Painter, ARunLongerThanTheWindowStopsAtItsEnd) {
    auto img = Header(10, 79, 11, 80);  // 4 cells at the right edge
    // The run asks for nine cells and the window holds four, so five must be dropped. Spilling on
    // in screen order would reach row 12, column 1.
    img.insert(img.end(), {9, 0xFF, '#', 0x1E});
    Screen s = Painted(img.data());
    EXPECT_EQ(s.Text(10, 79, 2), "##");
    EXPECT_EQ(s.Text(11, 79, 2), "##");
    EXPECT_EQ(s.Text(11, 77, 2), "~~");
    EXPECT_EQ(s.Text(12, 1, 2), "~~");
    EXPECT_EQ(s.Text(12, 79, 2), "~~");  // where a fifth cell would go
}

TEST(Painter, ALiteralBlockLongerThanTheWindowStopsAtItsEnd) {
    auto img = Header(10, 79, 11, 80);  // 4 cells at the right edge
    // Six pairs for four cells: a and b go to row 10, c and d to row 11, and e and f must appear
    // nowhere.
    img.insert(img.end(),
               {6, 0x00, 'a', 0x1E, 'b', 0x1E, 'c', 0x1E, 'd', 0x1E, 'e', 0x1E, 'f', 0x1E});
    Screen s = Painted(img.data());
    EXPECT_EQ(s.Text(10, 79, 2), "ab");
    EXPECT_EQ(s.Text(11, 79, 2), "cd");
    EXPECT_EQ(s.Text(12, 79, 2), "~~");
    EXPECT_EQ(s.Text(12, 1, 2), "~~");
}

TEST(Painter, MonochromeConversionOfEveryAttribute) {
    // Named cases first, then the rule for all 256.
    const std::pair<uint8_t, uint8_t> named[] = {
        {0x1E, 0x0F}, {0x17, 0x07}, {0x70, 0x70}, {0x71, 0x70}, {0x47, 0x07},
        {0x4E, 0x0F}, {0xF1, 0x70}, {0x00, 0x07}, {0x9C, 0x0F}, {0x08, 0x0F}};
    for (auto [in, out] : named) EXPECT_EQ(dosui::MonochromeAttribute(in), out) << int(in);
    // All three background bits set give 0x70, whatever the other bits are. Otherwise the
    // intensity bit is kept over 0x07 and the blink bit is lost: 0x9C has background 1 and bit 3
    // set, so it becomes 0x0F.
    for (int a = 0; a < 256; ++a) {
        const uint8_t m = dosui::MonochromeAttribute(static_cast<uint8_t>(a));
        if ((a & 0x70) == 0x70)
            EXPECT_EQ(m, 0x70) << a;
        else
            EXPECT_EQ(m, (a & 0x08) | 0x07) << a;
    }
    auto img = SixCells();
    Screen s = Painted(img.data(), true);
    EXPECT_EQ(s.at(3, 5).attr, dosui::MonochromeAttribute(0x12));
    EXPECT_EQ(s.at(3, 7).attr, 0x07);  // 0x00
    EXPECT_EQ(s.at(4, 5).attr, 0x70);  // 0xFF
    EXPECT_EQ(s.at(4, 7).attr, 0x07);  // 0x56: grey-less background
}

// Covers 24 of the 25 rows, leaving row 1 free when top is 2 and row 25 when top is 1. The 24 * 80
// = 1920 cells come as eight runs of 240, lettered 'a' to 'h', since a run's count must fit in one
// byte.
std::vector<uint8_t> FullScreenImage(int top, uint8_t fill) {
    auto img = Header(top, 1, top + 23, 80, fill);
    for (int i = 0; i < 1920 / 240; ++i)
        img.insert(img.end(), {240, 0xFF, static_cast<uint8_t>('a' + i), 0x1E});
    return img;
}

TEST(Painter, TwentyFourRowImagesStreamFromTheTopRowAndFillTheOtherRow) {
    struct Case {
        int top;
        uint8_t fill;
        bool mono, cga;
        int fill_row;
        uint8_t fill_attr;
    };
    // Without cga the spare row is expected in 0x07 whatever the fill. With cga the fill becomes
    // the background, so 3 gives 0x30, and mono then converts that: 0x30 turns into 0x07 while
    // 0x70 stays.
    const Case cases[] = {
        {2, 3, false, false, 1, 0x07}, {2, 3, false, true, 1, 0x30},
        {2, 7, true, true, 1, 0x70},   {2, 3, true, true, 1, 0x07},
        {1, 5, false, true, 25, 0x50}, {1, 5, false, false, 25, 0x07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "top " << c.top << " cga " << c.cga << " mono " << c.mono);
        auto img = FullScreenImage(c.top, c.fill);
        Screen s = Painted(img.data(), c.mono, c.cga);
        for (int col = 1; col <= 80; ++col) {
            ASSERT_EQ(s.at(c.fill_row, col).ch, ' ');
            ASSERT_EQ(s.at(c.fill_row, col).attr, c.fill_attr);
        }
        // 240 cells are three rows: the stream runs across row ends.
        EXPECT_EQ(s.at(c.top, 1).ch, 'a');
        EXPECT_EQ(s.at(c.top + 2, 80).ch, 'a');
        EXPECT_EQ(s.at(c.top + 3, 1).ch, 'b');
        EXPECT_EQ(s.at(c.top + 23, 80).ch, 'h');
    }
}

TEST(Painter, ModeByteGoesToTheModeControlRegister) {
    pc::Reset();
    // The order matters: after modes 5 and 0 the register must still read 41, the value from the
    // step before, and the closing 9 shows that it can change again.
    for (auto [mode, written] :
         std::vector<std::pair<uint8_t, uint8_t>>{{9, 9}, {41, 41}, {5, 41}, {0, 41}, {9, 9}}) {
        auto img = SixCells();
        img[8] = mode;
        dosui::PaintImage(img.data(), false);
        EXPECT_EQ(pc::ModeControl(), written) << int(mode);
    }
    EXPECT_EQ(pc::CellAt(4, 7).ch, 'E');
    pc::Reset();
}

class ShowPageTest : public ::testing::Test {
   protected:
    // Runs even when an ASSERT leaves a test early, so neither a running machine nor a changed
    // installation block reaches the next test.
    void TearDown() override {
        vm::Stop();
        dosui::ResetBlock();
    }
};

TEST_F(ShowPageTest, PagesWithoutAnImageGiveFourBells) {
    for (int page : {0, 15, 16, 22}) {
        vm::Start([page](const std::vector<std::string>&) {
            kit::Init();
            dosui::ShowPage(page);
            return 0;
        });
        vm::Run();
        ASSERT_TRUE(vm::Ended());
        int beeps = 0;
        // Entries with a frequency of 0 are not counted as beeps.
        for (const auto& t : vm::Tones()) beeps += t.hz != 0;
        EXPECT_EQ(beeps, 4) << "page " << page;
        EXPECT_EQ(vm::RowText(2).find_first_not_of(' '), std::string::npos) << "nothing painted";
        vm::Stop();
    }
}

TEST_F(ShowPageTest, MainScreenGetsTheNoticeAndAClearedStatusLine) {
    vm::Start([](const std::vector<std::string>&) {
        kit::Init();
        kit::WriteAt(1, 1, 0x4F, "old status text");
        dosui::ShowPage(12);
        return 0;
    });
    vm::Run();
    const auto notice = dosui::ShippedNotice();
    // The notice's 37 characters take columns 18 to 54 of row 11, so the 'M' checked at column 8
    // lies outside it.
    for (int i = 0; i < 37; ++i) {
        EXPECT_EQ(vm::CharAt(11, 18 + i), notice[i]) << i;
        EXPECT_EQ(vm::AttrAt(11, 18 + i), 0x17) << i;
    }
    for (int col = 1; col <= 80; ++col) {
        EXPECT_EQ(vm::CharAt(1, col), ' ');
        EXPECT_EQ(vm::AttrAt(1, col), 0x1E);
    }
    EXPECT_EQ(vm::CharAt(11, 8), 'M');
}

TEST_F(ShowPageTest, TheMainScreensClearTheStatusLineWhereverTheCursorIs) {
    for (int page = 1; page <= 14; ++page) {
        vm::Start([page](const std::vector<std::string>&) {
            kit::Init();
            kit::SetTextColour(0x4F);
            // Clearing only from the cursor to the end of the line would leave this text standing,
            // so pages 11 to 13 must clear from column 1. The other pages must leave the row
            // alone.
            kit::Write("old status text");  // the cursor after it
            dosui::ShowPage(page);
            return 0;
        });
        vm::Run();
        const bool cleared = vm::RowText(1).find_first_not_of(' ') == std::string::npos;
        EXPECT_EQ(cleared, page == 11 || page == 12 || page == 13) << "page " << page;
        vm::Stop();
    }
}

TEST_F(ShowPageTest, MonochromeFlagConvertsEveryPaintedCell) {
    // Set before the program starts, so ShowPage finds it; TearDown puts the block back.
    dosui::Block().Monochrome = 1;
    vm::Start([](const std::vector<std::string>&) {
        kit::Init();
        dosui::ShowPage(11);
        return 0;
    });
    vm::Run();
    for (int r = 2; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            const uint8_t a = vm::AttrAt(r, c);
            // The only three values the monochrome rule can yield, so an unconverted colour cell
            // fails here.
            ASSERT_TRUE(a == 0x70 || a == 0x07 || a == 0x0F) << r << "," << c << " " << int(a);
        }
    EXPECT_EQ(vm::AttrAt(4, 9), 0x0F);  // a yellow block letter
}

TEST_F(ShowPageTest, HelpPanelLeavesTheRestOfTheScreen) {
    vm::Start([](const std::vector<std::string>&) {
        kit::Init();
        kit::WriteAt(1, 1, 0x4F, "status");
        // Rows 1 and 20 carry text beforehand to show that the panel, whose heading is looked for
        // on row 22, leaves both alone.
        kit::WriteAt(20, 1, 0x4F, "grid");
        dosui::ShowPage(3);
        return 0;
    });
    vm::Run();
    EXPECT_EQ(vm::RowText(1).substr(0, 6), "status");
    EXPECT_EQ(vm::RowText(20).substr(0, 4), "grid");
    EXPECT_NE(vm::RowText(22).find("BLOCK EDITING"), std::string::npos);
}

}  // namespace
