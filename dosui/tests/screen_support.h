// Painting stored images into a buffer of their own, and reading it back.
#pragma once

#include <string>
#include <vector>

#include "dosui/paint_image.h"
#include "platform/pc/pc.h"

namespace dosui_test {

struct Screen {
    std::vector<pc::Cell> cells = std::vector<pc::Cell>(pc::kRows * pc::kCols, pc::Cell{'~', 0x5A});
    pc::Cell& at(int row, int col) { return cells[(row - 1) * pc::kCols + (col - 1)]; }
    // Characters of a run of cells, as CP437 bytes.
    std::string Text(int row, int col, int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += static_cast<char>(at(row, col + i).ch);
        return s;
    }
    std::string Row(int row) { return Text(row, 1, pc::kCols); }
    std::string All() {
        std::string s;
        for (int r = 1; r <= pc::kRows; ++r) s += Row(r) + "\n";
        return s;
    }
};

inline Screen Painted(const uint8_t* image, bool monochrome = false, bool cga = false) {
    Screen s;
    dosui::PaintImageTo(s.cells.data(), image, monochrome, cga);
    return s;
}

}  // namespace dosui_test
