// The installer's keyboard hook and the key capture that uses it: the scan
// code of the next key press, whatever key it is (Shift included), while a
// block moves inside the empty key of the drawing.
#pragma once

#include <cstdint>

namespace installer {

// Time per step of the moving block.
constexpr uint32_t kCaptureStepMs = 110;
constexpr int kCaptureFirstCol = 6;

// On every keyboard interrupt: the controller's byte becomes the last scan
// byte, unless that holds a press not yet taken; the keystroke goes on to
// the normal keyboard input.
void KeyboardHook();

// One step of the moving block: blanks at (row, 6..8), the block at 6 + phase.
void PaintCaptureStep(int row, int phase);

// Waits for a key press and returns its scan code; releases are ignored.
uint8_t CaptureKey(int row);

}  // namespace installer
