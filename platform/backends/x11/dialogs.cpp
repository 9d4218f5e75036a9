/*
 * Shows the program's dialogs and message boxes as FLTK windows and passes what the user does in
 * them back to win16. DialogOpened builds a window from the template, ControlChanged copies a
 * control's state into its widget, and DialogClosed takes the window down; clicks, edits, Enter
 * and Escape travel the other way through callbacks and the window's event handler. The map from
 * HWND to window ties the two sides together, and win16::ActiveDialog() decides which dialog takes
 * input. The keyboard is asked for later, by FocusActiveDialog, which Wait calls before it handles
 * events. A message box runs its own loop around Wait and returns once it has an answer.
 */
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "private/desktop.h"

namespace x11::internal {

namespace {

using win16::ControlKind;
using win16::HWND;

// Dialog units: a quarter of the average character width across, an
// eighth of its height down, for a 12-point font.
constexpr int kUnitX = 2;
// With two pixels to a unit both ways, a control at (10, 20) of 40 by 14 units becomes a widget at
// (20, 40) of 80 by 28 pixels.
constexpr int kUnitY = 2;
constexpr int kFontSize = 12;

enum class IconKind { kProgram, kStop, kQuestion, kExclamation };

// The icons Windows draws: FLTK has none of its own for these.
class Icon : public Fl_Widget {
   public:
    Icon(int x, int y, int w, int h, IconKind kind) : Fl_Widget(x, y, w, h), kind_(kind) {}
    void draw() override {
        // The radius stops one pixel short of the edge: a 32 by 32 icon at (16, 16) has its centre
        // at (32, 32) and r = 15.
        const int cx = x() + w() / 2, cy = y() + h() / 2, r = std::min(w(), h()) / 2 - 1;
        switch (kind_) {
            case IconKind::kStop:
                fl_color(FL_RED);
                fl_pie(cx - r, cy - r, 2 * r, 2 * r, 0, 360);
                fl_color(FL_WHITE);
                // The white bar of the stop sign, scaled from r: with r = 15 it starts 9 left of
                // and 3 above the centre and is 18 wide and 7 high.
                fl_rectf(cx - r * 3 / 5, cy - r / 5, r * 6 / 5, r * 2 / 5 + 1);
                break;
            case IconKind::kQuestion:
            case IconKind::kExclamation: {
                const bool question = kind_ == IconKind::kQuestion;
                fl_color(question ? fl_rgb_color(0x20, 0x40, 0xC0)
                                  : fl_rgb_color(0xE0, 0xC0, 0x00));
                if (question) {
                    fl_pie(cx - r, cy - r, 2 * r, 2 * r, 0, 360);
                } else {
                    fl_polygon(cx, cy - r, cx + r, cy + r, cx - r, cy + r);
                }
                fl_color(question ? FL_WHITE : FL_BLACK);
                fl_font(FL_HELVETICA_BOLD, r * 3 / 2);
                // The exclamation mark sits r / 3 lower than the question mark, since the triangle
                // is narrow at the top and widest at its base.
                fl_draw(question ? "?" : "!", cx - r, cy - r + (question ? 0 : r / 3), 2 * r, 2 * r,
                        FL_ALIGN_CENTER);
                break;
            }
            case IconKind::kProgram:
                // A camera: the body, the lens and the flash.
                fl_color(FL_DARK3);
                fl_rectf(x() + 1, y() + h() / 4, w() - 2, h() * 3 / 4 - 1);
                fl_color(FL_WHITE);
                fl_pie(cx - r / 2, cy - r / 3, r, r, 0, 360);
                fl_color(FL_YELLOW);
                fl_rectf(x() + 2, y() + h() / 8, w() / 4, h() / 8 + 1);
                break;
        }
    }

   private:
    IconKind kind_;
};

// Names a control by dialog and id, so a callback holds no pointer into win16's own data.
// DialogWindow keeps these behind unique_ptr: the address handed to FLTK stays the same while the
// refs vector grows.
struct ControlRef {
    HWND dialog;
    int id;
};

// The widgets are children of the window and are deleted with it, as are the refs their callbacks
// use. The widgets vector runs parallel to the controls of the win16 dialog, so an index into one
// is valid in the other.
class DialogWindow : public Fl_Double_Window {
   public:
    DialogWindow(int x, int y, int w, int h, HWND hwnd)
        : Fl_Double_Window(x, y, w, h), hwnd_(hwnd) {}
    int handle(int event) override {
        // Only the innermost dialog takes input, and none while a box is up:
        // the windows under them are disabled, as Windows has it.
        const bool input = event == FL_PUSH || event == FL_RELEASE || event == FL_DRAG ||
                           event == FL_KEYBOARD || event == FL_SHORTCUT || event == FL_KEYUP ||
                           event == FL_MOUSEWHEEL;
        // Returning 1 reports the event as used, so it reaches neither the widgets nor FLTK's
        // further handling. Other events, such as focus and show, still go through for a disabled
        // dialog.
        if (input && (hwnd_ != win16::ActiveDialog() || MessageBoxUp())) return 1;
        if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
            const int key = Fl::event_key();
            if (key == FL_Enter || key == FL_KP_Enter) {
                win16::DialogEnter(hwnd_);
                return 1;
            }
            // Used up here because FLTK answers an unused Escape with the window's callback,
            // EscapeDialog, which would send it a second time. The window is not touched after the
            // call, as that may have closed the dialog.
            if (key == FL_Escape) {
                win16::DialogEscape(hwnd_);
                return 1;
            }
        }
        return Fl_Double_Window::handle(event);
    }
    HWND hwnd() const { return hwnd_; }
    std::vector<Fl_Widget*> widgets;                // by control index
    std::vector<std::unique_ptr<ControlRef>> refs;  // what their callbacks are given
    // False asks FocusActiveDialog to give this dialog the keyboard at the next wait; it is set
    // back to false whenever the keyboard has to be given again.
    bool focused = false;

   private:
    HWND hwnd_;
};

// An entry is made before the window is shown and erased before the window is handed over for
// deletion, so a lookup does not find a window that is going away.
std::map<HWND, DialogWindow*> g_dialogs;
// A count and not a flag: a box's loop runs callbacks, and those can open another box before the
// first is answered.
int g_boxes_up = 0;

void Clicked(Fl_Widget*, void* data) {
    auto* ref = static_cast<ControlRef*>(data);
    win16::DialogClick(ref->dialog, ref->id);
}

// Runs at each change of the text, so win16 has the current contents without asking the widget for
// them.
void Edited(Fl_Widget* w, void* data) {
    auto* ref = static_cast<ControlRef*>(data);
    win16::DialogEdit(ref->dialog, ref->id, static_cast<Fl_Input*>(w)->value());
}

// Brings a widget in line with its control, both when the dialog opens and after a change. Push
// buttons get their label in MakeControl; here just their enabled state is refreshed.
void Show(Fl_Widget* widget, const win16::Control& c) {
    if (c.enabled) {
        widget->activate();
    } else {
        widget->deactivate();
    }
    switch (c.kind) {
        case ControlKind::kEdit: {
            auto* input = static_cast<Fl_Input*>(widget);
            // A limit of zero or less means none was set, and 32767 is used instead.
            input->maximum_size(c.limit > 0 ? c.limit : 32767);
            // Setting the value moves the caret, so text that is already in the field, such as
            // what the user has just typed, is left alone.
            if (c.text != input->value()) input->value(c.text.c_str());
            break;
        }
        case ControlKind::kCheckBox:
            static_cast<Fl_Check_Button*>(widget)->value(c.checked ? 1 : 0);
            break;
        case ControlKind::kStatic: widget->copy_label(c.text.c_str()); break;
        default: break;
    }
    widget->redraw();
}

// FLTK adds a new widget to the group that is open, so this has to run between the window's
// constructor and its end().
Fl_Widget* MakeControl(DialogWindow* window, const win16::Control& c) {
    const int x = c.x * kUnitX, y = c.y * kUnitY, w = c.cx * kUnitX, h = c.cy * kUnitY;
    window->refs.push_back(std::make_unique<ControlRef>(ControlRef{window->hwnd(), c.id}));
    ControlRef* ref = window->refs.back().get();
    Fl_Widget* widget = nullptr;
    switch (c.kind) {
        case ControlKind::kStatic: {
            auto* box = new Fl_Box(x, y, w, h);
            box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
            box->labelsize(kFontSize);
            widget = box;
            break;
        }
        case ControlKind::kEdit: {
            auto* input = new Fl_Input(x, y, w, h);
            input->box((c.style & win16::WS_BORDER) ? FL_DOWN_BOX : FL_FLAT_BOX);
            input->textsize(kFontSize);
            input->when(FL_WHEN_CHANGED);
            input->callback(Edited, ref);
            widget = input;
            break;
        }
        case ControlKind::kCheckBox: {
            auto* check = new Fl_Check_Button(x, y, w, h);
            check->copy_label(c.text.c_str());
            check->labelsize(kFontSize);
            check->callback(Clicked, ref);
            widget = check;
            break;
        }
        case ControlKind::kDefPushButton:
        case ControlKind::kPushButton: {
            auto* button = new Fl_Button(x, y, w, h);
            button->copy_label(c.text.c_str());
            button->labelsize(kFontSize);
            if (c.kind == ControlKind::kDefPushButton) button->labelfont(FL_HELVETICA_BOLD);
            button->callback(Clicked, ref);
            widget = button;
            break;
        }
        case ControlKind::kBlackRect: {
            auto* box = new Fl_Box(FL_FLAT_BOX, x, y, w, h, nullptr);
            box->color(FL_BLACK);
            widget = box;
            break;
        }
        case ControlKind::kIcon: widget = new Icon(x, y, w, h, IconKind::kProgram); break;
    }
    // Tab and the arrow keys then pass over the widget, as they do over a Windows control without
    // this style.
    if (!(c.style & win16::WS_TABSTOP)) widget->clear_visible_focus();
    return widget;
}

void EscapeDialog(Fl_Widget* w, void*) {
    // Closing from the window's frame is Escape, as Windows sends IDCANCEL.
    win16::DialogEscape(static_cast<DialogWindow*>(w)->hwnd());
}

}  // namespace

// The order matters: the controls are made while the window is the open group, Show fills them in
// before anything is visible, and MarkAsDialog comes after show() because the X window does not
// exist until then. An unknown handle opens nothing.
void DialogOpened(HWND hwnd) {
    const win16::Dialog* d = win16::FindDialog(hwnd);
    if (!d) return;
    const win16::DialogTemplate* t = d->tpl;
    auto* w = new DialogWindow(t->x * kUnitX, t->y * kUnitY, t->cx * kUnitX, t->cy * kUnitY, hwnd);
    // A dialog without a caption is still named on the desktop, by its program.
    w->copy_label(t->caption && *t->caption ? t->caption : D().module.name);
    w->xclass(D().module.name);
    if (!(t->style & win16::WS_CAPTION)) {
        w->border(0);
        w->box(FL_UP_BOX);  // the dialog frame
    }
    // One widget is pushed for each control, in the same order; ControlChanged, DialogClosed and
    // FocusActiveDialog all index by it.
    for (const win16::Control& c : d->controls) w->widgets.push_back(MakeControl(w, c));
    w->end();
    w->callback(EscapeDialog);
    for (std::size_t i = 0; i < d->controls.size(); ++i) Show(w->widgets[i], d->controls[i]);
    // A menu open now would keep the keyboard from the dialog.
    CloseMenu();
    // An owner that is not one of these dialogs, such as the icon's window, is not found, and the
    // new dialog then gets no transient hint.
    auto owner = g_dialogs.find(d->owner);
    g_dialogs[hwnd] = w;
    w->show();
    MarkAsDialog(w, (t->style & win16::WS_CAPTION) != 0,
                 owner == g_dialogs.end() ? nullptr : owner->second);
    Fl::flush();
}

// The loop does not stop at the first match, so controls that share an id are all refreshed. An
// unknown dialog or id changes nothing.
void ControlChanged(HWND hwnd, int id) {
    auto it = g_dialogs.find(hwnd);
    const win16::Dialog* d = win16::FindDialog(hwnd);
    if (it == g_dialogs.end() || !d) return;
    for (std::size_t i = 0; i < d->controls.size(); ++i) {
        if (d->controls[i].id == id) Show(it->second->widgets[i], d->controls[i]);
    }
}

void DialogClosed(HWND hwnd) {
    auto it = g_dialogs.find(hwnd);
    if (it == g_dialogs.end()) return;
    DialogWindow* w = it->second;
    // Erased first, so nothing that runs during the closing can reach this window through the map.
    g_dialogs.erase(it);
    // Off the screen at once: what runs next may read the screen.
    w->hide();
    Fl::flush();
    // Waits until the server has carried out the unmapping; flushing would just send the request.
    XSync(fl_display, False);
    Fl::delete_widget(w);   // later: its own callback may be running
    D().check_keys = true;  // what went up while it had the keyboard
    // The dialog under it is active again, as Windows makes it before the
    // closing one's procedure goes on: its focus shows when it is redrawn.
    auto under = g_dialogs.find(win16::ActiveDialog());
    const win16::Dialog* d = win16::FindDialog(win16::ActiveDialog());
    // A negative focus means that no control has it, and it must not be used as an index.
    if (under != g_dialogs.end() && d && d->focus >= 0) {
        under->second->widgets[static_cast<std::size_t>(d->focus)]->take_focus();
        under->second->focused = false;  // and the keyboard, at the next wait
    }
}

Fl_Window* DialogWindowOf(HWND hwnd) {
    auto it = g_dialogs.find(hwnd);
    return it == g_dialogs.end() ? nullptr : it->second;
}

// Draws the one window directly instead of leaving it to the event loop. False tells the caller
// that the handle is no dialog, and update_window then tries the icon windows. The requests are
// sent but not waited for; SyncDisplay does that.
bool RedrawDialog(HWND hwnd) {
    auto it = g_dialogs.find(hwnd);
    if (it == g_dialogs.end()) return false;
    it->second->redraw();
    it->second->flush();
    XFlush(fl_display);
    return true;
}

bool MessageBoxUp() {
    return g_boxes_up > 0;
}

// Fit for a window that is minimised or behind others. show() comes first because the message
// needs the window's X id.
void Activate(Fl_Window* w) {
    w->show();
    // The window manager brings back a minimised window when asked as a
    // pager asks (source 2), whatever it thinks of the program's timing.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = fl_xid(w);
    e.xclient.message_type = XInternAtom(fl_display, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    // The request goes to the root window with the substructure masks, which is how it reaches the
    // window manager and not the window itself.
    XSendEvent(fl_display, DefaultRootWindow(fl_display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(fl_display);
}

// The window must already be shown, since every property is set on its X id.
void MarkAsDialog(Fl_Window* w, bool border, Fl_Window* owner) {
    Display* d = fl_display;
    const Window xid = fl_xid(w);
    auto atom = [&](const char* name) { return XInternAtom(d, name, False); };
    const Atom type = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(d, xid, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    // Motif hints: moved and closed only (no minimise, maximise or resize);
    // the frame as the dialog has it.
    enum : long { kFunctions = 1, kDecorations = 2, kMove = 4, kClose = 32 };
    enum : long { kBorder = 2, kTitle = 8, kMenu = 16 };
    // Xlib takes 32-bit format data as an array of long, even where long has 64 bits. With a
    // border the values are {3, 36, 26, 0, 0}; without one the third is 0, which asks for no
    // decorations.
    const long hints[5] = {kFunctions | kDecorations, kMove | kClose,
                           border ? kBorder | kTitle | kMenu : 0, 0, 0};
    const Atom motif = atom("_MOTIF_WM_HINTS");
    XChangeProperty(d, xid, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
    // Above the window that had the keyboard when the keys were pressed.
    const Atom above = atom("_NET_WM_STATE_ABOVE");
    // Appending keeps the states the window already has.
    XChangeProperty(d, xid, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&above), 1);
    if (owner && owner->shown()) XSetTransientForHint(d, xid, fl_xid(owner));
    XFlush(d);
}

// Called at every Wait, so it has to be cheap and harmless when repeated: once the dialog has been
// given the keyboard, it returns early.
void FocusActiveDialog() {
    const HWND active = win16::ActiveDialog();
    auto it = g_dialogs.find(active);
    if (it == g_dialogs.end()) return;
    // A minimised FLTK window is still shown but not visible. While a box is up the dialog is left
    // as it is, or it would take the keyboard from the box.
    if (!it->second->visible() && !MessageBoxUp()) {
        // Minimised behind our back: the dialog is still running.
        Activate(it->second);
        it->second->focused = false;
    }
    // Without this test every wait would pull the keyboard back from a program the user has
    // switched to.
    if (it->second->focused) return;
    DialogWindow* w = it->second;
    // Set before FocusWhenShown, whose Fl::wait can run callbacks that lead back into this
    // function.
    w->focused = true;
    const win16::Dialog* d = win16::FindDialog(active);
    if (d && d->focus >= 0) {
        const win16::Control& c = d->controls[static_cast<std::size_t>(d->focus)];
        Fl_Widget* widget = w->widgets[static_cast<std::size_t>(d->focus)];
        widget->take_focus();
        // The text the dialog manager selected, the caret at its end.
        if (c.kind == ControlKind::kEdit)
            static_cast<Fl_Input*>(widget)->position(c.sel_end, c.sel_start);
    }
    FocusWhenShown(w);
}

// Polls up to 200 times with waits of at most 5 ms, so roughly a second, and then gives up
// quietly. It also stops when the window is closed meanwhile.
void FocusWhenShown(Fl_Window* w) {
    // Without a window manager nobody gives a new window the keyboard.
    for (int i = 0; i < 200 && w->shown(); ++i) {
        XWindowAttributes a;
        // The server refuses the focus to a window that is not viewable yet, with a BadMatch
        // error, so mapping has to be complete first.
        if (XGetWindowAttributes(fl_display, fl_xid(w), &a) && a.map_state == IsViewable) {
            XSetInputFocus(fl_display, fl_xid(w), RevertToPointerRoot, CurrentTime);
            XSync(fl_display, False);
            return;
        }
        Fl::wait(0.005);
    }
}

// Blocks until the box is answered and returns IDOK or IDCANCEL. The low four bits of type choose
// the buttons and the next four the icon: 0x31 is OK and Cancel with the exclamation mark. Button
// sets other than MB_OKCANCEL get OK alone.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, win16::WORD type) {
    const bool ok_cancel = (type & 0x0F) == win16::MB_OKCANCEL;
    IconKind icon = IconKind::kProgram;
    bool has_icon = true;
    switch (type & 0xF0) {
        case win16::MB_ICONSTOP: icon = IconKind::kStop; break;
        case win16::MB_ICONQUESTION: icon = IconKind::kQuestion; break;
        case win16::MB_ICONEXCLAMATION: icon = IconKind::kExclamation; break;
        default: has_icon = false; break;
    }
    // fl_measure uses the current font, so it must be set to the label's font and size first.
    fl_font(FL_HELVETICA, kFontSize);
    int tw = 0, th = 0;
    fl_measure(text.c_str(), tw, th);
    const int icon_w = has_icon ? 48 : 0;
    // A text of 300 by 14 with an icon gives a width of 300 + 48 + 40 = 388 and a height of 32 +
    // 70 = 102. The minimum of 200 leaves room for both buttons, at 10 to 90 and 110 to 190.
    const int width = std::max(tw + icon_w + 40, ok_cancel ? 200 : 120);
    const int height = std::max(th, 32) + 70;
    Fl_Double_Window w(width, height);
    w.copy_label(caption.c_str());  // empty when the box has no caption
    w.xclass(D().module.name);
    if (has_icon) new Icon(16, 16, 32, 32, icon);
    auto* label = new Fl_Box(16 + icon_w, 16, tw + 8, std::max(th, 32), nullptr);
    label->copy_label(text.c_str());
    label->labelsize(kFontSize);
    label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    // Static because FLTK callbacks are plain functions and the lambdas can capture nothing. It is
    // cleared on entry so that an earlier answer cannot close this box.
    static int answer = 0;
    answer = 0;
    const int by = height - 40;
    auto* ok = new Fl_Button(ok_cancel ? width / 2 - 90 : width / 2 - 40, by, 80, 26, "OK");
    ok->labelfont(FL_HELVETICA_BOLD);
    ok->callback([](Fl_Widget*, void*) { answer = win16::IDOK; });
    ok->shortcut(FL_Enter);
    if (ok_cancel) {
        auto* cancel = new Fl_Button(width / 2 + 10, by, 80, 26, "Cancel");
        cancel->callback([](Fl_Widget*, void*) { answer = win16::IDCANCEL; });
    }
    w.end();
    // The window's address serves as a flag that there is a Cancel button; the callback does not
    // use it as a pointer.
    w.callback(
        [](Fl_Widget*, void* ok_cancel_box) {
            // Escape or the frame's close: Cancel where there is one.
            answer = ok_cancel_box ? win16::IDCANCEL : win16::IDOK;
        },
        ok_cancel ? &w : nullptr);
    CloseMenu();
    // Raised before the box is shown and lowered after it is hidden, so the dialogs ignore input
    // for the whole time between.
    ++g_boxes_up;
    w.show();
    auto owner_window = g_dialogs.find(owner);
    MarkAsDialog(&w, true, owner_window == g_dialogs.end() ? nullptr : owner_window->second);
    ok->take_focus();
    FocusWhenShown(&w);
    int mine = 0;
    // Zero stands for no answer yet, which works because both button ids are nonzero.
    while (mine == 0) {
        // Wait returns false once the desktop is closing; the box then answers for the user, with
        // Cancel where there is one.
        if (!Wait()) {
            mine = ok_cancel ? win16::IDCANCEL : win16::IDOK;
            break;
        }
        // Moved to the local variable and cleared at once, as the static is shared by all boxes.
        mine = answer;
        answer = 0;
        if (mine == 0 && w.shown() && !w.visible()) Activate(&w);  // minimised: still asking
        // A box that was hidden without a button or its callback setting an answer would otherwise
        // keep this loop going for good.
        if (mine == 0 && !w.shown()) mine = ok_cancel ? win16::IDCANCEL : win16::IDOK;
    }
    w.hide();
    --g_boxes_up;
    Fl::flush();
    XSync(fl_display, False);
    // ProcessX then compares the server's key map with keys_down, so a key let go while the box
    // had the keyboard still reaches the hooks as released.
    D().check_keys = true;
    return mine;
}

}  // namespace x11::internal
