// The script description reader and the listings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump.h"
#include "tools/showdump/script_text.h"

namespace showfiles {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(ScriptText, RecordsTextsAndParameters) {
    std::vector<uint8_t> script;
    std::string error;
    ASSERT_TRUE(BuildScript("# a show\n41 'A,b\\x41\\\\'\nskip\nend\nraw 0102\n", script, error))
        << error;
    ASSERT_EQ(script.size(), 3 * 42 + 2u);
    EXPECT_EQ(std::string(script.begin(), script.begin() + 7), std::string("A,bA\\\0\0", 7));
    for (std::size_t i = 0; i < 18; ++i) {
        EXPECT_EQ(script[24 + i], i == 13 ? 41 : i + 1) << i;
        EXPECT_EQ(script[42 + 24 + i], i == 13 ? 0 : 18 + i + 1) << i;
    }
    EXPECT_EQ(script[84], 0xFF);
    EXPECT_EQ(script[126], 1);
    EXPECT_EQ(script[127], 2);
}

TEST(ScriptText, BadDescriptionsNameTheirLine) {
    const char* bad[] = {"11 'unclosed\n",     "xx 'a'\n", "11 'abcdefghijklmnopqrstuvwxy'\n",
                         "11 'a' params=01\n", "raw 0\n",  "11 'a\\q'\n"};
    for (const char* d : bad) {
        std::vector<uint8_t> script;
        std::string error;
        EXPECT_FALSE(BuildScript(std::string("end\n") + d, script, error)) << d;
        EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
    }
}

TEST(Dump, CompiledScriptListsRecordsAndTexts) {
    std::string pr2 = "\xF0\xF0";
    pr2 += std::string("\x02\x00\x07\x00", 4) + std::string(13, '\x01') + '\x29' +
           std::string(4, '\x02');
    pr2 += std::string(22, '\xFF') + ".CLEAR T,P.GX2 ";
    bool ok = false;
    const std::string listing = DumpCompiled(Bytes(pr2), ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(listing.find("   1  code 41  file 2  text 7"), std::string::npos) << listing;
    EXPECT_NE(listing.find("   1  'T,P.GX2'"), std::string::npos) << listing;
    EXPECT_FALSE((DumpCompiled(Bytes("\xF0\xF0"), ok), ok));
}

// Quoted texts keep their blanks: each ends where the next record's text
// begins, or after 20 characters and a blank.
TEST(Dump, QuotedTextsKeepTheirBlanks) {
    // The last text (20 characters) is followed by one that no record names.
    const std::string area = ".CLEAR \"a b  \" WORD \"12345 789012345678\" X,CLEAR ";
    const uint16_t offsets[] = {7, 15, 20};
    std::string pr2 = "\xF0\xF0";
    for (uint16_t at : offsets) {
        pr2 += std::string("\x00\x00", 2) + static_cast<char>(at) + '\x00' +
               std::string(13, '\x01') + '\x0C' + std::string(4, '\x02');
    }
    pr2 += std::string(22, '\xFF') + area;
    bool ok = false;
    const std::string listing = DumpCompiled(Bytes(pr2), ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(listing.find("   1  '\"a b  \"'\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("   2  'WORD'\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("   3  '\"12345 789012345678\"'\n"), std::string::npos) << listing;
}

TEST(Dump, LibraryChecksItsOffsets) {
    bool ok = false;
    const std::string good("\0\0\0\0\x0C\0\0\0\x0F\0\0\0abc", 15);
    EXPECT_NE(DumpLibrary(Bytes(good), ok).find("   1  offset 12  size 3"), std::string::npos);
    EXPECT_TRUE(ok);
    DumpLibrary(Bytes(good.substr(0, 14)), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(DumpList(Bytes(std::string("\x03\x00\x01\x00\xFF\xFF", 6)), ok),
              "list file, 2 files: 3 1\n");
    EXPECT_TRUE(ok);
    DumpList(Bytes(std::string("\x03\x00", 2)), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(KindOf("x/zentrope.slb"), Kind::kLibrary);
    EXPECT_EQ(KindOf("A.pr2"), Kind::kCompiled);
}

}  // namespace
}  // namespace showfiles
