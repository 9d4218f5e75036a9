// Compiled as part of the tune core's layer: the tune files sit above it,
// so their header is not on the include path and this must not compile.
#include "tune/files/tune_files.h"

int LayerProbeUp() {
    return 0;
}
