// What snapit2 and snapit3 do from their command line to the desktop; each
// program's main names its build.
#pragma once

#include "capture/frontend/frontend.h"
#include "platform/backends/x11/x11.h"

// What the program tells the desktop: its name, the selection and socket that
// keep it to one copy per display, and the keys the library's hook takes.
x11::Program SnapitDesktop(frontend::Build build);

int SnapitMain(frontend::Build build, int argc, char** argv);
