// Which PC keys are down, and the make and break codes that follow from the
// decoded input. Terminals with the kitty protocol report releases; the rest
// send a key once when it goes down and again at the typematic rate while it
// is held, and only for the last key pressed. For those the release is
// inferred: a key is up when its repeats stop (or never start) within the
// keyboard's repeat delay, or when another key goes down.
// Pure: the caller gives the time and runs Tick at Deadline.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/backends/terminal/decoder.h"
#include "platform/pc/machine.h"

namespace terminal {

// A keyboard's delay before it repeats: the X server's default. Users with a
// shorter one set KEY_REPEAT_DELAY_MS so taps end sooner.
constexpr uint64_t kDefaultRepeatDelayMs = 660;
// Slack over the delay and over the repeat interval for a busy system.
constexpr uint64_t kRepeatSlackMs = 90;
// A second press sooner than this is the user tapping again, not a repeat.
constexpr uint64_t kMinRepeatDelayMs = 150;
// After the first repeat the next comes within the repeat interval; wait for
// at most this much, at least the lower bound.
constexpr uint64_t kMaxRepeatGapMs = 250;
constexpr uint64_t kMinRepeatGapMs = 80;

struct HeldKeys {
    // The terminal sends releases (kitty with event types, or any release seen).
    bool releases_reported = false;
    uint64_t repeat_delay_ms = kDefaultRepeatDelayMs;

    std::array<bool, 128> down{};  // what the PC has been told is down

    // Inferred mode: the one key held, with the modifiers made up for it.
    uint8_t held = 0;
    pc::Modifiers held_mods;
    uint64_t last_ms = 0;      // its press or last repeat
    uint64_t interval_ms = 0;  // between its last two repeats
    int repeats = 0;
};

using KeySink = std::function<void(const pc::KeyEvent&)>;

// A decoded key input (type kKey) at now_ms.
void Apply(HeldKeys& k, const Input& in, uint64_t now_ms, const KeySink& out);
// Releases an inferred key whose repeats stopped.
void Tick(HeldKeys& k, uint64_t now_ms, const KeySink& out);
uint64_t Deadline(const HeldKeys& k);
// Breaks for every key down, modifiers last (focus lost, program ending).
void ReleaseAll(HeldKeys& k, const KeySink& out);

}  // namespace terminal
