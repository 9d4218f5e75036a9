// What the note operations and the file commands ask of the editor's grid.
// The editor fills these in when it starts; until then they do nothing, so
// the same operations serve the main screen.
#pragma once

#include <cstdint>

namespace tune {

struct EditorView {
    void (*restore_cell)() = nullptr;  // the current cell back to its plain colours
    void (*sync)() = nullptr;          // cell and top row from the current note index
    void (*redraw)() = nullptr;        // the whole grid drawn again
    // Entries first .. end - 1 are about to change (the rest only moves):
    // the editor keeps them for its undo.
    void (*will_change)(uint32_t first, uint32_t end) = nullptr;
};

EditorView& View();
void ResetView();

void RestoreCell();
void SyncView();
void RedrawGrid();
void WillChange(uint32_t first, uint32_t end);

}  // namespace tune
