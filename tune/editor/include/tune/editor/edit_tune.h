// The tune editor reached from the main screen: mode 0 edits the tune, mode
// 1 saves the whole tune, mode 2 loads a tune.
#pragma once

namespace tune {

void EditTune(int mode);

// The editor as a program's start has it: grid, history.
void ResetEditorModules();

}  // namespace tune
