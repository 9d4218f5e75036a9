// SNAPIT2: the front end for Windows 2.x, on the X11 desktop.
#include <vector>

#include "capture/frontend/frontend.h"
#include "platform/backends/x11/x11.h"

int main() {
    // The keys the library's hook takes when they complete a trigger: on X
    // the desktop keeps them from the application that has the focus.
    std::vector<x11::TakenKey> keys = {
        {"KP_Subtract", true, true, false},
        {"BackSpace", true, false, true},
    };
    frontend::Prepare(frontend::Build::kSnapit2);
    return x11::RunProgram(frontend::ModuleOf(frontend::Build::kSnapit2), frontend::WinMain, keys);
}
