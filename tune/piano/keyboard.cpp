/*
 * Turns raw scan bytes into press and release events that pass from the keyboard interrupt to the
 * main loop through a ring buffer. The hook advances the tail and the main loop moves the head
 * with interrupts off. The held-key stack is separate: the hook never touches it, so its functions
 * need no such guard.
 */
#include "keyboard.h"

#include "piano_state.h"
#include "platform/pc/pc.h"
#include "platform/pc/scan_codes.h"

namespace piano {

void KeyboardHook() {
    State& s = S();
    uint8_t byte = pc::ReadKeyboardPort();
    uint8_t k = static_cast<uint8_t>(byte & ~pc::kScanRelease);
    uint8_t event;
    if (byte & pc::kScanRelease) {
        if (!s.key_down[k]) return;
        s.key_down[k] = false;
        event = static_cast<uint8_t>(k | pc::kScanRelease);
    } else {
        if (s.key_down[k]) return;
        s.key_down[k] = true;
        event = k;
    }
    // Wraps from 127 to 0. A tail that caught up with the head would read as an empty queue.
    uint8_t next = static_cast<uint8_t>((s.tail + 1) % kQueueSize);
    if (next == s.head) return;  // full: the event is lost
    s.queue[s.tail] = event;
    s.tail = next;
}

bool ScanEventWaiting() {
    pc::DisableInterrupts();
    bool waiting = S().head != S().tail;
    pc::EnableInterrupts();
    return waiting;
}

bool TakeScanEvent(uint8_t& event) {
    State& s = S();
    pc::DisableInterrupts();
    bool waiting = s.head != s.tail;
    if (waiting) {
        event = s.queue[s.head];
        s.head = static_cast<uint8_t>((s.head + 1) % kQueueSize);
    }
    pc::EnableInterrupts();
    return waiting;
}

void PushHeldKey(uint8_t scan) {
    State& s = S();
    if (s.held_count == kHeldSlots) {
        // The oldest key drops out of slot 1 and the rest move down; held[63] exists because slot
        // 0 is unused.
        for (int i = 1; i < kHeldSlots; ++i) s.held[i] = s.held[i + 1];
        s.held[kHeldSlots] = scan;
        return;
    }
    s.held[++s.held_count] = scan;
}

void RemoveHeldKey(uint8_t scan) {
    State& s = S();
    for (int i = 1; i <= s.held_count; ++i) {
        if (s.held[i] != scan) continue;
        // Closing the gap keeps press order: with 30, 31 and 32 held, removing 30 makes 31 the
        // oldest.
        for (int j = i; j < s.held_count; ++j) s.held[j] = s.held[j + 1];
        --s.held_count;
        return;
    }
}

void ClearKeysDown() {
    pc::DisableInterrupts();
    for (bool& down : S().key_down) down = false;
    pc::EnableInterrupts();
}

uint8_t OldestHeldKey() {
    return S().held_count > 0 ? S().held[1] : 0;
}
int HeldKeyCount() {
    return S().held_count;
}

void ResetKeys() {
    State& s = S();
    pc::DisableInterrupts();
    s.head = s.tail;
    pc::EnableInterrupts();
    s.held_count = 0;
}

}  // namespace piano
