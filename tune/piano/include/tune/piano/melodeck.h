// The tune editor's program entry and its start-up settings.
#pragma once

#include <string>
#include <vector>

namespace piano {

// The whole program: start-up in its fixed order, the main loop, the end.
// args are the parameters after the program name. Returns the exit code.
int MelodeckMain(const std::vector<std::string>& args);

// From the installation block: octave and legato, the extra keys, the piano
// keys, a fresh tune, and the test of the notice (false when it fails; the
// caller then ends the run).
bool SettingsStep();

// The piano as a program's start has it: the key table empty, nothing held,
// no recovery copy open.
void ResetPianoModules();

}  // namespace piano
