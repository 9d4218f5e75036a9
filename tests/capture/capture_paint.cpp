// A test window for the capture tests: covers the screen with vertical bands
// of the colours given (RRGGBB each), full-screen under a window manager,
// takes the keyboard focus, repaints
// whatever is uncovered, prints "ready" once the bands are on the screen and
// appends the name of every key it receives to the file given first.
//   capture_paint KEYS_FILE RRGGBB...
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: capture_paint KEYS_FILE RRGGBB...\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    FILE* keys = std::fopen(argv[1], "a");
    if (!keys) return 1;
    const int screen = DefaultScreen(d);
    const int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
    std::vector<unsigned long> colours;
    for (int i = 2; i < argc; ++i) colours.push_back(std::strtoul(argv[i], nullptr, 16));
    XSetWindowAttributes a{};
    a.event_mask = ExposureMask | KeyPressMask | StructureNotifyMask;
    const Window win = XCreateWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(w),
                                     static_cast<unsigned>(h), 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWEventMask, &a);
    XStoreName(d, win, "capture_paint");
    // Under a window manager: the whole screen, no frame.
    const Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(d, win, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&fullscreen), 1);
    XMapWindow(d, win);
    const GC gc = XCreateGC(d, win, 0, nullptr);
    bool ready = false;
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == MapNotify) XSetInputFocus(d, win, RevertToPointerRoot, CurrentTime);
        if (ev.type == Expose && ev.xexpose.count == 0) {
            const int n = static_cast<int>(colours.size());
            for (int i = 0; i < n; ++i) {
                XSetForeground(d, gc, colours[static_cast<std::size_t>(i)]);
                XFillRectangle(d, win, gc, i * w / n, 0,
                               static_cast<unsigned>((i + 1) * w / n - i * w / n),
                               static_cast<unsigned>(h));
            }
            XSync(d, False);
            if (!ready) {
                ready = true;
                std::printf("ready\n");
                std::fflush(stdout);
            }
        }
        if (ev.type == KeyPress) {
            const KeySym ks = XLookupKeysym(&ev.xkey, 0);
            const char* name = XKeysymToString(ks);
            std::fprintf(keys, "%s\n", name ? name : "?");
            std::fflush(keys);
        }
    }
}
