/*
 * A lock-free queue for one writer and one reader: PushTone stores only tail, PopTone only head.
 * Both count upwards and are masked just to pick a slot, so tail - head is the fill.
 */
#include "platform/backends/audio/tone_ring.h"

namespace audio {

bool PushTone(ToneRing& ring, const ToneChange& change) {
    const size_t tail = ring.tail.load(std::memory_order_relaxed);
    if (tail - ring.head.load(std::memory_order_acquire) == ToneRing::kCapacity) {
        return false;
    }
    ring.slots[tail & (ToneRing::kCapacity - 1)] = change;
    ring.tail.store(tail + 1, std::memory_order_release);
    return true;
}

bool PeekTone(ToneRing& ring, ToneChange& change) {
    const size_t head = ring.head.load(std::memory_order_relaxed);
    if (head == ring.tail.load(std::memory_order_acquire)) {
        return false;
    }
    change = ring.slots[head & (ToneRing::kCapacity - 1)];
    return true;
}

void PopTone(ToneRing& ring) {
    ring.head.store(ring.head.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// Moves both ends, so neither thread may be using the ring meanwhile.
void ClearTones(ToneRing& ring) {
    ring.head.store(0);
    ring.tail.store(0);
}

}  // namespace audio
