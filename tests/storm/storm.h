// Key storms: long seeded runs of random keys against a program on the
// virtual machine, with the program's invariants checked after every key.
// A failure is cut down to the shortest key sequence that still shows it,
// printed as a table row a test can keep.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace storm {

struct Key {
    enum Kind : uint8_t { kTap, kPress, kRelease, kWait, kBreak, kExtended };
    Kind kind = kTap;
    uint8_t scan = 0;  // kTap, kPress, kRelease; kExtended: a BIOS keystroke (0, scan)
    uint32_t ms = 0;   // kWait; for the others, the time after the event
};
using Keys = std::vector<Key>;

// How often each scan code is drawn; the rest of the keyboard comes in too.
struct Bias {
    std::vector<uint8_t> favoured;  // the keys the program's screens read
    int favoured_percent = 70;
    int release_percent = 45;  // of the keys held down, how often one comes up next
    int wait_percent = 8;      // a pause (up to a second) between events
    int break_per_mille = 0;   // Ctrl+Break
    // Keystrokes with no character (Alt letters, Ctrl movement keys), which
    // the virtual keyboard does not make from modifier presses.
    std::vector<uint8_t> extended;
    int extended_percent = 0;
};

// count events from the seed: presses and releases (keys can stay down and
// repeat), taps, waits and breaks; every key is up again at the end.
Keys RandomKeys(uint64_t seed, std::size_t count, const Bias& bias);

// Schedules one event on the virtual machine.
void Send(const Key& key);

// A run of keys against the program: "" when every invariant held,
// otherwise what failed and after which event.
using Check = std::function<std::string(const Keys& keys)>;

// Drops keys while the check still fails (chunks, then single keys).
Keys Shrink(const Keys& keys, const Check& check);

// The keys as a C++ initializer ({storm::Key::kTap, 0x1E, 10}, ...).
std::string AsTableRow(const Keys& keys);

// How many seeds and keys a storm runs: STORM_SEEDS and STORM_KEYS, else
// the short defaults `make test` runs.
int Seeds(int fallback);
std::size_t KeysPerSeed(std::size_t fallback);

// Runs seeds 1..n: each storm through check; a failure is shrunk and
// reported (seed and the shortest sequence) through ADD_FAILURE. Returns
// the number of keys sent.
std::size_t RunStorms(const char* program, int seeds, std::size_t keys, const Bias& bias,
                      const Check& check);

// Aborts the test binary (with the message) when a run does not come back
// within seconds: a program that stops reading keys must not hang the suite.
class Watchdog {
   public:
    Watchdog(int seconds, std::string what);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

   private:
    struct Impl;
    Impl* impl_;
};

}  // namespace storm
