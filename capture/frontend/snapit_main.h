// What snapit2 and snapit3 do from their command line to the desktop; each
// program's main names its build.
#pragma once

#include "capture/frontend/frontend.h"

int SnapitMain(frontend::Build build, int argc, char** argv);
