// The main screen's loop: piano keys from the scan queue, commands from the
// BIOS keystrokes.
#pragma once

#include <cstdint>

namespace piano {

// Runs until End is answered with yes.
void PianoLoop();

// One step of the loop for a scan event taken from the queue.
void HandleScanEvent(uint8_t event);
// One step for an extended BIOS key; true when the user quits.
bool HandleCommandKey(uint8_t scan);

// "Really quit?" and, for an unsaved tune, "Save current tune?".
bool AskQuit();

void ToggleRecording();
void PlayBack();
void EraseTune();
void ShowVersionLine();

}  // namespace piano
