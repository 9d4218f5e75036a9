#include <algorithm>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/win16/backend.h"
#include "platform/win16/win16.h"
#include "private/state.h"

namespace win16 {

using namespace internal;

namespace {

// An ended dialog is still found until its DialogBox unlinks it, so callers that deliver input
// test ended themselves. The pointer refers to a local of DialogBox and must not be kept past that
// call.
Dialog* OpenDialog(HWND hwnd) {
    for (Dialog* d : S().dialogs) {
        if (d->hwnd == hwnd) return d;
    }
    return nullptr;
}

// Accepts null so that a failed OpenDialog can be passed straight in. The id -1 marks controls
// that cannot be addressed and matches nothing; with duplicate ids the first control wins.
Control* FindControl(Dialog* d, int id) {
    if (!d) return nullptr;
    for (Control& c : d->controls) {
        if (c.id == id && id != -1) return &c;
    }
    return nullptr;
}

// The dialog and control behind a control's window handle.
bool ControlOfHandle(HWND hwnd, Dialog*& dialog, Control*& control) {
    // The two outputs are written only when a match is found, so callers must test the result
    // first.
    for (Dialog* d : S().dialogs) {
        for (Control& c : d->controls) {
            if (c.hwnd == hwnd) {
                dialog = d;
                control = &c;
                return true;
            }
        }
    }
    return false;
}

void Changed(Dialog* d, int id) {
    if (B().control_changed) B().control_changed(d->hwnd, id);
}

// The low word of lParam carries the control's handle and the high word the notification. The
// procedure may end the dialog during this call.
void Command(Dialog* d, int id, WORD notification, HWND control) {
    d->proc(d->hwnd, WM_COMMAND, static_cast<WORD>(id), MAKELONG(control, notification));
}

bool IsButton(ControlKind k) {
    return k == ControlKind::kCheckBox || k == ControlKind::kDefPushButton ||
           k == ControlKind::kPushButton;
}

// A disabled control is skipped even if it is a tab stop.
bool TakesFocus(const Control& c) {
    return (c.style & WS_TABSTOP) && c.enabled;
}

// The dialog manager moves the focus; an edit field it lands on has its
// whole text selected, as Windows does.
void GiveFocus(Dialog* d, int index) {
    d->focus = index;
    Control& c = d->controls[static_cast<std::size_t>(index)];
    if (c.kind != ControlKind::kEdit) return;
    c.sel_start = 0;
    c.sel_end = static_cast<int>(c.text.size());
    Changed(d, c.id);
}

}  // namespace

void AddDialogResource(HINSTANCE instance, WORD id, const DialogTemplate* tpl) {
    // Only the pointer is stored, so the template has to outlive every DialogBox call that uses
    // it.
    S().dialog_resources[{instance, id}] = tpl;
}

int DialogBox(HINSTANCE instance, WORD template_id, HWND owner, FARPROC dialog_proc) {
    auto it = S().dialog_resources.find({instance, template_id});
    if (it == S().dialog_resources.end() || !dialog_proc) return -1;
    const DialogTemplate* tpl = it->second;

    Dialog dialog;
    dialog.hwnd = NewHandle();
    dialog.owner = owner;
    dialog.tpl = tpl;
    dialog.proc = reinterpret_cast<DLGPROC>(dialog_proc);
    WindowEntry& w = S().windows[dialog.hwnd];
    w.info.hwnd = dialog.hwnd;
    w.info.class_name = "#32770";
    w.info.title = tpl->caption ? tpl->caption : "";
    w.info.style = tpl->style;
    w.info.parent = 0;  // owned, not a child: it is a top-level window
    w.info.visible = true;
    w.is_dialog = true;
    for (int i = 0; i < tpl->control_count; ++i) {
        const ControlTemplate& ct = tpl->controls[i];
        Control c;
        c.hwnd = NewHandle();
        c.kind = ct.kind;
        c.id = ct.id;
        c.x = ct.x;
        c.y = ct.y;
        c.cx = ct.cx;
        c.cy = ct.cy;
        c.text = ct.text ? ct.text : "";
        c.style = ct.style;
        WindowEntry& cw = S().windows[c.hwnd];
        cw.info.hwnd = c.hwnd;
        cw.info.parent = dialog.hwnd;
        cw.info.visible = true;
        cw.info.title = c.text;
        cw.is_control = true;
        dialog.controls.push_back(c);
    }
    S().dialogs.push_back(&dialog);
    if (B().dialog_opened) B().dialog_opened(dialog.hwnd);

    // The focus goes to the first tab stop unless the procedure says no.
    const BOOL take_default = dialog.proc(dialog.hwnd, WM_INITDIALOG, 0, 0);
    if (take_default && dialog.focus < 0) {
        for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
            if (TakesFocus(dialog.controls[i])) {
                GiveFocus(&dialog, static_cast<int>(i));
                break;
            }
        }
    }
    while (!dialog.ended) {
        if (S().desktop_gone || !B().wait || !B().wait()) {
            // The desktop went away under the dialog: it ends as cancelled.
            S().desktop_gone = true;
            if (!dialog.ended) EndDialog(dialog.hwnd, IDCANCEL);
        }
    }
    S().dialogs.erase(std::find(S().dialogs.begin(), S().dialogs.end(), &dialog));
    for (const Control& c : dialog.controls) S().windows.erase(c.hwnd);
    S().windows.erase(dialog.hwnd);
    return dialog.result;
}

void EndDialog(HWND hwnd, int result) {
    Dialog* d = OpenDialog(hwnd);
    // The first result counts; a second call for the same dialog changes nothing and does not
    // notify the backend again.
    if (!d || d->ended) return;
    d->ended = true;
    d->result = result;
    if (WindowEntry* w = Window(hwnd)) w->info.visible = false;
    // The backend hears of the close at once, while DialogBox returns only after the current wait
    // does.
    if (B().dialog_closed) B().dialog_closed(hwnd);
}

HWND GetDlgItem(HWND dialog, int id) {
    Control* c = FindControl(OpenDialog(dialog), id);
    return c ? c->hwnd : 0;
}

void SetDlgItemText(HWND dialog, int id, const char* text) {
    Dialog* d = OpenDialog(dialog);
    Control* c = FindControl(d, id);
    if (!c) return;
    c->text = text ? text : "";
    c->sel_start = c->sel_end = 0;  // a new text has the caret at its start
    if (WindowEntry* w = Window(c->hwnd)) w->info.title = c->text;
    Changed(d, id);
    // Windows tells the dialog of every change of an edit field's text.
    if (c->kind == ControlKind::kEdit) Command(d, id, EN_CHANGE, c->hwnd);
}

int GetDlgItemText(HWND dialog, int id, char* buffer, int max) {
    if (max <= 0 || !buffer) return 0;
    Control* c = FindControl(OpenDialog(dialog), id);
    const std::string text = c ? c->text : std::string();
    // max includes the terminating zero: with max 5 an eight-character text yields four characters
    // and returns 4. An unknown control gives an empty string and 0.
    const int n = std::min(static_cast<int>(text.size()), max - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

LONG SendDlgItemMessage(HWND dialog, int id, WORD message, WORD wParam, LONG) {
    Dialog* d = OpenDialog(dialog);
    Control* c = FindControl(d, id);
    if (!c) return 0;
    switch (message) {
        case EM_LIMITTEXT:
            // Only later user edits are cut to the limit; text already in the field stays as it
            // is.
            c->limit = wParam;
            Changed(d, id);
            return 0;
        case BM_SETCHECK:
            c->checked = wParam != 0;
            Changed(d, id);
            return 0;
        case BM_GETCHECK: return c->checked ? 1 : 0;
        default: return 0;
    }
}

BOOL CheckDlgButton(HWND dialog, int id, WORD check) {
    return SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0) == 0 ? TRUE : FALSE;
}

WORD IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<WORD>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Dialog* d = nullptr;
    Control* c = nullptr;
    // Controls come first because their enabled state lives in the Control, although they have
    // window entries too. IsWindowEnabled looks in the same order and would disagree otherwise.
    if (ControlOfHandle(hwnd, d, c)) {
        const bool was_disabled = !c->enabled;
        c->enabled = enable != 0;
        Changed(d, c->id);
        // The result tells the state before the call: TRUE if the window had been disabled.
        return was_disabled ? TRUE : FALSE;
    }
    WindowEntry* w = Window(hwnd);
    if (!w) return FALSE;
    const bool was_disabled = !w->enabled;
    w->enabled = enable != 0;
    return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Dialog* d = nullptr;
    Control* c = nullptr;
    if (ControlOfHandle(hwnd, d, c)) return c->enabled ? TRUE : FALSE;
    WindowEntry* w = Window(hwnd);
    return w && w->enabled ? TRUE : FALSE;
}

int DlgDirList(HWND dialog, char* pattern, int list_box_id, int static_id, WORD) {
    if (list_box_id != 0) return FALSE;  // no file lists in these dialogs
    const int drive = dos::CurrentDrive();
    std::string dir;
    if (dos::GetCurrentDir(drive, dir) != dos::kOk) return FALSE;
    // Drives count from 0, so drive 2 with directory PICS shows as C:\PICS.
    std::string shown = std::string(1, static_cast<char>('A' + drive)) + ":\\" + dir;
    if (static_id != 0) SetDlgItemText(dialog, static_id, shown.c_str());
    // Windows hands back the pattern without its path.
    if (pattern) {
        std::string p = pattern;
        // For C:\PICS\*.PCX only *.PCX is copied back. The tail is shorter than the original, so
        // it fits the caller's buffer, and it comes from a separate string, so source and target
        // do not overlap. A pattern without a separator is left alone.
        const auto cut = p.find_last_of("\\:/");
        if (cut != std::string::npos) std::strcpy(pattern, p.substr(cut + 1).c_str());
    }
    return TRUE;
}

// ---- for backends ------------------------------------------------------------------

const Dialog* FindDialog(HWND dialog) {
    return OpenDialog(dialog);
}

HWND ActiveDialog() {
    // Searched from the newest backwards. An ended dialog can still be listed while its DialogBox
    // unwinds, so it is passed over for the one beneath.
    for (auto it = S().dialogs.rbegin(); it != S().dialogs.rend(); ++it) {
        if (!(*it)->ended) return (*it)->hwnd;
    }
    return 0;
}

void DialogEdit(HWND dialog, int id, const std::string& text) {
    Dialog* d = OpenDialog(dialog);
    Control* c = FindControl(d, id);
    if (!c || c->kind != ControlKind::kEdit || !c->enabled || d->ended) return;
    std::string kept = text;
    if (c->limit > 0 && static_cast<int>(kept.size()) > c->limit) {
        kept.resize(static_cast<std::size_t>(c->limit));
    }
    const bool cut = kept != text;
    if (kept == c->text) {
        // A full field refuses the key: the text, and so the dialog, stay.
        if (cut) Changed(d, id);
        return;
    }
    c->text = kept;
    c->sel_start = c->sel_end = static_cast<int>(kept.size());
    if (cut) Changed(d, id);  // the backend shows what the field kept
    if (WindowEntry* w = Window(c->hwnd)) w->info.title = c->text;
    Command(d, id, EN_CHANGE, c->hwnd);
}

void DialogType(HWND dialog, int id, const std::string& chars) {
    for (char ch : chars) {
        Dialog* d = OpenDialog(dialog);
        Control* c = FindControl(d, id);
        if (!c || c->kind != ControlKind::kEdit) return;
        const auto size = static_cast<int>(c->text.size());
        const int from = std::clamp(std::min(c->sel_start, c->sel_end), 0, size);
        const int to = std::clamp(std::max(c->sel_start, c->sel_end), 0, size);
        const std::string tail = c->text.substr(static_cast<std::size_t>(to));
        const std::string head = c->text.substr(0, static_cast<std::size_t>(from)) + ch;
        DialogEdit(dialog, id, head + tail);
        // The caret stays behind the character typed, when the field took it.
        if ((c = FindControl(OpenDialog(dialog), id)) && c->text == head + tail)
            c->sel_start = c->sel_end = static_cast<int>(head.size());
    }
}

void DialogClick(HWND dialog, int id) {
    Dialog* d = OpenDialog(dialog);
    Control* c = FindControl(d, id);
    if (!c || !IsButton(c->kind) || !c->enabled || d->ended) return;
    if (c->kind == ControlKind::kCheckBox) {
        // Toggled before the command goes out, so the procedure already sees the new state through
        // IsDlgButtonChecked.
        c->checked = !c->checked;
        Changed(d, id);
    }
    Command(d, id, 0, c->hwnd);
}

void DialogEnter(HWND dialog) {
    Dialog* d = OpenDialog(dialog);
    if (!d || d->ended) return;
    for (Control& c : d->controls) {
        if (c.kind == ControlKind::kDefPushButton) {
            // The first default button settles the matter: if it is disabled, Enter does nothing
            // and does not fall through to IDOK.
            if (c.enabled) Command(d, c.id, 0, c.hwnd);
            return;
        }
    }
    // Without a default button the command carries IDOK and a zero control handle.
    Command(d, IDOK, 0, 0);
}

void DialogEscape(HWND dialog) {
    Dialog* d = OpenDialog(dialog);
    if (!d || d->ended) return;
    // Sent whether or not the dialog has a cancel button, so the procedure must handle IDCANCEL
    // itself.
    Command(d, IDCANCEL, 0, 0);
}

void DialogTab(HWND dialog, bool backwards) {
    Dialog* d = OpenDialog(dialog);
    if (!d || d->controls.empty()) return;
    const int n = static_cast<int>(d->controls.size());
    int at = d->focus < 0 ? (backwards ? 0 : n - 1) : d->focus;
    for (int step = 0; step < n; ++step) {
        at = (at + (backwards ? n - 1 : 1)) % n;
        if (TakesFocus(d->controls[static_cast<std::size_t>(at)])) {
            GiveFocus(d, at);
            return;
        }
    }
}

}  // namespace win16
