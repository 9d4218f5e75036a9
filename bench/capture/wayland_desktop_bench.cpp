// snapit3 on a Wayland desktop (headless sway), timed as the user waits:
// from the compositor's bound key to the Save-as dialog shown with the
// keyboard (through XWayland), and from Return to the picture on the disk.
// The bound key goes in through wtype; the dialog's keys through xdotool
// run by the compositor, as in the end-to-end test. Run as root (sway runs
// as the tests' user, scripts/deps.sh test makes it) or as a user:
//   build/bench/wayland_desktop_bench
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::Quote;
using test_support::Shell;

constexpr char kDialog[] = "Zentrope Windows Capture";

struct Bench {
    test_support::WaylandSession session;
    std::string program, out;
    Display* display = nullptr;  // XWayland's, where the dialogs are
    Window root = 0;
    Atom active = 0;
    int xi_opcode = 0;
    int shots = 0;
};
Bench* g = nullptr;

void ReportMedian(benchmark::State& state, std::vector<double> times) {
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    state.counters["median_ms"] = median * 1000;
}

std::string Snapit(const std::string& args) {
    return "env LD_LIBRARY_PATH=" + g->program + " " + g->program + "/snapit3 " + args;
}

// A command run by the compositor, as its user, in its session.
void SwayExec(const std::string& command) {
    Shell(g->session.Env() + " SWAYSOCK=$(ls " + Quote(g->session.runtime_dir()) +
          "/sway-ipc.*.sock) swaymsg " + Quote("exec " + command) + " >/dev/null 2>&1");
}

// xdotool run by the compositor, so that its keys reach the X window with
// the keyboard; returns once it has typed them all.
void XKeys(const std::string& args) {
    const std::string done = g->session.Path("xkeys.done");
    std::remove(done.c_str());
    SwayExec("\"xdotool " + args + " && touch " + done + "\"");
    test_support::WaitFor([&] { return test_support::Exists(done); });
}

std::string ActiveName() {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(g->display, g->root, g->active, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        count == 1) {
        const Window w = *reinterpret_cast<Window*>(data);
        char* text = nullptr;
        if (w && XFetchName(g->display, w, &text) && text) {
            name = text;
            XFree(text);
        }
    }
    if (data) XFree(data);
    return name;
}

// Waits until the compositor's window manager for X says that window (or,
// with `is` false, no longer that one) has the keyboard.
bool WaitActive(const std::string& name, bool is = true) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        while (XPending(g->display)) {
            XEvent ev;
            XNextEvent(g->display, &ev);
        }
        if ((ActiveName() == name) == is) return true;
        pollfd p = {ConnectionNumber(g->display), POLLIN, 0};
        poll(&p, 1, 1);
    }
    return false;
}

// The time a key reaches the X server (any client's), if one does within
// two seconds.
bool WaitKey(Clock::time_point& when) {
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < end) {
        while (XPending(g->display)) {
            XEvent ev;
            XNextEvent(g->display, &ev);
            if (ev.type == GenericEvent && ev.xcookie.extension == g->xi_opcode &&
                ev.xcookie.evtype == XI_RawKeyPress) {
                when = Clock::now();
                return true;
            }
        }
        pollfd p = {ConnectionNumber(g->display), POLLIN, 0};
        poll(&p, 1, 1);
    }
    return false;
}

// Another program's window has the keyboard when the key is pressed, as
// on a desktop in use.
bool FocusTheDesktop() {
    if (ActiveName() == "program") return true;
    Shell(g->session.Env() + " SWAYSOCK=$(ls " + Quote(g->session.runtime_dir()) +
          "/sway-ipc.*.sock) swaymsg '[title=\"^program$\"] focus' >/dev/null 2>&1");
    return WaitActive("program");
}

// The bound key, from a virtual keyboard of its own.
void Trigger() {
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("wtype", "wtype", "-M", "ctrl", "-M", "alt", "-k", "KP_Subtract", "-m", "alt", "-m",
               "ctrl", static_cast<char*>(nullptr));
        _exit(127);
    }
    waitpid(pid, nullptr, 0);
}

bool Cancel() {
    XKeys("key Tab Tab Tab space");
    return WaitActive(kDialog, false);
}

void BM_TriggerToDialog(benchmark::State& state) {
    std::vector<double> times;
    for (auto _ : state) {
        if (!FocusTheDesktop()) {
            state.SkipWithError("the program's window did not get the keyboard");
            return;
        }
        const auto t0 = Clock::now();
        Trigger();
        if (!WaitActive(kDialog)) {
            state.SkipWithError(("no dialog: " + ActiveName() + " " +
                                 test_support::ReadText(g->out + "/snapit3.log"))
                                    .c_str());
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

// Waits until a picture not seen before has been closed after writing. The
// name typed may lose its first key (the X server's keymap changes with
// each new virtual keyboard), so any new one counts.
bool WaitWritten(int watch_fd, std::set<std::string>& seen) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    char buf[4096];
    while (Clock::now() < end) {
        pollfd p = {watch_fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = read(watch_fd, buf, sizeof buf);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (!(e->mask & IN_CLOSE_WRITE) || e->len == 0) continue;
            const std::string name = e->name;
            if (name.size() < 4 || name.substr(name.size() - 4) != ".GX2" || seen.count(name))
                continue;
            struct stat st {};
            // The first close is the dialog's test that the name can be made.
            if (stat((g->out + "/" + name).c_str(), &st) == 0 && st.st_size > 0) {
                seen.insert(name);
                return true;
            }
        }
    }
    return false;
}

void BM_ReturnToFile(benchmark::State& state) {
    std::vector<double> times;
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, g->out.c_str(), IN_CLOSE_WRITE);
    std::set<std::string> seen;
    int lost = 0;
    for (auto _ : state) {
        if (!FocusTheDesktop()) {
            state.SkipWithError("the program's window did not get the keyboard");
            break;
        }
        Trigger();
        if (!WaitActive(kDialog)) {
            state.SkipWithError("no dialog");
            break;
        }
        const std::string name = "s" + std::to_string(++g->shots);
        XKeys("type --delay 20 " + name);
        // The name's keys are past.
        while (XPending(g->display)) {
            XEvent ev;
            XNextEvent(g->display, &ev);
        }
        // The clock starts when Return reaches the X server. It may drop a
        // key sent while its keymap changes: then Return again, counted.
        Clock::time_point t0;
        bool in = false;
        for (int attempt = 0; attempt < 3 && !in; ++attempt) {
            if (attempt > 0) ++lost;
            SwayExec("xdotool key Return");
            in = WaitKey(t0);
        }
        if (!in) {
            state.SkipWithError("Return was not seen going in");
            break;
        }
        if (!WaitWritten(watch, seen)) {
            state.SkipWithError(
                ("no picture written: " + Shell("ls " + Quote(g->out) + " | tr '\\n' ' '"))
                    .c_str());
            break;
        }
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        state.SetIterationTime(times.back());
        WaitActive(kDialog, false);
    }
    close(watch);
    ReportMedian(state, times);
    state.counters["lost_returns"] = lost;
}

BENCHMARK(BM_TriggerToDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ReturnToFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// sway with a plain background, the key bound, XWayland for the dialogs;
// snapit3 started in it with its About box closed. An empty string when
// all is up, else what is missing.
std::string SetUp(test_support::TempDir& shared) {
    const std::string cannot = test_support::WaylandSession::CannotRun();
    if (!cannot.empty()) return cannot;
    for (const char* tool : {"wtype", "swaymsg", "xdotool", "xhost", "Xwayland"})
        if (!test_support::Have(tool)) return std::string("needs ") + tool;
    chmod(shared.path().c_str(), 0755);
    g->program = shared.Folder("bin");
    g->out = shared.Folder("out");
    chmod(g->out.c_str(), 0777);
    if (!Shell("cp " + Quote(SNAPIT3_PATH) + " " + Quote(g->program) + " && cp " +
               Quote(LIBRARY_DIR) + "/*.so " + Quote(g->program) + " && chmod -R a+rX " +
               Quote(g->program) + " 2>&1")
             .empty())
        return "cannot copy snapit3 where the compositor's user may run it";
    const std::string config =
        "output * resolution 640x480 bg #2040c0 solid_color\n"
        "seat * hide_cursor 1\n"
        "default_border none\nxwayland enable\n"
        "bindsym Ctrl+Mod1+KP_Subtract exec " +
        Snapit("--trigger") + " >>" + g->out + "/trigger.log 2>&1\n";
    if (!g->session.Start(config)) return g->session.why();
    setenv("XDG_RUNTIME_DIR", g->session.runtime_dir().c_str(), 1);
    setenv("WAYLAND_DISPLAY", g->session.display().c_str(), 1);
    // XWayland lets in its own user alone: this one too, to watch it.
    const std::string where = g->session.Path("x.display");
    SwayExec("\"xhost +si:localuser:$(id -un " + std::to_string(getuid()) +
             ") >/dev/null && echo $DISPLAY >" + where + ".new && mv " + where + ".new " + where +
             "\"");
    if (!test_support::WaitFor([&] { return test_support::Exists(where); }))
        return "XWayland did not start";
    const std::string x = test_support::ReadText(where);
    g->display = XOpenDisplay(x.substr(0, x.find('\n')).c_str());
    if (!g->display) return "cannot open XWayland's display " + x;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    g->root = DefaultRootWindow(g->display);
    g->active = XInternAtom(g->display, "_NET_ACTIVE_WINDOW", False);
    int event, error;
    if (!XQueryExtension(g->display, "XInputExtension", &g->xi_opcode, &event, &error))
        return "XWayland has no XInput";
    // Raw keys even while a window has the keyboard grabbed (XInput 2.1).
    int major = 2, minor = 2;
    if (XIQueryVersion(g->display, &major, &minor) != Success) return "XWayland has no XInput 2";
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawKeyPress);
    XIEventMask m = {XIAllMasterDevices, sizeof mask, mask};
    XISelectEvents(g->display, g->root, &m, 1);
    // The program in use: a window over the whole output.
    XSetWindowAttributes a{};
    a.background_pixel = 0x808040;
    const Window program = XCreateWindow(g->display, g->root, 0, 0, 640, 480, 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWBackPixel, &a);
    XStoreName(g->display, program, "program");
    XMapWindow(g->display, program);
    XSync(g->display, False);
    if (!WaitActive("program")) return "the program's window did not get the keyboard";

    SwayExec("\"cd " + g->out + " && " + Snapit("") + " >" + g->out + "/snapit3.log 2>&1\"");
    if (!WaitActive("SNAPIT3"))
        return "snapit3 showed no About box: " + test_support::ReadText(g->out + "/snapit3.log");
    XKeys("key Return");
    if (!WaitActive("SNAPIT3", false)) return "the About box stayed up";
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    Bench bench;
    g = &bench;
    test_support::TempDir shared("wayland-desktop-bench");
    const std::string missing = SetUp(shared);
    if (!missing.empty()) {
        std::fprintf(stderr, "wayland_desktop_bench: %s\n", missing.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    XCloseDisplay(g->display);
    g->session.Stop();
    return 0;
}
