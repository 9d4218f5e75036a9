/*
 * Holds the callbacks through which other code reaches the grid; a call whose callback is unset
 * does nothing.
 */
#include "tune/editor/editor_view.h"

namespace tune {
namespace {
EditorView gView;
}

EditorView& View() {
    return gView;
}
void ResetView() {
    gView = EditorView{};
}

void RestoreCell() {
    if (gView.restore_cell) gView.restore_cell();
}
void SyncView() {
    if (gView.sync) gView.sync();
}
void RedrawGrid() {
    if (gView.redraw) gView.redraw();
}

}  // namespace tune
