/*
 * Opens the SDL2 shared library at run time and looks up by name the functions the speaker calls;
 * calls through Sdl() are valid only after LoadSdl() has returned true.
 */
#include "sdl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace audio {

namespace {

struct SdlState {
    std::once_flag once;
    bool loaded = false;
    SdlLibrary library;
};

SdlState g_sdl;

// F is deduced from the table field, so the cast takes the signature declared in SDL.h.
template <typename F>
bool Find(void* handle, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(handle, name));
    return out != nullptr;
}

bool Load(SdlLibrary& l) {
    // Kept to the end of the process: SDL may have threads of its own.
    l.handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (l.handle == nullptr) {
        return false;
    }
    // Stops at the first missing symbol and leaves the later pointers null, so a partly filled
    // table counts as a failed load.
    return Find(l.handle, "SDL_SetHint", l.SetHint) &&
           Find(l.handle, "SDL_InitSubSystem", l.InitSubSystem) &&
           Find(l.handle, "SDL_QuitSubSystem", l.QuitSubSystem) &&
           Find(l.handle, "SDL_GetCurrentAudioDriver", l.GetCurrentAudioDriver) &&
           Find(l.handle, "SDL_OpenAudioDevice", l.OpenAudioDevice) &&
           Find(l.handle, "SDL_PauseAudioDevice", l.PauseAudioDevice) &&
           Find(l.handle, "SDL_CloseAudioDevice", l.CloseAudioDevice) &&
           Find(l.handle, "SDL_CreateThread", l.CreateThread) &&
           Find(l.handle, "SDL_WaitThread", l.WaitThread);
}

}  // namespace

bool LoadSdl() {
    // Concurrent callers wait here until the first has finished; a failed load is remembered too,
    // not tried again.
    std::call_once(g_sdl.once, [] { g_sdl.loaded = Load(g_sdl.library); });
    return g_sdl.loaded;
}

const SdlLibrary& Sdl() {
    return g_sdl.library;
}

}  // namespace audio
