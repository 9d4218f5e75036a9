/*
 * Checks the free-memory figure and the time of day that the DOS layer reports. The figure is
 * taken from DOS_MEMORY during dos::Init, so a case sets the variable before calling it;
 * allocating and releasing then move that same figure. The clock is checked by bracketing its
 * value between two readings of the host clock.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/dos/dos.h"

namespace {

class Memory : public ::testing::Test {
   protected:
    // The figure outlives a test, so the variable is removed first and Init then restores the
    // default.
    void TearDown() override {
        unsetenv("DOS_MEMORY");
        dos::Init();
    }
};

TEST_F(Memory, FiguresFromTheEnvironment) {
    struct Case {
        const char* text;  // nullptr: not set
        uint32_t free;
        bool warned;
    };
    // Text that is no plain number falls back to 589824, while a number that is too large is cut
    // to 655360, even one beyond 32 bits. Both warn.
    const Case cases[] = {
        {nullptr, 589824, false},
        {"102399", 102399, false},
        {"655360", 655360, false},
        {"0", 0, false},
        // Beyond what conventional memory holds: the most DOS can report.
        {"655361", 655360, true},
        {"4294967295", 655360, true},
        {"99999999999", 655360, true},
        {"", 589824, true},
        {"lots", 589824, true},
        {"-5", 589824, true},
        {"12k", 589824, true},
    };
    for (const Case& c : cases) {
        if (c.text)
            setenv("DOS_MEMORY", c.text, 1);
        else
            unsetenv("DOS_MEMORY");
        // The warning is written during Init, so the capture has to start before it.
        testing::internal::CaptureStderr();
        dos::Init();
        const std::string warning = testing::internal::GetCapturedStderr();
        const char* shown = c.text ? c.text : "(unset)";
        EXPECT_EQ(dos::TotalFreeMemory(), c.free) << shown;
        EXPECT_EQ(dos::LargestFreeBlock(), c.free) << shown;
        EXPECT_EQ(warning.find("DOS_MEMORY") != std::string::npos, c.warned) << shown << warning;
    }
}

TEST_F(Memory, AllocateAndRelease) {
    dos::SetFreeMemory(10000);
    EXPECT_TRUE(dos::AllocateMemory(8196));
    EXPECT_EQ(dos::TotalFreeMemory(), 1804u);
    EXPECT_EQ(dos::LargestFreeBlock(), 1804u);
    // 10000 - 8196 leaves 1804; one byte more is refused and must leave the figure unchanged.
    EXPECT_FALSE(dos::AllocateMemory(1805));
    EXPECT_EQ(dos::TotalFreeMemory(), 1804u);
    EXPECT_TRUE(dos::AllocateMemory(1804));
    EXPECT_EQ(dos::TotalFreeMemory(), 0u);
    dos::ReleaseMemory(10000);
    EXPECT_EQ(dos::TotalFreeMemory(), 10000u);
    // In 32 bits 0xFFFFFFF0 + 0x100 would wrap to 0xF0.
    dos::SetFreeMemory(0xFFFFFFF0u);
    dos::ReleaseMemory(0x100);  // saturates instead of wrapping to a tiny figure
    EXPECT_EQ(dos::TotalFreeMemory(), 0xFFFFFFFFu);
}

uint32_t HostHundredths(time_t t) {
    struct tm tm;
    localtime_r(&t, &tm);
    return static_cast<uint32_t>((tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * 100);
}

TEST(Clock, TimeOfDayFollowsTheLocalClock) {
    // Under TZ the local day is shifted; the figure must follow it.
    for (const char* tz : {"UTC0", "XYZ-5:30"}) {
        setenv("TZ", tz, 1);
        tzset();
        time_t before = time(nullptr);
        uint32_t t = dos::TimeOfDayHundredths();
        time_t after = time(nullptr);
        // The host clock is read in whole seconds, so the upper bound allows 99 hundredths more.
        uint32_t lo = HostHundredths(before), hi = HostHundredths(after) + 99;
        if (lo <= hi) {  // not across midnight
            EXPECT_GE(t, lo) << tz;
            EXPECT_LE(t, hi) << tz;
        }
        // A day has 24 * 3600 * 100 = 8640000 hundredths, so this holds across midnight too.
        EXPECT_LT(t, 8640000u);
    }
    unsetenv("TZ");
    tzset();
}

}  // namespace
