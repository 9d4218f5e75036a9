// State of one run of the editor's command loop: where the grid stands,
// what the screen shows now, the command range and the help panel. One
// struct so a test can start from a fresh editor.
#pragma once

#include <cstdint>

namespace tune {

constexpr int kGridCells = 60;
constexpr int kRowCells = 10;

struct EditorState {
    int top = 0;   // index of the first cell's note, a multiple of 60
    int cell = 0;  // the highlight, 0..59
    int drawn_top = -1;
    int drawn_cell = -1;
    int drawn_count = -1;
    bool redraw = true;
    int help_page = 0;  // 0..4
    // The whole-tune and play commands act on first..last (inclusive).
    int range_first = 0;
    int range_last = 0;
    bool length_key = false;   // the previous key was W H Q E S or 3
    bool running = false;      // inside the command loop (the view seam is live)
    bool status_note = false;  // a note on the status line, cleared by the next key
};

EditorState& Editor();
void ResetEditor();

}  // namespace tune
