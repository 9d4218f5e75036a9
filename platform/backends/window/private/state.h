// What the window's parts share: the program thread (machine, console), the
// window's thread (SDL events, drawing) and the signal watcher.
#pragma once

#include <SDL2/SDL.h>
#include <pthread.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "keyboard.h"
#include "platform/backends/window/font.h"
#include "platform/backends/window/raster.h"
#include "platform/pc/pc.h"
#include "sdl_video.h"

namespace window {

// The screen as the program last presented it, handed to the window's thread.
struct Snapshot {
    std::array<pc::Cell, pc::kRows * pc::kCols> cells{};
    pc::CursorState cursor;
    bool blink = true;
    bool monochrome = false;
    uint64_t serial = 0;  // moves on with every change
};

struct State {
    bool started = false;
    std::string title;
    Font font;

    // Program thread.
    std::atomic<uint64_t> input_us{0};  // when the window's thread last delivered a key
    std::atomic<uint64_t> breaks{0};
    std::atomic<bool> frame_pending{false};  // a frame event is on its way
    std::string stdout_copy;                 // shown on the screen, written out at the end
    bool stdout_redirected = false;
    bool stdin_redirected = false;

    std::mutex snapshot_mutex;
    Snapshot snapshot;

    // The window's thread: an SDL thread, so that what SDL keeps for each
    // thread goes with it.
    SDL_Thread* thread = nullptr;
    std::mutex ready_mutex;
    std::condition_variable ready_cv;
    bool ready = false;
    std::string error;         // why the window did not open
    uint32_t frame_event = 0;  // SDL user events: a new frame, the end
    uint32_t quit_event = 0;
    Keyboard keyboard;
    Raster raster;

    // Signal watcher. A plain thread: should Xlib end the process with
    // exit() (the display gone), no joinable std::thread may be left.
    pthread_t watcher{};
    bool watching = false;
    int wake[2] = {-1, -1};
    std::atomic<int> end_signal{0};

    std::atomic<uint64_t> presents{0};
    std::atomic<uint64_t> uploads{0};
    std::atomic<uint64_t> wakeups{0};
    std::atomic<int> scale{0};
};

extern State g_window;

// Our handler of SIGINT, SIGTERM and SIGHUP.
void OnSignal(int sig);
// A break as Ctrl+Break makes it (closing the window, a signal).
void Break();
// The window's thread: opens the window, then runs until the quit event.
int ScreenThread(void*);
// Wakes the window's thread to show the snapshot.
void PostFrame();

}  // namespace window
