// SNAPIT2: the front end for Windows 2.x, on the X11 desktop.
#include "snapit_main.h"

int main(int argc, char** argv) {
    return SnapitMain(frontend::Build::kSnapit2, argc, argv);
}
