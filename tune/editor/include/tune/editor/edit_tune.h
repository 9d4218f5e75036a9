// The tune editor reached from the main screen, in one of its modes.
#pragma once

#include "tune/core/edit_mode.h"

namespace tune {

void EditTune(EditMode mode);

// The editor as a program's start has it: grid, history.
void ResetEditorModules();

}  // namespace tune
