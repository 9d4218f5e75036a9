/*
 * Checks how WindowWanted chooses the window from the command line, ZEN_SCREEN and the display
 * variables, and that it removes its switch from the arguments. Each step changes the process
 * environment and the next builds on it, so their order matters.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/backends/window/window.h"

namespace {

// A changeable command line like main's, ended by a null pointer. argv points into the strings of
// words, so words must stay as it is once argv is filled.
struct Args {
    std::vector<std::string> words;
    std::vector<char*> argv;
    int argc = 0;
    explicit Args(std::vector<std::string> w) : words(std::move(w)) {
        for (std::string& s : words) argv.push_back(s.data());
        argv.push_back(nullptr);
        argc = static_cast<int>(words.size());
    }
    std::string Left() const {
        std::string s;
        for (int i = 0; i < argc; ++i) s += std::string(argv[i]) + "|";
        // Shows up in the comparison if the null did not move down with the arguments.
        return s + (argv[argc] ? "not ended" : "");
    }
};

TEST(ScreenChoice, TheSwitchIsTakenOutAndTheEnvironmentDecidesWithoutIt) {
    unsetenv("ZEN_SCREEN");
    Args a({"melodeck", "/BW", "--window", "SONG", "--", "--window"});
    EXPECT_TRUE(window::WindowWanted(a.argc, a.argv.data()));
    EXPECT_EQ(a.Left(), "melodeck|/BW|SONG|--|--window|") << "after -- it is an argument";

    setenv("ZEN_SCREEN", "terminal", 1);
    Args b({"melodeck", "--window"});
    EXPECT_TRUE(window::WindowWanted(b.argc, b.argv.data())) << "the command line wins";
    Args c({"melodeck", "SONG"});
    EXPECT_FALSE(window::WindowWanted(c.argc, c.argv.data()));
    EXPECT_EQ(c.Left(), "melodeck|SONG|");
    setenv("ZEN_SCREEN", "window", 1);
    EXPECT_TRUE(window::WindowWanted(c.argc, c.argv.data()));

    // Without a display and without the switch, never the window.
    setenv("ZEN_SCREEN", "bogus", 1);
    const char* display = getenv("DISPLAY");
    // Copied because unsetenv may invalidate the pointer getenv gave.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(window::WindowWanted(c.argc, c.argv.data()));
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    unsetenv("ZEN_SCREEN");
}

}  // namespace
