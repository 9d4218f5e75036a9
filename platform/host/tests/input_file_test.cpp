/*
 * Checks what the bounded reader accepts, what it refuses and what it says when it refuses. Named
 * files are made in a temporary folder and read directly; standard input needs a child process fed
 * by a pipe, whose printed result the parent then compares.
 */
#include "platform/host/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "tests/support/files.h"
#include "tests/support/pipe_child.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::TempDir;

TEST(InputFile, ReadsAPlainFileWithinItsBound) {
    TempDir dir;
    test_support::WriteText(dir / "IN", "abcdef");
    std::vector<uint8_t> bytes;
    std::string error;
    // The bound equals the file's size, so this pins that it is inclusive.
    ASSERT_TRUE(host::ReadInputFile(dir / "IN", 6, "a tune", bytes, error)) << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcdef");
}

TEST(InputFile, RefusesWhatIsTooLargeOrNoFile) {
    TempDir dir;
    test_support::WriteText(dir / "IN", "abcdef");
    // Nobody opens this FIFO for writing: a blocking open would hang the loop below instead of
    // failing.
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

TEST(InputFile, StandardInputTooLargeIsRefusedAndStaysOpen) {
    // Fed by a pipe, so the size shows only while reading.
    const test_support::PipeResult r = test_support::RunOnPipes(
        [] {
            std::vector<uint8_t> bytes;
            std::string error;
            const bool read = host::ReadInputFile("-", 5, "a tune", bytes, error);
            // F_GETFD fails on a closed descriptor, so the second number is 1 only while
            // descriptor 0 is open.
            std::printf("%d %d %s", read, fcntl(0, F_GETFD) >= 0, error.c_str());
            std::fflush(stdout);
        },
        "abcdefgh");
    EXPECT_EQ(r.out.substr(0, 4), "0 1 ") << r.out;  // refused, and standard input still open
    EXPECT_NE(r.out.find("- is too large for a tune"), std::string::npos) << r.out;
}

}  // namespace
