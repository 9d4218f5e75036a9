// showdump and mkpro run as a user would: real files, folders, FIFOs, huge
// sparse files and a full disk; their exit status and what they print.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/shell.h"

namespace fs = std::filesystem;

namespace {

// The status stays -1 when the command could not be started, which no expected status matches.
struct Result {
    int status = -1;
    std::string out;  // standard output and standard error together
};

std::string Binary(const std::string& name) {
    return test_support::BuiltProgram(name);
}

Result RunTool(const std::string& command_line) {
    Result r;
    r.out = test_support::ShellRaw("exec 2>&1; " + command_line, &r.status);
    return r;
}

// Binary mode and the string's own length keep NUL bytes. The stream is a temporary, so the file
// is closed when the statement ends and Sparse can lengthen it at once.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file of the given length that takes no room on the disk.
void Sparse(const fs::path& path, const std::string& head, off_t length) {
    WriteText(path, head);
    // Lengthening this way leaves a hole that reads as zeros. A failed ASSERT here leaves only
    // this helper, not the test that called it.
    ASSERT_EQ(truncate(path.c_str(), length), 0);
}

// Gives each test an empty folder named after the process, so test programs running side by side
// do not meet. SetUp also clears what an earlier process with the same number may have left.
class ShowToolsCli : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(Binary("showdump")));
        ASSERT_TRUE(fs::exists(Binary("mkpro")));
        dir_ = fs::temp_directory_path() / ("showtools_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Quoted for the shell, so blanks in the temporary path do not split the argument.
    std::string P(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }
    fs::path dir_;
};

TEST_F(ShowToolsCli, BadInputAndLostOutputEndWithAMessageAndStatusOne) {
    WriteText(dir_ / "good.txt", "11 'hello'\nend\n");
    WriteText(dir_ / "refused.txt", "11 'hello'\n174 'x'\nend\n");
    WriteText(dir_ / "bigcode.txt", "99999999999999999999 'x'\nend\n");
    // A description of exactly 16 MB (a long comment line) is read; one byte more is not.
    const std::string head = "11 'hello'\n#", tail = "\nend\n";
    const std::string limit =
        head + std::string((16u << 20) - head.size() - tail.size(), 'x') + tail;
    WriteText(dir_ / "limit.txt", limit);
    WriteText(dir_ / "over.txt", limit + "\n");
    ASSERT_EQ(RunTool(Binary("mkpro") + " " + P("good.txt") + " " + P("GOOD.PRO")).status, 0);
    ASSERT_EQ(RunTool(Binary("mkpro") + " " + P("refused.txt") + " " + P("REFUSED.PRO")).status, 0);
    fs::create_directories(dir_ / "d.PRO");
    ASSERT_EQ(mkfifo((dir_ / "f.PRO").c_str(), 0600), 0);
    // 3 GB of script, and a 3 GB library whose one member fills it.
    Sparse(dir_ / "HUGE.PRO", "", 3ll << 30);
    Sparse(dir_ / "ZENTROPE.SLB", std::string("\0\0\0\0\x0C\0\0\0\0\0\0\xC0", 12), 3ll << 30);
    // A small library of two members, its table read from the file's head.
    fs::create_directories(dir_ / "small");
    WriteText(dir_ / "small" / "ZENTROPE.SLB",
              std::string("\0\0\0\0\x10\0\0\0\x13\0\0\0\x15\0\0\0abcde", 21));
    struct Case {
        std::string command;
        int status;
        const char* message;
    };
    const std::string full = fs::exists("/dev/full") ? " > /dev/full" : "";
    const Case cases[] = {
        {Binary("showdump") + " " + P("GOOD.PRO"), 0, "text 'hello'"},
        {Binary("showdump") + " " + P("REFUSED.PRO"), 1,
         "diskwright refuses this record: code 174 is not a command\n"},
        {Binary("showdump") + " " + P("d.PRO"), 1, "d.PRO: is a folder"},
        {Binary("showdump") + " " + P("f.PRO"), 1, "f.PRO: not a regular file"},
        {Binary("showdump") + " " + P("HUGE.PRO"), 1, "3221225472 bytes, more than"},
        {Binary("showdump") + " " + P("ZENTROPE.SLB"), 0, "   1  offset 12  size 3221225460"},
        {Binary("showdump") + " " + P("missing.PRO"), 1, "No such file"},
        {Binary("showdump") + " " + P("small/ZENTROPE.SLB"), 0,
         "   1  offset 16  size 3\n   2  offset 19  size 2\n"},
        {Binary("mkpro") + " " + P("bigcode.txt") + " " + P("X.PRO"), 1, "code above 255"},
        {Binary("mkpro") + " " + P("limit.txt") + " " + P("LIMIT.PRO") + " && " +
             Binary("showdump") + " " + P("LIMIT.PRO"),
         0, "text 'hello'"},
        {Binary("mkpro") + " " + P("over.txt") + " " + P("X.PRO"), 1, "16777217 bytes, more than"},
        {Binary("mkpro") + " " + P("d.PRO") + " " + P("X.PRO"), 1, "is a folder"},
        {Binary("mkpro") + " " + P("f.PRO") + " " + P("X.PRO"), 1, "not a regular file"},
    };
    for (const Case& c : cases) {
        const Result r = RunTool(c.command);
        EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.command << "\n" << r.out;
    }
    EXPECT_FALSE(fs::exists(dir_ / "X.PRO"));
    if (full.empty()) GTEST_SKIP() << "no /dev/full";
    // A listing that cannot be written is a failure, not a success.
    for (const char* file : {"GOOD.PRO", "ZENTROPE.SLB"}) {
        const Result r = RunTool(Binary("showdump") + " " + P(file) + full);
        EXPECT_EQ(r.status, 1) << file << "\n" << r.out;
        EXPECT_NE(r.out.find("cannot write the listing"), std::string::npos) << r.out;
    }
    const Result r = RunTool(Binary("mkpro") + " " + P("good.txt") + " /dev/full");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("cannot write /dev/full"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists("/dev/full"));
}

}  // namespace
