// The script description reader and the listings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dump.h"
#include "read_file.h"
#include "tools/showdump/script_text.h"

namespace showfiles {
namespace {

// Goes by the string's length, so NUL bytes inside it are kept; literals holding NULs need their
// length given for the same reason.
std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(ScriptText, RecordsTextsAndParameters) {
    std::vector<uint8_t> script;
    std::string error;
    ASSERT_TRUE(BuildScript("# a show\n41 'A,b\\x41\\\\'\nskip\nend\nraw 0102\n", script, error))
        << error;
    // Ordinary, skipped and end records take 42 bytes each; the raw line adds just its own two.
    ASSERT_EQ(script.size(), 3 * 42 + 2u);
    // Five characters of text, A , b A and a backslash, then the first two NULs of the padding.
    EXPECT_EQ(std::string(script.begin(), script.begin() + 7), std::string("A,bA\\\0\0", 7));
    for (std::size_t i = 0; i < 18; ++i) {
        // Record 0 counts 1 to 18 through its block, with the command code 41 in place of the 14
        // at byte 13.
        EXPECT_EQ(script[24 + i], i == 13 ? 41 : i + 1) << i;
        // Record 1 goes on from 19 to 36. A skipped record has no command, so its byte 13 is 0.
        EXPECT_EQ(script[42 + 24 + i], i == 13 ? 0 : 18 + i + 1) << i;
    }
    // The end record starts at 2 * 42 and is marked by 0xFF in its first byte.
    EXPECT_EQ(script[84], 0xFF);
    // The raw bytes follow at 3 * 42, with no padding to a full record.
    EXPECT_EQ(script[126], 1);
    EXPECT_EQ(script[127], 2);
}

TEST(ScriptText, RawBytesInEitherCase) {
    std::vector<uint8_t> script;
    std::string error;
    ASSERT_TRUE(BuildScript("end\nraw 0AbF\n", script, error)) << error;
    ASSERT_EQ(script.size(), 42u + 2);
    EXPECT_EQ(script[42], 0x0A);
    EXPECT_EQ(script[43], 0xBF);
    script.clear();
    // The b after \x0A is a hex digit too, so this shows that an escape takes exactly two digits
    // and leaves the b as text.
    ASSERT_TRUE(BuildScript("11 'a\\x0Ab\\x40'\nend\n", script, error)) << error;
    EXPECT_EQ(std::string(script.begin(), script.begin() + 4), "a\nb@");
    // What is wrong, in words.
    script.clear();
    EXPECT_FALSE(BuildScript("11 'a' junk\n", script, error));
    EXPECT_NE(error.find("unexpected text after the record"), std::string::npos) << error;
}

TEST(ScriptText, BadDescriptionsNameTheirLine) {
    // In order: no closing quote, no number for a code, 25 characters in a 24-byte field, 2 digits
    // where params needs 36, half a byte, an unknown escape, then a bad digit in second and in
    // first place, and one inside an escape.
    const char* bad[] = {"11 'unclosed\n", "xx 'a'\n", "11 'abcdefghijklmnopqrstuvwxy'\n",
                         "11 'a' params=01\n", "raw 0\n", "11 'a\\q'\n", "raw 0g\n", "raw g0\n",
                         "11 'a\\x4g'\n",
                         // Longer than a short string's own room, so a read past it shows.
                         "11 'an unclosed text of many more words than fit\n"};
    for (const char* d : bad) {
        std::vector<uint8_t> script;
        std::string error;
        EXPECT_FALSE(BuildScript(std::string("end\n") + d, script, error)) << d;
        // rfind from position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
    }
}

TEST(Dump, CompiledScriptListsRecordsAndTexts) {
    std::string pr2 = "\xF0\xF0";
    // A compiled record is 22 bytes: file number and text offset, both 16 bits with the low byte
    // first, then 18 parameters. Here they are file 2 and text 7, with code 0x29, which is 41, in
    // parameter byte 13.
    pr2 += std::string("\x02\x00\x07\x00", 4) + std::string(13, '\x01') + '\x29' +
           std::string(4, '\x02');
    // A record of 22 0xFF bytes ends the list and the text area follows. Offset 7 counts from the
    // start of that area, just past ".CLEAR ".
    pr2 += std::string(22, '\xFF') + ".CLEAR T,P.GX2 ";
    bool ok = false;
    const std::string listing = DumpCompiled(Bytes(pr2), ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(listing.find("   1  code 41  file 2  text 7  params 01 01 01 01 01 01 01 01 01 01 01 "
                           "01 01 29 02 02 02 02\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("   1  'T,P.GX2'"), std::string::npos) << listing;
    // ok is still true from the listing above, so this call has to turn it false itself.
    EXPECT_NE(DumpCompiled(Bytes("\xF0\xF0"), ok).find("no end record"), std::string::npos);
    EXPECT_FALSE(ok);
    EXPECT_NE(DumpCompiled(Bytes("\xF0"), ok).find("no F0 F0 header"), std::string::npos);
    EXPECT_FALSE(ok);
}

// Every read gives its file back: a listing of thousands of files must not
// run out of handles.
TEST(ReadFile, EveryReadClosesItsFile) {
    // The running test program: a regular file that is there on any Linux system and is larger
    // than the 8 bytes asked for below.
    const std::string path = "/proc/self/exe";
    auto open_files = [] {
        int n = 0;
        // The iterator holds a descriptor of its own while it counts. It is in both counts, so the
        // comparison still holds.
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
            ++n;
        return n;
    };
    const int before = open_files();
    std::vector<uint8_t> bytes;
    std::string error;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(ReadFileAt(path, 0, 8, bytes, error)) << error;
        // Refusals are in the loop because they leave by other paths than a good read, and each
        // path must close the file.
        ASSERT_FALSE(ReadFileUpTo(path, 8, bytes, error));  // larger than 8 bytes: refused
        ASSERT_TRUE(ReadFileUpTo(path, std::size_t{1} << 30, bytes, error)) << error;
        uint64_t size = 0;
        ASSERT_TRUE(RegularFileSize(path, size, error)) << error;
        ASSERT_FALSE(ReadFileAt("/proc/self", 0, 8, bytes, error));  // a folder: refused
    }
    EXPECT_EQ(open_files(), before);
}

TEST(Dump, AScriptCutInsideARecordSaysSo) {
    // 52 bytes in all: one record of 42 and the first 10 of a second, which is the one reported.
    std::string pr = std::string(42, '\x01');
    pr[0] = 11;
    pr += std::string(10, '\x01');
    bool ok = true;
    const std::string listing = DumpScript(Bytes(pr), ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(listing.find("   2  cut short\n"), std::string::npos) << listing;
}

// Quoted texts keep their blanks: each ends where the next record's text
// begins, or after 20 characters and a blank.
TEST(Dump, QuotedTextsKeepTheirBlanks) {
    // The third text (20 characters) is followed by one that no record names;
    // the last, unquoted, ends at its first blank, its backslash shown as a code.
    const std::string area = ".CLEAR \"a b  \" WORD \"12345 789012345678\" X,CLEAR UN\\Q QUOTED ";
    // Where the four named texts start in the area. X,CLEAR at 41 has no record, so the third
    // text, from 20 to 39, cannot be ended by the next offset, 49; the blank at 40 after 20
    // characters ends it.
    const uint16_t offsets[] = {7, 15, 20, 49};
    std::string pr2 = "\xF0\xF0";
    for (uint16_t at : offsets) {
        // Every offset is below 256, so it fits the low byte and the high byte stays 0.
        pr2 += std::string("\x00\x00", 2) + static_cast<char>(at) + '\x00' +
               std::string(13, '\x01') + '\x0C' + std::string(4, '\x02');
    }
    pr2 += std::string(22, '\xFF') + area;
    bool ok = false;
    const std::string listing = DumpCompiled(Bytes(pr2), ok);
    EXPECT_TRUE(ok);
    // Stopping at the first blank would give only "a here; the two blanks before the closing quote
    // must survive as well.
    EXPECT_NE(listing.find("   1  '\"a b  \"'\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("   2  'WORD'\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("   3  '\"12345 789012345678\"'\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("   4  'UN\\x5CQ'\n"), std::string::npos) << listing;
}

TEST(Dump, LibraryChecksItsOffsets) {
    bool ok = false;
    // The table is 0, 12, 15. The 12 is both the end of the table and the start of file 1, and the
    // 15 is where that file ends and must equal the length, so its size is 15 - 12 = 3.
    const std::string good("\0\0\0\0\x0C\0\0\0\x0F\0\0\0abc", 15);
    EXPECT_NE(DumpLibrary(Bytes(good), ok).find("   1  offset 12  size 3"), std::string::npos);
    EXPECT_TRUE(ok);
    // One byte less leaves the last offset, 15, past a length of 14.
    DumpLibrary(Bytes(good.substr(0, 14)), ok);
    EXPECT_FALSE(ok);
    // Two 16-bit file numbers, low byte first, closed by 0xFFFF, which is not counted as a file.
    EXPECT_EQ(DumpList(Bytes(std::string("\x03\x00\x01\x00\xFF\xFF", 6)), ok),
              "list file, 2 files: 3 1\n");
    EXPECT_TRUE(ok);
    // The same kind of list without its closing 0xFFFF is malformed.
    DumpList(Bytes(std::string("\x03\x00", 2)), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(KindOf("x/zentrope.slb"), Kind::kLibrary);
    EXPECT_EQ(KindOf("A.pr2"), Kind::kCompiled);
}

// Scripts that diskwright's walk stops at are marked and fail the listing;
// records it takes stay unmarked.
TEST(Dump, ScriptsDiskwrightRefusesAreMarked) {
    // Builds one 42-byte record. resize pads a short text with NULs and cuts a long one to 24, so
    // a text of 24 or more characters leaves no NUL in the field.
    auto record = [](const std::string& text, uint8_t code) {
        std::string r = text;
        r.resize(24, '\0');
        std::string params(18, '\x01');
        params[13] = static_cast<char>(code);
        return r + params;
    };
    const std::string end = record("\xFF", 0);
    const std::string full(24, 'A');
    struct Case {
        const char* why;
        std::string script;
        bool refused;
        const char* mark;
    };
    std::string many;
    // With the end record these make 401 records, 401 * 42 = 16842 bytes, an exact fit. One more
    // record gives 16884 and is refused.
    for (int i = 0; i < 400; ++i) many += record("x", 20);
    const Case cases[] = {
        {"an ordinary text", record("hello", 11) + end, false, ""},
        {"code 73, the last command", record("x", 73) + end, false, ""},
        {"code 74", record("x", 74) + end, true, "code 74 is not a command"},
        {"code 255", record("x", 255) + end, true, "code 255 is not a command"},
        {"a text without NUL", record(full, 11) + end, true, "its text has no NUL"},
        {"a file name without NUL", record(full, 1) + end, true, "its text has no NUL"},
        {"no NUL but no text kept (code 20)", record(full, 20) + end, false, ""},
        {"no NUL in a dropped record (29)", record(full, 29) + end, false, ""},
        {"no NUL behind a leading blank", record(" " + full.substr(1), 11) + end, false, ""},
        {"skipped records are not looked at", record("\xFE" + full, 255) + end, false, ""},
        {"401 records fill the buffer", many + end, false, ""},
        {"402 records do not fit", many + record("x", 20) + end, true,
         "diskwright refuses this script: 16884 bytes, more than its 16842-byte script buffer "
         "holds (401 records)"},
    };
    for (const Case& c : cases) {
        bool ok = true;
        const std::string listing = DumpScript(Bytes(c.script), ok);
        EXPECT_EQ(ok, !c.refused) << c.why << "\n" << listing;
        // Holds in both directions: a refused script must carry the words and an accepted one must
        // not.
        EXPECT_EQ(listing.find("diskwright refuses") != std::string::npos, c.refused)
            << c.why << "\n"
            << listing;
        if (c.refused) {
            EXPECT_NE(listing.find(c.mark), std::string::npos) << c.why << listing;
        }
    }
}

// A library is listed from its table and its length; the members need not
// be in memory.
TEST(Dump, LibraryFromItsTableAlone) {
    // The last offset, 0x40000000, is 1073741824. Less the 12 bytes of table, that leaves the size
    // expected below.
    const std::string table("\0\0\0\0\x0C\0\0\0\x00\x00\x00\x40", 12);  // ends at 1 GB
    bool ok = false;
    std::string listing = DumpLibraryTable(Bytes(table), 0x40000000u, ok);
    EXPECT_TRUE(ok) << listing;
    EXPECT_NE(listing.find("   1  offset 12  size 1073741812"), std::string::npos) << listing;
    // The same table against a length one byte greater: the last offset must match exactly, not
    // merely lie within the file.
    listing = DumpLibraryTable(Bytes(table), 0x40000001u, ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(listing.find("is not the file length"), std::string::npos) << listing;
    // A table and nothing after it: a library of no files.
    listing = DumpLibraryTable(Bytes(std::string("\0\0\0\0\x08\0\0\0", 8)), 8, ok);
    // The entry 8 ends the table and the file at once, so no member lies between.
    EXPECT_TRUE(ok) << listing;
    // Less than the table's first entry was read.
    listing = DumpLibraryTable(Bytes(table.substr(0, 4)), 0x40000000u, ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(listing.find("no offset table"), std::string::npos) << listing;
    // A table claimed longer than what was read (past what a library holds).
    listing = DumpLibraryTable(Bytes(table.substr(0, 8)), 0x40000000u, ok);
    // The entry at byte 4 claims a table of 12 bytes, while 8 were handed over.
    EXPECT_FALSE(ok);
    EXPECT_NE(listing.find("more than a show library holds"), std::string::npos) << listing;
}

TEST(ScriptText, CodesOfAnyLengthAreCheckedWithoutOverflow) {
    struct Case {
        const char* line;
        bool ok;
    };
    // Leading zeros show that the number of digits alone decides nothing. 2147483648 is one more
    // than a signed 32-bit int holds, and the 23 nines exceed 64 bits.
    const Case cases[] = {
        {"255 'a'", true},
        {"000255 'a'", true},
        {"0 'a'", true},
        {"256 'a'", false},
        {"99999999999999999999999 'a'", false},
        {"2147483648 'a'", false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> script;
        std::string error;
        EXPECT_EQ(BuildScript(std::string(c.line) + "\nend\n", script, error), c.ok)
            << c.line << ": " << error;
        // The message is checked too, so that a line refused for some other reason does not pass.
        if (!c.ok) {
            EXPECT_NE(error.find("code above 255"), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace showfiles
