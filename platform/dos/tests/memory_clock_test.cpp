#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/dos/dos.h"

namespace {

class Memory : public ::testing::Test {
   protected:
    void TearDown() override {
        unsetenv("DOS_MEMORY");
        dos::Init();
    }
};

TEST_F(Memory, FiguresFromTheEnvironment) {
    unsetenv("DOS_MEMORY");
    dos::Init();
    EXPECT_EQ(dos::TotalFreeMemory(), 589824u);
    EXPECT_EQ(dos::LargestFreeBlock(), 589824u);
    setenv("DOS_MEMORY", "102399", 1);
    dos::Init();
    EXPECT_EQ(dos::TotalFreeMemory(), 102399u);
    EXPECT_EQ(dos::LargestFreeBlock(), 102399u);
    for (const char* bad : {"", "lots", "-5", "12k", "99999999999"}) {
        setenv("DOS_MEMORY", bad, 1);
        dos::Init();
        EXPECT_EQ(dos::TotalFreeMemory(), 589824u) << '"' << bad << '"';
    }
}

TEST_F(Memory, AllocateAndRelease) {
    dos::SetFreeMemory(10000);
    EXPECT_TRUE(dos::AllocateMemory(8196));
    EXPECT_EQ(dos::TotalFreeMemory(), 1804u);
    EXPECT_EQ(dos::LargestFreeBlock(), 1804u);
    EXPECT_FALSE(dos::AllocateMemory(1805));
    EXPECT_EQ(dos::TotalFreeMemory(), 1804u);
    EXPECT_TRUE(dos::AllocateMemory(1804));
    EXPECT_EQ(dos::TotalFreeMemory(), 0u);
    dos::ReleaseMemory(10000);
    EXPECT_EQ(dos::TotalFreeMemory(), 10000u);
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
        uint32_t lo = HostHundredths(before), hi = HostHundredths(after) + 99;
        if (lo <= hi) {  // not across midnight
            EXPECT_GE(t, lo) << tz;
            EXPECT_LE(t, hi) << tz;
        }
        EXPECT_LT(t, 8640000u);
    }
    unsetenv("TZ");
    tzset();
}

}  // namespace
