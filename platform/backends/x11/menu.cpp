// The icon's menu: a window of its own that the program's loop keeps
// running, so that no loop of the toolkit holds the program while it is
// open. It holds the pointer and the keyboard while it is up, and closes on
// Escape and on a click outside it (where the keyboard would go elsewhere).
#include <FL/Fl.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <string>
#include <vector>

#include "private/desktop.h"

namespace x11::internal {

namespace {

constexpr int kItemHeight = 22;
constexpr int kWidth = 150;
constexpr double kGrabRetrySeconds = 0.02;
constexpr int kGrabTries = 100;  // two seconds
constexpr int kShowWaits = 200;  // a second

struct Item {
    win16::WORD id;
    std::string label;
    bool active;
};

class MenuWindow : public Fl_Menu_Window {
   public:
    MenuWindow(win16::HWND owner, std::vector<Item> items, int x, int y)
        : Fl_Menu_Window(x, y, kWidth, static_cast<int>(items.size()) * kItemHeight + 4),
          owner_(owner),
          items_(std::move(items)) {
        copy_label("Snapit menu");
        end();
    }
    int handle(int event) override {
        switch (event) {
            case FL_FOCUS:
            case FL_UNFOCUS: return 1;  // the keys come here while it has them grabbed
            case FL_ENTER:
            case FL_MOVE:
            case FL_DRAG: Highlight(ItemAt(Fl::event_x(), Fl::event_y())); return 1;
            case FL_PUSH:
                if (ItemAt(Fl::event_x(), Fl::event_y()) < 0 && Outside()) {
                    Fl::add_timeout(0.0, [](void*) { CloseMenu(); });
                }
                return 1;
            case FL_RELEASE: {
                const int at = ItemAt(Fl::event_x(), Fl::event_y());
                if (at >= 0) Choose(at);
                return 1;
            }
            case FL_KEYBOARD:
            case FL_SHORTCUT: pressed_ = Fl::event_key(); return Key(Fl::event_key());
            case FL_KEYUP: {
                // The press of a key that closed a window just before may
                // never come (the toolkit drops it): its release counts.
                const int key = Fl::event_key();
                const bool acts = key == FL_Enter || key == FL_KP_Enter || key == FL_Escape;
                if (acts && pressed_ != key) Key(key);
                pressed_ = 0;
                return 1;
            }
            default: return Fl_Menu_Window::handle(event);
        }
    }
    void draw() override {
        fl_draw_box(FL_UP_BOX, 0, 0, w(), h(), FL_BACKGROUND_COLOR);
        fl_font(FL_HELVETICA, 13);
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const int y = 2 + static_cast<int>(i) * kItemHeight;
            const bool lit = static_cast<int>(i) == highlighted_ && items_[i].active;
            if (lit) {
                fl_color(FL_SELECTION_COLOR);
                fl_rectf(2, y, w() - 4, kItemHeight);
            }
            fl_color(!items_[i].active ? FL_INACTIVE_COLOR : lit ? FL_WHITE : FL_FOREGROUND_COLOR);
            fl_draw(items_[i].label.c_str(), 12, y, w() - 16, kItemHeight, FL_ALIGN_LEFT);
        }
    }
    // Takes the pointer and the keyboard; false while someone else holds them.
    bool Grab() {
        if (!shown()) return false;
        Display* d = fl_display;
        const Window xid = fl_xid(this);
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, xid, &a) || a.map_state != IsViewable) return false;
        if (!grabbed_pointer_) {
            grabbed_pointer_ =
                XGrabPointer(d, xid, False,
                             ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                 EnterWindowMask | LeaveWindowMask,
                             GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
        }
        if (!grabbed_keyboard_) {
            XSetInputFocus(d, xid, RevertToPointerRoot, CurrentTime);
            grabbed_keyboard_ = XGrabKeyboard(d, xid, False, GrabModeAsync, GrabModeAsync,
                                              CurrentTime) == GrabSuccess;
        }
        XFlush(d);
        return grabbed_pointer_ && grabbed_keyboard_;
    }
    void Ungrab() {
        if (grabbed_pointer_) XUngrabPointer(fl_display, CurrentTime);
        if (grabbed_keyboard_) XUngrabKeyboard(fl_display, CurrentTime);
        grabbed_pointer_ = grabbed_keyboard_ = false;
        XFlush(fl_display);
    }
    win16::HWND owner() const { return owner_; }
    int tries = 0;

   private:
    int ItemAt(int x, int y) const {
        if (x < 0 || x >= w() || y < 2) return -1;
        const int at = (y - 2) / kItemHeight;
        return at < static_cast<int>(items_.size()) ? at : -1;
    }
    bool Outside() const {
        return Fl::event_x() < 0 || Fl::event_y() < 0 || Fl::event_x() >= w() ||
               Fl::event_y() >= h();
    }
    void Highlight(int at) {
        if (at == highlighted_) return;
        highlighted_ = at;
        redraw();
    }
    int Key(int key) {
        const int n = static_cast<int>(items_.size());
        switch (key) {
            case FL_Escape: Fl::add_timeout(0.0, [](void*) { CloseMenu(); }); return 1;
            case FL_Up:
            case FL_Down: {
                int at = highlighted_;
                for (int step = 0; step < n; ++step) {
                    at = at < 0 ? (key == FL_Down ? 0 : n - 1)
                                : (at + (key == FL_Down ? 1 : n - 1)) % n;
                    if (items_[static_cast<std::size_t>(at)].active) break;
                }
                Highlight(at);
                return 1;
            }
            case FL_Enter:
            case FL_KP_Enter:
                if (highlighted_ >= 0) Choose(highlighted_);
                return 1;
            default: return 1;  // the menu has the keyboard: nothing else gets it
        }
    }
    void Choose(int at) {
        const Item& item = items_[static_cast<std::size_t>(at)];
        if (!item.active) return;
        win16::PostMessage(owner_, win16::WM_SYSCOMMAND, item.id, 0);
        Fl::add_timeout(0.0, [](void*) { CloseMenu(); });
    }

    win16::HWND owner_;
    std::vector<Item> items_;
    int highlighted_ = -1;
    int pressed_ = 0;  // the key whose press came last
    bool grabbed_pointer_ = false;
    bool grabbed_keyboard_ = false;
};

MenuWindow* g_menu = nullptr;

// The menu opens once nobody else holds the pointer and the keyboard (the
// window manager does for a moment while it handles the icon), so that
// every key and click after it shows reaches it.
void TryToOpen(void* data) {
    auto* menu = static_cast<MenuWindow*>(data);
    if (menu != g_menu) return;  // closed meanwhile
    Display* d = fl_display;
    const Window root = DefaultRootWindow(d);
    const bool keyboard =
        XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    const bool pointer =
        XGrabPointer(d, root, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    if (keyboard && pointer) {
        menu->show();
        // The toolkit gives the menu every event of ours, whichever of our
        // windows had the keyboard before; the grabs move to its window
        // once the server shows it.
        Fl::grab(menu);
        for (int i = 0; i < kShowWaits && menu == g_menu; ++i) {
            Fl::flush();
            if (menu->Grab()) return;
            Fl::wait(0.005);
        }
        if (menu != g_menu) return;
    }
    if (keyboard) XUngrabKeyboard(d, CurrentTime);
    if (pointer) XUngrabPointer(d, CurrentTime);
    XFlush(d);
    if (++menu->tries < kGrabTries) {
        Fl::repeat_timeout(kGrabRetrySeconds, TryToOpen, data);
    } else {
        CloseMenu();  // nobody can use a menu without the pointer and keys
    }
}

}  // namespace

void PopUpMenu(win16::HWND owner, int x, int y) {
    // The window manager may show the icon twice for one activation: the
    // menu already up stays as it is.
    if (g_menu && g_menu->owner() == owner) return;
    CloseMenu();
    std::vector<Item> items;
    for (const win16::MenuItem& m : win16::SystemMenuItems(owner)) {
        std::string label;
        for (char ch : m.text) {
            if (ch != '&') label += ch;
        }
        // Restoring is what the icon refuses.
        items.push_back({m.id, label, m.id != win16::SC_RESTORE});
    }
    if (items.empty()) return;
    const int height = static_cast<int>(items.size()) * kItemHeight + 4;
    const int sw = Fl::w(), sh = Fl::h();
    x = std::max(0, std::min(x, sw - kWidth));
    y = std::max(0, std::min(y, sh - height));
    g_menu = new MenuWindow(owner, std::move(items), x, y);
    TryToOpen(g_menu);
}

void CloseMenu() {
    if (!g_menu) return;
    MenuWindow* menu = g_menu;
    g_menu = nullptr;
    Fl::remove_timeout(TryToOpen, menu);
    if (Fl::grab() == menu) Fl::grab(nullptr);
    menu->Ungrab();
    menu->hide();
    Fl::delete_widget(menu);
    XFlush(fl_display);
}

}  // namespace x11::internal
