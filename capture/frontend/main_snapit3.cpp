// SNAPIT3: the front end for Windows 3.x, on the X11 desktop.
#include "snapit_main.h"

int main(int argc, char** argv) {
    return SnapitMain(frontend::Build::kSnapit3, argc, argv);
}
