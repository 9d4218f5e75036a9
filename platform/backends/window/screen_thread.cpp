// The window's own thread: every SDL video call is made here. It sleeps in
// SDL_WaitEvent until the program presents a frame or the user acts; only a
// held key's repeat or something blinking on the screen sets a timeout.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/backends/audio/audio.h"
#include "private/state.h"

namespace window {
namespace {

struct Shown {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    Snapshot shown;  // the window thread's copy
    bool quit = false;
    bool must_present = true;
    bool fullscreen = false;
};

uint64_t SteadyUs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// The time first: a program that sees the new interrupt sees its time too.
void Deliver(const pc::KeyEvent& e) {
    g_window.input_us = audio::NowUs();
    pc::DeliverKey(e);
}

// Closing the window is a break. Where the program handles breaks itself
// (its own handler for SIGINT), it gets the signal, as from Ctrl+C.
void CloseAsBreak() {
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    if (now.sa_handler != OnSignal && now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN)
        kill(getpid(), SIGINT);
    else
        Break();
}

void Fail(const std::string& what) {
    std::lock_guard<std::mutex> lock(g_window.ready_mutex);
    g_window.error = what + ": " + Sdl().GetError();
    g_window.ready = true;
    g_window.ready_cv.notify_all();
}

bool Open(Shown& s) {
    Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Sdl().SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    Sdl().SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (Sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Fail("cannot open a window");
        return false;
    }
    const int w = g_window.raster.width, h = g_window.raster.height;
    // The largest whole scale that fits the desktop, leaving room for the
    // window's frame.
    int scale = 1;
    SDL_Rect usable{};
    if (Sdl().GetDisplayUsableBounds(0, &usable) == 0)
        scale = std::max(1, std::min(usable.w / w, (usable.h - 48) / h));
    s.window =
        Sdl().CreateWindow(g_window.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                           w * scale, h * scale, SDL_WINDOW_RESIZABLE);
    if (!s.window) {
        Fail("cannot open a window");
        Sdl().QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    Sdl().SetWindowMinimumSize(s.window, w, h);
    s.renderer = Sdl().CreateRenderer(s.window, -1, 0);
    if (s.renderer)
        s.texture = Sdl().CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, w, h);
    g_window.frame_event = Sdl().RegisterEvents(2);
    if (!s.renderer || !s.texture || g_window.frame_event == static_cast<uint32_t>(-1)) {
        Fail("cannot draw in the window");
        if (s.renderer) Sdl().DestroyRenderer(s.renderer);
        Sdl().DestroyWindow(s.window);
        Sdl().QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    g_window.quit_event = g_window.frame_event + 1;
    Sdl().StartTextInput();
    std::lock_guard<std::mutex> lock(g_window.ready_mutex);
    g_window.ready = true;
    g_window.ready_cv.notify_all();
    return true;
}

// The video subsystem itself stays up to the end of the process: shutting
// it down unloads the X libraries, and what they keep for the process
// would then show as lost.
void Close(Shown& s) {
    Sdl().DestroyTexture(s.texture);
    Sdl().DestroyRenderer(s.renderer);
    Sdl().DestroyWindow(s.window);
}

// The text that came with a key press: SDL queues it right after the key.
std::string TextAfterKey() {
    SDL_Event next;
    if (Sdl().PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 ||
        next.type != SDL_TEXTINPUT)
        return {};
    Sdl().PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    return next.text.text;
}

void OnKeyDown(Shown& s, const SDL_KeyboardEvent& key) {
    const std::string text = TextAfterKey();
    if (key.repeat) return;  // the PC's own typematic repeats held keys
    switch (Press(g_window.keyboard, key.keysym.scancode, text, SteadyUs(), Deliver)) {
        case PressResult::kKey: break;
        case PressResult::kBreak: Break(); break;
        case PressResult::kFullScreen:
            s.fullscreen = !s.fullscreen;
            Sdl().SetWindowFullscreen(s.window, s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            s.must_present = true;
            break;
    }
}

void Handle(Shown& s, const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: CloseAsBreak(); return;
        case SDL_KEYDOWN: OnKeyDown(s, e.key); return;
        case SDL_KEYUP: Release(g_window.keyboard, e.key.keysym.scancode, Deliver); return;
        case SDL_TEXTINPUT: TextAlone(e.text.text, Deliver); return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: CloseAsBreak(); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: ReleaseAll(g_window.keyboard, Deliver); break;
                default: s.must_present = true;  // resized, shown, exposed
            }
            return;
        default:
            if (e.type == g_window.quit_event) s.quit = true;
            return;
    }
}

// The newest snapshot, if the program presented one since the last look.
bool TakeSnapshot(Shown& s) {
    g_window.frame_pending = false;
    std::lock_guard<std::mutex> lock(g_window.snapshot_mutex);
    if (g_window.snapshot.serial == s.shown.serial) return false;
    s.shown = g_window.snapshot;
    return true;
}

Screen Looked(const Snapshot& shot) {
    Screen screen;
    screen.cells = shot.cells.data();
    screen.cursor = shot.cursor;
    screen.blink = shot.blink;
    screen.monochrome = shot.monochrome;
    return screen;
}

// Draws the cells that changed, uploads them in one texture update and
// presents the picture, centred at the largest whole scale that fits.
void Show(Shown& s, uint64_t now_us) {
    Raster& r = g_window.raster;
    const Rows rows = Draw(r, g_window.font, Looked(s.shown), PhaseAt(now_us));
    if (rows.first < rows.last) {
        const SDL_Rect band{0, rows.first, r.width, rows.last - rows.first};
        Sdl().UpdateTexture(s.texture, &band,
                            &r.pixels[static_cast<std::size_t>(rows.first) * r.width], r.width * 4);
        g_window.uploads.fetch_add(1);
        s.must_present = true;
    }
    if (!s.must_present) return;
    s.must_present = false;
    int w = 0, h = 0;
    Sdl().GetRendererOutputSize(s.renderer, &w, &h);
    const int scale = ScaleFor(r, w, h);
    g_window.scale = scale;
    const SDL_Rect to{(w - r.width * scale) / 2, (h - r.height * scale) / 2, r.width * scale,
                      r.height * scale};
    Sdl().SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    Sdl().RenderClear(s.renderer);
    Sdl().RenderCopy(s.renderer, s.texture, nullptr, &to);
    Sdl().RenderPresent(s.renderer);
    g_window.presents.fetch_add(1);
}

uint64_t NextWake(const Shown& s, uint64_t now_us) {
    uint64_t at = Deadline(g_window.keyboard);
    if (Blinks(Looked(s.shown))) at = std::min(at, NextPhaseChange(now_us));
    return at;
}

}  // namespace

int ScreenThread(void*) {
    Shown s;
    if (!Open(s)) return 1;
    while (!s.quit) {
        uint64_t now = SteadyUs();
        const uint64_t wake = NextWake(s, now);
        SDL_Event e;
        int got = 0;
        if (wake == UINT64_MAX) {
            got = Sdl().WaitEvent(&e);
        } else {
            const uint64_t ms = wake > now ? (wake - now + 999) / 1000 : 0;
            got = Sdl().WaitEventTimeout(&e, static_cast<int>(std::min<uint64_t>(ms, 60000)));
        }
        g_window.wakeups.fetch_add(1);
        if (got) {
            Handle(s, e);
            while (!s.quit && Sdl().PollEvent(&e)) Handle(s, e);
        }
        now = SteadyUs();
        Tick(g_window.keyboard, now, Deliver);
        TakeSnapshot(s);
        if (!s.quit) Show(s, now);
    }
    ReleaseAll(g_window.keyboard, Deliver);
    Close(s);
    return 0;
}

void PostFrame() {
    if (g_window.frame_pending.exchange(true)) return;
    SDL_Event e{};
    e.type = g_window.frame_event;
    Sdl().PushEvent(&e);
}

}  // namespace window
