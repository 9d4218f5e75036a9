// The file chooser: the tune files matching a pattern and the subdirectories
// beside them, in five columns, to pick from with the cursor keys or to walk
// through.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/kit/entries.h"

namespace tune {

// Lists what matches the pattern and lets the user pick. Returns 0 (path
// set, or empty after Esc), 2 when nothing matched, or the DOS error of a
// failed directory search.
uint16_t ChooseFile(const std::string& pattern, std::string& path, uint8_t secondary,
                    uint8_t normal, uint8_t highlight, const std::string& extension);

// The directory part and an entry of it; "..\" goes up a level when it can.
std::string JoinPath(const std::string& directory, const std::string& entry);

// Where the user is in a column list of n entries (1-based), with r rows
// in the layout and p of them on the page from page_top.
struct PickCursor {
    int n = 0;
    int rows = 1;
    int page_rows = 1;
    int entry = 1;
    int page_top = 1;
};
PickCursor StartPick(int n, int page_limit = 17);
inline int ColumnOf(const PickCursor& c, int k) {
    return (k - 1) / c.rows + 1;
}
inline int RowOf(const PickCursor& c, int k) {
    return (k - 1) % c.rows + 1;
}
// Moves for one extended key (scan code); false when the key is not a move.
bool MovePick(PickCursor& c, uint8_t scan);

struct PickWindow {
    int left = 1, top = 2, right = 80, bottom = 20;
};
struct PickResult {
    int entry = 1;
    uint8_t key = 0;  // the exit key's character
};
// The list on screen until a key of exit_keys comes. text(k) is what entry k
// shows.
PickResult PickFromList(const std::function<std::string(int)>& text, int n,
                        const PickWindow& window, uint8_t secondary, uint8_t normal,
                        uint8_t highlight, const kit::KeySet& exit_keys);

}  // namespace tune
