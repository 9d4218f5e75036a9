// The editor's commands: the character keys that change the current note,
// and the extended keys (play, insert, delete, block marks, the movements).
// Every command that changes the tune clears the saved flag, so quitting
// offers the save.
#pragma once

#include <cstdint>

#include "tune/core/tune_data.h"

namespace tune {

// One character key, upper case (Esc is the loop's own).
void NoteCommand(uint8_t ch);
// One extended key by its scan code.
void ExtendedCommand(uint8_t scan);

// The single-note rules on their own, for tests and the transforms.
uint16_t Dotted(uint16_t duration);
uint16_t Triplet(uint16_t duration);
MuzNote Raised(MuzNote e);
MuzNote Flatted(MuzNote e);

}  // namespace tune
