#include "platform/host/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::TempDir;

TEST(InputFile, ReadsAPlainFileWithinItsBound) {
    TempDir dir;
    test_support::WriteText(dir / "IN", "abcdef");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(host::ReadInputFile(dir / "IN", 6, "a tune", bytes, error)) << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcdef");
}

TEST(InputFile, RefusesWhatIsTooLargeOrNoFile) {
    TempDir dir;
    test_support::WriteText(dir / "IN", "abcdef");
    mkfifo((dir / "FIFO").c_str(), 0600);
    struct Refusal {
        std::string path;
        std::string said;
    };
    const Refusal refusals[] = {
        {dir / "IN", "too large for a tune (6 bytes, at most 5 bytes)"},
        {"/dev/zero", "not a plain file"},
        {dir / "FIFO", "not a plain file"},
        {dir.path(), "Is a directory"},
        {dir / "missing", "cannot open"},
    };
    for (const Refusal& r : refusals) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(host::ReadInputFile(r.path, 5, "a tune", bytes, error)) << r.path;
        EXPECT_NE(error.find(r.said), std::string::npos) << r.path << ": " << error;
        EXPECT_TRUE(bytes.empty());
    }
}

}  // namespace
