// The greatest common divisor and the names the merge offers.
#include <gtest/gtest.h>

#include "merge_state.h"

namespace {

TEST(Gcd, ByRemainders) {
    struct Case {
        uint16_t a, b, gcd;
    };
    const Case cases[] = {
        {400, 200, 200}, {200, 400, 200}, {300, 500, 100},    {30, 50, 10},      {0, 250, 250},
        {250, 0, 250},   {7, 13, 1},      {8191, 8191, 8191}, {65535, 255, 255}, {1, 65535, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(tune::Gcd(c.a, c.b), c.gcd) << c.a << ", " << c.b;
}

TEST(VoiceNames, NextVoiceAndOutput) {
    struct Case {
        const char* name;
        const char* next;
        const char* merged;
    };
    const Case cases[] = {
        {"SONG1.MUZ", "SONG2.MUZ", "SONG.MUZ"},
        {"C:\\TUNES\\BACH3.MUZ", "C:\\TUNES\\BACH4.MUZ", "C:\\TUNES\\BACH.MUZ"},
        {"A.MUZ", "B.MUZ", ".MUZ"},
        // No "." in the last four characters: the sixth from the end.
        {"SONG1.MUSIC", "SONG1/MUSIC", "SONG1MUSIC.MUZ"},
        {"VOICE19ABCD", "VOICE29ABCD", "VOICE9ABCD.MUZ"},
        // A dot further back is not the extension's.
        {"AB.C1WXYZ", "AB.D1WXYZ", "AB.MUZ"},
        // Too short to have a character to change.
        {".MUZ", ".MUZ", ".MUZ"},
        {"ABCDE", "ABCDE", "ABCDE.MUZ"},
        // The top of the code page has nothing above it; the one below it does.
        {"SONG\xFF.MUZ", "SONG\xFF.MUZ", "SONG.MUZ"},
        {"SONG\xFE.MUZ", "SONG\xFF.MUZ", "SONG.MUZ"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tune::NextVoiceName(c.name), c.next) << c.name;
        EXPECT_EQ(tune::MergedName(c.name), c.merged) << c.name;
    }
}

}  // namespace
