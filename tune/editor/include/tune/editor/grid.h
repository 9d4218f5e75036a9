// The note grid: 60 cells of two rows over the editor frame, the highlight,
// the block and marker looks, the row labels and the two indicators, and
// the movements of the highlight.
#pragma once

namespace tune {

// Draws the notes top .. top + 59, blanks after the last, the block look
// and the six row labels.
void DrawGrid(int top);
// The current note's cell after a single-note command (markers stay).
void DrawCell(int cell);
// Both rows of the cell in the highlight colour.
void ShowCurrent(int cell);
// The cell's block, marker or ordinary look.
void RestoreCell(int cell);
// Start of every pass of the command loop: command range, then the grid or
// the highlight as far as they changed.
void Refresh();
// Cell and top from the current note index, and a full redraw next.
void SyncFromIndex();

void WriteBlockIndicator();
void WriteAdvanceIndicator();
void NextHelpPage();
void ShowHelpDetail();

// The movements; one that is not allowed changes nothing.
void OneUp();
void OneDown();
void OneRight();
void OneLeft();
void ScreenDown();
void ScreenUp();
void LineStart();
void LineEnd();
void ScreenTop();
void ScreenBottom();
void TuneTop();
void TuneBottom();

}  // namespace tune
