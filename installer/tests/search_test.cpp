// Finding the block: which pass finds a notice where, the piece and match
// index it leaves, and the fields read at their distances.
#include <gtest/gtest.h>

#include <filesystem>

#include "dosui/install_block.h"
#include "installer/installer_state.h"
#include "installer/locate_block.h"
#include "installer/settings.h"
#include "installer/tests/target_file.h"

namespace installer_test {
namespace {

using installer::S;

// Each test starts with a fresh state and scratch directory. The state is reset again before the
// directory is removed, so the target is closed by then.
class Search : public ::testing::Test {
   protected:
    void SetUp() override {
        scratch = MakeScratch();
        ASSERT_FALSE(scratch.dir.empty());
        dos::Init();
        installer::ResetState();
    }
    void TearDown() override {
        installer::ResetState();
        RemoveScratch(scratch);
    }
    // Leaves the target open in the state, so a test can call SearchPass directly without going
    // through LocateBlock. Setting found is what lets ResetState close the handle.
    void Open(const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(WriteFile(scratch.dir + "/MELODECK.EXE", bytes));
        std::string name = installer::kDefaultTarget;
        ASSERT_EQ(installer::OpenTarget(name, S().file), dos::kOk);
        S().found = true;
    }
    Scratch scratch;
};

// One row of the table: where the notice is put, and which piece and index must result. The last
// two always add up to notice_at.
struct Placement {
    const char* what;
    std::size_t file_size;
    std::size_t notice_at;
    uint32_t piece_position;  // as LocateBlock leaves it
    uint16_t match_index;
};

// The rows probe both sides of each border. At 32512 exactly 256 bytes remain in the piece, so the
// first pass stands; at 32513 just 255 remain, so the second pass runs and finds it at index 16129
// of the piece at 16384.
TEST_F(Search, EachPlacementIsFoundInThePieceThatHoldsItWhole) {
    const Placement table[] = {
        {"early in a short file", 1000, 100, 0, 100},
        {"at the very start", 5000, 0, 0, 0},
        {"256 bytes before the piece end", 40000, 32768 - 256, 0, 32768 - 256},
        {"255 bytes before the piece end", 40000, 32768 - 255, 16384, 32768 - 255 - 16384},
        {"across offset 32768", 40000, 32768 - 20, 16384, 32768 - 20 - 16384},
        {"right at offset 32768", 40000, 32768, 32768, 0},
        {"across the second pass's piece border", 60000, 49152 - 10, 32768, 49152 - 10 - 32768},
        {"in the third piece", 100000, 70000, 65536, 70000 - 65536},
        {"across offset 65536", 100000, 65536 - 5, 49152, 65536 - 5 - 49152},
        {"late in a last, short piece", 32700, 32550, 16384, 32550 - 16384},
    };
    for (const Placement& p : table) {
        SCOPED_TRACE(p.what);
        installer::ResetState();
        BlockValues v;
        // The value varies with the placement, for example 1512 for a notice at 32512, which helps
        // to expose fields read from the wrong place.
        v.quarter_note_length = static_cast<uint16_t>(1000 + p.notice_at % 1000);
        Open(TargetFile(p.file_size, p.notice_at, v));
        ASSERT_TRUE(installer::LocateBlock());
        EXPECT_EQ(S().piece_position, p.piece_position);
        EXPECT_EQ(S().match_index, p.match_index);
        EXPECT_EQ(S().piece_position + S().match_index, p.notice_at);
        installer::ReadSettings();
        EXPECT_EQ(S().settings.quarter_note_length, v.quarter_note_length);
    }
}

// The notice starts 20 bytes before the first border, so the pass from 0 sees it in two halves. A
// read_error of 0 shows that the pass ended at the end of the file and not on a failed read. The
// pass from 16384 gets one short piece of 23616 bytes holding it whole.
TEST_F(Search, OnePassSeesOnlyWholeNoticesInsideItsPieces) {
    Open(TargetFile(40000, 32768 - 20, {}));
    EXPECT_FALSE(installer::SearchPass(0));
    EXPECT_EQ(S().read_error, 0);
    ASSERT_TRUE(installer::SearchPass(16384));
    EXPECT_EQ(S().piece_position, 16384u);
    EXPECT_EQ(S().bytes_read, 40000 - 16384);
}

// All three blocks lie in the first piece, so the order within the buffer decides. Offset 5000
// rules out both the damaged notice at 100 and the later whole one at 9000.
TEST_F(Search, TheFirstWholeNoticeCountsAndNearMissesDoNot) {
    std::vector<uint8_t> bytes = TargetFile(20000, 5000, {});
    // A notice with its last byte changed, earlier in the file.
    BlockValues early;
    PutBlock(bytes, 100, early);
    bytes[100 + dosui::kNoticeSize - 1] = 0x01;
    // A second whole notice later on.
    BlockValues late;
    late.quarter_note_length = 4321;
    PutBlock(bytes, 9000, late);
    Open(bytes);
    ASSERT_TRUE(installer::LocateBlock());
    EXPECT_EQ(S().piece_position + S().match_index, 5000u);
}

// Both passes must come to an end over several pieces: from 0 the last piece has 4464 bytes, from
// 16384 it has 20848.
TEST_F(Search, NoNoticeNoMatch) {
    Open(Filler(70000));
    EXPECT_FALSE(installer::SearchPass(0));
    EXPECT_FALSE(installer::SearchPass(16384));
}

TEST_F(Search, FieldsAreReadAtTheirDistancesFromTheVersion) {
    // All different bytes: any swapped or shifted field reads wrongly.
    uint8_t v[14];
    // Byte i holds 0x10 + i, so a value names its own offset: 0x1918 is the word at offset 8, low
    // byte first.
    for (int i = 0; i < 14; ++i) v[i] = static_cast<uint8_t>(0x10 + i);
    installer::Settings s = installer::SettingsAt(v);
    EXPECT_EQ(s.monochrome, 0x16);
    EXPECT_EQ(s.quarter_note_length, 0x1918);
    EXPECT_EQ(s.key_left_of_one, 0x1B1A);
    EXPECT_EQ(s.key_left_of_z, 0x1D1C);

    uint8_t w[14];
    std::copy(v, v + 14, w);
    // Bytes 0 to 5 and byte 7 belong to no edited field and must keep their old values.
    installer::PutSettings(w, {0xA1, 0xB3B2, 0xC5C4, 0xD7D6});
    const uint8_t expected[14] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0xA1,
                                  0x17, 0xB2, 0xB3, 0xC4, 0xC5, 0xD6, 0xD7};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(w[i], expected[i]) << "byte " << i;
}

// Covers the three ways the text can end: at a zero before the stated length, at the stated
// length, and at the field's end when the length is too large.
TEST_F(Search, VersionTextForMessages) {
    const uint8_t ok[6] = {5, '1', '.', '0', '1', 0};
    const uint8_t short_len[6] = {2, '2', '.', '9', '9', 0};
    const uint8_t huge_len[6] = {200, 'a', 'b', 'c', 'd', 'e'};
    EXPECT_EQ(installer::VersionForMessage(ok), "1.01");
    EXPECT_EQ(installer::VersionForMessage(short_len), "2.");
    EXPECT_EQ(installer::VersionForMessage(huge_len), "abcde");
}

// The retry works in one direction: an ".EXE" name may find a bare file, but a bare name does not
// find "melodeck.exe", and another extension is not matched.
TEST_F(Search, TheExeNameAlsoFindsTheProgramWithoutExtension) {
    struct Case {
        const char* host_name;
        const char* typed;
        bool found;
    };
    const Case table[] = {
        {"MELODECK.EXE", "MELODECK.EXE", true}, {"melodeck.exe", "MELODECK.EXE", true},
        {"MeloDeck.Exe", "melodeck.exe", true}, {"melodeck", "MELODECK.EXE", true},
        {"melodeck", "melodeck", true},         {"melodeck.bin", "MELODECK.EXE", false},
        {"melodeck.exe", "MELODECK", false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::string(c.host_name) + " as " + c.typed);
        // The directory is emptied for each case, so a file left by an earlier one cannot satisfy
        // the open.
        std::filesystem::remove_all(scratch.dir + "/x");
        std::filesystem::create_directory(scratch.dir + "/x");
        ASSERT_TRUE(WriteFile(scratch.dir + "/x/" + c.host_name, Filler(10)));
        // The typed path has a capital X and a backslash, so the directory part is also matched
        // without regard to case.
        std::string name = std::string("X\\") + c.typed;
        dos::Handle h = -1;
        uint16_t rc = installer::OpenTarget(name, h);
        EXPECT_EQ(rc == dos::kOk, c.found) << rc;
        if (rc == dos::kOk) dos::Close(h);
    }
}

}  // namespace
}  // namespace installer_test
