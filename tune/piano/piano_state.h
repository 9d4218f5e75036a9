// State of the keyboard piano: the key table, the keys the hook has seen
// down, the scan queue, the held-key stack and what sounds or is timed now.
// One struct so tests can start from power-on.
#pragma once

#include <cstdint>

namespace piano {

// One row of the piano key table, per scan code.
struct PianoKey {
    uint8_t label_col = 0;  // first of the three lit cells
    uint8_t label_row = 0;
    uint8_t octave_offset = 0;
    uint8_t pitch = 0;  // 1..12 = C..B; anything else sounds nothing
};

constexpr int kScanCodes = 128;
constexpr int kQueueSize = 128;  // one slot stays free: 127 events wait at most
constexpr int kHeldSlots = 63;

struct State {
    PianoKey key_table[kScanCodes];
    bool is_piano_key[kScanCodes];

    // Shared with the keyboard hook (interrupts off around every access).
    bool key_down[kScanCodes];
    uint8_t queue[kQueueSize];
    uint8_t head = 0;
    uint8_t tail = 0;

    // held[1..held_count], slot 1 the oldest.
    uint8_t held[kHeldSlots + 1];
    int held_count = 0;

    uint8_t current_key = 0;  // 0 = silence
    uint8_t start_octave = 3;
    uint32_t start_time = 0;  // clock reading in hundredths
    bool legato = false;
};

State& S();
// Power-on state (empty table, nothing held). For the start of a run and tests.
void ResetPianoState();

}  // namespace piano
