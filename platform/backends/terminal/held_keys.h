// Which PC keys are down, and the make and break codes that follow from the
// decoded input. Terminals with the kitty protocol report releases; the rest
// send a key once when it goes down and, while it is held, again after the
// keyboard's repeat delay and then at its repeat rate, only for the last key
// pressed. For those the release is inferred from that timing:
// - the same key again sooner than the repeat delay is a new press (the
//   first is released at that moment); a repeat cannot come that early;
// - arrivals from the delay on, at the repeat rate, are repeats;
// - no repeat by the delay (plus slack) means the key was a tap and is up;
//   a gap of more than two repeat intervals after a repeat ends the note;
// - another key releases the last.
// Pure: the caller gives the time and runs Tick at Deadline.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/backends/terminal/decoder.h"
#include "platform/pc/machine.h"

namespace terminal {

// The keyboard's repeat timing: the X server's defaults (`xset q`: delay
// 660, rate 25 a second).
constexpr uint64_t kDefaultRepeatDelayMs = 660;
constexpr uint64_t kDefaultRepeatIntervalMs = 40;
// A first repeat comes at the delay; a busy system or tmux may pass it on
// this much late, or the press this much late, so the repeat looks early.
constexpr uint64_t kFirstRepeatLateMs = 80;
constexpr uint64_t kFirstRepeatEarlyMs = 40;
// Later repeats may be passed on this much late.
constexpr uint64_t kRepeatJitterMs = 20;
// Nobody presses one key twice this fast: what comes sooner is a repeat,
// even when the delay we were told is longer than the keyboard's.
constexpr uint64_t kFastestTapMs = 70;

struct RepeatTiming {
    uint64_t delay_ms = kDefaultRepeatDelayMs;
    uint64_t interval_ms = kDefaultRepeatIntervalMs;
};

struct HeldKeys {
    // The terminal sends releases (kitty with event types, or any release seen).
    bool releases_reported = false;
    RepeatTiming timing;

    std::array<bool, 128> down{};  // what the PC has been told is down

    // Inferred mode: the one key held, with the modifiers made up for it.
    uint8_t held = 0;
    pc::Modifiers held_mods;
    uint64_t last_ms = 0;  // its press or last repeat
    uint64_t gap_ms = 0;   // between its last two repeats
    int repeats = 0;
};

using KeySink = std::function<void(const pc::KeyEvent&)>;

// A decoded key input (type kKey) at now_ms.
void Apply(HeldKeys& k, const Input& in, uint64_t now_ms, const KeySink& out);
// Releases an inferred key whose repeats stopped (or never came).
void Tick(HeldKeys& k, uint64_t now_ms, const KeySink& out);
uint64_t Deadline(const HeldKeys& k);
// Breaks for every key down, modifiers last (focus lost, program ending).
void ReleaseAll(HeldKeys& k, const KeySink& out);

}  // namespace terminal
