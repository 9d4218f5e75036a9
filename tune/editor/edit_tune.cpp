#include "tune/editor/edit_tune.h"

#include <cctype>

#include "dosui/install_block.h"
#include "dosui/paint_image.h"
#include "editor_state.h"
#include "note_commands.h"
#include "platform/dos/dos.h"
#include "platform/kit/kit.h"
#include "tune/core/editor_view.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"
#include "tune/dialogs/status_line.h"
#include "tune/editor/grid.h"
#include "tune/files/tune_files.h"

namespace tune {
namespace {

constexpr int kFramePage = 13;
constexpr int kMainPage = 12;
constexpr uint8_t kEsc = 27;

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
}

void EnterEditor() {
    EditorState& v = Editor();
    v = EditorState{};
    v.running = true;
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
    Editor().running = false;
    RepaintMainScreen();
}

// The tune named on the command line, opened at start-up, is the first
// command: it loads as F3 would, without asking for a name.
bool TakeStartFile() {
    TuneState& s = Tune();
    if (!s.start_with_file) return false;
    const dos::Handle file = s.start_file;
    s.start_file = -1;
    s.start_with_file = false;
    Tune().block_shown = false;
    LoadTune([] { Editor().redraw = true; }, file);
    return true;
}

void CommandLoop() {
    EditorState& v = Editor();
    for (;;) {
        Refresh();
        if (TakeStartFile()) {
            v.length_key = false;
            ShowCurrent(v.cell);
            continue;
        }
        const EditorKey key = ReadEditorKey();
        if (key.ch == 0) {
            v.length_key = false;
            ExtendedCommand(key.scan);
        } else {
            const auto ch = static_cast<uint8_t>(std::toupper(key.ch));
            if (ch == kEsc) return;
            NoteCommand(ch);
            const int index = v.top + v.cell;
            if (index < Tune().NoteCount && !IsMarkerEntry(EntryAt(static_cast<uint16_t>(index))))
                DrawCell(v.cell);
            if (IsLengthKey(ch)) {
                if (Tune().advance_mode) OneRight();
                v.length_key = true;
            } else {
                v.length_key = false;
            }
        }
        ShowCurrent(v.cell);
    }
}

}  // namespace

void EditTune(int mode) {
    switch (mode) {
        case 1: SaveTune(0, static_cast<int>(Tune().NoteCount) - 1); return;
        case 2:
            Tune().block_shown = false;
            LoadTune(RepaintMainScreen);
            return;
        default: break;
    }
    EnterEditor();
    CommandLoop();
    LeaveEditor();
}

}  // namespace tune
