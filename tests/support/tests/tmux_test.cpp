/*
 * Drives a real tmux server through the Tmux class: start, screen, keys, resize, history and
 * restart. The programs in the window run apart from the test, so it waits for their text or
 * effect before it compares. The commands end in a long sleep, which keeps the window open for the
 * checks. Both tests skip where tmux is missing.
 */
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace test_support {
namespace {

TEST(Tmux, RunsAProgramInASizedWindowAndTakesKeys) {
    if (!Have("tmux")) GTEST_SKIP() << "needs tmux";
    TempDir dir("zen-tmux");
    Tmux t;
    ASSERT_FALSE(t.Running());
    ASSERT_TRUE(t.Start("echo first; echo second; stty -echo; read line; echo \"got:$line\" > " +
                            Quote(dir / "line") + "; exec sleep 600",
                        60, 12));
    ASSERT_TRUE(t.ScreenHas("second")) << t.Screen();
    EXPECT_EQ(t.Line(1), "first");
    EXPECT_EQ(t.Line(2), "second");
    // Row 13 is below the 12 rows of the window.
    EXPECT_EQ(t.Line(13), "");
    EXPECT_EQ(t.Query("#{window_width}x#{window_height}"), "60x12");
    EXPECT_EQ(t.PaneTty().rfind("/dev/", 0), 0u) << t.PaneTty();
    EXPECT_GT(t.PanePid(), 0);
    // -l sends the text literally, not as key names; Quote carries both kinds of quote through the
    // shell.
    t.Keys("-l " + Quote("\"it's\""));
    t.Keys("Enter");
    ASSERT_TRUE(WaitFor([&] { return !ReadText(dir / "line").empty(); }));
    EXPECT_EQ(ReadText(dir / "line"), "got:\"it's\"\n");
    t.Resize(70, 20);
    EXPECT_TRUE(WaitFor([&] { return t.Query("#{window_width}") == "70"; }));
    EXPECT_FALSE(t.ScreenHas("never shown", 100));
    t.Stop();
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(t.Screen(), "");
}

// Lines scrolled off the top stay in the history; a restart is a fresh
// server with nothing of the old one.
TEST(Tmux, HistoryKeepsScrolledLinesAndRestartIsFresh) {
    if (!Have("tmux")) GTEST_SKIP() << "needs tmux";
    Tmux t;
    // 40 numbers and the last word fill 41 lines, so 10 rows show 32 to 40 and "done", and 1 is
    // only in the history.
    ASSERT_TRUE(t.Start("seq 1 40; printf done; exec sleep 600", 80, 10));
    ASSERT_TRUE(t.ScreenHas("done"));
    EXPECT_EQ(t.Screen().find("\n1\n"), std::string::npos);
    EXPECT_TRUE(t.HistoryHas("1\n2\n3\n"));
    ASSERT_TRUE(t.Start("printf 'again\\033[44mblue'; exec sleep 600"));
    ASSERT_TRUE(t.ScreenHas("again")) << t.Screen();
    EXPECT_EQ(t.History().find("done"), std::string::npos);
    EXPECT_NE(t.ColouredScreen().find("\x1b[44m"), std::string::npos) << t.ColouredScreen();
    // No size was given, so the defaults of Start apply.
    EXPECT_EQ(t.Query("#{window_width}x#{window_height}"), "80x25");
}

}  // namespace
}  // namespace test_support
