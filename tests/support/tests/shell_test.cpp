/*
 * Tests quoting, output and exit codes against the real sh, and the polling of WaitFor.
 */
#include "tests/support/shell.h"

#include <gtest/gtest.h>

#include "tests/support/wait.h"

namespace test_support {
namespace {

// Whatever the text, sh gets it back as one word, unchanged.
TEST(Shell, QuotedTextComesBackAsOneWord) {
    const std::string cases[] = {"",          "plain",  "two words", "it's", "'",
                                 "''",        "$HOME",  "`id`",      "a\\b", "semi;colon",
                                 "new\nline", "\"dq\"", "*",         "-n",   "tab\there"};
    for (const std::string& text : cases) {
        int status = -1;
        // printf repeats its format for extra words: "two words" unquoted would print
        // two|wordsend|, and an empty text that got lost would print end|.
        EXPECT_EQ(Shell("printf '%s|%s' " + Quote(text) + " end", &status), text + "|end") << text;
        EXPECT_EQ(status, 0) << text;
    }
}

TEST(Shell, OutputLosesOnlyTrailingNewlinesAndStatusIsKept) {
    int status = -1;
    EXPECT_EQ(Shell("printf 'a\\n\\nb\\n\\n'; exit 3", &status), "a\n\nb");
    EXPECT_EQ(status, 3);
    EXPECT_EQ(ShellRaw("printf 'a\\n\\n'", &status), "a\n\n");
    EXPECT_EQ(status, 0);
    Shell("kill -9 $$", &status);
    EXPECT_EQ(status, -1) << "a signal is not an exit code";
    EXPECT_TRUE(Have("sh"));
    EXPECT_FALSE(Have("no-such-program-zen"));
    // Unquoted, the part after the semicolon would run as a command and give status 0.
    EXPECT_FALSE(Have("sh; true")) << "the name is not a command line";
}

TEST(Wait, ReturnsOnceReadyAndGivesUpAtTheDeadline) {
    int calls = 0;
    // The third call is the first to give true, and no call may follow it.
    EXPECT_TRUE(WaitFor([&] { return ++calls == 3; }));
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(WaitFor([] { return false; }, 50));
}

}  // namespace
}  // namespace test_support
