/*
 * Runs both pacing rules over tables of plain numbers, with blocks of 512 samples; a failure
 * prints the case's position or label.
 */
#include "pacing.h"

#include <gtest/gtest.h>

namespace {

using audio::CatchUpPosition;
using audio::ToneChange;
using audio::WaitBeforeRenderUs;

TEST(Pacing, WaitsOnlyForABlockThatEndsPastWhatIsAllowed) {
    struct Case {
        uint64_t position, allowed_end, wait_us;
    };
    const Case cases[] = {
        {0, 1024, 0},         // two buffers may go at once
        {512, 1024, 0},       // ends exactly at the limit
        {513, 1024, 21},      // one sample over: 20.8 us, rounded up
        {1024, 1024, 10667},  // a whole buffer over: 10.666 ms
        {10000, 0, 219000},   // 10512 samples ahead
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WaitBeforeRenderUs(c.position, 512, c.allowed_end), c.wait_us) << c.position;
    }
}

TEST(Pacing, CatchesUpInRestsWithoutCuttingNotes) {
    // From position 1000 the block ends at 1512, so catching up can start once allowed_end passes
    // 1512 + 1504 = 3016, and a stall begins past 1512 + 8 * 1504 = 13544.
    const uint32_t offset = 1504;
    const size_t count = 512;
    // With allowed_end 9000 the target is 9000 - 512 = 8488: soon lies before it and holds the
    // catch-up at 5000, later lies beyond it and changes nothing.
    const ToneChange soon{440, 5000};
    const ToneChange later{440, 90000};
    struct Case {
        const char* what;
        uint64_t position, allowed_end;
        bool sounding;
        const ToneChange* next;
        uint64_t from;
    };
    // The long stalls, at 13545 (one past the limit) and 20000, jump over the change at 5000 and
    // resume 512 samples before allowed_end.
    const Case cases[] = {
        {"in step", 1000, 3000, false, nullptr, 1000},
        {"behind by exactly one offset", 1000, 1000 + count + offset, false, nullptr, 1000},
        {"behind in a rest", 1000, 9000, false, nullptr, 9000 - count},
        {"behind in a rest, a note due", 1000, 9000, false, &soon, 5000},
        {"behind in a rest, a note far off", 1000, 9000, false, &later, 9000 - count},
        {"behind while a note sounds", 1000, 9000, true, &soon, 1000},
        {"long stall while a note sounds", 1000, 1000 + count + 8 * offset + 1, true, &soon,
         1000 + 8 * offset + 1},
        {"long stall in a rest, note due", 1000, 20000, false, &soon, 20000 - count},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CatchUpPosition(c.position, count, c.allowed_end, offset, c.sounding, c.next),
                  c.from)
            << c.what;
    }
}

}  // namespace
