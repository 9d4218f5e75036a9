// The built showpage on real files and a full device: what does not arrive
// is a failure with a message, never a success.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

TEST(ShowPageCli, OutputThatDoesNotArriveIsAFailure) {
    // The device is not there on every platform; without it the write failures cannot be provoked.
    if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string showpage = BuiltProgram("showpage");
    ASSERT_TRUE(Exists(showpage)) << showpage;
    TempDir scratch{"showpage-cli"};
    const std::string good = scratch.Folder("good"), full = scratch.Folder("full");
    // One page of the rendering goes to the full device (a short one, that
    // the stream still holds in its buffer when it is closed).
    fs::create_symlink("/dev/full", full + "/page20.txt");
    // The order of the redirections matters: 2>&1 first ties the error stream to the captured
    // output, then stdout alone goes to the device. What comes back is therefore only what the
    // program says on stderr. The --render cases capture both streams.
    const struct {
        const char* what;
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"a page printed", "--print 12 2>&1 >/dev/null", 0, ""},
        {"a page printed to a full device", "--print 12 2>&1 >/dev/full", 1,
         "showpage: cannot write the output: No space left on device"},
        {"the list to a full device", "2>&1 >/dev/full", 1,
         "showpage: cannot write the output: No space left on device"},
        {"every page rendered", "--render " + Quote(good) + " 2>&1", 0, "images written to"},
        {"a rendered page on a full device", "--render " + Quote(full) + " 2>&1", 1,
         "showpage: cannot write " + full + "/page20.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value no case expects, so a status that was never filled in cannot pass for
        // success.
        int status = -1;
        const std::string said = Shell(Quote(showpage) + " " + c.args, &status);
        EXPECT_EQ(status, c.status) << said;
        // Silence needs its own check: find("") succeeds in any text, so the branch below would
        // accept an unexpected message.
        if (c.says.empty())
            EXPECT_EQ(said, "");
        else
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
    EXPECT_TRUE(Exists(good + "/page20.txt"));
    // Still a link, so the program wrote through it to the device and did not put a regular file
    // in its place.
    EXPECT_TRUE(fs::is_symlink(full + "/page20.txt"));
}

// What each way of asking prints, and the refusals.
TEST(ShowPageCli, ListPrintAndRefusals) {
    const char* source = std::getenv("ZEN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string pages = std::string(source) + "/docs/pages/";
    const std::string showpage = BuiltProgram("showpage");
    // Expected pages come from docs/pages. The statuses differ by cause: 1 for a page that does
    // not exist, 2 for a command line that makes no sense, 0 when the request was met.
    const struct {
        std::string args;
        int status;
        std::string out;  // exactly; "" for none
        std::string err_says = "";
    } cases[] = {
        {"--print 12", 0, ReadText(pages + "page12.txt")},
        {"--print page12", 0, ReadText(pages + "page12.txt")},
        {"--print 20 --ansi", 0, ReadText(pages + "page20.ans")},
        {"--ansi --print critical_error", 0, ReadText(pages + "critical_error.ans")},
        {"--print 14", 1, "", "showpage: no image 14 (run showpage for the list)"},
        {"--print", 2, "", "showpage: which page?"},
        {"12 13", 2, "", "showpage: which page?"},
        {"--render", 2, "", "showpage: which page?"},
        {"-x", 2, "", "showpage: which page?"},
        {"--bogus", 2, "", "showpage: unknown option --bogus"},
        {"--help", 0,
         "usage: showpage [PAGE [--mono]] | --print PAGE [--mono] [--ansi] | --render DIR\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        int status = -1;
        const std::string out = ShellRaw(Quote(showpage) + " " + c.args + " 2>/dev/null", &status);
        EXPECT_EQ(status, c.status);
        // A plain truth test keeps a failure from dumping two whole pages; the first 400
        // characters are shown instead.
        EXPECT_TRUE(out == c.out) << out.substr(0, 400);
        if (!c.err_says.empty()) {
            // A second run with the streams exchanged, so that text on stdout cannot satisfy the
            // check for the message.
            const std::string err = Shell(Quote(showpage) + " " + c.args + " 2>&1 >/dev/null");
            EXPECT_NE(err.find(c.err_says), std::string::npos) << err;
        }
    }
    // In black and white the colours go: light grey on black only.
    int status = -1;
    const std::string mono =
        ShellRaw(Quote(showpage) + " --print critical_error --mono --ansi", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(mono.find("\x1b[37;40m"), std::string::npos);
    // The same page in colour has red backgrounds, whose sequences end in 41m.
    EXPECT_EQ(mono.find("41m"), std::string::npos);
    // The list: a line an image, and the count and size of them all.
    const std::string list = ShellRaw(Quote(showpage), &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(list.find("page12 "), std::string::npos) << list;
    EXPECT_NE(list.find("critical_error       "), std::string::npos) << list;
    const size_t lines = static_cast<size_t>(std::count(list.begin(), list.end(), '\n'));
    ASSERT_GE(lines, 2u);
    // Start of the last line. The search begins before the final newline, or it would find that
    // one: in "a\nb\n" (size 4) it starts at 2, finds the newline at 1 and gives 2.
    const size_t last = list.rfind('\n', list.size() - 2) + 1;
    size_t count = 0, bytes = 0;
    // The result 2 means both numbers were read; the total line must begin with them.
    ASSERT_EQ(std::sscanf(list.c_str() + last, "%zu images, %zu bytes", &count, &bytes), 2) << list;
    // The total takes one line itself, so the images are one fewer than the lines.
    EXPECT_EQ(count, lines - 1);
    EXPECT_GT(bytes, 0u);
    // --render writes every image of the list, as the docs hold them.
    TempDir scratch{"showpage-render"};
    const std::string said = Shell(Quote(showpage) + " --render " + Quote(scratch.path()), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, std::to_string(count) + " images written to " + scratch.path());
    // Two files an image, .txt and .ans, and nothing besides.
    EXPECT_EQ(ListFolder(scratch.path()).size(), 2 * count);
    // Takes the list line by line up to the total line at last. A name ends at the first space,
    // where the padding begins; at then moves just past the newline.
    for (size_t at = 0; at < last;) {
        const std::string name = list.substr(at, list.find(' ', at) - at);
        for (const char* ext : {".txt", ".ans"})
            EXPECT_TRUE(ReadText(scratch / (name + ext)) == ReadText(pages + name + ext))
                << name << ext;
        at = list.find('\n', at) + 1;
    }
}

}  // namespace
