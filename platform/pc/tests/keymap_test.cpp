/*
 * Checks the keyboard tables in both directions and a few glyphs of the character set. Chosen keys
 * are compared with their expected BIOS keystrokes, and then each printable ASCII character is
 * turned into a key and back.
 */
#include "platform/pc/keymap.h"

#include <gtest/gtest.h>

#include "platform/pc/cp437.h"

namespace {

// When gives is false, ch and out_scan are placeholders and are not compared.
struct Case {
    uint8_t scan;
    pc::Modifiers mods;
    bool gives;
    uint8_t ch, out_scan;
};

TEST(Keymap, BiosKeystrokesOfTheUsLayout) {
    const Case cases[] = {
        {0x10, {}, true, 'q', 0x10},
        {0x10, {true, false, false}, true, 'Q', 0x10},
        {0x10, {false, true, false}, true, 17, 0x10},
        {0x2F, {false, false, true}, true, 0, 0x2F},  // Alt-V
        {0x02, {false, false, true}, true, 0, 0x78},  // Alt-1
        {0x3B, {}, true, 0, 0x3B},                    // F1
        {0x3B, {true, false, false}, true, 0, 0x54},  // Shift-F1
        {0x58, {}, true, 0, 0x86},                    // F12
        {0x4F, {}, true, 0, 0x4F},                    // End
        {0x01, {}, true, 27, 0x01},                   // Esc
        {0x1C, {}, true, 13, 0x1C},                   // Enter
        {0x2A, {}, false, 0, 0},                      // Shift alone
        {0x46, {}, false, 0, 0},                      // Scroll Lock
    };
    for (const Case& c : cases) {
        pc::Keystroke k;
        bool gives = pc::KeystrokeFor(c.scan, c.mods, k);
        EXPECT_EQ(gives, c.gives) << "scan " << int(c.scan);
        // KeystrokeFor may have written part of k before returning false, so its fields are
        // compared only when both sides say there is a keystroke.
        if (!gives || !c.gives) continue;
        EXPECT_EQ(k.ch, c.ch) << "scan " << int(c.scan);
        EXPECT_EQ(k.scan, c.out_scan) << "scan " << int(c.scan);
    }
}

TEST(Keymap, EveryTypableCharacterRoundTrips) {
    for (int ch = 32; ch < 127; ++ch) {
        uint8_t scan = 0;
        bool shift = false;
        ASSERT_TRUE(pc::ScanForChar(static_cast<uint8_t>(ch), scan, shift)) << ch;
        pc::Keystroke k;
        // The shift found above is the only modifier passed: '!' gives scan 0x02 with Shift, which
        // must give '!' again.
        ASSERT_TRUE(pc::KeystrokeFor(scan, {shift, false, false}, k));
        EXPECT_EQ(k.ch, ch);
    }
}

TEST(Cp437, BoxDrawingAndBlocksHaveTheirGlyphs) {
    EXPECT_STREQ(pc::Cp437ToUtf8(0xC9), "╔");
    EXPECT_STREQ(pc::Cp437ToUtf8(0xCD), "═");
    EXPECT_STREQ(pc::Cp437ToUtf8(0xDB), "█");
    EXPECT_STREQ(pc::Cp437ToUtf8(0xB3), "│");
    EXPECT_STREQ(pc::Cp437ToUtf8(0x18), "↑");
    EXPECT_STREQ(pc::Cp437ToUtf8('A'), "A");
    // Character 0 has to show as a blank, not as an empty string, so that it still fills its cell.
    EXPECT_STREQ(pc::Cp437ToUtf8(0x00), " ");
}

}  // namespace
