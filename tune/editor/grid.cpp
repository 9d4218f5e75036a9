/*
 * Draws the note cells and moves the highlight over them. The highlight stands at top + cell,
 * which may equal the note count, the free place after the last note. A movement first gives the
 * old cell its ordinary look back, then changes top and cell without lighting the new one. Refresh
 * compares them with what it drew last, repaints the grid or lights one cell, and copies the
 * position to current_note. SyncFromIndex goes the opposite way, from current_note to top and
 * cell.
 */
#include "tune/editor/grid.h"

#include <string>

#include "dosui/install_block.h"
#include "dosui/paint_image.h"
#include "editor_colours.h"
#include "editor_state.h"
#include "platform/kit/kit.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_state.h"

namespace tune {
namespace {

EditorState g_editor;

constexpr int kFramePage = 13;
constexpr int kLabelRightCol = 76;
constexpr int kBlockRow = 20, kBlockCol = 72;
constexpr int kAdvanceRow = 2, kAdvanceCol = 77;

// A cell fills two text rows and leaves a third free. With ten cells in a line, cell 25 starts at
// row 3 * 2 + 3 = 9 and column 7 * 5 + 2 = 37.
int CellRow(int cell) {
    return 3 * (cell / kRowCells) + 3;
}
int CellCol(int cell) {
    return 7 * (cell % kRowCells) + 2;
}

// The number right-aligned in width columns; a wider number keeps all its
// digits and grows to the left.
std::string RightAligned(unsigned value, std::size_t width) {
    std::string s = std::to_string(value);
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

const char kNoteNames[] = " C C#D D#E F F#G G#A A#B RR";

std::string NoteName(int pitch) {
    if (pitch < 1 || pitch > 13) return "X ";
    // Pitch 2 reads offsets 3 and 4, C#, and pitch 13 reads offsets 25 and 26, RR. Natural notes
    // carry a blank, so names are always two wide.
    return std::string(kNoteNames + 2 * pitch - 1, 2);  // the text counts from 1
}

// Both ends count as inside. With block_end below block_begin no index passes, so a shown block
// can be empty.
bool InShownBlock(int index) {
    const TuneState& t = Tune();
    return t.block_shown && t.block_begin <= index && index <= t.block_end;
}

// Writes the cell's characters; colours: first row `first`, second `second`.
void WriteCellText(int cell, const MuzNote& e, uint8_t first, uint8_t second) {
    const int row = CellRow(cell), col = CellCol(cell);
    const int pitch = Pitch(e);
    if (IsMarkerEntry(e)) {
        kit::WriteAt(row, col, first, "MARKER");
        kit::WriteAt(row + 1, col, second, "      ");
        kit::WriteAt(row + 1, col + 2, first, std::string(1, static_cast<char>(e.octave)));
        return;
    }
    std::string line1, line2;
    if (pitch == kRestPitch) {
        line1 = "Rest  ";
        line2 = "  ";
    } else {
        line1 = NoteName(pitch) + " " + RightAligned(e.octave, 2) + " ";
        line2 = std::to_string(Staccato(e) % 10) + " ";
    }
    // Staccato 3 and duration 120 give "3  120"; duration 12000 gives "312000", still six columns.
    std::string dur = RightAligned(e.duration, 4);
    if (dur.size() > 4) line2.pop_back();  // five digits take offsets 1..5
    line2 += dur;
    kit::WriteAt(row, col, first, line1);
    kit::WriteAt(row + 1, col, second, line2);
}

void ColourCell(int cell, uint8_t first, uint8_t second) {
    kit::Recolour(CellRow(cell), CellCol(cell), 6, first);
    kit::Recolour(CellRow(cell) + 1, CellCol(cell), 6, second);
}

void WriteRowLabels(int top) {
    for (int r = 0; r < 6; ++r) {
        // The label is the index just past the row: with top 60 the first row holds 60..69 and is
        // labelled 70.
        const std::string label = RightAligned(static_cast<unsigned>(top + 10 * (r + 1)), 5);
        kit::WriteAt(3 * r + 3, kLabelRightCol - static_cast<int>(label.size()) + 1, Highlight(),
                     label);
    }
}

}  // namespace

EditorState& Editor() {
    return g_editor;
}
void ResetEditor() {
    g_editor = EditorState{};
}

void DrawGrid(int top) {
    const TuneState& t = Tune();
    int k = 0;
    for (; k < kGridCells && top + k < t.NoteCount; ++k) {
        const MuzNote& e = EntryAt(static_cast<uint16_t>(top + k));
        if (IsMarkerEntry(e)) {
            WriteCellText(k, e, Highlight(), Normal());
        } else {
            WriteCellText(k, e, Normal(), Normal());
            if (InShownBlock(top + k)) kit::Recolour(CellRow(k), CellCol(k), 6, Highlight());
        }
    }
    // k goes on from where the notes ended, so cells left over from a fuller screen are blanked.
    for (; k < kGridCells; ++k) {
        kit::WriteAt(CellRow(k), CellCol(k), Normal(), "      ");
        kit::WriteAt(CellRow(k) + 1, CellCol(k), Normal(), "      ");
    }
    WriteRowLabels(top);
}

void DrawCell(int cell) {
    const int index = g_editor.top + cell;
    if (index >= Tune().NoteCount) return;
    const MuzNote& e = EntryAt(static_cast<uint16_t>(index));
    if (IsMarkerEntry(e)) return;
    const int row = CellRow(cell), col = CellCol(cell);
    if (Pitch(e) == kRestPitch) {
        kit::WriteAt(row, col, Normal(), "Rest  ");
        kit::WriteAt(row + 1, col, Normal(), "      ");
        const std::string dur = RightAligned(e.duration, 4);
        kit::WriteAt(row + 1, col + 6 - static_cast<int>(dur.size()), Normal(), dur);
        return;
    }
    kit::WriteAt(row, col, Normal(), NoteName(Pitch(e)) + " " + RightAligned(e.octave, 2) + " ");
    kit::WriteAt(row + 1, col, Normal(),
                 std::to_string(Staccato(e) % 10) + RightAligned(e.duration, 5));
}

void ShowCurrent(int cell) {
    ColourCell(cell, Highlight(), Highlight());
}

// Changes colours only, so top must still be the one the cell was drawn with.
void RestoreCell(int cell) {
    const int index = g_editor.top + cell;
    if (index >= Tune().NoteCount) {
        ColourCell(cell, Normal(), Normal());
        return;
    }
    const MuzNote& e = EntryAt(static_cast<uint16_t>(index));
    if (IsMarkerEntry(e)) {
        ColourCell(cell, Highlight(), Normal());
        kit::Recolour(CellRow(cell) + 1, CellCol(cell) + 2, 1, Highlight());
    } else if (InShownBlock(index)) {
        ColourCell(cell, Highlight(), Normal());
    } else {
        ColourCell(cell, Normal(), Normal());
    }
}

void Refresh() {
    TuneState& t = Tune();
    EditorState& v = g_editor;
    // An empty tune gets 0..0, the same range as a tune of one note, so the range alone does not
    // tell them apart.
    if (t.block_shown) {
        v.range_first = t.block_begin;
        v.range_last = t.block_end;
    } else {
        v.range_first = 0;
        v.range_last = t.NoteCount == 0 ? 0 : t.NoteCount - 1;
    }
    // DrawGrid paints over the highlight, so ShowCurrent has to follow it. When only the cell
    // changed, the movement has already restored the old cell and lighting the new one is enough.
    if (v.top != v.drawn_top || t.NoteCount != v.drawn_count || v.redraw) {
        DrawGrid(v.top);
        ShowCurrent(v.cell);
        v.redraw = false;
    } else if (v.cell != v.drawn_cell) {
        ShowCurrent(v.cell);
    }
    t.current_note = static_cast<uint16_t>(v.top + v.cell);
    v.drawn_top = v.top;
    v.drawn_cell = v.cell;
    v.drawn_count = t.NoteCount;
}

void SyncFromIndex() {
    const int index = Tune().current_note;
    g_editor.cell = index % kGridCells;
    g_editor.top = index - g_editor.cell;
    g_editor.redraw = true;
}

void WriteBlockIndicator() {
    if (Tune().block_shown)
        kit::WriteAt(kBlockRow, kBlockCol, Highlight(), "BLOCK");
    else
        kit::WriteAt(kBlockRow, kBlockCol, dosui::Block().HiddenColour, "     ");
}

void WriteAdvanceIndicator() {
    kit::WriteAt(kAdvanceRow, kAdvanceCol, Normal(), Tune().advance_mode ? "\xCD\x10" : "  ");
}

void NextHelpPage() {
    // help_page runs 0..4, which gives pages 1..5 here and the matching detail pages 6..10 in
    // ShowHelpDetail.
    g_editor.help_page = (g_editor.help_page + 1) % 5;
    dosui::ShowPage(g_editor.help_page + 1);
}

void ShowHelpDetail() {
    dosui::ShowPage(g_editor.help_page + 6);
    WaitKey();
    dosui::ShowPage(kFramePage);
    // Refresh does not draw the two indicators, so they are written here once the frame is back;
    // the grid itself waits for the next Refresh.
    if (Tune().block_shown) WriteBlockIndicator();
    if (Tune().advance_mode) WriteAdvanceIndicator();
    g_editor.redraw = true;
}

// ---- movements --------------------------------------------------------------------

namespace {
int Count() {
    return Tune().NoteCount;
}
// Has to run before top or cell changes, because RestoreCell finds the entry through both.
void Leave() {
    RestoreCell(g_editor.cell);
}
}  // namespace

void OneUp() {
    EditorState& v = g_editor;
    if (v.cell >= 10) {
        Leave();
        v.cell -= 10;
    } else if (v.top >= kGridCells) {
        Leave();
        v.top -= kGridCells;
        // From cell 3 with top 60 this lands on cell 53 with top 0, the same column one row up.
        v.cell = v.cell % 10 + 50;
    }
}

void OneDown() {
    EditorState& v = g_editor;
    // The free place after the last note can be reached: with 15 notes cell 5 goes down to 15, but
    // cell 6 stays.
    if (v.top + v.cell + 10 > Count()) return;
    Leave();
    if (v.cell < 50) {
        v.cell += 10;
    } else {
        v.top += kGridCells;
        v.cell %= 10;
    }
}

void OneRight() {
    EditorState& v = g_editor;
    if (v.top + v.cell >= Count()) return;
    Leave();
    if (v.cell < kGridCells - 1) {
        ++v.cell;
    } else {
        v.top += kGridCells;
        v.cell = 0;
    }
}

void OneLeft() {
    EditorState& v = g_editor;
    if (v.cell > 0) {
        Leave();
        --v.cell;
    } else if (v.top >= kGridCells) {
        Leave();
        v.top -= kGridCells;
        v.cell = kGridCells - 1;
    }
}

void ScreenDown() {
    EditorState& v = g_editor;
    if (v.top + kGridCells > Count()) return;
    Leave();
    v.top += kGridCells;
    // With 70 notes and cell 25 on the first screen, 60 + 25 lies past the end, so the cell
    // becomes 10, the free place.
    if (v.top + v.cell >= Count()) v.cell = Count() - v.top;
}

void ScreenUp() {
    EditorState& v = g_editor;
    if (v.top < kGridCells) return;
    Leave();
    v.top -= kGridCells;
}

void LineStart() {
    Leave();
    g_editor.cell = g_editor.cell / 10 * 10;
}

void LineEnd() {
    EditorState& v = g_editor;
    // When the row's tenth place lies past the note count, the free place is in this same row:
    // with 15 notes, cell 12 goes to 15.
    if (v.cell / 10 * 10 + v.top + 9 <= Count()) {
        Leave();
        v.cell = v.cell / 10 * 10 + 9;
    } else {
        TuneBottom();
    }
}

void ScreenTop() {
    Leave();
    g_editor.cell = 0;
}

void ScreenBottom() {
    EditorState& v = g_editor;
    if (v.top + kGridCells - 1 <= Count()) {
        Leave();
        v.cell = kGridCells - 1;
    } else {
        TuneBottom();
    }
}

void TuneTop() {
    Leave();
    g_editor.top = 0;
    g_editor.cell = 0;
}

void TuneBottom() {
    Leave();
    // Exactly 60 notes give cell 0 of a new screen that holds no notes.
    g_editor.cell = Count() % kGridCells;
    g_editor.top = Count() - g_editor.cell;
}

}  // namespace tune
