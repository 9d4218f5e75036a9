// Compiled as part of the tune core's layer: its own headers and the ones
// below it are there.
#include "platform/dos/dos.h"
#include "tune/core/tune_state.h"

int LayerProbeDown() {
    return tune::Tune().NoteCount;
}
