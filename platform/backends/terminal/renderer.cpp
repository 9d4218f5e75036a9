#include "platform/backends/terminal/renderer.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/cp437.h"

namespace terminal {
namespace {

// PC colour order (blue, green, cyan, red, ...) to ANSI order (red, green, yellow, blue, ...).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& s, int v) {
    s += std::to_string(v);
}

void AppendSgr(std::string& s, uint8_t attr, bool blink, bool mono) {
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x07;
    bool blinking = blink && (attr & 0x80);
    if (!blink && (attr & 0x80)) bg |= 8;
    bool underline = false;
    if (mono) {
        // The MDA knows black, normal and bright, reverse and underline.
        int low = attr & 0x77;
        if (low == 0x00 || low == 0x70) {
            bg = low == 0x70 ? 7 : 0;
            fg = 0;
        } else {
            underline = (attr & 0x07) == 1;
            fg = (attr & 0x08) ? 15 : 7;
            bg = 0;
        }
    }
    s += "\x1b[0;";
    if (blinking) s += "5;";
    if (underline) s += "4;";
    AppendNumber(s, fg < 8 ? 30 + kAnsi[fg] : 90 + kAnsi[fg - 8]);
    s += ';';
    AppendNumber(s, bg < 8 ? 40 + kAnsi[bg] : 100 + kAnsi[bg - 8]);
    s += 'm';
}

void AppendMove(std::string& s, int row1, int col1) {
    s += "\x1b[";
    AppendNumber(s, row1);
    s += ';';
    AppendNumber(s, col1);
    s += 'H';
}

bool SameCursor(const pc::CursorState& a, const pc::CursorState& b) {
    return a.row == b.row && a.col == b.col && a.start_line == b.start_line &&
           a.end_line == b.end_line && a.visible == b.visible;
}

bool CursorShown(const pc::CursorState& c) {
    return c.visible && !(c.start_line & 0x20);
}

// DECSCUSR: the PC's cursor blinks; a tall one is a block, a short one a line.
int CursorStyle(const pc::CursorState& c) {
    int height = c.end_line >= c.start_line ? c.end_line - c.start_line + 1 : 8;
    return height >= 4 ? 1 : 3;
}

void AppendCursor(std::string& s, const pc::CursorState& c) {
    AppendMove(s, std::clamp(c.row, 1, pc::kRows), std::clamp(c.col, 1, pc::kCols));
    s += "\x1b[";
    AppendNumber(s, CursorStyle(c));
    s += " q";
    if (CursorShown(c)) s += "\x1b[?25h";
}

bool SameCell(const pc::Cell& a, const pc::Cell& b) {
    return a.ch == b.ch && a.attr == b.attr;
}

// Cells of one row from `from` on; the output position and pen are tracked
// so that runs of changes need no moves or colours between them.
struct Pen {
    int row = 0;
    int col = 0;  // 0: unknown
    int attr = -1;
};

void AppendCell(std::string& s, Pen& pen, int row1, int col1, const pc::Cell& c, const Frame& f) {
    if (pen.row != row1 || pen.col != col1) AppendMove(s, row1, col1);
    if (pen.attr != c.attr) AppendSgr(s, c.attr, f.blink, f.monochrome);
    s += pc::Cp437ToUtf8(c.ch);
    pen.row = row1;
    pen.col = col1 < pc::kCols ? col1 + 1 : 0;  // no wrap: the cursor stays on the last column
    pen.attr = c.attr;
}

// Unchanged cells this close to the next change are rewritten instead of
// moving over them, which is shorter.
constexpr int kRewriteGap = 4;

void AppendWrapped(std::string& s, const std::string& text, int cols, int& row) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t take = text.size() - pos;
        if (take > static_cast<std::size_t>(cols)) {
            take = static_cast<std::size_t>(cols);
            std::size_t space = text.rfind(' ', pos + take);
            if (space != std::string::npos && space > pos) take = space - pos;
        }
        AppendMove(s, row++, 1);
        s += text.substr(pos, take);
        pos += take;
        while (pos < text.size() && text[pos] == ' ') ++pos;
    }
}

}  // namespace

std::string TooSmallMessage(int rows, int cols) {
    return "This program needs a terminal of at least 80 columns and 25 lines; this one has " +
           std::to_string(cols) + " columns and " + std::to_string(rows) +
           " lines. Please make the window larger.";
}

void Invalidate(Renderer& r) {
    r.drawn = false;
}

std::string Render(Renderer& r, const Frame& f) {
    std::string s;
    bool size_changed = f.term_rows != r.term_rows || f.term_cols != r.term_cols;
    r.term_rows = f.term_rows;
    r.term_cols = f.term_cols;
    if (f.term_rows < pc::kRows || f.term_cols < pc::kCols) {
        if (r.too_small_shown && !size_changed) return s;
        r.too_small_shown = true;
        r.drawn = false;
        s += "\x1b[?25l\x1b[0m\x1b[2J";
        int row = 1;
        AppendWrapped(s, TooSmallMessage(f.term_rows, f.term_cols), std::max(f.term_cols, 1), row);
        return s;
    }
    if (size_changed || r.too_small_shown || r.blink != f.blink || r.monochrome != f.monochrome)
        r.drawn = false;
    r.too_small_shown = false;

    bool full = !r.drawn;
    std::string cells;
    Pen pen;
    if (full) cells += "\x1b[0m\x1b[2J";
    for (int row = 1; row <= pc::kRows; ++row) {
        const pc::Cell* line = f.cells + (row - 1) * pc::kCols;
        pc::Cell* old = r.shown.data() + (row - 1) * pc::kCols;
        if (!full && std::memcmp(line, old, sizeof(pc::Cell) * pc::kCols) == 0) continue;
        for (int col = 1; col <= pc::kCols; ++col) {
            if (!full && SameCell(line[col - 1], old[col - 1])) continue;
            // Fill a short gap of unchanged cells when the pen is on this row.
            if (!full && pen.row == row && pen.col > 0 && col - pen.col <= kRewriteGap) {
                for (int c = pen.col; c < col; ++c) AppendCell(cells, pen, row, c, line[c - 1], f);
            }
            AppendCell(cells, pen, row, col, line[col - 1], f);
            old[col - 1] = line[col - 1];
        }
    }
    bool cursor_changed = full || !SameCursor(r.cursor, f.cursor);
    if (cells.empty() && !cursor_changed) return s;

    // One write per frame, cursor hidden while it is drawn, inside a
    // synchronized update where the terminal knows it.
    s += "\x1b[?2026h\x1b[?25l";
    s += cells;
    AppendCursor(s, f.cursor);
    s += "\x1b[?2026l";
    r.cursor = f.cursor;
    r.blink = f.blink;
    r.monochrome = f.monochrome;
    r.drawn = true;
    return s;
}

std::string PlainText(const Frame& f) {
    std::string s;
    for (int row = 1; row <= pc::kRows; ++row) {
        const pc::Cell* line = f.cells + (row - 1) * pc::kCols;
        int end = pc::kCols;
        // Blanks on a black background leave nothing to see.
        while (end > 0 &&
               (line[end - 1].ch == ' ' || line[end - 1].ch == 0 || line[end - 1].ch == 0xFF) &&
               (line[end - 1].attr & 0x70) == 0 && !(!f.blink && (line[end - 1].attr & 0x80)))
            --end;
        int pen = -1;
        for (int col = 0; col < end; ++col) {
            if (line[col].attr != pen) {
                AppendSgr(s, line[col].attr, f.blink, f.monochrome);
                pen = line[col].attr;
            }
            s += pc::Cp437ToUtf8(line[col].ch);
        }
        if (pen >= 0) s += "\x1b[0m";
        s += '\n';
    }
    return s;
}

}  // namespace terminal
