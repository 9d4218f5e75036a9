// What the note operations and the file commands ask of the editor's grid.
// The editor fills these in when it starts; until then they do nothing, so
// the same operations serve the main screen.
#pragma once

namespace tune {

struct EditorView {
    void (*restore_cell)() = nullptr;  // the current cell back to its plain colours
    void (*sync)() = nullptr;          // cell and top row from the current note index
    void (*redraw)() = nullptr;        // the whole grid drawn again
};

EditorView& View();
void ResetView();

void RestoreCell();
void SyncView();
void RedrawGrid();

}  // namespace tune
