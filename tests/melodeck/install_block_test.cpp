// The built melodeck carries its installation block once, with the values
// it ships with, where the installer will look for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dosui/tests/block_in_file.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"

namespace melodeck_e2e {
namespace {

using test_support::ReadText;

std::string Melodeck() {
    return test_support::BuiltProgram("melodeck");
}

TEST(MelodeckFile, HoldsTheInstallationBlockOnceWithItsShippedValues) {
    dosui::check::BlockInFile found = dosui::check::ScanForInstallBlock(Melodeck());
    ASSERT_TRUE(found.readable) << Melodeck();
    ASSERT_EQ(found.notice_offsets.size(), 1u) << "the notice must occur only inside the block";
    EXPECT_TRUE(found.differences.empty()) << found.differences.front();

    // The installer's own way in: the version follows the notice, the edited
    // fields follow the version at fixed distances.
    std::string file = ReadText(Melodeck());
    std::size_t version = found.notice_offsets[0] + 37;
    ASSERT_LE(version + 14, file.size());
    auto byte = [&](std::size_t at) { return static_cast<uint8_t>(file[at]); };
    auto word = [&](std::size_t at) { return static_cast<uint16_t>(byte(at) | byte(at + 1) << 8); };
    EXPECT_EQ(file.substr(version, 6), std::string("\x05"
                                                   "1.00\0",
                                                   6));
    EXPECT_EQ(byte(version + 6), 0) << "monochrome";
    EXPECT_EQ(word(version + 8), 360) << "quarter-note length";
    EXPECT_EQ(word(version + 10), 0x29) << "key left of 1";
    EXPECT_EQ(word(version + 12), 0x2A) << "key left of Z";
    // And before the notice: its length, the colours and the piano keys.
    std::size_t block = found.block_offset;
    EXPECT_EQ(block + 37, found.notice_offsets[0]);
    EXPECT_EQ(byte(block + 36), 37);
    EXPECT_EQ(file.substr(block + 32, 4), "\x1E\x71\x11\x17");
    EXPECT_EQ(file.substr(block, 8), std::string("\xDA\xED\xFF\xCF\xED\xF8\x7F\x00", 8));
    EXPECT_EQ(file.substr(block + 8, 24), std::string(24, '\0'));
}

}  // namespace
}  // namespace melodeck_e2e
