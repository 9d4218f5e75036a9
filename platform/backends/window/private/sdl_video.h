// SDL's video, loaded when a window is asked for rather than linked: linked,
// SDL and the fifty libraries it needs are mapped before main, some 3 ms of
// every start of every DOS program, window or not.
#pragma once

#include <SDL2/SDL.h>

#include <string>

namespace window {

struct SdlVideo {
    void* handle = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_CreateThread) CreateThread = nullptr;
    decltype(&SDL_WaitThread) WaitThread = nullptr;
    decltype(&SDL_GetDisplayUsableBounds) GetDisplayUsableBounds = nullptr;
    decltype(&SDL_CreateWindow) CreateWindow = nullptr;
    decltype(&SDL_DestroyWindow) DestroyWindow = nullptr;
    decltype(&SDL_SetWindowMinimumSize) SetWindowMinimumSize = nullptr;
    decltype(&SDL_SetWindowFullscreen) SetWindowFullscreen = nullptr;
    decltype(&SDL_CreateRenderer) CreateRenderer = nullptr;
    decltype(&SDL_DestroyRenderer) DestroyRenderer = nullptr;
    decltype(&SDL_GetRendererOutputSize) GetRendererOutputSize = nullptr;
    decltype(&SDL_SetRenderDrawColor) SetRenderDrawColor = nullptr;
    decltype(&SDL_RenderClear) RenderClear = nullptr;
    decltype(&SDL_RenderCopy) RenderCopy = nullptr;
    decltype(&SDL_RenderPresent) RenderPresent = nullptr;
    decltype(&SDL_CreateTexture) CreateTexture = nullptr;
    decltype(&SDL_DestroyTexture) DestroyTexture = nullptr;
    decltype(&SDL_UpdateTexture) UpdateTexture = nullptr;
    decltype(&SDL_RegisterEvents) RegisterEvents = nullptr;
    decltype(&SDL_PushEvent) PushEvent = nullptr;
    decltype(&SDL_PeepEvents) PeepEvents = nullptr;
    decltype(&SDL_PollEvent) PollEvent = nullptr;
    decltype(&SDL_WaitEvent) WaitEvent = nullptr;
    decltype(&SDL_WaitEventTimeout) WaitEventTimeout = nullptr;
    decltype(&SDL_StartTextInput) StartTextInput = nullptr;
};

// Loads SDL once per run, from the program's thread before the window's
// starts; false with the reason when it is not installed or too old.
bool LoadSdlVideo(std::string& error);
// The table LoadSdlVideo filled.
const SdlVideo& Sdl();

}  // namespace window
