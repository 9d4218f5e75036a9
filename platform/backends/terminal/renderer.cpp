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

bool CursorShown(const pc::CursorState& c) {
    return c.visible && !(c.start_line & 0x20);
}

// DECSCUSR: the PC's cursor blinks; a tall one is a block, a short one a line.
int CursorStyle(const pc::CursorState& c) {
    int height = c.end_line >= c.start_line ? c.end_line - c.start_line + 1 : 8;
    return height >= 4 ? 1 : 3;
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

std::size_t Digits(int v) {
    return v >= 10 ? 2 : 1;  // rows and columns stay below 100
}

std::size_t SgrLength(uint8_t attr, const Frame& f) {
    static thread_local std::string sgr;
    sgr.clear();
    AppendSgr(sgr, attr, f.blink, f.monochrome);
    return sgr.size();
}

// Bytes that bring the pen from `pen` to cell (row1, col1) drawn as `c`:
// a move unless the pen is there, and a colour unless it has it.
std::size_t CostAt(const Pen& pen, int row1, int col1, const pc::Cell& c, const Frame& f) {
    std::size_t n = 0;
    if (pen.row != row1 || pen.col != col1) n += 4 + Digits(row1) + Digits(col1);
    if (pen.attr != c.attr) n += SgrLength(c.attr, f);
    return n;
}

// Unchanged cells between the pen and the next change on its row are
// rewritten when that is shorter than moving over them (colours counted);
// beyond this many it never is (a move is at most 8 bytes).
constexpr int kMaxRewriteGap = 8;

bool RewriteGap(const Pen& pen, int row1, int col1, const pc::Cell* line, const Frame& f) {
    if (pen.row != row1 || pen.col <= 0 || col1 - pen.col > kMaxRewriteGap) return false;
    std::size_t rewrite = 0;
    int attr = pen.attr;
    for (int c = pen.col; c < col1; ++c) {
        const pc::Cell& cell = line[c - 1];
        if (attr != cell.attr) {
            rewrite += SgrLength(cell.attr, f);
            attr = cell.attr;
        }
        rewrite += std::strlen(pc::Cp437ToUtf8(cell.ch));
    }
    Pen after{row1, col1, attr};
    rewrite += CostAt(after, row1, col1, line[col1 - 1], f);
    return rewrite <= CostAt(pen, row1, col1, line[col1 - 1], f);
}

// Frames that write fewer cells than this go out without the synchronized
// update pair: the terminal shows them at once either way.
constexpr int kSyncCells = 64;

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
    r.cursor_known = false;
}

std::string StartOnBlank(Renderer& r, int term_rows, int term_cols) {
    r = Renderer{};
    if (term_rows < pc::kRows || term_cols < pc::kCols) return "";
    r.shown.fill(pc::Cell{' ', 0x07});
    r.drawn = true;
    r.term_rows = term_rows;
    r.term_cols = term_cols;
    r.pen_attr = 0x07;
    r.cursor_known = true;
    r.cursor_on = false;
    std::string s = "\x1b[?25l";
    AppendSgr(s, 0x07, true, false);
    return s + "\x1b[2J";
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
        r.pen_attr = -1;
        r.at_row = r.at_col = 0;
        r.cursor_known = true;
        r.cursor_on = false;
        return s;
    }
    if (size_changed || r.too_small_shown || r.blink != f.blink || r.monochrome != f.monochrome)
        r.drawn = false;
    r.too_small_shown = false;

    bool full = !r.drawn;
    std::string cells;
    int written = 0;
    Pen pen{r.at_row, r.at_col, r.pen_attr};
    if (full) {
        cells += "\x1b[0m\x1b[2J";
        pen = Pen{};  // a resize may have moved anything
    }
    for (int row = 1; row <= pc::kRows; ++row) {
        const pc::Cell* line = f.cells + (row - 1) * pc::kCols;
        pc::Cell* old = r.shown.data() + (row - 1) * pc::kCols;
        if (!full && std::memcmp(line, old, sizeof(pc::Cell) * pc::kCols) == 0) continue;
        for (int col = 1; col <= pc::kCols; ++col) {
            if (!full && SameCell(line[col - 1], old[col - 1])) continue;
            if (!full && RewriteGap(pen, row, col, line, f)) {
                for (int c = pen.col; c < col; ++c) AppendCell(cells, pen, row, c, line[c - 1], f);
            }
            AppendCell(cells, pen, row, col, line[col - 1], f);
            old[col - 1] = line[col - 1];
            ++written;
        }
    }

    // The cursor: hidden while cells are drawn, then put back, shaped and
    // shown only where that changes what the terminal has; a hidden cursor
    // is left wherever the drawing ended.
    bool on = r.cursor_known ? r.cursor_on : true;
    std::string before, after;
    if (!cells.empty() && on) {
        before = "\x1b[?25l";
        on = false;
    }
    if (CursorShown(f.cursor)) {
        int row = std::clamp(f.cursor.row, 1, pc::kRows);
        int col = std::clamp(f.cursor.col, 1, pc::kCols);
        if (pen.row != row || pen.col != col) AppendMove(after, row, col);
        pen.row = row;
        pen.col = col;
        int style = CursorStyle(f.cursor);
        if (!r.cursor_known || r.cursor_style != style) {
            after += "\x1b[";
            AppendNumber(after, style);
            after += " q";
            r.cursor_style = style;
        }
        if (!on) after += "\x1b[?25h";
        on = true;
    } else if (on) {
        after += "\x1b[?25l";
        on = false;
    }
    r.cursor = f.cursor;
    r.cursor_known = true;
    r.cursor_on = on;
    r.at_row = pen.row;
    r.at_col = pen.col;
    r.pen_attr = pen.attr;
    r.blink = f.blink;
    r.monochrome = f.monochrome;
    r.drawn = true;
    if (cells.empty() && after.empty()) return s;

    // One write per frame; a large one inside a synchronized update where
    // the terminal knows it, so it never shows half drawn.
    bool sync = full || written >= kSyncCells;
    if (sync) s += "\x1b[?2026h";
    s += before;
    s += cells;
    s += after;
    if (sync) s += "\x1b[?2026l";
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
