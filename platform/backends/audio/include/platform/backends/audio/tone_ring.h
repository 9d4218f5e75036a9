// Tone changes from the program thread to the audio callback: one producer,
// one consumer, no locks, so the callback never waits on the program.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

#include "platform/backends/audio/sound_names.h"

namespace audio {

struct ToneRing {
    static constexpr size_t kCapacity = 4096;  // a power of two
    std::array<ToneChange, kCapacity> slots{};
    std::atomic<size_t> head{0};  // next to read; written by the consumer
    std::atomic<size_t> tail{0};  // next to write; written by the producer
};

// Producer side. False when full (the change is not taken).
bool PushTone(ToneRing& ring, const ToneChange& change);
// Consumer side.
bool PeekTone(ToneRing& ring, ToneChange& change);
void PopTone(ToneRing& ring);
// Only while neither side runs.
void ClearTones(ToneRing& ring);

// The ring as a source for RenderWithChanges.
struct RingSource {
    ToneRing* ring;
    bool Peek(ToneChange& change) { return PeekTone(*ring, change); }
    void Pop() { PopTone(*ring); }
};

}  // namespace audio
