// What sounds and what is timed on the main screen: changing notes,
// stopping a recording, the octave figure and the status cells.
#pragma once

#include <cstdint>

namespace piano {

// Ends the note or silence in progress (recording it when recording is on
// and it is not the silence before an empty tune's first entry) and starts
// the next: key 0 is silence, else the key's note in `octave`.
void ChangeNote(uint8_t key, uint8_t octave);

// Records what is in progress and stops recording.
void StopRecording();

// Moves the current octave by `step` and shows it.
void ShowOctave(int step);

// Status cells of the main screen, lit while active.
enum class StatusCell { kRec, kPlay, kErase, kLegato };
void ShowStatusCell(StatusCell cell, bool active);

// A key's three label cells in the colour (none for a key off the screen).
void ColourKeyLabel(uint8_t key, uint8_t colour);

}  // namespace piano
