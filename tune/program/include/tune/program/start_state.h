// What a start of MELODECK resets, in one place: every module of the tune
// editor back to its start value, so a second start in the same process
// (the tests, the key storms) begins where the first one did.
#pragma once

namespace melodeck {

// Every module's state to its start value, lowest layer first. The
// installation block is the program file's data and stays as it is; what a
// run changes of it (the colours of /BW) is put back when the run ends.
void ResetForStart();

}  // namespace melodeck
