// SNAPIT3: the front end for Windows 3.x, on the X11 desktop.
#include "capture/frontend/frontend.h"
#include "platform/backends/x11/x11.h"

int main() {
    frontend::Prepare(frontend::Build::kSnapit3);
    return x11::RunProgram(frontend::ModuleOf(frontend::Build::kSnapit3), frontend::WinMain);
}
