// The built showpage on real files and a full device: what does not arrive
// is a failure with a message, never a success.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

TEST(ShowPageCli, OutputThatDoesNotArriveIsAFailure) {
    if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string showpage = BuiltProgram("showpage");
    ASSERT_TRUE(Exists(showpage)) << showpage;
    TempDir scratch{"showpage-cli"};
    const std::string good = scratch.Folder("good"), full = scratch.Folder("full");
    // One page of the rendering goes to the full device (a short one, that
    // the stream still holds in its buffer when it is closed).
    fs::create_symlink("/dev/full", full + "/page20.txt");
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
        int status = -1;
        const std::string said = Shell(Quote(showpage) + " " + c.args, &status);
        EXPECT_EQ(status, c.status) << said;
        if (c.says.empty())
            EXPECT_EQ(said, "");
        else
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
    EXPECT_TRUE(Exists(good + "/page20.txt"));
    EXPECT_TRUE(fs::is_symlink(full + "/page20.txt"));
}

}  // namespace
