// The string unit: extensions on DOS names, capitals, trimming.
#include "platform/kit/strings.h"

#include <gtest/gtest.h>

namespace {

TEST(SetExtension, ReplacesOrAppendsAsTheLastDotAllows) {
    struct Case {
        const char* name;
        const char* want;
    };
    // A dot counts only when no separator of either kind follows it, hence the mixed names such as
    // "A/B.C\\SONG". An empty name, a lone dot or a trailing separator leaves nothing before the
    // extension, giving ".MUZ" after the directory, if there is one.
    const Case cases[] = {
        {"SONG", "SONG.MUZ"},
        {"SONG.TXT", "SONG.MUZ"},
        {"SONG.", "SONG.MUZ"},
        {"A.B.C", "A.B.MUZ"},
        {"..\\SONG", "..\\SONG.MUZ"},  // the dots belong to the directory
        {"C:\\A.B\\SONG", "C:\\A.B\\SONG.MUZ"},
        {"C:\\A.B\\SONG.X", "C:\\A.B\\SONG.MUZ"},
        {"TUNES\\", "TUNES\\.MUZ"},
        {"../SONG", "../SONG.MUZ"},
        {"C:/A.B/SONG", "C:/A.B/SONG.MUZ"},
        {"A.B/SONG.X", "A.B/SONG.MUZ"},
        {"A.B\\C/SONG", "A.B\\C/SONG.MUZ"},
        {"A/B.C\\SONG", "A/B.C\\SONG.MUZ"},
        {"*.*", "*.MUZ"},
        {"*", "*.MUZ"},
        {"", ".MUZ"},
        {".", ".MUZ"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kit::SetExtension(c.name, "MUZ"), c.want) << "name " << c.name;
    }
    EXPECT_EQ(kit::SetExtension("GAME.EXE", "BAK"), "GAME.BAK");
}

TEST(UpperCase, ChangesOnlyTheAsciiSmallLetters) {
    // Counts in an int, because a byte would wrap at 255 and never reach 256.
    for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        // Small and capital ASCII letters lie 32 apart: 'a' is 97 and 'A' is 65.
        char want = (b >= 'a' && b <= 'z') ? static_cast<char>(b - 32) : c;
        EXPECT_EQ(kit::UpCase(c), want) << "byte " << b;
    }
    // The z ends the hex escape, being no hex digit, so byte 0x84 stays as it is and the z becomes
    // Z.
    EXPECT_EQ(kit::UpperCase("song1.muz \x84z"), "SONG1.MUZ \x84Z");
}

TEST(TrimBlanks, RemovesBlanksAtBothEndsOnly) {
    EXPECT_EQ(kit::TrimBlanks("  A B  "), "A B");
    EXPECT_EQ(kit::TrimBlanks("AB"), "AB");
    EXPECT_EQ(kit::TrimBlanks("   "), "");
    EXPECT_EQ(kit::TrimBlanks(""), "");
    // The leading tab is the first character that is not a blank, so trimming stops there.
    EXPECT_EQ(kit::TrimBlanks("\tA "), "\tA");  // only blanks count
}

}  // namespace
