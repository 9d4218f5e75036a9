// What a backend gives the PC: showing the screen, time, idling until input,
// tones. The terminal backend is the real one; the virtual machine (tests)
// is the other. Backends deliver keys with DeliverKey from any thread.
#pragma once

#include <cstdint>

#include "platform/pc/pc.h"

namespace pc {

struct Machine {
    // Show the text buffer (cells, cursor, blink mode) if it changed. Called
    // whenever the program is about to wait, and often while it polls.
    void (*present)();
    // Block until the keyboard interrupt count differs from `seen` (read it
    // with InterruptCount). The virtual machine delivers its next scripted
    // key here instead, or hands control to the test.
    void (*wait_for_interrupt)(uint64_t seen);
    // Let ms milliseconds pass (a program's delay).
    void (*delay)(uint32_t ms);
    uint32_t (*time_of_day_hundredths)();
    // Speaker: 0 = off. Called at the moment the program changes it.
    void (*tone)(uint32_t hz);
};

// Installs the backend. Before any, the PC runs on a silent, instant machine
// with no input (a program waiting for a key then ends with a break).
void SetMachine(const Machine* machine);
const Machine* CurrentMachine();

// ---- for backends ------------------------------------------------------------

// One keyboard event: the scan byte the controller sends (set 1; bit 7 for
// a release) and, on a press or a repeat, the BIOS keystroke it gives.
struct KeyEvent {
    bool has_scan_byte = true;  // false: a keystroke alone (no interrupt seen)
    uint8_t scan_byte = 0;
    bool has_keystroke = false;
    Keystroke keystroke;
};
// Runs the hook as the keyboard interrupt would, then queues the keystroke.
// Keystrokes past the BIOS buffer's 15 wait for room, up to a few thousand;
// false when the keystroke was dropped even so (the backend then beeps).
bool DeliverKey(const KeyEvent& event);
// Ctrl+Break: the program ends with exit code 255 at its next wait or poll.
void RequestBreak();
uint64_t InterruptCount();
// Helper for real backends: block on the shared condition until the count
// moves past `seen` or a break is requested.
void BlockUntilInterrupt(uint64_t seen);
// Wakes a thread in BlockUntilInterrupt (for resize or shutdown).
void WakeWaiters();
// Sleeps for up to us microseconds; a break or WakeWaiters ends it early
// (key interrupts do not), so a delay needs no wake-ups of its own.
void BlockFor(uint64_t us);
// Back to power-on state: blank screen, empty queue, no hook. For tests.
void Reset();

}  // namespace pc
