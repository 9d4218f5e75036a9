/*
 * Runs the note editor from entry to Esc, and the whole-tune save and load asked for on the main
 * screen. EnterEditor starts a fresh EditorState and connects the view seam, CommandLoop turns
 * each key into a command, and LeaveEditor resets the seam and remembers the tune's fingerprint. A
 * command that changes notes runs between Begin and EndStep, so the history can compare the
 * entries named beforehand with what the command left. The fingerprint ties one visit to the next:
 * a tune that differs on entry costs the history its steps.
 */
#include "tune/editor/edit_tune.h"

#include <algorithm>
#include <cctype>

#include "dosui/install_block.h"
#include "dosui/paint_image.h"
#include "editor_state.h"
#include "note_commands.h"
#include "platform/dos/dos.h"
#include "platform/kit/kit.h"
#include "platform/pc/scan_codes.h"
#include "tune/core/editor_view.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/dialogs/status_line.h"
#include "tune/editor/grid.h"
#include "tune/editor/history.h"
#include "tune/files/tune_files.h"

namespace tune {
namespace {

constexpr int kFramePage = 13;
constexpr int kMainPage = 12;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kCtrlZ = 26, kCtrlY = 25;

void RepaintMainScreen() {
    dosui::ShowPage(kMainPage);
    kit::WriteAt(7, 67, dosui::Block().NormalColour,
                 std::string(1, static_cast<char>('0' + Tune().current_octave)));
}

bool IsLengthKey(uint8_t ch) {
    switch (ch) {
        case 'W':
        case 'H':
        case 'Q':
        case 'E':
        case 'S':
        case '3': return true;
        default: return false;
    }
}

// The file and note operations reach the grid through the view seam while
// the loop runs.
void ConnectView() {
    EditorView& view = View();
    view.restore_cell = [] { RestoreCell(Editor().cell); };
    view.sync = SyncFromIndex;
    view.redraw = [] { Editor().redraw = true; };
    view.will_change = WillChangeEntries;
}

void EnterEditor() {
    EditorState& v = Editor();
    // The fresh state has redraw set and -1 in the drawn fields, so nothing from an earlier run
    // counts as already on the screen.
    v = EditorState{};
    v.running = true;
    // Changed on the main screen (recorded, erased, merged): the steps
    // would put back a tune that is no longer there.
    if (!FingerprintMatches()) ClearHistory();
    ConnectView();
    dosui::ShowPage(kFramePage);
    if (Tune().block_shown) WriteBlockIndicator();
    if (Tune().advance_mode) WriteAdvanceIndicator();
    v.help_page = 4;
    NextHelpPage();
    Tune().current_note = 0;
}

void LeaveEditor() {
    while (kit::KeyPressed()) kit::ReadKey();
    ResetView();
    RememberFingerprint();
    Editor().running = false;
    RepaintMainScreen();
}

// The tune named on the command line, opened at start-up, is the first
// command: it loads as F3 would, without asking for a name.
bool TakeStartFile() {
    TuneState& s = Tune();
    if (!s.start_with_file) return false;
    const dos::Handle file = s.start_file;
    // Handle and flag are cleared before the load, so the next pass goes on to read keys. No
    // BeginStep precedes the load, so it leaves no step to undo.
    s.start_file = -1;
    s.start_with_file = false;
    Tune().block_shown = false;
    LoadTune([] { Editor().redraw = true; }, file);
    return true;
}

// The step a key's command makes: its name, and the entries it may change
// (first .. end - 1; the entries after only move). Commands that find out
// where they change only once asked (a load, a marker) say so themselves.
struct StepPlan {
    const char* name = nullptr;
    long first = 0;
    long end = 0;
    bool says_itself = false;
};

StepPlan NoteStep(uint8_t ch) {
    const long cur = Tune().current_note;
    switch (ch) {
        case 'W': return {"Whole note", cur, cur + 1};
        case 'H': return {"Half note", cur, cur + 1};
        case 'Q': return {"Quarter note", cur, cur + 1};
        case 'E': return {"Eighth note", cur, cur + 1};
        case 'S': return {"Sixteenth note", cur, cur + 1};
        case '3': return {"Thirty-second note", cur, cur + 1};
        // The window spans both notes DotOrTriplet may change: on note 7 it is 6 to 8, end
        // excluded, so notes 6 and 7. On note 0 it starts at -1, which Begin raises to 0.
        case '.': return {"Dotted", cur - 1, cur + 1};  // advance mode: the note before
        case 'T': return {"Triplet", cur - 1, cur + 1};
        case 'R': return {"Raise", cur, cur + 1};
        case 'F': return {"Flat", cur, cur + 1};
        case 'U': return {"Octave up", cur, cur + 1};
        case 'D': return {"Octave down", cur, cur + 1};
        case 'M': return {"More staccato", cur, cur + 1};
        case 'L': return {"Less staccato", cur, cur + 1};
        case '-': return {"Rest", cur, cur + 1};
        case 'A': return {"Adjust", cur, cur + 1};
        default: return {};
    }
}

// Alt with a letter gives the letter's scan code and no character.
StepPlan ExtendedStep(uint8_t scan) {
    const TuneState& t = Tune();
    const EditorState& v = Editor();
    const long cur = t.current_note;
    const long first = v.range_first, end = v.range_last + 1L;
    switch (scan) {
        case pc::kScanF3:
        case pc::kScanR: return {"Load", 0, 0, true};
        case pc::kScanA: return {"Add marker", 0, 0, true};
        case pc::kScanT: return {"Tempo", first, end};
        case pc::kScanK: return {"Pitch", first, end};
        case pc::kScanO: return {"Octave", first, end};
        case pc::kScanS: return {"Staccato", first, end};
        case pc::kScanI: return {"Identicalize", first, end};
        case pc::kScanL: return {"Length round-off", first, end};
        case pc::kScanJ: return {"Join identical", first, end};
        case pc::kScanZ: return {"Zap rests", first, end};
        // An empty window is enough for an insertion, because EndStep widens it by the growth of
        // the tune: a block of 5 copied at 20 is kept as nothing before and entries 20..24 after.
        case pc::kScanC: return {"Copy block", cur, cur};
        case pc::kScanM:
            // The entries between the block and the current note shift too, so the window covers
            // both: block 10..14 moved to note 30 gives 10..29, moved to note 3 it gives 3..14.
            return {"Move block", std::min<long>(cur, t.block_begin),
                    std::max<long>(cur, t.block_end + 1L)};
        case pc::kScanD: return {"Delete block", t.block_begin, t.block_end + 1L};
        case pc::kScanIns: return {"Insert rest", cur, cur};
        case pc::kScanDel: return {"Delete note", cur, cur + 1};
        default: return {};
    }
}

void Begin(const StepPlan& plan) {
    if (!plan.name) return;
    // BeginStep must come first: WillChangeEntries is ignored while no step is armed.
    BeginStep(plan.name);
    if (plan.says_itself) return;
    // Cast to uint32_t, a -1 would become a huge index that the history cuts to the tune's end,
    // and the window would miss note 0.
    const long first = std::max(0L, plan.first);
    WillChangeEntries(static_cast<uint32_t>(first),
                      static_cast<uint32_t>(std::max(first, plan.end)));
}

// "Undone: ..." and the like stay on the status line until the next key.
void StatusNote(const std::string& text) {
    ClearStatusLine(dosui::Block().HighlightColour);
    kit::Write(text);
    Editor().status_note = true;
}

void UndoOrRedo(bool undo) {
    std::string name;
    const bool shown = Tune().block_shown;
    if (!(undo ? UndoStep(name) : RedoStep(name))) {
        ErrorTone();
        StatusNote(undo ? "Nothing to undo." : "Nothing to redo.");
        return;
    }
    // The old highlight goes first, while cell still names it; SyncFromIndex then takes cell and
    // top from the current note the step put back.
    RestoreCell(Editor().cell);
    SyncFromIndex();
    if (Tune().block_shown != shown) WriteBlockIndicator();
    StatusNote((undo ? "Undone: " : "Redone: ") + name);
}

void CommandLoop() {
    EditorState& v = Editor();
    for (;;) {
        // Refresh brings the command range up to date, and ExtendedStep reads that range for the
        // key that follows.
        Refresh();
        if (TakeStartFile()) {
            v.length_key = false;
            ShowCurrent(v.cell);
            continue;
        }
        const EditorKey key = ReadEditorKey();
        if (v.status_note) {
            ClearStatusLine(dosui::Block().NormalColour);
            v.status_note = false;
        }
        if (key.ch == kCtrlZ || key.ch == kCtrlY ||
            (key.ch == 0 && key.scan == pc::kScanBackspace)) {
            v.length_key = false;
            UndoOrRedo(key.ch != kCtrlY);
        } else if (key.ch == 0) {
            v.length_key = false;
            Begin(ExtendedStep(key.scan));
            ExtendedCommand(key.scan);
            EndStep();
        } else {
            const auto ch = static_cast<uint8_t>(std::toupper(key.ch));
            if (ch == kEsc) return;
            Begin(NoteStep(ch));
            NoteCommand(ch);
            EndStep();
            // The cell is redrawn before OneRight moves the highlight off it. The highlight can
            // also stand past the last note, where there is no entry to draw.
            const int index = v.top + v.cell;
            if (index < Tune().NoteCount && !IsMarkerEntry(EntryAt(static_cast<uint16_t>(index))))
                DrawCell(v.cell);
            if (IsLengthKey(ch)) {
                if (Tune().advance_mode) OneRight();
                // Lets a dot or T typed next reach back to the note just left. Any key but a
                // length key clears it, the dot included, so a second dot changes the current
                // note.
                v.length_key = true;
            } else {
                v.length_key = false;
            }
        }
        ShowCurrent(v.cell);
    }
}

}  // namespace

void ResetEditorModules() {
    ResetEditor();
    ClearHistory();
}

void EditTune(EditMode mode) {
    switch (mode) {
        case EditMode::kSaveWhole: SaveTune(0, static_cast<int>(Tune().NoteCount) - 1); return;
        case EditMode::kLoad:
            // A load from the main screen can be undone in the editor.
            if (!FingerprintMatches()) ClearHistory();
            // Outside the loop the seam is not connected, so the load's way to the history is set
            // up for this one command.
            View().will_change = WillChangeEntries;
            BeginStep("Load");
            Tune().block_shown = false;
            LoadTune(RepaintMainScreen);
            EndStep();
            ResetView();
            // Without this, EnterEditor would see a changed tune and clear the step just recorded.
            RememberFingerprint();
            return;
        case EditMode::kEdit: break;
    }
    EnterEditor();
    CommandLoop();
    LeaveEditor();
}

}  // namespace tune
