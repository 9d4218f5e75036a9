// SDL, loaded when the speaker starts rather than linked: linked, its
// library and the fifty it needs are mapped before main, some 3 ms of every
// program's start, before the first screen.
#pragma once

#include <SDL.h>

namespace audio {

struct SdlLibrary {
    void* handle = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_GetCurrentAudioDriver) GetCurrentAudioDriver = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_CreateThread) CreateThread = nullptr;
    decltype(&SDL_WaitThread) WaitThread = nullptr;
};

// Loads SDL once per run (any thread); false when it is not installed, and
// then the speaker is silent. The table is filled once it returns true.
bool LoadSdl();
const SdlLibrary& Sdl();

}  // namespace audio
