// Key presses and releases by scan code: the hook on the keyboard interrupt,
// the scan queue it fills, and the stack of piano keys held down.
#pragma once

#include <cstdint>

namespace piano {

// Runs at interrupt time for every scan byte: drops releases of keys that
// are up and presses of keys already down (the keyboard's own repeats), and
// queues the rest (a release as code | 0x80) while there is room.
void KeyboardHook();

// The main loop's side of the queue; each call runs with interrupts off.
bool ScanEventWaiting();
bool TakeScanEvent(uint8_t& event);

// Held-key stack: slot 1 is the oldest held key.
void PushHeldKey(uint8_t scan);
void RemoveHeldKey(uint8_t scan);
uint8_t OldestHeldKey();  // 0 when none is held
int HeldKeyCount();

// Forgets the keys: the scan queue and the held-key stack. The tone is left
// as it is. The key-down table stays: a key still down when its press was
// forgotten stays silent until it has come up, as its repeats (presses of a
// key that is down) are dropped and its release finds no note to end.
void ResetKeys();
// Every key counts as up again (the keyboard's "all keys up").
void ClearKeysDown();

}  // namespace piano
