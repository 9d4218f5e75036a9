/*
 * Runs dos::MatchesMask over a table of masks and names, each with its expected answer; no drive
 * or file is set up for it.
 */
#include <gtest/gtest.h>

#include "platform/dos/dos.h"

namespace {

TEST(MatchesMask, DosWildcardRules) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    };
    // Name and extension are compared apart, so "*" alone refuses DEMO.PRO. A "?" at the end of a
    // part may stand for nothing ("A?" takes A), and text after "*" within a part is ignored
    // ("*A.TXT" takes B.TXT).
    const Case cases[] = {
        {"*.*", "DEMO.PRO", true},
        {"*.*", "README", true},
        {"*.", "README", true},
        {"*.", "DEMO.PRO", false},
        {"?", "A", true},
        {"?", "AB", false},
        {"A?", "A", true},
        {"A?", "AB", true},
        {"A?", "ABC", false},
        {"*.MUZ", "SONG.MUZ", true},
        {"*.MUZ", "SONG.MU", false},
        {"B*.MUZ", "BACH.MUZ", true},
        {"B*.MUZ", "ABBA.MUZ", false},
        {"*A.TXT", "B.TXT", true},
        {"s*.muz", "SONG.MUZ", true},
        {"DEMO.PRO", "demo.pro", true},
        {"*.?", "X.A", true},
        {"*.?", "X.AB", false},
        {"*.?", "X", true},
        {"*", "DEMO.PRO", false},
        {"*", "README", true},
        {"????????.???", "ABCDEFGH.IJK", true},
        {"*.*", "..", true},
        {"*.", "..", true},
        {"*.MUZ", "..", false},
        {"?.", ".", true},
        {"SONG.M?Z", "SONG.MAZ", true},
        {"SONG.M?Z", "SONG.MAX", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos::MatchesMask(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
}

}  // namespace
