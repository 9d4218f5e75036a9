/*
 * Keeps the single set of grid callbacks and forwards each request only when its callback is set;
 * resetting the view turns them all off.
 */
#include "tune/core/editor_view.h"

namespace tune {
namespace {
EditorView g_view;
}

EditorView& View() {
    return g_view;
}
void ResetView() {
    g_view = EditorView{};
}

void RestoreCell() {
    if (g_view.restore_cell) g_view.restore_cell();
}
void SyncView() {
    if (g_view.sync) g_view.sync();
}
void RedrawGrid() {
    if (g_view.redraw) g_view.redraw();
}
void WillChange(uint32_t first, uint32_t end) {
    if (g_view.will_change) g_view.will_change(first, end);
}

}  // namespace tune
