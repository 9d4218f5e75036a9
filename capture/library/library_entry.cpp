// The entry of one library build: at load it hands Windows the library's
// entry point, which keeps the instance handle and the build.
#include <cstring>

#include "capture/library/library.h"
#include "platform/win16/backend.h"

namespace {

// The module description, as the library's header carries it.
[[gnu::used]] const char kDescription[] =
    "Zentrope Windows Capture 3.6.0 - by the Zentrope utilities team";

win16::BOOL Entry(win16::HINSTANCE instance) {
    const bool kest3 = std::strcmp(CAPTURE_MODULE, "KEST3DLL") == 0;
    return capture::LibMain(instance, kest3 ? capture::Build::kKest3Dll : capture::Build::kKestDll);
}

[[gnu::constructor]] void Load() {
    win16::AddLibraryEntry(CAPTURE_MODULE, Entry);
}

}  // namespace
