#include "private/desktop.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backends/wayland/portal_screenshot.h"
#include "platform/backends/wayland/screen_copy.h"
#include "platform/backends/wayland/trigger_socket.h"
#include "platform/backends/x11/screen_grab.h"
#include "platform/backends/x11/x11.h"

namespace x11 {

namespace internal {

namespace {

Desktop g_desktop;
bool g_quiet_errors = false;  // errors we expect: a window gone, a key taken
XErrorHandler g_previous_handler = nullptr;

int OnXError(Display* display, XErrorEvent* e) {
    if (g_quiet_errors) return 0;
    if (e->error_code == BadAccess && e->request_code == 33 /* GrabKey */) {
        std::fprintf(stderr, "%s: another program already takes one of the trigger keys\n",
                     g_desktop.name.c_str());
        return 0;
    }
    if (e->error_code == BadWindow || e->error_code == BadMatch) return 0;  // gone meanwhile
    return g_previous_handler ? g_previous_handler(display, e) : 0;
}

// A key went down or up: the hooks hear of it once, however many ways the
// server told us (raw events, the events of our own grabs, the key map).
void Key(int keycode, bool down) {
    Desktop& d = g_desktop;
    if (keycode < 8 || keycode > 255 || d.keys_down[static_cast<std::size_t>(keycode)] == down)
        return;
    d.keys_down[static_cast<std::size_t>(keycode)] = down;
    const KeySym ks = XkbKeycodeToKeysym(d.display, static_cast<KeyCode>(keycode), 0, 0);
    win16::DeliverKey(VirtualKey(ks),
                      win16::KeyDataFor(down, static_cast<win16::BYTE>(keycode - 8)));
}

// While one of our key grabs is active the server gives us the keys as
// grab events and no raw ones, and a release can come after the grab: the
// key map says what is down now.
void CheckKeys() {
    Desktop& d = g_desktop;
    d.check_keys = false;
    char keymap[32];
    XQueryKeymap(d.display, keymap);
    for (const KeyChange& c : KeyChanges(d.keys_down, keymap)) Key(c.keycode, c.down);
}

void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_desktop.signal_pipe[1], &c, 1);
}

void Closed() {
    // Closing ends the program as closing its icon does.
    g_desktop.gone = true;
    for (const auto& [hwnd, w] : g_desktop.windows) {
        win16::PostMessage(hwnd, win16::WM_SYSCOMMAND, win16::SC_CLOSE, 0);
    }
}

void SignalReady(int fd, void*) {
    char buf[16];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
    Closed();
}

void TriggerReady(int fd, void*) {
    // Taken now, so the socket does not stay readable; the hooks hear of
    // it from the stand-in's loop.
    while (wayland::TakeTrigger(fd)) ++g_desktop.triggers;
}

// A trigger from the compositor's key binding: the hooks see the keys of
// Ctrl+Alt+keypad minus go down and up, as if typed.
void DeliverTrigger() {
    constexpr win16::WORD kVkControl = 0x11, kVkMenu = 0x12, kVkSubtract = 0x6D;
    const struct {
        win16::WORD key;
        win16::BYTE scan;
    } keys[] = {{kVkControl, 0x1D}, {kVkMenu, 0x38}, {kVkSubtract, 0x4A}};
    for (const auto& k : keys) win16::DeliverKey(k.key, win16::KeyDataFor(true, k.scan));
    for (int i = 2; i >= 0; --i)
        win16::DeliverKey(keys[i].key, win16::KeyDataFor(false, keys[i].scan));
}

bool ReadScreen(RgbImage& image, std::string& error) {
    Desktop& d = g_desktop;
    if (!d.wayland) return ReadRoot(d.display, image, error);
    wayland::Image desktop;
    // The compositor draws the pointer in itself when it shows; the portal
    // decides on its own.
    if (d.portal ? !wayland::ReadDesktopThroughPortal(desktop, error)
                 : !wayland::ReadDesktop(d.pointer_shown, desktop, error))
        return false;
    image.width = desktop.width;
    image.height = desktop.height;
    image.rgb.swap(desktop.rgb);
    return true;
}

void XReady(int, void*) {
    // Only read: the keys go to the hooks when the stand-in's loop asks
    // (Wait), not inside whatever loop of the toolkit is running now.
    XEventsQueued(g_desktop.display, QueuedAfterReading);
}

// The icon: the window manager shows it; opening it is asked of the
// program, which refuses, so it goes back and its menu opens instead.
class IconWindow : public Fl_Window {
   public:
    IconWindow(win16::HWND hwnd, const char* title) : Fl_Window(160, 40), hwnd_(hwnd) {
        copy_label(title);
        callback([](Fl_Widget* w, void*) {
            win16::PostMessage(static_cast<IconWindow*>(w)->hwnd_, win16::WM_SYSCOMMAND,
                               win16::SC_CLOSE, 0);
        });
        end();
    }
    int handle(int event) override {
        if (event == FL_SHOW && iconic_) {
            win16::PostMessage(hwnd_, win16::WM_SYSCOMMAND, win16::SC_RESTORE, 0);
            Fl::add_timeout(0.0, BackToIcon, this);
        }
        return Fl_Window::handle(event);
    }
    void Iconize() {
        iconic_ = true;
        iconize();
    }
    void Restored() { iconic_ = false; }

   private:
    static void BackToIcon(void* data) {
        auto* w = static_cast<IconWindow*>(data);
        if (!w->iconic_) return;
        w->iconize();
        PopUpMenu(w->hwnd_);
    }
    static void PopUpMenu(win16::HWND hwnd) {
        // While a dialog of ours is up the icon is disabled, as its owner
        // is: the dialog comes to the front instead.
        if (const win16::HWND active = win16::ActiveDialog()) {
            if (Fl_Window* w = DialogWindowOf(active)) Activate(w);
            return;
        }
        Window root_return, child;
        int x = 0, y = 0, wx, wy;
        unsigned mask;
        XQueryPointer(g_desktop.display, g_desktop.root, &root_return, &child, &x, &y, &wx, &wy,
                      &mask);
        internal::PopUpMenu(hwnd, x, y);
    }
    win16::HWND hwnd_;
    bool iconic_ = false;
};

void SyncDisplay() {
    Desktop& d = g_desktop;
    if (d.adapter.mode_id == 0) return;
    // Our own windows have drawn (the repaint pass); the server has done
    // all we asked of it.
    XSync(fl_display, False);
    XSync(d.display, False);
    // Other programs' windows that the dialog uncovered draw themselves
    // again on their own time: read until two pictures agree (or give up
    // waiting).
    std::string error;
    RgbImage image, again;
    if (!ReadScreen(image, error)) {
        std::fprintf(stderr, "%s: %s\n", d.name.c_str(), error.c_str());
        return;
    }
    // Each of the portal's pictures is a file it writes (and on some
    // desktops a flash and a sound): one, drawn from the windows' own
    // buffers, has to do.
    for (int i = 0; i < 60 && !d.portal; ++i) {
        ::poll(nullptr, 0, 8);
        if (!ReadScreen(again, error)) break;
        const bool same = again.rgb == image.rgb;
        image.rgb.swap(again.rgb);
        if (same) break;
    }
    if (d.pointer_shown && !d.wayland) DrawPointer(d.display, image);
    if (!ImageToAdapter(image, d.module.windows_major, d.adapter.colours, d.adapter.mode_id,
                        d.adapter.height, error))
        std::fprintf(stderr, "%s: %s\n", d.name.c_str(), error.c_str());
}

int DeviceCaps(int index) {
    const DisplayAdapter& a = g_desktop.adapter;
    switch (index) {
        case win16::HORZRES: return a.width;
        case win16::VERTRES: return a.height;
        case win16::BITSPIXEL: return a.bits_per_pixel;
        case win16::PLANES: return a.planes;
        case win16::NUMCOLORS: return a.colours;
        default: return 0;
    }
}

const win16::Backend kBackend = {
    .wait = Wait,
    .window_created =
        [](win16::HWND hwnd) {
            const win16::WindowInfo* info = win16::FindWindow(hwnd);
            if (!info || info->parent != 0) return;
            g_desktop.windows[hwnd] = new IconWindow(hwnd, info->title.c_str());
        },
    .window_shown =
        [](win16::HWND hwnd, int show) {
            auto it = g_desktop.windows.find(hwnd);
            if (it == g_desktop.windows.end()) return;
            auto* w = static_cast<IconWindow*>(it->second);
            if (show == win16::SW_SHOWMINNOACTIVE) {
                // Without a window manager there is nowhere to put an icon.
                if (g_desktop.window_manager) w->Iconize();
            } else if (show != 0) {
                w->Restored();
                w->show();
            } else {
                w->hide();
            }
        },
    .window_destroyed =
        [](win16::HWND hwnd) {
            auto it = g_desktop.windows.find(hwnd);
            if (it == g_desktop.windows.end()) return;
            it->second->hide();
            Fl::delete_widget(it->second);
            g_desktop.windows.erase(it);
        },
    .dialog_opened = DialogOpened,
    .control_changed = ControlChanged,
    .dialog_closed = DialogClosed,
    .message_box = MessageBox,
    .beep =
        [] {
            XBell(g_desktop.display, 0);
            XFlush(g_desktop.display);
        },
    .get_cursor_pos =
        [](win16::POINT& p) {
            Window r, c;
            int wx, wy;
            unsigned mask;
            XQueryPointer(g_desktop.display, g_desktop.root, &r, &c, &p.x, &p.y, &wx, &wy, &mask);
        },
    .set_cursor_pos =
        [](int x, int y) {
            XWarpPointer(g_desktop.display, None, g_desktop.root, 0, 0, 0, 0, x, y);
            XFlush(g_desktop.display);
        },
    .cursor_shape = nullptr,  // shapes belong to the windows under the pointer on X
    .cursor_visible =
        [](bool visible) {
            g_desktop.pointer_shown = visible;
            if (visible) {
                XFixesShowCursor(g_desktop.display, g_desktop.root);
            } else {
                XFixesHideCursor(g_desktop.display, g_desktop.root);
            }
            XFlush(g_desktop.display);
        },
    .native_children = NativeChildren,
    .native_visible = NativeVisible,
    .native_update = nullptr,  // other programs repaint on their own; SyncDisplay waits for it
    .update_window =
        [](win16::HWND hwnd) {
            // Drawn now: the program is busy until the capture is done, and
            // the screen is read before its loop would draw.
            if (RedrawDialog(hwnd)) return;
            auto it = g_desktop.windows.find(hwnd);
            if (it != g_desktop.windows.end()) it->second->redraw();
            Fl::flush();
        },
    .device_caps = DeviceCaps,
    .sync_display = SyncDisplay,
};

bool HasWindowManager(Display* display) {
    char name[32];
    std::snprintf(name, sizeof name, "WM_S%d", DefaultScreen(display));
    if (XGetSelectionOwner(display, XInternAtom(display, name, False)) != None) return true;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const bool found =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        count == 1;
    if (data) XFree(data);
    return found;
}

// Under a Wayland compositor that copies the screen, the program's socket
// on that display; nullopt-like: false when this is no such desktop.
bool ListenOnWayland(Desktop& d, const Program& program, bool& previous) {
    if (!std::getenv("WAYLAND_DISPLAY")) return false;
    std::string error, no_portal;
    if (!wayland::OffersScreencopy(error)) {
        if (!wayland::OffersPortalScreenshot(no_portal)) {
            std::fprintf(stderr, "%s: %s; %s: only the windows of X programs are captured\n",
                         d.name.c_str(), error.c_str(), no_portal.c_str());
            return false;
        }
        d.portal = true;
    }
    d.trigger_socket = wayland::TriggerSocketPath(program.trigger_socket, error);
    if (d.trigger_socket.empty()) {
        std::fprintf(stderr, "%s: %s: --trigger cannot reach this program\n", d.name.c_str(),
                     error.c_str());
    } else {
        const wayland::Listening l =
            wayland::ListenForTriggers(d.trigger_socket, d.trigger_fd, error);
        previous = l == wayland::Listening::kInUse;
        if (l == wayland::Listening::kFailed)
            std::fprintf(stderr, "%s: %s\n", d.name.c_str(), error.c_str());
        if (l != wayland::Listening::kListening) d.trigger_socket.clear();
    }
    d.wayland = true;
    return true;
}

// True when another front end holds the display; else this one takes it.
bool AnotherInstance(Desktop& d, const char* atom) {
    const Atom selection = XInternAtom(d.display, atom, False);
    if (XGetSelectionOwner(d.display, selection) != None) return true;
    d.instance_window = XCreateSimpleWindow(d.display, d.root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d.display, selection, d.instance_window, CurrentTime);
    XSync(d.display, False);
    return XGetSelectionOwner(d.display, selection) != d.instance_window;
}

void TakeKeys(Desktop& d, const std::vector<TakenKey>& keys) {
    for (const TakenKey& k : keys) {
        const KeySym ks = XStringToKeysym(k.keysym);
        const KeyCode code = ks == NoSymbol ? 0 : XKeysymToKeycode(d.display, ks);
        if (code == 0) {
            std::fprintf(stderr, "%s: this keyboard has no %s key\n", d.name.c_str(), k.keysym);
            continue;
        }
        const unsigned mods =
            (k.ctrl ? ControlMask : 0) | (k.alt ? Mod1Mask : 0) | (k.shift ? ShiftMask : 0);
        // Caps Lock and Num Lock must not let the key through.
        for (unsigned locks :
             {0u, unsigned{LockMask}, unsigned{Mod2Mask}, unsigned{LockMask | Mod2Mask}}) {
            XGrabKey(d.display, code, mods | locks, d.root, True, GrabModeAsync, GrabModeAsync);
        }
    }
    XSync(d.display, False);
}

bool WatchKeys(Desktop& d, std::string& error) {
    int event, err;
    if (!XQueryExtension(d.display, "XInputExtension", &d.xi_opcode, &event, &err)) {
        error = "the X server has no XInput extension";
        return false;
    }
    int major = 2, minor = 1;
    if (XIQueryVersion(d.display, &major, &minor) != Success || major < 2) {
        error = "the X server's XInput is older than 2.0";
        return false;
    }
    int fixes_event, fixes_error, fixes_major = 4, fixes_minor = 0;
    if (!XFixesQueryExtension(d.display, &fixes_event, &fixes_error) ||
        !XFixesQueryVersion(d.display, &fixes_major, &fixes_minor) || fixes_major < 4) {
        error = "the X server cannot hide the pointer (XFixes 4 is missing)";
        return false;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(d.display, d.root, &mask, 1);
    // A key held down repeats as presses only, which change nothing here.
    XkbSetDetectableAutoRepeat(d.display, True, nullptr);
    XSync(d.display, False);
    return true;
}

}  // namespace

Desktop& D() {
    return g_desktop;
}

bool ProcessX() {
    Desktop& d = g_desktop;
    bool any = false;
    while (XPending(d.display)) {
        any = true;
        XEvent ev;
        XNextEvent(d.display, &ev);
        if (ev.type == KeyPress || ev.type == KeyRelease) {
            // One of our grabs is active: these are the keys it costs the
            // raw events of.
            Key(static_cast<int>(ev.xkey.keycode), ev.type == KeyPress);
            if (ev.type == KeyRelease) d.check_keys = true;  // the grab may end here
            // Trigger keys while a dialog of ours is up: the hook passes
            // them on; the dialog comes to the front, wherever it was.
            if (ev.type == KeyPress) {
                if (Fl_Window* w = DialogWindowOf(win16::ActiveDialog())) Activate(w);
            }
            continue;
        }
        XGenericEventCookie* cookie = &ev.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != d.xi_opcode) continue;
        if (!XGetEventData(d.display, cookie)) continue;
        const int type = cookie->evtype;
        const int keycode = static_cast<XIRawEvent*>(cookie->data)->detail;
        XFreeEventData(d.display, cookie);
        if (type == XI_RawKeyPress || type == XI_RawKeyRelease)
            Key(keycode, type == XI_RawKeyPress);
    }
    if (d.check_keys) {
        CheckKeys();
        any = true;
    }
    while (d.triggers > 0) {
        --d.triggers;
        DeliverTrigger();
        any = true;
    }
    return any;
}

bool Wait() {
    FocusActiveDialog();
    if (ProcessX()) return !g_desktop.gone;
    if (g_desktop.gone) return false;
    Fl::wait(60.0);
    ProcessX();
    return true;
}

}  // namespace internal

using namespace internal;

bool ParseDisplay(const std::string& value, DisplayAdapter& a, std::string& error) {
    int w = 0, h = 0, c = 0;
    char tail = 0;
    if (std::sscanf(value.c_str(), "%dx%dx%d%c", &w, &h, &c, &tail) != 3 || w <= 0 || h <= 0 ||
        c < 2 || w > 8192 || h > 8192) {
        error = "WIN16_DISPLAY=\"" + value + "\" is not WIDTHxHEIGHTxCOLOURS (as 640x480x16)";
        return false;
    }
    a = DisplayAdapter{};
    a.width = w;
    a.height = h;
    a.colours = c;
    // Planar drivers report one bit per pixel and a plane for each colour bit.
    if (c == 2) {
        a.planes = 1;
        a.bits_per_pixel = 1;
    } else if (c == 8 || c == 16) {
        a.planes = c == 8 ? 3 : 4;
        a.bits_per_pixel = 1;
    } else {
        a.planes = 1;
        a.bits_per_pixel = 0;
        while ((1 << a.bits_per_pixel) < c) ++a.bits_per_pixel;
    }
    // The adapter memory each driver draws in.
    const struct {
        int w, h, colours, mode_id;
    } kDrivers[] = {
        {640, 200, 8, 11},  {640, 200, 16, 11}, {640, 350, 2, 9},   {640, 350, 8, 13},
        {640, 350, 16, 13}, {640, 480, 8, 14},  {640, 480, 16, 14}, {640, 450, 8, 14},
        {640, 450, 16, 14}, {640, 480, 2, 5},   {640, 200, 2, 4},   {720, 348, 2, 8},
        {640, 400, 2, 7},
    };
    a.mode_id = 0;
    for (const auto& drv : kDrivers) {
        if (drv.w == w && drv.h == h && drv.colours == c) a.mode_id = drv.mode_id;
    }
    return true;
}

int RunProgram(const win16::Module& module, win16::WinMainProc win_main, const Program& program) {
    Desktop& d = g_desktop;
    d.module = module;
    d.name = program.name;
    if (const char* v = std::getenv("WIN16_DISPLAY")) {
        std::string error;
        if (!ParseDisplay(v, d.adapter, error)) {
            std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
            return 1;
        }
    }
    d.display = XOpenDisplay(nullptr);
    if (!d.display) {
        // Under Wayland the dialogs are X windows too: XWayland is needed.
        std::fprintf(stderr, "%s: cannot open the X display %s%s\n", program.name,
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(DISPLAY is not set)",
                     std::getenv("WAYLAND_DISPLAY") ? ", which the dialogs need (XWayland)" : "");
        return 1;
    }
    d.root = DefaultRootWindow(d.display);
    fl_open_display();
    g_previous_handler = XSetErrorHandler(OnXError);
    std::string error;
    if (!WatchKeys(d, error)) {
        std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
        XCloseDisplay(d.display);
        return 1;
    }
    d.window_manager = HasWindowManager(d.display);
    bool previous = false;
    if (!ListenOnWayland(d, program, previous))
        previous = AnotherInstance(d, program.instance_atom);
    if (!previous) TakeKeys(d, program.taken_keys);
    OpenWindowTree();

    if (::pipe2(d.signal_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        Fl::add_fd(d.signal_pipe[0], FL_READ, SignalReady);
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
    }
    Fl::add_fd(ConnectionNumber(d.display), FL_READ, XReady);
    if (d.trigger_fd >= 0) Fl::add_fd(d.trigger_fd, FL_READ, TriggerReady);

    const int code = win16::RunProgram(module, win_main, kBackend, previous);

    // Windows the program left are the system's to clean up at its end.
    CloseMenu();
    CloseWindowTree();
    for (auto& [hwnd, w] : d.windows) delete w;
    d.windows.clear();
    Fl::flush();
    // The pointer comes back whatever the program left.
    XFixesShowCursor(d.display, d.root);
    XUngrabKey(d.display, AnyKey, AnyModifier, d.root);
    if (d.instance_window) XDestroyWindow(d.display, d.instance_window);
    if (d.trigger_fd >= 0) {
        Fl::remove_fd(d.trigger_fd);
        wayland::StopListening(d.trigger_socket, d.trigger_fd);
        d.trigger_fd = -1;
    }
    XCloseDisplay(d.display);
    d.display = nullptr;
    return code;
}

int SendTrigger(const Program& program) {
    std::string error;
    const std::string path = wayland::TriggerSocketPath(program.trigger_socket, error);
    if (path.empty()) {
        std::fprintf(stderr, "%s: --trigger works on a Wayland desktop: %s\n", program.name,
                     error.c_str());
        return 1;
    }
    if (!wayland::SendTrigger(path, error)) {
        std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace x11
