/*
 * Runs a desktop from a queue of scripted steps and hands it to win16 as a table of callbacks.
 * When the program waits, one step leaves the queue and becomes a delivered key, a dialog action,
 * a posted command, a snapshot or a pointer move; a message box draws keys, moves and its answer
 * from the same queue. The callbacks write the log and the snapshots that tests read back. A wait
 * with no step left, or a step that does not fit the screen, throws ScriptEnded. Install clears
 * all this state, so scripts, refills and capabilities are set after it.
 */
#include "platform/backends/virtual_win16/virtual_win16.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <set>

namespace vwin {

namespace {

using namespace win16;

// Holds everything that changes during a run. Install and Uninstall reset the desktop by assigning
// a fresh State, so a new field with a default initialiser needs no reset code of its own.
struct State {
    std::deque<Step> script;
    std::vector<std::string> log;
    std::vector<std::pair<int, bool>> application_keys;
    Caps caps;
    POINT pointer{100, 100};
    DialogSnapshot last_dialog;
    std::vector<DialogSnapshot> opened;
    std::vector<DialogSnapshot> snaps;
    // Wait looks at the active dialog on each call; this set keeps that dialog from being recorded
    // again at its second and later steps.
    std::set<HWND> snapped;  // dialogs whose opening has been recorded
    std::multimap<NativeWindow, NativeWindow> natives;
    std::set<NativeWindow> hidden;
    bool in_steps = false;
    std::function<bool(Context)> refill;
};
State g;

void Note(const std::string& entry) {
    g.log.push_back(entry);
}

// Copies the controls, so the result stays readable after the dialog is gone. A handle that finds
// no dialog gives an empty snapshot with focus_id -1.
DialogSnapshot Snap(HWND dialog) {
    DialogSnapshot s;
    if (const Dialog* d = FindDialog(dialog)) {
        s.caption = d->tpl && d->tpl->caption ? d->tpl->caption : "";
        s.controls = d->controls;
        // d->focus is an index into controls, not an id: index 0 is a real focus, and in a dialog
        // whose first control has id 10 it gives focus_id 10.
        if (d->focus >= 0) s.focus_id = d->controls[static_cast<std::size_t>(d->focus)].id;
    }
    return s;
}

// Wait calls this before taking a step, so the snapshot shows the dialog before the script has
// touched it.
void RecordOpening() {
    const HWND d = ActiveDialog();
    if (d && g.snapped.insert(d).second) g.opened.push_back(Snap(d));
}

HWND NeedDialog() {
    const HWND d = ActiveDialog();
    if (!d) throw ScriptEnded{};  // a dialog step with no dialog: the script is off
    return d;
}

// The callers remove the step from the queue first, so a step that throws here is already used up
// and no longer counts in StepsLeft.
void Take(const Step& s) {
    switch (s.kind) {
        case Step::kKey:
            if (!DeliverKey(static_cast<WORD>(s.id), KeyDataFor(s.down, 0)))
                g.application_keys.emplace_back(s.id, s.down);
            break;
        case Step::kEdit: DialogEdit(NeedDialog(), s.id, s.text); break;
        case Step::kType: DialogType(NeedDialog(), s.id, s.text); break;
        case Step::kClick: DialogClick(NeedDialog(), s.id); break;
        case Step::kEnter: DialogEnter(NeedDialog()); break;
        case Step::kEscape: DialogEscape(NeedDialog()); break;
        case Step::kAnswer: throw ScriptEnded{};  // an answer with no box open
        case Step::kMove: g.pointer = {s.x, s.y}; break;
        case Step::kTab: DialogTab(NeedDialog(), s.down); break;
        case Step::kSnap: g.snaps.push_back(Snap(NeedDialog())); break;
        case Step::kCommand:
            // The first window of that class takes the command.
            for (HWND h = 1; h != 0; ++h) {
                // Handles are tried upward from 1, and gaps are passed over. If the count comes
                // round to 0 with no match, nothing is posted and the step is spent without
                // effect.
                const WindowInfo* w = FindWindow(h);
                if (w && w->class_name == s.text) {
                    // Posted rather than sent: the program meets the command when it next fetches
                    // a message.
                    PostMessage(h, WM_SYSCOMMAND, static_cast<WORD>(s.id), 0);
                    break;
                }
            }
            break;
    }
}

// An empty script asks the refill, if any, for more.
bool Refill(Context where) {
    // True promises a step at the front of the queue, which RunSteps relies on. A script that
    // still has steps gives false without asking the refill.
    return g.script.empty() && g.refill && g.refill(where) && !g.script.empty();
}

bool Wait() {
    RecordOpening();
    if (g.script.empty()) Refill(ActiveDialog() ? Context::kDialog : Context::kDesktop);
    if (g.script.empty()) throw ScriptEnded{};
    // The step is copied and removed before Take runs. Should Take lead to program code that waits
    // again or opens a box, that nested wait must find the following step at the front.
    const Step s = g.script.front();
    g.script.pop_front();
    Take(s);
    return true;
}

int Box(HWND, const std::string& text, const std::string& caption, WORD type) {
    char hex[8];
    // Two digits at least, so MB_OKCANCEL is logged as "01".
    std::snprintf(hex, sizeof hex, "%02X", type);
    Note(std::string("box ") + hex + " " + caption + "|" + text);
    // The refill is asked once per box, and only if the script is empty at this point; the loop
    // below does not ask again when keys and moves use up the queue.
    Refill(Context::kBox);
    // Keys and moves before the answer happen while the box is up.
    while (!g.script.empty() && g.script.front().kind != Step::kAnswer) {
        const Step s = g.script.front();
        // A step of another kind stays in the queue and fails the check after the loop, which ends
        // the run.
        if (s.kind != Step::kKey && s.kind != Step::kMove) break;
        g.script.pop_front();
        Take(s);
    }
    if (g.script.empty() || g.script.front().kind != Step::kAnswer) throw ScriptEnded{};
    const int answer = g.script.front().id;
    g.script.pop_front();
    Note(std::string("answer ") + (answer == IDOK ? "IDOK" : "IDCANCEL"));
    return answer;
}

std::vector<NativeWindow> Children(NativeWindow parent) {
    std::vector<NativeWindow> out;
    // Entries with the same parent keep the order they were inserted in, so children come out as
    // SetNativeWindows listed them. An unknown parent gives an empty list.
    auto [lo, hi] = g.natives.equal_range(parent);
    for (auto it = lo; it != hi; ++it) out.push_back(it->second);
    return out;
}

// The lambdas capture nothing and work on g, so this one constant table serves every Install.
const win16::Backend kBackend = {
    .wait = Wait,
    .window_created = nullptr,
    .window_shown = [](HWND h,
                       int cmd) { Note("show " + WindowText(h) + " " + std::to_string(cmd)); },
    .window_destroyed = [](HWND h) { Note("destroy " + WindowText(h)); },
    .dialog_opened = [](HWND h) { Note("dialog " + WindowText(h)); },
    .control_changed = nullptr,
    .dialog_closed =
        [](HWND h) {
            // The dialog must still be found by its handle at this point, or the last snapshot
            // would come out empty.
            g.last_dialog = Snap(h);
            Note("end dialog");
        },
    .message_box = Box,
    .beep = [] { Note("beep"); },
    .get_cursor_pos = [](POINT& p) { p = g.pointer; },
    .set_cursor_pos =
        [](int x, int y) {
            // Only a move made by the program is logged; kMove steps and SetPointer change the
            // same pointer silently.
            g.pointer = {x, y};
            Note("cursor at " + std::to_string(x) + "," + std::to_string(y));
        },
    .cursor_shape = [](HCURSOR c) { Note("cursor shape " + std::to_string(c)); },
    .cursor_visible = [](bool v) { Note(v ? "cursor shown" : "cursor hidden"); },
    .native_children = Children,
    .native_visible = [](NativeWindow n) { return g.hidden.count(n) == 0; },
    .native_update = [](NativeWindow n) { Note("update native " + std::to_string(n)); },
    .update_window = [](HWND h) { Note("update " + std::to_string(h)); },
    .device_caps =
        [](int index) {
            // The values are reported as set and not checked against each other. A test that
            // changes one keeps them consistent itself, as the defaults are: 4 planes of 1 bit
            // give 16 colours.
            switch (index) {
                case HORZRES: return g.caps.horzres;
                case VERTRES: return g.caps.vertres;
                case BITSPIXEL: return g.caps.bitspixel;
                case PLANES: return g.caps.planes;
                case NUMCOLORS: return g.caps.numcolors;
                default: return 0;
            }
        },
    .sync_display = [] { Note("sync display"); },
};

}  // namespace

void Install(const win16::Module& module) {
    g = State{};
    win16::Install(kBackend, module);
}

void Uninstall() {
    // win16 goes first, so events it may still report while shutting down land in the old state
    // and are cleared with it.
    win16::Uninstall();
    g = State{};
}

const win16::Backend& Backend() {
    return kBackend;
}

void Push(const Step& step) {
    g.script.push_back(step);
}
void KeyDown(int vk) {
    Push({Step::kKey, vk, true});
}
void KeyUp(int vk) {
    Push({Step::kKey, vk, false});
}
void Edit(int id, const std::string& text) {
    Push({Step::kEdit, id, false, text});
}
void Type(int id, const std::string& text) {
    Push({Step::kType, id, false, text});
}
void Click(int id) {
    Push({Step::kClick, id});
}
void Enter() {
    Push({Step::kEnter});
}
void Escape() {
    Push({Step::kEscape});
}
void Answer(int id) {
    Push({Step::kAnswer, id});
}
void MoveMouse(int x, int y) {
    // Steps are filled by position, so id, down and text need placeholders before x and y.
    // Reordering the fields of Step would break these shorthands.
    Push({Step::kMove, 0, false, "", x, y});
}
void SysCommand(const std::string& class_name, int id) {
    Push({Step::kCommand, id, false, class_name});
}
void Tab(bool backwards) {
    Push({Step::kTab, 0, backwards});
}
// Queues a snapshot for later; the overload taking a window handle is the one that makes it.
void Snap() {
    Push({Step::kSnap});
}
const std::vector<DialogSnapshot>& Snapshots() {
    return g.snaps;
}
std::size_t StepsLeft() {
    return g.script.size();
}

void SetRefill(std::function<bool(Context)> refill) {
    g.refill = std::move(refill);
}

bool DialogOpen() {
    return ActiveDialog() != 0;
}

// Unlike Wait, this returns normally when the script runs dry, and it records no dialog openings.
// A refill that supplies two keys and then returns false is asked three times.
void RunSteps() {
    while (!g.script.empty() || Refill(DialogOpen() ? Context::kDialog : Context::kDesktop)) {
        const Step s = g.script.front();
        g.script.pop_front();
        Take(s);
    }
}

void SetCaps(const Caps& caps) {
    g.caps = caps;
}

const std::vector<std::string>& Log() {
    return g.log;
}
void ClearLog() {
    g.log.clear();
}
std::vector<std::string> LogOf(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& e : g.log) {
        // Plain text prefix: "cursor" finds "cursor hidden" as well as "cursor at 5,6", and an
        // empty prefix finds every entry.
        if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
    }
    return out;
}

const std::vector<std::pair<int, bool>>& ApplicationKeys() {
    return g.application_keys;
}

POINT Pointer() {
    return g.pointer;
}
void SetPointer(int x, int y) {
    g.pointer = {x, y};
}

// The pointer leads into this snapshot's own controls and is good only as long as they are; null
// when no control has the id.
const win16::Control* DialogSnapshot::Find(int id) const {
    for (const win16::Control& c : controls) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

const DialogSnapshot& LastDialog() {
    return g.last_dialog;
}
const std::vector<DialogSnapshot>& OpenedDialogs() {
    return g.opened;
}

// Replaces the previous tree and hidden set entirely rather than adding to them.
void SetNativeWindows(const std::vector<std::pair<NativeWindow, NativeWindow>>& parent_child,
                      const std::vector<NativeWindow>& hidden) {
    g.natives.clear();
    for (const auto& [p, c] : parent_child) g.natives.emplace(p, c);
    g.hidden = std::set<NativeWindow>(hidden.begin(), hidden.end());
}

}  // namespace vwin
