// mdsetup's command line without a terminal: --help and --version answer
// and end there, before the program would want one.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/shell.h"

namespace {

TEST(MdsetupCommandLine, HelpAndVersionAnswerAndEnd) {
    const std::string program = test_support::Quote(test_support::BuiltProgram("mdsetup"));
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        int status = -1;
        const std::string out =
            test_support::Shell(program + " " + option + " </dev/null 2>&1", &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("mdsetup"), std::string::npos) << out;
        EXPECT_EQ(out.find("terminal"), std::string::npos) << out;
    }
}

}  // namespace
