// snapit3 on a desktop under a window manager, timed as the user waits:
// from the trigger keys to the Save-as dialog shown with the keyboard, and
// from Return to the picture on the disk, with 10, 300 and 2,000 windows
// open (ten programs' windows, the rest their child windows). Keys go in
// through XTest, as a keyboard's would.
//   xvfb-run -s "-screen 0 640x480x24" build/bench/capture_desktop_bench
// (it starts openbox when no window manager runs).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/scratch_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// State shared by the helpers and both benchmarks. main fills in the connection, atoms, child
// processes and folder before a benchmark runs; OpenWindows then replaces the window list for each
// window count.
struct Bench {
    Display* display = nullptr;
    Window root = 0;
    Atom active = 0;
    // Stays -1 when a window manager was already running, so the Stop calls at the end leave that
    // one alone.
    pid_t window_manager = -1;
    pid_t snapit = -1;
    std::string folder;
    std::vector<Window> windows;  // the programs' windows; children go with them
    // Not reset between window counts, so a typed name is not used twice in the folder.
    int shots = 0;
};
Bench g;

// Runs a program found through PATH and returns its process id at once. An empty cwd keeps the
// current folder. If the program cannot be started, the child exits with 127 and the caller
// notices only because its wait runs out.
pid_t Start(const std::vector<std::string>& argv, const std::string& cwd) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit, not exit: the child must not run the exit handlers or flush the stdio buffers it
    // copied from the parent.
    _exit(127);
}

// The median of the iterations' times, shown beside the mean.
void ReportMedian(benchmark::State& state, std::vector<double> times) {
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    // An even count has no middle value, so the two nearest are averaged: for 20 times, those at 9
    // and 10.
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    state.counters["median_ms"] = median * 1000;
}

// Ends a child and reaps it, waiting as long as it takes to exit. The id becomes -1, which makes a
// second call do nothing.
void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Asks for a single unit of the property, enough to tell whether it holds anything. A missing
// property also returns Success, so the count decides.
bool HasProperty(Window w, const char* name) {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    const bool found =
        XGetWindowProperty(g.display, w, XInternAtom(g.display, name, False), 0, 1, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        count > 0;
    if (data) XFree(data);
    return found;
}

// Waits up to ten seconds for ready().
template <typename F>
bool WaitFor(F ready) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        if (ready()) return true;
        poll(nullptr, 0, 1);
    }
    return false;
}

// The title of the window that the root's active-window property points to. The result is empty
// when there is no such window, it has no title, or it went between the two requests; main's error
// handler lets that last case pass.
std::string ActiveName() {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(g.display, g.root, g.active, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        count == 1) {
        // Xlib hands back 32-bit property items as longs, the size of a Window, so the data can be
        // read as one directly.
        const Window w = *reinterpret_cast<Window*>(data);
        char* text = nullptr;
        if (w && XFetchName(g.display, w, &text) && text) {
            name = text;
            XFree(text);
        }
    }
    if (data) XFree(data);
    return name;
}

// Waits for the window manager to give the keyboard to a window of that
// name (it says so on the root window).
bool WaitActive(const std::string& name) {
    // Looked at first, because a window that is already active causes no further property change
    // to wait for.
    if (ActiveName() == name) return true;
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        while (XPending(g.display)) {
            XEvent ev;
            XNextEvent(g.display, &ev);
            // The event only says that something changed; the name is read afresh, so old events
            // left in the queue cannot give a false match.
            if (ev.type == PropertyNotify && ev.xproperty.atom == g.active && ActiveName() == name)
                return true;
        }
        pollfd p = {ConnectionNumber(g.display), POLLIN, 0};
        // Wakes as soon as the server sends something; the 10 ms limit keeps the deadline checked
        // on a quiet connection.
        poll(&p, 1, 10);
    }
    return false;
}

// Queues one key event without delay; the caller must flush or sync. Only the key itself is sent,
// without Shift, so this suits plain characters.
void Key(KeySym ks, bool down) {
    XTestFakeKeyEvent(g.display, XKeysymToKeycode(g.display, ks), down, CurrentTime);
}
void Tap(KeySym ks) {
    Key(ks, true);
    Key(ks, false);
}
// The modifiers are released again here, or they would change the keys typed into the dialog next.
void Trigger() {
    Key(XK_Control_L, true);
    Key(XK_Alt_L, true);
    Tap(XK_KP_Subtract);
    Key(XK_Alt_L, false);
    Key(XK_Control_L, false);
    XFlush(g.display);
}

// The programs' windows: ten top-level windows, one covering the screen,
// with child windows to make up the count.
void OpenWindows(int count) {
    // Destroying a top-level window destroys its children too, so only the top-level ones are kept
    // in the list.
    for (Window w : g.windows) XDestroyWindow(g.display, w);
    g.windows.clear();
    const int programs = std::min(count, 10);
    const int screen = DefaultScreen(g.display);
    const int sw = DisplayWidth(g.display, screen), sh = DisplayHeight(g.display, screen);
    for (int i = 0; i < programs; ++i) {
        XSetWindowAttributes a{};
        a.background_pixel = 0x404080u + 0x101010u * static_cast<unsigned>(i);
        const int w = i == 0 ? sw : 200, h = i == 0 ? sh : 150;
        const Window top = XCreateWindow(
            g.display, g.root, 40 * i, 30 * i, static_cast<unsigned>(w), static_cast<unsigned>(h),
            0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &a);
        XStoreName(g.display, top, ("program " + std::to_string(i)).c_str());
        g.windows.push_back(top);
    }
    // The children: small tiles, as toolkits make for their widgets.
    for (int i = programs; i < count; ++i) {
        const Window parent = g.windows[static_cast<std::size_t>(i % programs)];
        XSetWindowAttributes a{};
        a.background_pixel = 0xC0C0C0u - 0x080808u * static_cast<unsigned>(i % 8);
        // Tiles run in rows inside the parent and wrap at its edges. With 2,000 windows the last
        // tile is 199: 199 * 12 = 2388, so x = 2388 % 190 = 108 and y = 12 * 12 % 140 = 4.
        const int tile = i / programs;
        const Window child =
            XCreateWindow(g.display, parent, (tile * 12) % 190, (tile * 12 / 190) * 12 % 140, 10,
                          10, 0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &a);
        XMapWindow(g.display, child);
    }
    // The parents are mapped last, so each appears with its children already in place.
    for (Window w : g.windows) XMapWindow(g.display, w);
    XSync(g.display, False);
}

bool Viewable(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(g.display, w, &a) && a.map_state == IsViewable;
}

// The wait comes first because X refuses the focus to a window that is not viewable yet. The last
// wait lets the window manager report the change before a trigger is timed.
void FocusTheDesktop() {
    WaitFor([] { return Viewable(g.windows.front()); });
    XSetInputFocus(g.display, g.windows.front(), RevertToPointerRoot, CurrentTime);
    XSync(g.display, False);
    WaitActive("program 0");
}

// Cancel, from the name field.
bool Cancel() {
    // Relies on the dialog's tab order: three Tabs from the name field reach the button that Space
    // presses.
    Tap(XK_Tab);
    Tap(XK_Tab);
    Tap(XK_Tab);
    Tap(XK_space);
    XFlush(g.display);
    return WaitFor([] { return ActiveName() != "Zentrope Windows Capture"; });
}

// Only the span from the trigger to the active dialog is reported; focusing the desktop and
// cancelling fall outside the manual time.
void BM_TriggerToDialog(benchmark::State& state) {
    OpenWindows(static_cast<int>(state.range(0)));
    std::vector<double> times;
    for (auto _ : state) {
        FocusTheDesktop();
        const auto t0 = Clock::now();
        Trigger();
        if (!WaitActive("Zentrope Windows Capture")) {
            state.SkipWithError("no dialog");
            return;
        }
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        state.SetIterationTime(times.back());
        if (!Cancel()) {
            state.SkipWithError("Cancel left the dialog up");
            return;
        }
    }
    ReportMedian(state, times);
}

// Waits until the file of that name has been closed after writing.
bool WaitWritten(int watch_fd, const std::string& name) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    char buf[4096];
    while (Clock::now() < end) {
        pollfd p = {watch_fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        // One read may return several events, each followed by a name of e->len bytes. A failed
        // read gives -1 and skips the loop.
        const ssize_t n = read(watch_fd, buf, sizeof buf);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            // Moves on before the checks below, so that their continue cannot stay on the same
            // event.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (!(e->mask & IN_CLOSE_WRITE) || e->len == 0 || name != e->name) continue;
            struct stat st {};
            // The first close is the dialog's test that the name can be made.
            if (stat((g.folder + "/" + name).c_str(), &st) == 0 && st.st_size > 0) return true;
        }
    }
    return false;
}

// The folder is watched before any key is sent, so no close is missed. Failures break out instead
// of returning, so the watch is still closed.
void BM_ReturnToFile(benchmark::State& state) {
    OpenWindows(static_cast<int>(state.range(0)));
    std::vector<double> times;
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, g.folder.c_str(), IN_CLOSE_WRITE);
    for (auto _ : state) {
        FocusTheDesktop();
        Trigger();
        if (!WaitActive("Zentrope Windows Capture")) {
            state.SkipWithError("no dialog");
            break;
        }
        // A new name each time, typed over the one proposed.
        const std::string name = "s" + std::to_string(++g.shots);
        // Letter and digit keysyms are consecutive like their characters: 's' is XK_a + 18, '1' is
        // XK_0 + 1.
        for (char ch : name) Tap(ch >= 'a' ? XK_a + (ch - 'a') : XK_0 + (ch - '0'));
        // The server has taken in the whole name before the clock starts, which leaves only Return
        // to be timed.
        XSync(g.display, False);
        std::string stored = name;
        // The file appears in upper case with an extension, and the comparison is exact: typed s7
        // is awaited as S7.GX2.
        for (char& ch : stored)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        stored += ".GX2";
        const auto t0 = Clock::now();
        Tap(XK_Return);
        XFlush(g.display);
        if (!WaitWritten(watch, stored)) {
            state.SkipWithError("no picture written");
            break;
        }
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        state.SetIterationTime(times.back());
        // Outside the timed span: the dialog must give up the keyboard before the next round
        // starts.
        WaitFor([] { return ActiveName() != "Zentrope Windows Capture"; });
    }
    close(watch);
    ReportMedian(state, times);
}

// With manual time, the library counts only what SetIterationTime reports. The iteration count is
// fixed, so each window count gets 20 samples.
BENCHMARK(BM_TriggerToDialog)
    ->Arg(10)
    ->Arg(300)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_ReturnToFile)
    ->Arg(10)
    ->Arg(300)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    g.display = XOpenDisplay(nullptr);
    int event, error, major, minor;
    if (!g.display || !XTestQueryExtension(g.display, &event, &error, &major, &minor)) {
        std::fprintf(stderr,
                     "capture_desktop_bench needs an X server with XTest: xvfb-run -s \"-screen 0 "
                     "640x480x24\" %s\n",
                     argv[0]);
        return 1;
    }
    // A window that went meanwhile is no reason to stop.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    g.root = DefaultRootWindow(g.display);
    g.active = XInternAtom(g.display, "_NET_ACTIVE_WINDOW", False);
    // WaitActive depends on this: without it the server sends no PropertyNotify for the root
    // window.
    XSelectInput(g.display, g.root, PropertyChangeMask);
    // Window managers following the EWMH convention set this property on the root, so its absence
    // means one has to be started.
    if (!HasProperty(g.root, "_NET_SUPPORTING_WM_CHECK")) {
        g.window_manager = Start({"openbox", "--sm-disable"}, "");
        if (!WaitFor([] { return HasProperty(g.root, "_NET_WORKAREA"); })) {
            std::fprintf(stderr, "capture_desktop_bench: openbox did not start\n");
            return 1;
        }
    }
    g.folder = bench::ScratchFolder("capture-desktop-bench");
    // Started in the scratch folder, the same one BM_ReturnToFile watches for pictures.
    g.snapit = Start({SNAPIT3_PATH}, g.folder);
    // The About box first: Return closes it.
    if (!WaitActive("SNAPIT3")) {
        std::fprintf(stderr, "capture_desktop_bench: snapit3 showed no About box\n");
        Stop(g.snapit);
        Stop(g.window_manager);
        return 1;
    }
    Tap(XK_Return);
    XFlush(g.display);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Stop(g.snapit);
    Stop(g.window_manager);
    XCloseDisplay(g.display);
    return 0;
}
