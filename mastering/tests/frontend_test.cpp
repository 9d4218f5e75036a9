// Command table, answer defaults, the start batch file and the drive list.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "batch_file.h"
#include "dialogue.h"
#include "mastering/command_table.h"
#include "mastering/tests/support.h"
#include "names.h"
#include "platform/dos/dos.h"

namespace mastering {
namespace {

// Both ends of a range count, so {26, 26} adds the one code 26.
std::set<int> Codes(std::initializer_list<std::pair<int, int>> ranges) {
    std::set<int> out;
    for (auto [from, to] : ranges) {
        for (int c = from; c <= to; ++c) out.insert(c);
    }
    return out;
}

// Pins both flags for every code from 0 to 73. A code in none of the three sets, such as 20 to 24
// or 72, must have neither flag, so giving it one means changing a set here as well.
TEST(CommandTable, FlagsOfEveryCode) {
    const std::set<int> file_only =
        Codes({{0, 10}, {26, 26}, {34, 34}, {47, 51}, {53, 53}, {55, 56}});
    const std::set<int> text_only = Codes({{11, 19},
                                           {25, 25},
                                           {27, 28},
                                           {31, 32},
                                           {37, 38},
                                           {40, 40},
                                           {42, 46},
                                           {54, 54},
                                           {57, 58},
                                           {60, 60},
                                           {62, 63},
                                           {65, 71},
                                           {73, 73}});
    const std::set<int> both = {33, 36, 39, 41, 52, 61, 64};
    // Just below and just above the range of codes, then far outside it.
    for (int code : {-1, 74, 255, 1000}) {
        const CommandFlags f = FlagsOf(code);
        EXPECT_FALSE(f.text || f.file) << code;  // no command: nothing
    }
    for (int code = 0; code <= 73; ++code) {
        const CommandFlags f = FlagsOf(code);
        const bool text = text_only.count(code) || both.count(code);
        const bool file = file_only.count(code) || both.count(code);
        EXPECT_EQ(f.text, text) << "code " << code;
        EXPECT_EQ(f.file, file) << "code " << code;
    }
    EXPECT_FALSE(FlagsOf(74).text || FlagsOf(74).file);
}

// The three defaults differ. DEMO. already has its dot and gets no .PRO; GO.CMD gets .BAT behind
// its extension, while RUN.BATCH, which contains .BAT, is kept; an empty opening screen stays
// empty instead of becoming a bare .GX2.
TEST(Names, AnswerDefaults) {
    struct Case {
        std::string (*apply)(std::string);
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {ScriptNameDefault, "DEMO", "DEMO.PRO"},
        {ScriptNameDefault, "DEMO.SCR", "DEMO.SCR"},
        {ScriptNameDefault, "DEMO.", "DEMO."},
        {BatchNameDefault, "GO", "GO.BAT"},
        {BatchNameDefault, "GO.CMD", "GO.CMD.BAT"},
        {BatchNameDefault, "RUN.BATCH", "RUN.BATCH"},
        {OpeningScreenDefault, "logo", "logo.GX2"},
        {OpeningScreenDefault, "", ""},
        {OpeningScreenDefault, "Logo.pcx", "Logo.pcx"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.apply(c.in), c.out) << c.in;
}

// Digits and blanks pass, but a path, drive, wildcard or tab does not. ABCDEFGH.XYZ with 12
// characters is accepted, ABCDEFGHIJ.XYZ with 14 is refused.
TEST(Names, PlainNamesStayInTheCurrentDirectory) {
    for (const char* ok : {"A", "PIC.GX2", "ABCDEFGH.XYZ", "12345678.123", "X..", "my pic"}) {
        if (std::string(ok) == "X..") continue;  // ".." anywhere is refused
        EXPECT_TRUE(IsPlainName(ok)) << ok;
    }
    for (const char* bad : {"", ".", "..", "X..", "..\\A", "A\\B", "A/B", "C:A", "ABCDEFGHIJ.XYZ",
                            "*.GX2", "A?.GX2", "A\tB"}) {
        EXPECT_FALSE(IsPlainName(bad)) << bad;
    }
    // A pattern may hold the wildcards that a name may not, but still no path.
    EXPECT_TRUE(IsPlainPattern("*.*"));
    EXPECT_FALSE(IsPlainPattern("..\\*.*"));
    // Only a to z are raised; the byte 0x81 comes through unchanged.
    EXPECT_EQ(UpperAz("abz\x81-Q"), "ABZ\x81-Q");
}

// Built from the iterators, so a NUL byte would not cut the text short.
std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The player gets the script name up to its first dot, so A.B.PRO becomes A. Hiding puts 0x7F
// before SHOW, and an empty screen name drops the -c argument.
TEST(StartBatch, LinesByteForByte) {
    EXPECT_EQ(Text(StartBatchText("DEMO.PRO", false, "LOGO.GX2")),
              "echo OFF\r\ncd SHOW\r\nzenplay DEMO -cLOGO.GX2\r\ncd ..\r\necho ON\r\n");
    EXPECT_EQ(Text(StartBatchText("A.B.PRO", true, "")),
              std::string("echo OFF\r\ncd \x7F") + "SHOW\r\nzenplay A\r\ncd ..\r\necho ON\r\n");
    // Line 3 holds at most 79 characters behind "zenplay ".
    const std::string screen76(76 - 3, 's');
    // The second 3 is the blank and -c before the screen name. One more letter in the script name
    // passes the limit, and StartBatchText then refuses by returning an empty text.
    EXPECT_FALSE(StartBatchText("ABC.PRO", false, screen76).empty());  // 3 + 3 + 73 = 79
    EXPECT_TRUE(StartBatchText("ABCD.PRO", false, screen76).empty());  // 80
}

using DriveListTest = testing::ScratchShowTest;

// C and D are there in each case. With A, F and Z added all three are listed, yet the last floppy
// is A; with neither A nor B it is 0.
TEST_F(DriveListTest, FloppiesFromTheEquipmentWordOthersProbed) {
    struct Case {
        const char* extra;  // beyond C: and D:
        const char* list;
        char last_floppy;
    };
    const Case cases[] = {
        {"", "CD", 0},
        {"A=@/a", "ACD", 'A'},
        {"A=@/a;B=@/b", "ABCD", 'B'},
        {"A=@/a;F=@/f;Z=@/z", "ACDFZ", 'A'},
    };
    for (const Case& c : cases) {
        Remake(c.extra);
        ResetDialogue();
        const int before = dos::CurrentDrive();
        BuildDriveList();
        EXPECT_EQ(DialogueState().drive_list, c.list) << c.extra;
        EXPECT_EQ(DialogueState().last_floppy, c.last_floppy) << c.extra;
        EXPECT_EQ(dos::CurrentDrive(), before) << "probing must leave the current drive";
    }
}

}  // namespace
}  // namespace mastering
