/*
 * Loads SDL at run time and fills a table of its functions, through which the rest of the window
 * code calls it. LoadSdlVideo makes the one attempt and remembers its outcome in a global that Sdl
 * then exposes. It takes no lock, so the first call has to finish before another thread uses
 * either function.
 */
#include "private/sdl_video.h"

#include <dlfcn.h>

namespace window {
namespace {

struct SdlVideoState {
    bool tried = false;
    bool loaded = false;
    std::string error;
    SdlVideo table;
};

SdlVideoState g_sdl_video;

// F is deduced from the table field, so each symbol is cast to the type SDL's own header declares
// for it. On failure the name goes to `missing` for the error message.
template <typename F>
bool Find(void* handle, const char* name, F& out, std::string& missing) {
    out = reinterpret_cast<F>(dlsym(handle, name));
    if (out == nullptr) missing = name;
    return out != nullptr;
}

bool Load(SdlVideo& t, std::string& error) {
    // Kept to the end of the process, as SDL's own threads may be.
    t.handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (t.handle == nullptr) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* why = dlerror();
        error = why ? why : "libSDL2-2.0.so.0 not found";
        return false;
    }
    std::string missing;
    // The chain stops at the first symbol not found, so `missing` names that one and the fields
    // after it stay null. An SDL too old to have one of these functions is refused here, before a
    // window is tried.
    const bool all =
        Find(t.handle, "SDL_SetHint", t.SetHint, missing) &&
        Find(t.handle, "SDL_GetError", t.GetError, missing) &&
        Find(t.handle, "SDL_InitSubSystem", t.InitSubSystem, missing) &&
        Find(t.handle, "SDL_QuitSubSystem", t.QuitSubSystem, missing) &&
        Find(t.handle, "SDL_CreateThread", t.CreateThread, missing) &&
        Find(t.handle, "SDL_WaitThread", t.WaitThread, missing) &&
        Find(t.handle, "SDL_GetDisplayUsableBounds", t.GetDisplayUsableBounds, missing) &&
        Find(t.handle, "SDL_CreateWindow", t.CreateWindow, missing) &&
        Find(t.handle, "SDL_DestroyWindow", t.DestroyWindow, missing) &&
        Find(t.handle, "SDL_SetWindowMinimumSize", t.SetWindowMinimumSize, missing) &&
        Find(t.handle, "SDL_SetWindowFullscreen", t.SetWindowFullscreen, missing) &&
        Find(t.handle, "SDL_CreateRenderer", t.CreateRenderer, missing) &&
        Find(t.handle, "SDL_DestroyRenderer", t.DestroyRenderer, missing) &&
        Find(t.handle, "SDL_GetRendererOutputSize", t.GetRendererOutputSize, missing) &&
        Find(t.handle, "SDL_SetRenderDrawColor", t.SetRenderDrawColor, missing) &&
        Find(t.handle, "SDL_RenderClear", t.RenderClear, missing) &&
        Find(t.handle, "SDL_RenderCopy", t.RenderCopy, missing) &&
        Find(t.handle, "SDL_RenderPresent", t.RenderPresent, missing) &&
        Find(t.handle, "SDL_CreateTexture", t.CreateTexture, missing) &&
        Find(t.handle, "SDL_DestroyTexture", t.DestroyTexture, missing) &&
        Find(t.handle, "SDL_UpdateTexture", t.UpdateTexture, missing) &&
        Find(t.handle, "SDL_RegisterEvents", t.RegisterEvents, missing) &&
        Find(t.handle, "SDL_PushEvent", t.PushEvent, missing) &&
        Find(t.handle, "SDL_PeepEvents", t.PeepEvents, missing) &&
        Find(t.handle, "SDL_PollEvent", t.PollEvent, missing) &&
        Find(t.handle, "SDL_WaitEvent", t.WaitEvent, missing) &&
        Find(t.handle, "SDL_WaitEventTimeout", t.WaitEventTimeout, missing) &&
        Find(t.handle, "SDL_StartTextInput", t.StartTextInput, missing);
    if (!all) error = "libSDL2-2.0.so.0 has no " + missing;
    return all;
}

}  // namespace

// A failed load is not tried again: later calls return the same result and the same reason. On
// success `error` is overwritten with an empty string.
bool LoadSdlVideo(std::string& error) {
    SdlVideoState& s = g_sdl_video;
    if (!s.tried) {
        s.tried = true;
        s.loaded = Load(s.table, s.error);
    }
    error = s.error;
    return s.loaded;
}

// Gives the table whatever the outcome of the load. Its pointers are null before LoadSdlVideo and
// some may be after a failure, so call through it only once that has returned true.
const SdlVideo& Sdl() {
    return g_sdl_video.table;
}

}  // namespace window
