// The tune editor's grid read off a real terminal's screen text (tmux's or
// kitty's, with or without their SGR colour codes): the notes it shows,
// which cell is lit, and the MUZ file those notes make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace melodeck_e2e {

struct GridNote {
    uint8_t octave = 0;
    uint8_t pitch_staccato = 0;
    uint16_t duration = 0;
    bool operator==(const GridNote&) const = default;
};
std::string Show(const std::vector<GridNote>& notes);

// One screen: 25 rows of characters (code points) and each cell's
// background colour number as the terminal was told it (-1 unknown).
struct ScreenGrid {
    std::vector<std::u32string> rows;
    std::vector<std::vector<int>> background;
};
ScreenGrid ParseScreen(const std::string& text);

// The characters alone, rows joined with '\n' (UTF-8).
std::string PlainText(const std::string& screen);
// Cell k (0..59) as "row1|row2", ASCII.
std::string CellText(const ScreenGrid& s, int k);
// The cell both of whose rows have the light grey background of the
// highlight (SGR 47), or -1.
int LitCell(const ScreenGrid& s);
// The notes of the first screen of the grid, up to the first blank cell.
// False when a cell does not read as a note, a rest or a marker.
bool ReadGrid(const ScreenGrid& s, std::vector<GridNote>& notes);

// The bytes of a MUZ file of these notes, no markers, FileInfo fresh.
std::string MuzFile(const std::vector<GridNote>& notes);

}  // namespace melodeck_e2e
