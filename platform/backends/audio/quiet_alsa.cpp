#include "quiet_alsa.h"

#include <dlfcn.h>

namespace audio {

namespace {

// alsa-lib's snd_lib_error_handler_t.
using ErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                              const char* fmt, ...);
using SetHandler = int (*)(ErrorHandler handler);

void Drop(const char*, int, const char*, int, const char*, ...) {}

struct QuietState {
    void* library = nullptr;
    SetHandler set = nullptr;
};

QuietState& Quiet() {
    static QuietState state;
    return state;
}

}  // namespace

void QuietAlsa() {
    QuietState& q = Quiet();
    if (q.library != nullptr) {
        return;
    }
    // The same library SDL loads, so the handler is the one it will use.
    q.library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (q.library == nullptr) {
        return;  // no ALSA, nothing to quieten
    }
    q.set = reinterpret_cast<SetHandler>(dlsym(q.library, "snd_lib_error_set_handler"));
    if (q.set != nullptr) {
        q.set(Drop);
    }
}

void RestoreAlsa() {
    QuietState& q = Quiet();
    if (q.library == nullptr) {
        return;
    }
    if (q.set != nullptr) {
        q.set(nullptr);
    }
    dlclose(q.library);
    q = QuietState{};
}

}  // namespace audio
