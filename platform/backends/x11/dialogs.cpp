#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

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
constexpr int kUnitY = 2;
constexpr int kFontSize = 12;

enum class IconKind { kProgram, kStop, kQuestion, kExclamation };

// The icons Windows draws: FLTK has none of its own for these.
class Icon : public Fl_Widget {
   public:
    Icon(int x, int y, int w, int h, IconKind kind) : Fl_Widget(x, y, w, h), kind_(kind) {}
    void draw() override {
        const int cx = x() + w() / 2, cy = y() + h() / 2, r = std::min(w(), h()) / 2 - 1;
        switch (kind_) {
            case IconKind::kStop:
                fl_color(FL_RED);
                fl_pie(cx - r, cy - r, 2 * r, 2 * r, 0, 360);
                fl_color(FL_WHITE);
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

struct ControlRef {
    HWND dialog;
    int id;
};

class DialogWindow : public Fl_Double_Window {
   public:
    DialogWindow(int x, int y, int w, int h, HWND hwnd)
        : Fl_Double_Window(x, y, w, h), hwnd_(hwnd) {}
    int handle(int event) override {
        if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
            const int key = Fl::event_key();
            if (key == FL_Enter || key == FL_KP_Enter) {
                win16::DialogEnter(hwnd_);
                return 1;
            }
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
    bool focused = false;

   private:
    HWND hwnd_;
};

std::map<HWND, DialogWindow*> g_dialogs;

void Clicked(Fl_Widget*, void* data) {
    auto* ref = static_cast<ControlRef*>(data);
    win16::DialogClick(ref->dialog, ref->id);
}

void Edited(Fl_Widget* w, void* data) {
    auto* ref = static_cast<ControlRef*>(data);
    win16::DialogEdit(ref->dialog, ref->id, static_cast<Fl_Input*>(w)->value());
}

void Show(Fl_Widget* widget, const win16::Control& c) {
    if (c.enabled) {
        widget->activate();
    } else {
        widget->deactivate();
    }
    switch (c.kind) {
        case ControlKind::kEdit: {
            auto* input = static_cast<Fl_Input*>(widget);
            input->maximum_size(c.limit > 0 ? c.limit : 32767);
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
    if (!(c.style & win16::WS_TABSTOP)) widget->clear_visible_focus();
    return widget;
}

void EscapeDialog(Fl_Widget* w, void*) {
    // Closing from the window's frame is Escape, as Windows sends IDCANCEL.
    win16::DialogEscape(static_cast<DialogWindow*>(w)->hwnd());
}

}  // namespace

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
    for (const win16::Control& c : d->controls) w->widgets.push_back(MakeControl(w, c));
    w->end();
    w->set_modal();
    w->callback(EscapeDialog);
    for (std::size_t i = 0; i < d->controls.size(); ++i) Show(w->widgets[i], d->controls[i]);
    g_dialogs[hwnd] = w;
    w->show();
    Fl::flush();
}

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
    g_dialogs.erase(it);
    // Off the screen at once: what runs next may read the screen.
    w->hide();
    Fl::flush();
    XSync(fl_display, False);
    Fl::delete_widget(w);  // later: its own callback may be running
}

void FocusActiveDialog() {
    const HWND active = win16::ActiveDialog();
    auto it = g_dialogs.find(active);
    if (it == g_dialogs.end() || it->second->focused) return;
    DialogWindow* w = it->second;
    w->focused = true;
    const win16::Dialog* d = win16::FindDialog(active);
    if (d && d->focus >= 0) w->widgets[static_cast<std::size_t>(d->focus)]->take_focus();
    FocusWhenShown(w);
}

void FocusWhenShown(Fl_Window* w) {
    // Without a window manager nobody gives a new window the keyboard.
    for (int i = 0; i < 200 && w->shown(); ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(fl_display, fl_xid(w), &a) && a.map_state == IsViewable) {
            XSetInputFocus(fl_display, fl_xid(w), RevertToPointerRoot, CurrentTime);
            XSync(fl_display, False);
            return;
        }
        Fl::wait(0.005);
    }
}

int MessageBox(HWND, const std::string& text, const std::string& caption, win16::WORD type) {
    const bool ok_cancel = (type & 0x0F) == win16::MB_OKCANCEL;
    IconKind icon = IconKind::kProgram;
    bool has_icon = true;
    switch (type & 0xF0) {
        case win16::MB_ICONSTOP: icon = IconKind::kStop; break;
        case win16::MB_ICONQUESTION: icon = IconKind::kQuestion; break;
        case win16::MB_ICONEXCLAMATION: icon = IconKind::kExclamation; break;
        default: has_icon = false; break;
    }
    fl_font(FL_HELVETICA, kFontSize);
    int tw = 0, th = 0;
    fl_measure(text.c_str(), tw, th);
    const int icon_w = has_icon ? 48 : 0;
    const int width = std::max(tw + icon_w + 40, ok_cancel ? 200 : 120);
    const int height = std::max(th, 32) + 70;
    Fl_Double_Window w(width, height);
    // A box without a caption is named by its text on the desktop.
    w.copy_label(caption.empty() ? text.c_str() : caption.c_str());
    w.xclass(D().module.name);
    if (has_icon) new Icon(16, 16, 32, 32, icon);
    auto* label = new Fl_Box(16 + icon_w, 16, tw + 8, std::max(th, 32), nullptr);
    label->copy_label(text.c_str());
    label->labelsize(kFontSize);
    label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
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
    w.set_modal();
    w.callback(
        [](Fl_Widget*, void* ok_cancel_box) {
            // Escape or the frame's close: Cancel where there is one.
            answer = ok_cancel_box ? win16::IDCANCEL : win16::IDOK;
        },
        ok_cancel ? &w : nullptr);
    w.show();
    ok->take_focus();
    FocusWhenShown(&w);
    int mine = 0;
    while (mine == 0) {
        if (!Wait()) {
            mine = ok_cancel ? win16::IDCANCEL : win16::IDOK;
            break;
        }
        mine = answer;
        answer = 0;
        if (mine == 0 && !w.shown()) mine = ok_cancel ? win16::IDCANCEL : win16::IDOK;
    }
    w.hide();
    Fl::flush();
    XSync(fl_display, False);
    return mine;
}

}  // namespace x11::internal
