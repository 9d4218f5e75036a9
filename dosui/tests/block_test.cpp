#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dosui/install_block.h"
#include "dosui/tests/block_in_file.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

using dosui::Block;
using dosui::InstallBlock;

// The block as this binary was built, byte for byte, next to its address.
std::vector<uint8_t> BlockBytes() {
    const auto* p = reinterpret_cast<const uint8_t*>(&Block());
    // Returns a copy, so later writes through Block() don't show in it; a test that changes fields
    // has to call this again before it looks at the bytes.
    return std::vector<uint8_t>(p, p + sizeof(InstallBlock));
}

using test_support::ReadBytes;
using test_support::WriteBytes;

class BlockTest : public ::testing::Test {
   protected:
    void SetUp() override { dosui::ResetBlock(); }
    void TearDown() override { dosui::ResetBlock(); }
    test_support::TempDir dir_{"dosui-block"};
};

TEST_F(BlockTest, ShippedNoticeIsThirtyFivePrintableCharactersAndTwoZeros) {
    auto n = dosui::ShippedNotice();
    for (int i = 0; i < 35; ++i) EXPECT_TRUE(n[i] >= 0x20 && n[i] < 0x7F) << "byte " << i;
    EXPECT_EQ(n[35], 0);
    EXPECT_EQ(n[36], 0);
    EXPECT_EQ(0, std::memcmp(Block().Notice, n.data(), n.size()));
}

TEST_F(BlockTest, ThisExecutableHoldsTheBlockOnceWithEveryShippedValue) {
    // The scan reads the file on disk, not this process's memory, so it sees the values as linked,
    // whatever a test has written to Block().
    auto found = dosui::check::ScanForInstallBlock("/proc/self/exe");
    ASSERT_TRUE(found.readable);
    ASSERT_EQ(found.notice_offsets.size(), 1u) << "the notice must occur only inside the block";
    // The message is evaluated only when the expectation fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(found.differences.empty()) << found.differences.front();
    EXPECT_TRUE(found.elf);
    EXPECT_EQ(found.section, ".data");
    EXPECT_TRUE(found.writable_data);
}

// This executable with every section header changed by `change` (type at
// byte 4 of a header, flags at byte 8).
std::vector<uint8_t> WithSectionHeaders(std::vector<uint8_t> f, void (*change)(uint8_t* header)) {
    // Reads n bytes as a little-endian number, highest byte first: bytes 34 12 give 0x12, then
    // 0x1234.
    auto word = [&](std::size_t at, int n) {
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | f[at + i];
        return v;
    };
    // Fields of the 64-bit ELF header: where the section headers start, how long one is, and how
    // many there are.
    const uint64_t shoff = word(0x28, 8), size = word(0x3A, 2), count = word(0x3C, 2);
    for (uint64_t i = 0; i < count; ++i) change(f.data() + shoff + i * size);
    return f;
}

TEST_F(BlockTest, BlockOutsideWritableInitialisedDataIsReported) {
    const auto self = ReadBytes("/proc/self/exe");
    ASSERT_GT(self.size(), 64u);
    const std::string path = dir_ / "block_sections.bin";
    struct Case {
        const char* what;
        void (*change)(uint8_t*);
        const char* section;
    };
    // Clearing bit 0 of the flags takes away write access, and the section is still found by name.
    // Turning type 1 (contents stored) into type 8 (no file contents) leaves no section that owns
    // the block's file offset, so the name after "section " is empty.
    const Case cases[] = {
        {"read-only", [](uint8_t* h) { h[8] &= static_cast<uint8_t>(~1u); }, "section .data"},
        {"not stored in the file",
         [](uint8_t* h) {
             if (h[4] == 1) h[4] = 8;
         },
         "section "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, WithSectionHeaders(self, c.change));
        auto found = dosui::check::ScanForInstallBlock(path);
        ASSERT_EQ(found.notice_offsets.size(), 1u);
        ASSERT_EQ(found.differences.size(), 1u);
        EXPECT_EQ(found.differences[0], c.section);
        EXPECT_FALSE(found.writable_data);
    }
    // With the original bytes back the scan is content again, so the reports above came from the
    // header edits and not from copying the file.
    WriteBytes(path, self);
    EXPECT_TRUE(dosui::check::ScanForInstallBlock(path).differences.empty());
}

TEST_F(BlockTest, FileScanFindsTheBlockAtItsOffsetAndNamesChangedFields) {
    std::vector<uint8_t> file(1000);
    // The first filler byte is 3, so the file isn't taken for ELF and no section entry is expected
    // below.
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7 + 3);
    auto block = BlockBytes();
    std::copy(block.begin(), block.end(), file.begin() + 333);
    const std::string path = dir_ / "block_scan.bin";

    WriteBytes(path, file);
    auto found = dosui::check::ScanForInstallBlock(path);
    ASSERT_EQ(found.notice_offsets.size(), 1u);
    EXPECT_EQ(found.block_offset, 333u);
    EXPECT_TRUE(found.differences.empty());

    file[333 + 82] = 60;  // quarter-note length 60, as an installer could write
    file[333 + 33] = 0x70;
    WriteBytes(path, file);
    found = dosui::check::ScanForInstallBlock(path);
    // Entries come in block order, not in the order of the edits: offset 33 is reported ahead of
    // 82.
    ASSERT_EQ(found.differences.size(), 2u);
    EXPECT_EQ(found.differences[0], "HighlightColour[0]");
    EXPECT_EQ(found.differences[1], "QuarterNoteLength[0]");

    // The second copy has to fit between 800 and the end at 1000; a block larger than 200 bytes
    // would overrun the vector here.
    std::copy(block.begin(), block.end(), file.begin() + 800);
    WriteBytes(path, file);
    EXPECT_EQ(dosui::check::ScanForInstallBlock(path).notice_offsets.size(), 2u);
}

TEST_F(BlockTest, FieldsSitWhereTheInstallerLooksForThem) {
    auto b = BlockBytes();
    const std::size_t version = dosui::kNoticeOffsetInBlock + dosui::kNoticeSize;
    EXPECT_EQ(version, 74u);
    EXPECT_TRUE(std::equal(dosui::kOwnVersionField.begin(), dosui::kOwnVersionField.end(),
                           b.begin() + version));
    Block().Monochrome = 1;
    // Two different bytes make the order visible: 0x1234 has to lie as 34 12, and 0x0156 as 56 01.
    Block().QuarterNoteLength = 0x1234;
    Block().KeyLeftOfOne = 0x0156;
    Block().KeyLeftOfZ = 0x2B;
    b = BlockBytes();
    EXPECT_EQ(b[version + dosui::kMonochromeFromVersion], 1);
    EXPECT_EQ(b[version + dosui::kQuarterNoteFromVersion], 0x34);
    EXPECT_EQ(b[version + dosui::kQuarterNoteFromVersion + 1], 0x12);
    EXPECT_EQ(b[version + dosui::kKeyLeftOfOneFromVersion], 0x56);
    EXPECT_EQ(b[version + dosui::kKeyLeftOfOneFromVersion + 1], 0x01);
    EXPECT_EQ(b[version + dosui::kKeyLeftOfZFromVersion], 0x2B);
}

TEST_F(BlockTest, IntegrityTestRefusesAnyAlteredNoticeByte) {
    EXPECT_TRUE(dosui::NoticeIntact());
    for (int i = 0; i < 37; ++i) {
        // One bit is flipped and then flipped back, so a failure belongs to byte i alone; the two
        // closing zeros count as well.
        Block().Notice[i] ^= 0x01;
        EXPECT_FALSE(dosui::NoticeIntact()) << "byte " << i;
        Block().Notice[i] ^= 0x01;
    }
    // The length field is tested apart from the text: 36 is refused although the 37 bytes are
    // right again.
    Block().NoticeLength = 36;
    EXPECT_FALSE(dosui::NoticeIntact());
    Block().NoticeLength = 37;
    // The fields the installer edits are not part of the test.
    Block().Monochrome = 1;
    Block().QuarterNoteLength = 60;
    EXPECT_TRUE(dosui::NoticeIntact());
}

TEST_F(BlockTest, ShippedKeySetHoldsExactlyThePianoKeys) {
    std::vector<int> members;
    for (int n = 0; n < 256; ++n)
        if (dosui::IsPianoKeyInSet(Block(), n)) members.push_back(n);
    std::vector<int> expected = {1, 3, 4, 6, 7, 8, 10, 11, 13, 14};
    for (int n = 15; n <= 27; ++n) expected.push_back(n);
    for (int n : {30, 31, 32, 34, 35, 37, 38, 39}) expected.push_back(n);
    for (int n = 43; n <= 54; ++n) expected.push_back(n);
    EXPECT_EQ(members, expected);

    dosui::SetPianoKeyInSet(Block(), 1, false);
    dosui::SetPianoKeyInSet(Block(), 0x29, true);
    EXPECT_FALSE(dosui::IsPianoKeyInSet(Block(), 1));
    EXPECT_TRUE(dosui::IsPianoKeyInSet(Block(), 0x29));
    EXPECT_EQ(Block().KeySet[0], 0xDA & ~0x02);
    EXPECT_EQ(Block().KeySet[5], 0xF8 | 0x02);
    // Outside a byte no key is a member, and none can be made one.
    const auto before = Block();
    for (int scan : {-1, 256, 300}) {
        dosui::SetPianoKeyInSet(Block(), scan, true);
        EXPECT_FALSE(dosui::IsPianoKeyInSet(Block(), scan)) << scan;
    }
    EXPECT_EQ(std::memcmp(&before, &Block(), sizeof before), 0);
}

TEST_F(BlockTest, TextsAndMonochromeColours) {
    // The text includes its closing zero; without the explicit length 5 the expected string would
    // end after four characters.
    EXPECT_EQ(dosui::VersionText(), std::string("1.00\0", 5));
    EXPECT_EQ(dosui::NoticeText().size(), 37u);
    dosui::UseMonochromeColours();
    EXPECT_EQ(Block().NormalColour, 0x0F);
    EXPECT_EQ(Block().HighlightColour, 0x70);
    EXPECT_EQ(Block().HiddenColour, 0x00);
    EXPECT_EQ(Block().SecondaryColour, 0x07);
    dosui::ResetBlock();
    EXPECT_EQ(Block().NormalColour, 0x1E);
    EXPECT_TRUE(dosui::NoticeIntact());
}

}  // namespace
