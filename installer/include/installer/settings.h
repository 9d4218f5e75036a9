// The four edited fields of the installation block, read from the piece in
// the buffer and written back into the executable in place.
#pragma once

#include <cstdint>
#include <string>

#include "installer/installer_state.h"

namespace installer {

// The fields at their distances from the version field, little-endian.
Settings SettingsAt(const uint8_t* version_field);
void PutSettings(uint8_t* version_field, const Settings& settings);

// From the buffer into the state.
void ReadSettings();

// The piece is written back where it was read, unchanged except for the
// four fields; the file keeps its size. Returns 0, or the DOS code of what
// went wrong, with `problem` the whole error line (then nothing was changed
// unless the write itself broke off); it fits kMessageRoom. The target is
// closed either way.
uint16_t WriteSettings(std::string& problem);

}  // namespace installer
