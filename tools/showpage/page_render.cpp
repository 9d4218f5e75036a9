/*
 * Looks up a stored image by name or page number, paints it into a grid of character cells and
 * turns the grid into text. PaintByName has to succeed first, because both text functions index
 * every row and column without checking the buffer's size. Their output has one line of text for
 * each row.
 */
#include "page_render.h"

#include <cstdio>
#include <cstdlib>

#include "dosui/images.h"
#include "dosui/paint_image.h"
#include "platform/pc/cp437.h"

namespace showpage {

bool PaintByName(const std::string& name, bool monochrome, Screen& screen,
                 std::string& image_name) {
    image_name = name;
    char* end = nullptr;
    long n = std::strtol(name.c_str(), &end, 10);
    // A whole number becomes a page name of at least two digits: "5" gives page05, while "12a"
    // stays as typed. The empty test is needed because strtol also ends on the zero byte of an
    // empty string.
    if (!name.empty() && *end == '\0') {
        char buf[16];
        std::snprintf(buf, sizeof buf, "page%02ld", n);
        image_name = buf;
    }
    const uint8_t* image = dosui::ImageByName(image_name.c_str());
    if (image == nullptr) return false;
    screen.assign(pc::kRows * pc::kCols, pc::Cell{' ', 0x07});
    dosui::PaintImageTo(screen.data(), image, monochrome, false);
    return true;
}

std::string PlainText(const Screen& screen) {
    std::string out;
    for (int r = 0; r < pc::kRows; ++r) {
        std::string line;
        for (int c = 0; c < pc::kCols; ++c) {
            const uint8_t ch = screen[r * pc::kCols + c].ch;
            line += ch == 0 ? " " : pc::Cp437ToUtf8(ch);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::string AnsiText(const Screen& screen) {
    // The PC's colour order against the terminal's.
    static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::string out;
    for (int r = 0; r < pc::kRows; ++r) {
        // No attribute equals -1, so each row sets its colours again after the reset that ended
        // the row before.
        int last = -1;
        for (int c = 0; c < pc::kCols; ++c) {
            const pc::Cell cell = screen[r * pc::kCols + c];
            if (cell.attr != last) {
                // Bit 3 of each half picks the bright range: 0x1E has foreground 14, so 90 + 3 =
                // 93, and background 1, so 40 + 4 = 44.
                const int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x0F;
                char esc[32];
                std::snprintf(esc, sizeof esc, "\x1b[%d;%dm", (fg & 8 ? 90 : 30) + kAnsi[fg & 7],
                              (bg & 8 ? 100 : 40) + kAnsi[bg & 7]);
                out += esc;
                last = cell.attr;
            }
            out += cell.ch == 0 ? " " : pc::Cp437ToUtf8(cell.ch);
        }
        out += "\x1b[0m\n";
    }
    return out;
}

}  // namespace showpage
