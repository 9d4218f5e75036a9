#include "platform/vga/text_colours.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    uint8_t attr;
    bool blink;
    bool mono;
    uint32_t fg, bg;
    bool blinks, underline;
};

TEST(TextColours, AttributesAsTheVgaShowsThem) {
    const Case cases[] = {
        {0x1E, true, false, 0xFFFF55, 0x0000AA, false, false},  // yellow on blue
        {0x71, true, false, 0x0000AA, 0xAAAAAA, false, false},  // blue on light grey
        {0x06, true, false, 0xAA5500, 0x000000, false, false},  // brown, not dark yellow
        {0x4E, true, false, 0xFFFF55, 0xAA0000, false, false},
        {0x9F, true, false, 0xFFFFFF, 0x0000AA, true, false},    // blinking on: bit 7 blinks
        {0x9F, false, false, 0xFFFFFF, 0x5555FF, false, false},  // off: a bright background
        {0x08, true, false, 0x555555, 0x000000, false, false},
        // Monochrome: normal, bright, underline, reverse, invisible.
        {0x07, true, true, 0xAAAAAA, 0x000000, false, false},
        {0x0F, true, true, 0xFFFFFF, 0x000000, false, false},
        {0x01, true, true, 0xAAAAAA, 0x000000, false, true},
        {0x70, true, true, 0x000000, 0xAAAAAA, false, false},
        {0x00, true, true, 0x000000, 0x000000, false, false},
        {0x87, true, true, 0xAAAAAA, 0x000000, true, false},
    };
    for (const Case& c : cases) {
        vga::CellLook l = vga::LookOf(c.attr, c.blink, c.mono);
        SCOPED_TRACE(testing::Message() << std::hex << "attr 0x" << int(c.attr) << " blink "
                                        << c.blink << " mono " << c.mono);
        EXPECT_EQ(l.fg, c.fg);
        EXPECT_EQ(l.bg, c.bg);
        EXPECT_EQ(l.blinks, c.blinks);
        EXPECT_EQ(l.underline, c.underline);
    }
}

TEST(TextColours, SixteenDistinctColours) {
    const auto& p = vga::TextPalette();
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = i + 1; j < p.size(); ++j) EXPECT_NE(p[i], p[j]) << i << " " << j;
}

}  // namespace
