#include "platform/backends/audio/timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace audio {
namespace {

// One call on the timeline, at a clock reading with the interrupts so far
// and the time the latest came; want is the stamp of a tone change or the
// end of a delay.
struct Call {
    enum Kind { kTone, kDelay } kind;
    Now now;
    uint32_t ms;
    uint64_t want;
};

struct Case {
    const char* name;
    std::vector<Call> calls;
};

// Every case starts with Restart at 1000 us with 5 interrupts, the last at 900 us.
constexpr Now kStart = {1000, 5, 900};

Call Tone(uint64_t us, uint64_t want) {
    return {Call::kTone, {us, 5, 900}, 0, want};
}
Call Delay(uint64_t us, uint32_t ms, uint64_t want) {
    return {Call::kDelay, {us, 5, 900}, ms, want};
}
// After more input: interrupts counted so far and when the latest came.
Call ToneAfterKey(uint64_t us, uint64_t irq, uint64_t input_us, uint64_t want) {
    return {Call::kTone, {us, irq, input_us}, 0, want};
}
Call DelayAfterKey(uint64_t us, uint64_t irq, uint64_t input_us, uint32_t ms, uint64_t want) {
    return {Call::kDelay, {us, irq, input_us}, ms, want};
}

const std::vector<Case> kCases = {
    {"delays add up however late the program is",
     {Tone(1000, 1000), Delay(1003, 100, 101000), Tone(101700, 101000), Delay(111000, 50, 151000),
      Tone(180000, 151000)}},
    {"work between a tone and its delay does not lengthen the note",
     {Tone(1000, 1000), Delay(21000, 100, 101000), Tone(101000, 101000)}},
    {"more than the resync limit behind catches up with the clock",
     {Delay(1000, 10, 11000), Tone(11000 + kResyncUs + 1, 11000 + kResyncUs + 1),
      Delay(11000 + kResyncUs + 2, 10, 21000 + kResyncUs + 1)}},
    {"exactly the resync limit behind keeps the ideal time",
     {Delay(1000, 10, 11000), Tone(11000 + kResyncUs, 11000)}},
    {"a key found waiting starts and stops the note at its own time",
     {Tone(1000, 1000), ToneAfterKey(30500, 6, 30000, 30000), ToneAfterKey(35000, 6, 30000, 30000),
      ToneAfterKey(60000, 8, 58000, 58000)}},
    {"a key that came during a delay leaves the tune's timing alone",
     {Tone(1000, 1000), Delay(1000, 100, 101000), ToneAfterKey(101200, 6, 50000, 101000),
      DelayAfterKey(101300, 6, 50000, 100, 201000), ToneAfterKey(201100, 6, 50000, 201000)}},
    {"a delay begun after a key starts from the key",
     {Delay(1000, 100, 101000), Delay(101000, 100, 201000),
      DelayAfterKey(230000, 7, 229000, 100, 329000), ToneAfterKey(329500, 7, 229000, 329000)}},
    {"a key long ago still catches up with the clock",
     {Delay(1000, 10, 11000), ToneAfterKey(11000 + kResyncUs + 5, 6, 2000, 11000 + kResyncUs + 5)}},
};

class TimelineTable : public testing::TestWithParam<Case> {};

TEST_P(TimelineTable, StampsAndDelayEnds) {
    Timeline t;
    Restart(t, kStart);
    int i = 0;
    for (const Call& c : GetParam().calls) {
        uint64_t got = c.kind == Call::kTone ? ToneStamp(t, c.now) : DelayEnd(t, c.now, c.ms);
        EXPECT_EQ(got, c.want) << "call " << i;
        ++i;
    }
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string s;
    for (const char* p = info.param.name; *p; ++p)
        s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(All, TimelineTable, testing::ValuesIn(kCases), CaseName);

// A tune whose delays each end a little late, with a key released during
// one of them: the stamps are the exact sums of the delays.
TEST(Timeline, ATuneDoesNotDrift) {
    Timeline t;
    Restart(t, {0, 0, 0});
    uint64_t now = 0, sum = 0, irq = 0, input = 0;
    int n = 0;
    for (uint32_t ms : {120u, 7u, 333u, 1u, 250u, 90u, 410u, 60u}) {
        EXPECT_EQ(ToneStamp(t, {now, irq, input}), sum) << "note " << n;
        uint64_t end = DelayEnd(t, {now + 700, irq, input}, ms);
        sum += ms * 1000u;
        if (n == 3) irq = 1, input = end - 100;  // the key that started the tune comes up
        EXPECT_EQ(end, sum) << "note " << n;
        now = end + 2500;  // woke late, then worked
        ++n;
    }
    EXPECT_EQ(ToneStamp(t, {now, irq, input}), sum);
}

}  // namespace
}  // namespace audio
