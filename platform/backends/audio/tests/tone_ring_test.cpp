/*
 * Checks the ring on one thread for its exact capacity and order, then across two threads for
 * lost, repeated or torn entries. Both tests derive the sample from the hz value in the same
 * entry, so a half-written slot shows as a mismatch. Each pop follows a successful peek, because
 * PopTone does not check for an empty ring.
 */
#include "platform/backends/audio/tone_ring.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using audio::ToneChange;
using audio::ToneRing;

TEST(ToneRing, FillsToCapacityThenRefusesUntilRead) {
    auto ring = std::make_unique<ToneRing>();
    ToneChange c;
    EXPECT_FALSE(audio::PeekTone(*ring, c));
    for (size_t i = 0; i < ToneRing::kCapacity; ++i) {
        ASSERT_TRUE(audio::PushTone(*ring, {static_cast<uint32_t>(i), i * 3}));
    }
    EXPECT_FALSE(audio::PushTone(*ring, {1, 1}));
    ASSERT_TRUE(audio::PeekTone(*ring, c));
    EXPECT_EQ(c.hz, 0u);
    audio::PopTone(*ring);
    EXPECT_TRUE(audio::PushTone(*ring, {77, 99}));
    // Entry 0 is already gone, so this starts at 1; {77, 99} took its slot and must still come out
    // last.
    for (size_t i = 1; i < ToneRing::kCapacity; ++i) {
        ASSERT_TRUE(audio::PeekTone(*ring, c));
        ASSERT_EQ(c.hz, i);
        ASSERT_EQ(c.sample, i * 3);
        audio::PopTone(*ring);
    }
    ASSERT_TRUE(audio::PeekTone(*ring, c));
    EXPECT_EQ(c.hz, 77u);
    EXPECT_EQ(c.sample, 99u);
    audio::PopTone(*ring);
    EXPECT_FALSE(audio::PeekTone(*ring, c));
}

// One thread writes, one reads, as the program and the callback do: every
// change arrives once, in order, intact.
TEST(ToneRing, ProducerAndConsumerThreadsLoseNothing) {
    auto ring = std::make_unique<ToneRing>();
    const uint32_t total = 300000;
    std::thread producer([&] {
        for (uint32_t i = 0; i < total;) {
            if (audio::PushTone(*ring, {i, uint64_t{i} * 7 + 1})) {
                ++i;
            } else {
                std::this_thread::yield();
            }
        }
    });
    uint32_t next = 0;
    bool intact = true;
    while (next < total) {
        ToneChange c;
        if (!audio::PeekTone(*ring, c)) {
            std::this_thread::yield();
            continue;
        }
        // Gathered here and checked after the join: a failed ASSERT would return with the producer
        // still joinable, which ends the process.
        intact = intact && c.hz == next && c.sample == uint64_t{next} * 7 + 1;
        audio::PopTone(*ring);
        ++next;
    }
    producer.join();
    EXPECT_TRUE(intact);
    ToneChange c;
    EXPECT_FALSE(audio::PeekTone(*ring, c));
}

}  // namespace
