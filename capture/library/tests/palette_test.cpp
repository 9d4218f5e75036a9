/*
 * Checks how the capture library picks and builds palettes. SETPALETTE sets a shared current table
 * from the colour count, Windows version and mode, and BuildPalette later copies that table for
 * mode 14, while modes 4, 5, 7, 8 and 9 get fixed greys or black and white. The order of calls
 * therefore matters, and the fixture resets the shared state before each test.
 */
#include "capture/library/palette.h"

#include <gtest/gtest.h>

namespace {

using capture::Rgb;

class PaletteTest : public ::testing::Test {
   protected:
    void SetUp() override { capture::ResetPalettes(); }
};

// With version 2 the colour count decides: 8 gives the eight-colour table, 16 or 2 the
// sixteen-colour one, whatever the mode. With version 3 the mode decides: 14 gives the VGA table
// even for 8 colours, 13 and 11 the EGA one.
TEST_F(PaletteTest, SetPaletteChoosesByWindowsVersionColoursAndMode) {
    EXPECT_EQ(capture::Palettes().current, &capture::PaletteWin2Eight);  // before any call
    struct Case {
        uint16_t colours, version, mode;
        const capture::PaletteTable* table;
    } cases[] = {
        {8, 2, 14, &capture::PaletteWin2Eight}, {16, 2, 14, &capture::PaletteWin2Sixteen},
        {8, 2, 11, &capture::PaletteWin2Eight}, {2, 2, 9, &capture::PaletteWin2Sixteen},
        {16, 3, 14, &capture::PaletteWin3Vga},  {8, 3, 14, &capture::PaletteWin3Vga},
        {16, 3, 13, &capture::PaletteWin3Ega},  {8, 3, 11, &capture::PaletteWin3Ega},
        {16, 4, 13, &capture::PaletteWin3Ega},
    };
    for (const Case& c : cases) {
        capture::SETPALETTE(c.colours, c.version, c.mode);
        EXPECT_EQ(capture::Palettes().current, c.table)
            << c.colours << " colours, Windows " << c.version << ", mode " << c.mode;
    }
}

TEST_F(PaletteTest, TablesDifferWhereTheyShould) {
    // The VGA table differs from the EGA one only in entry 7.
    for (int i = 0; i < 16; ++i) {
        if (i == 7) {
            EXPECT_EQ(capture::PaletteWin3Vga[7], (Rgb{0x40, 0x40, 0x40}));
            EXPECT_EQ(capture::PaletteWin3Ega[7], (Rgb{0x80, 0x80, 0x80}));
        } else {
            EXPECT_EQ(capture::PaletteWin3Vga[i], capture::PaletteWin3Ega[i]) << i;
        }
    }
    EXPECT_EQ(capture::PaletteWin2Sixteen[1], (Rgb{0x80, 0x00, 0x00}));
    EXPECT_EQ(capture::PaletteWin2Eight[9], capture::PaletteWin2Eight[1]);
    EXPECT_EQ(capture::PaletteWin3Ega[12], (Rgb{0x00, 0x40, 0xC0}));
}

// Each component has two bits in the code, one worth 0x80 and one worth 0x40: red 0x04 and 0x20,
// green 0x02 and 0x10, blue 0x01 and 0x08. For 0x3A the bits 0x20, 0x10, 0x08 and 0x02 are set, so
// red is 0x40, green 0x40 + 0x80 = 0xC0 and blue 0x40.
TEST_F(PaletteTest, EgaCodesConvertComponentByComponent) {
    struct Case {
        uint8_t code;
        Rgb rgb;
    } cases[] = {
        {0x00, {0x00, 0x00, 0x00}}, {0x04, {0x80, 0x00, 0x00}}, {0x02, {0x00, 0x80, 0x00}},
        {0x01, {0x00, 0x00, 0x80}}, {0x20, {0x40, 0x00, 0x00}}, {0x10, {0x00, 0x40, 0x00}},
        {0x08, {0x00, 0x00, 0x40}}, {0x14, {0x80, 0x40, 0x00}}, {0x38, {0x40, 0x40, 0x40}},
        {0x07, {0x80, 0x80, 0x80}}, {0x3F, {0xC0, 0xC0, 0xC0}}, {0x3A, {0x40, 0xC0, 0x40}},
    };
    for (const Case& c : cases) EXPECT_EQ(capture::EgaCodeToRgb(c.code), c.rgb) << int(c.code);
}

TEST_F(PaletteTest, CapturePaletteByMode) {
    // Must come before the loop: the mode 14 case expects the entries of the table chosen here.
    capture::SETPALETTE(16, 3, 14);
    struct Case {
        int mode;
        capture::PaletteKind kind;
        std::vector<Rgb> entries;
    } cases[] = {
        {4,
         capture::kPaletteCga,
         {{0, 0, 0}, {0x40, 0x40, 0x40}, {0x80, 0x80, 0x80}, {0xC0, 0xC0, 0xC0}}},
        {5, capture::kPaletteMonochrome, {{0, 0, 0}, {0xFF, 0xFF, 0xFF}}},
        {7, capture::kPaletteMonochrome, {{0, 0, 0}, {0xFF, 0xFF, 0xFF}}},
        {8, capture::kPaletteMonochrome, {{0, 0, 0}, {0xFF, 0xFF, 0xFF}}},
        {9,
         capture::kPaletteMonochrome,
         {{0, 0, 0}, {0x80, 0x80, 0x80}, {0xC0, 0xC0, 0xC0}, {0xFF, 0xFF, 0xFF}}},
        {14, capture::kPaletteTable,
         std::vector<Rgb>(capture::PaletteWin3Vga.begin(), capture::PaletteWin3Vga.end())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        capture::CapturePalette p;
        ASSERT_TRUE(capture::BuildPalette(c.mode, p));
        EXPECT_EQ(p.kind, c.kind);
        // Fatal on a mismatch, because the next loop uses p.count to index c.entries.
        ASSERT_EQ(p.count, static_cast<int>(c.entries.size()));
        for (int i = 0; i < p.count; ++i) EXPECT_EQ(p.entries[i], c.entries[i]) << "entry " << i;
        // Only mode 4 carries a CGA palette number; in the other modes listed the field must be 0.
        EXPECT_EQ(p.cga_palette, c.mode == 4 ? 6 : 0);
    }
    capture::CapturePalette p;
    // Mode 15 is refused here although DescribeScreen knows it, so a caller has to check the
    // result before using the palette.
    EXPECT_FALSE(capture::BuildPalette(15, p));
    EXPECT_FALSE(capture::BuildPalette(3, p));
}

}  // namespace
