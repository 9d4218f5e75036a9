// SNAPIT2: the front end for Windows 2.x, on the X11 desktop.
#include "capture/frontend/frontend.h"
#include "platform/backends/x11/x11.h"

int main() {
    frontend::Prepare(frontend::Build::kSnapit2);
    return x11::RunProgram(frontend::ModuleOf(frontend::Build::kSnapit2), frontend::WinMain);
}
