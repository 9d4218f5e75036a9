/*
 * Checks the keyboard layout tables, the key names and the CP437 glyphs against values written out
 * by hand. The keystroke tests feed scan codes and modifiers to KeystrokeFor and compare character
 * and scan code. The round-trip test starts from a character, finds its key with ScanForChar and
 * presses it again, so the two functions must agree. The tests share no state and can run in any
 * order.
 */
#include "platform/pc/keymap.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/cp437.h"
#include "platform/pc/scan_codes.h"

namespace {

// One key press and the keystroke expected from it. Rows that expect none leave ch and out_scan at
// 0, and these are not compared.
struct Case {
    uint8_t scan;
    pc::Modifiers mods;
    bool gives;
    uint8_t ch, out_scan;
};

// The scan codes are plain numbers instead of the kScan names, so a wrong constant in the header
// fails here too. The modifiers in braces are Shift, Ctrl and Alt, in that order.
TEST(Keymap, BiosKeystrokesOfTheUsLayout) {
    const Case cases[] = {
        {0x10, {}, true, 'q', 0x10},
        {0x10, {true, false, false}, true, 'Q', 0x10},
        {0x10, {false, true, false}, true, 17, 0x10},
        {0x2F, {false, false, true}, true, 0, 0x2F},     // Alt-V
        {0x02, {false, false, true}, true, 0, 0x78},     // Alt-1
        {0x3B, {}, true, 0, 0x3B},                       // F1
        {0x3B, {true, false, false}, true, 0, 0x54},     // Shift-F1
        {0x58, {}, true, 0, 0x86},                       // F12
        {0x4F, {}, true, 0, 0x4F},                       // End
        {0x01, {}, true, 27, 0x01},                      // Esc
        {0x1C, {}, true, 13, 0x1C},                      // Enter
        {0x0D, {false, false, true}, true, 0, 0x83},     // Alt-=, the digit row's last
        {0x1E, {false, true, false}, true, 1, 0x1E},     // Ctrl-A
        {0x2C, {false, true, false}, true, 26, 0x2C},    // Ctrl-Z
        {0x1A, {false, true, false}, true, 0x1B, 0x1A},  // Ctrl-[
        {0x07, {false, true, false}, true, 0x1E, 0x07},  // Ctrl-6
        {0x03, {false, true, false}, true, 0, 0x03},     // Ctrl-2: NUL
        {0x0E, {}, true, 8, 0x0E},                       // Backspace
        {0x0E, {false, true, false}, true, 0x7F, 0x0E},  // Ctrl-Backspace
        {0x0F, {}, true, 9, 0x0F},                       // Tab
        {0x0F, {true, false, false}, true, 0, 0x0F},     // Shift-Tab
        {0x1C, {false, true, false}, true, 10, 0x1C},    // Ctrl-Enter
        {0x2A, {}, false, 0, 0},                         // Shift alone
        {0x46, {}, false, 0, 0},                         // Scroll Lock
    };
    for (const Case& c : cases) {
        pc::Keystroke k;
        bool gives = pc::KeystrokeFor(c.scan, c.mods, k);
        // The cast to int makes the message show a number; a uint8_t would print as a character.
        EXPECT_EQ(gives, c.gives) << "scan " << int(c.scan);
        // Without a keystroke on both sides there is nothing to compare, and a mismatch has
        // already been reported above.
        if (!gives || !c.gives) continue;
        EXPECT_EQ(k.ch, c.ch) << "scan " << int(c.scan);
        EXPECT_EQ(k.scan, c.out_scan) << "scan " << int(c.scan);
    }
}

// The BIOS codes of the function keys, written out: F1-F10 at 3B, Shift at
// 54, Ctrl at 5E, Alt at 68; F11 and F12 at 85 and up.
TEST(Keymap, EveryFunctionKeyWithEveryModifier) {
    const pc::Modifiers plain{}, shift{true, false, false}, ctrl{false, true, false},
        alt{false, false, true};
    for (int f = 0; f < 12; ++f) {
        // F11 and F12 do not follow F10 in the scan codes, so they have a base of their own: f =
        // 11 gives 0x57 + 11 - 10 = 0x58.
        const uint8_t scan = static_cast<uint8_t>(f < 10 ? 0x3B + f : 0x57 + f - 10);
        // In the same order as mods below: plain, Shift, Ctrl, Alt. For Alt-F12, f = 11 and m = 3
        // give 0x8B + 1 = 0x8C.
        const int want[4] = {f < 10 ? 0x3B + f : 0x85 + f - 10, f < 10 ? 0x54 + f : 0x87 + f - 10,
                             f < 10 ? 0x5E + f : 0x89 + f - 10, f < 10 ? 0x68 + f : 0x8B + f - 10};
        const pc::Modifiers mods[4] = {plain, shift, ctrl, alt};
        for (int m = 0; m < 4; ++m) {
            pc::Keystroke k;
            // ASSERT ends the test here, since k means nothing when no keystroke was given.
            ASSERT_TRUE(pc::KeystrokeFor(scan, mods[m], k)) << "F" << f + 1;
            EXPECT_EQ(k.ch, 0) << "F" << f + 1 << " modifier " << m;
            EXPECT_EQ(k.scan, want[m]) << "F" << f + 1 << " modifier " << m;
        }
    }
}

// The control characters with keys of their own come first, then printable ASCII from 32 to 126.
TEST(Keymap, EveryTypableCharacterRoundTrips) {
    for (int ch : {8, 9, 13, 27}) {
        uint8_t scan = 0;
        // Starts as true so that the check below proves ScanForChar cleared it.
        bool shift = true;
        ASSERT_TRUE(pc::ScanForChar(static_cast<uint8_t>(ch), scan, shift)) << ch;
        EXPECT_FALSE(shift);
        pc::Keystroke k;
        ASSERT_TRUE(pc::KeystrokeFor(scan, {}, k));
        EXPECT_EQ(k.ch, ch);
    }
    for (int ch = 32; ch < 127; ++ch) {
        uint8_t scan = 0;
        bool shift = false;
        ASSERT_TRUE(pc::ScanForChar(static_cast<uint8_t>(ch), scan, shift)) << ch;
        pc::Keystroke k;
        // Passes on the Shift that ScanForChar asked for: 'A' comes back as the A key with Shift,
        // and only with Shift held does that key give 'A' again.
        ASSERT_TRUE(pc::KeystrokeFor(scan, {shift, false, false}, k));
        EXPECT_EQ(k.ch, ch);
    }
}

// Character codes below 32 have glyphs on the text screen, so 0x18 is an arrow and not a control
// character, while 0 shows as a blank.
TEST(Cp437, BoxDrawingAndBlocksHaveTheirGlyphs) {
    EXPECT_STREQ(pc::Cp437ToUtf8(0xC9), "╔");
    EXPECT_STREQ(pc::Cp437ToUtf8(0xCD), "═");
    EXPECT_STREQ(pc::Cp437ToUtf8(0xDB), "█");
    EXPECT_STREQ(pc::Cp437ToUtf8(0xB3), "│");
    EXPECT_STREQ(pc::Cp437ToUtf8(0x18), "↑");
    EXPECT_STREQ(pc::Cp437ToUtf8('A'), "A");
    EXPECT_STREQ(pc::Cp437ToUtf8(0x00), " ");
}

}  // namespace

// The named scan codes are the keys that type these characters, and each
// name is the key's face: a misnumbered name would show here.
TEST(ScanCodes, NamesAgreeWithTheKeysTheLayoutTypes) {
    // Space is left out because its name is a word, which could not equal the single character
    // compared below.
    const std::string faces = "1234567890-=QWERTYUIOP[]ASDFGHJKL;'`\\ZXCVBNM,./";
    for (char face : faces) {
        uint8_t scan = 0;
        bool shift = false;
        // Key faces are capitals, but a capital would be found in the shifted column. 'Q' becomes
        // 'q', which the key types without Shift.
        const char typed = face >= 'A' && face <= 'Z' ? static_cast<char>(face - 'A' + 'a') : face;
        ASSERT_TRUE(pc::ScanForChar(static_cast<uint8_t>(typed), scan, shift)) << face;
        EXPECT_FALSE(shift) << face;
        // One side is a std::string, so the text is compared and not the pointers.
        EXPECT_EQ(pc::ScanName(scan), std::string(1, face));
    }
    // Keys whose names are words, a few letters, and two codes outside the table, 0x00 and 0x59,
    // which must give "?".
    const struct {
        uint8_t scan;
        const char* name;
    } keys[] = {
        {pc::kScanQ, "Q"},
        {pc::kScanA, "A"},
        {pc::kScanZ, "Z"},
        {pc::kScanM, "M"},
        {pc::kScanF1, "F1"},
        {pc::kScanF10, "F10"},
        {pc::kScanF11, "F11"},
        {pc::kScanF12, "F12"},
        {pc::kScanEsc, "Esc"},
        {pc::kScanBackspace, "Backspace"},
        {pc::kScanEnter, "Enter"},
        {pc::kScanScrollLock, "Scroll Lock"},
        {pc::kScanPad5, "Keypad 5"},
        {pc::kScanDel, "Del"},
        {0x00, "?"},
        {0x59, "?"},
    };
    for (const auto& k : keys) EXPECT_STREQ(pc::ScanName(k.scan), k.name) << int(k.scan);
    // Every key the keyboard sends has a name.
    for (unsigned scan = pc::kScanEsc; scan <= pc::kScanDel; ++scan)
        EXPECT_STRNE(pc::ScanName(static_cast<uint8_t>(scan)), "?") << scan;
}

// The BIOS keeps the enhanced keyboard's codes for combinations apart; the
// numbers are the BIOS's own.
TEST(ScanCodes, CombinationsGiveTheirOwnCodes) {
    // Each row holds the header's constant and the same code as a decimal number, so the expected
    // value does not depend on the header: kKeyCtrlLeft is 0x73, which is 115.
    const struct {
        uint8_t scan;
        pc::Modifiers mods;
        uint8_t named, bios;
    } cases[] = {
        {pc::kScanLeft, {false, true, false}, pc::kKeyCtrlLeft, 115},
        {pc::kScanRight, {false, true, false}, pc::kKeyCtrlRight, 116},
        {pc::kScanEnd, {false, true, false}, pc::kKeyCtrlEnd, 117},
        {pc::kScanPgDn, {false, true, false}, pc::kKeyCtrlPgDn, 118},
        {pc::kScanHome, {false, true, false}, pc::kKeyCtrlHome, 119},
        {pc::kScanPgUp, {false, true, false}, pc::kKeyCtrlPgUp, 132},
        {pc::kScanF1, {true, false, false}, pc::kKeyShiftF1, 84},
        {pc::kScanF1, {false, true, false}, pc::kKeyCtrlF1, 94},
        {pc::kScanF1, {false, false, true}, pc::kKeyAltF1, 104},
        {pc::kScan1, {false, false, true}, pc::kKeyAlt1, 120},
        {pc::kScanF11, {}, pc::kKeyF11, 133},
        {pc::kScanF12, {}, pc::kKeyF12, 134},
    };
    for (const auto& c : cases) {
        pc::Keystroke k;
        ASSERT_TRUE(pc::KeystrokeFor(c.scan, c.mods, k)) << pc::ScanName(c.scan);
        EXPECT_EQ(k.ch, 0) << pc::ScanName(c.scan);
        EXPECT_EQ(k.scan, c.bios) << pc::ScanName(c.scan);
        // KeystrokeFor's table is built from these constants, so a wrong constant fails both
        // checks, while a wrong table entry fails only the one above.
        EXPECT_EQ(c.named, c.bios) << pc::ScanName(c.scan);
    }
}
