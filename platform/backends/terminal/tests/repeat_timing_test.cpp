// The key repeat timing the release inference goes by: what the user sets
// in the environment, taken at both ends of its range and refused past
// them, and what is left open taken from the keyboard or the defaults.
#include "repeat_timing.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <initializer_list>
#include <string>

#include "tests/support/x_display.h"

namespace {

TEST(RepeatTiming, EnvironmentValuesInRangeAreTakenAndTheRestRefused) {
    struct Case {
        const char* delay;
        const char* rate;
        uint64_t delay_ms, interval_ms;  // what comes out
        bool delay_set, rate_set;
        const char* warning_has;  // "" for no warning
    };
    const uint64_t d = terminal::kDefaultRepeatDelayMs, i = terminal::kDefaultRepeatIntervalMs;
    const Case cases[] = {
        {nullptr, nullptr, d, i, false, false, ""},
        {"100", "2", 100, 500, true, true, ""},
        {"5000", "200", 5000, 5, true, true, ""},
        {"660", "7", 660, 142, true, true, ""},  // the interval a whole number of ms, rounded down
        {"660", "8", 660, 125, true, true, ""},
        {"99", "1", d, i, false, false, "KEY_REPEAT_DELAY_MS: \"99\" is not 100 to 5000 ms"},
        {"5001", "201", d, i, false, false, "KEY_REPEAT_RATE: \"201\" is not 2 to 200 a second"},
        {"", "", d, i, false, false, "KEY_REPEAT_RATE: \"\""},
        {"250ms", "25", d, 40, false, true, "KEY_REPEAT_DELAY_MS: \"250ms\""},
        {"99999999999999999999", nullptr, d, i, false, false, "\"99999999999999999999\""},
        {nullptr, "-30", d, i, false, false, "KEY_REPEAT_RATE: \"-30\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.delay ? c.delay : "unset") + " / " +
                     (c.rate ? c.rate : "unset"));
        terminal::FoundTiming found;
        bool delay_set = true, rate_set = true;
        terminal::TimingFromEnvironment(c.delay, c.rate, found, delay_set, rate_set);
        EXPECT_EQ(found.timing.delay_ms, c.delay_ms);
        EXPECT_EQ(found.timing.interval_ms, c.interval_ms);
        EXPECT_EQ(delay_set, c.delay_set);
        EXPECT_EQ(rate_set, c.rate_set);
        if (*c.warning_has)
            EXPECT_NE(found.warning.find(c.warning_has), std::string::npos) << found.warning;
        else
            EXPECT_EQ(found.warning, "");
    }
}

// The environment a case sets, and where the timing found comes from.
struct EnvCase {
    const char* delay;
    const char* rate;
    const char* from;
    uint64_t delay_ms, interval_ms;
};

void SetOrUnset(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

void CheckCases(std::initializer_list<EnvCase> cases) {
    for (const EnvCase& c : cases) {
        SCOPED_TRACE(c.from);
        SetOrUnset("KEY_REPEAT_DELAY_MS", c.delay);
        SetOrUnset("KEY_REPEAT_RATE", c.rate);
        const terminal::FoundTiming found = terminal::FindRepeatTiming(-1);
        EXPECT_EQ(found.from, c.from);
        EXPECT_EQ(found.timing.delay_ms, c.delay_ms);
        EXPECT_EQ(found.timing.interval_ms, c.interval_ms);
    }
    unsetenv("KEY_REPEAT_DELAY_MS");
    unsetenv("KEY_REPEAT_RATE");
}

// With no keyboard to ask (no console, no X server), what the environment
// leaves open comes from the defaults, and the source says so.
TEST(RepeatTiming, WhatTheEnvironmentLeavesOpenComesFromTheDefaults) {
    unsetenv("DISPLAY");
    const uint64_t d = terminal::kDefaultRepeatDelayMs, i = terminal::kDefaultRepeatIntervalMs;
    CheckCases({{"300", "50", "the environment", 300, 20},
                {"300", nullptr, "the environment and the defaults", 300, i},
                {nullptr, "50", "the environment and the defaults", d, 20},
                {nullptr, nullptr, "the defaults", d, i}});
}

// An X server with a repeat of its own (300 ms, every 30 ms): what the
// environment leaves open comes from it.
TEST(RepeatTiming, WhatTheEnvironmentLeavesOpenComesFromTheXServer) {
    test_support::XDisplay x;
    if (!x.Start("640x480x24", test_support::kDeadlineMs, {"-ardelay", "300", "-arinterval", "30"}))
        GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", x.display().c_str(), 1);
    CheckCases({{nullptr, nullptr, "the X server", 300, 30},
                {"500", nullptr, "the environment and the X server", 500, 30},
                {nullptr, "50", "the environment and the X server", 300, 20}});
    unsetenv("DISPLAY");
}

}  // namespace
