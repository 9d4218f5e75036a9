#include "platform/backends/terminal/renderer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/pc/cp437.h"

namespace terminal {
namespace {

// PC colour order (blue, green, cyan, red, ...) to ANSI order (red, green, yellow, blue, ...).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& s, int v) {
    s += std::to_string(v);
}

// An attribute as the terminal's colours: ANSI numbers of the foreground
// and background, blinking and underline.
struct Look {
    int fg = 37;
    int bg = 40;
    bool blinking = false;
    bool underline = false;
};

Look LookOf(uint8_t attr, bool blink, bool mono) {
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x07;
    Look l;
    l.blinking = blink && (attr & 0x80);
    if (!blink && (attr & 0x80)) bg |= 8;
    if (mono) {
        // The MDA knows black, normal and bright, reverse and underline.
        int low = attr & 0x77;
        if (low == 0x00 || low == 0x70) {
            bg = low == 0x70 ? 7 : 0;
            fg = 0;
        } else {
            l.underline = (attr & 0x07) == 1;
            fg = (attr & 0x08) ? 15 : 7;
            bg = 0;
        }
    }
    l.fg = fg < 8 ? 30 + kAnsi[fg] : 90 + kAnsi[fg - 8];
    l.bg = bg < 8 ? 40 + kAnsi[bg] : 100 + kAnsi[bg - 8];
    return l;
}

int Digits(int v) {
    return v >= 100 ? 3 : v >= 10 ? 2 : 1;
}

// The SGR parameters that take the terminal from the colours of `from` to
// those of `attr`: only what differs, with a reset (and everything after
// it) only where blinking or underline must go off or where the terminal's
// colours are not known (`from` -1).
int SgrParams(uint8_t attr, int from, bool blink, bool mono, int (&p)[5]) {
    const Look to = LookOf(attr, blink, mono);
    Look was;
    bool reset = from < 0;
    if (!reset) {
        was = LookOf(static_cast<uint8_t>(from), blink, mono);
        reset = (was.blinking && !to.blinking) || (was.underline && !to.underline);
    }
    int n = 0;
    if (reset) p[n++] = 0;
    if (to.blinking && (reset || !was.blinking)) p[n++] = 5;
    if (to.underline && (reset || !was.underline)) p[n++] = 4;
    if (reset || to.fg != was.fg) p[n++] = to.fg;
    if (reset || to.bg != was.bg) p[n++] = to.bg;
    return n;
}

void AppendSgr(std::string& s, uint8_t attr, bool blink, bool mono, int from = -1) {
    int p[5];
    const int n = SgrParams(attr, from, blink, mono, p);
    if (n == 0) return;
    s += "\x1b[";
    for (int i = 0; i < n; ++i) {
        if (i) s += ';';
        AppendNumber(s, p[i]);
    }
    s += 'm';
}

std::size_t SgrLength(uint8_t attr, int from, const Frame& f) {
    int p[5];
    const int n = SgrParams(attr, from, f.blink, f.monochrome, p);
    if (n == 0) return 0;
    std::size_t len = 2 + static_cast<std::size_t>(n);  // ESC [, separators and the final m
    for (int i = 0; i < n; ++i) len += static_cast<std::size_t>(Digits(p[i]));
    return len;
}

void AppendCup(std::string& s, int row1, int col1) {
    s += "\x1b[";
    AppendNumber(s, row1);
    s += ';';
    AppendNumber(s, col1);
    s += 'H';
}

int CupLength(int row1, int col1) {
    return 4 + Digits(row1) + Digits(col1);
}

// CUU, CUD, CUF or CUB; a count of one goes without its number.
void AppendCsi(std::string& s, int n, char final) {
    s += "\x1b[";
    if (n != 1) AppendNumber(s, n);
    s += final;
}

int CsiLength(int n) {
    return 3 + (n == 1 ? 0 : Digits(n));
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

// Where output goes next and the colour it has, as far as known, so that
// changes need no moves or colours the terminal already has.
struct Pen {
    int row = 0;
    int col = 0;  // 0: unknown
    int attr = -1;
};

// Moves are relative to the pen where it is known (the terminal does no
// output processing, so a line feed only goes down), else absolute:
// whichever is shorter. After the last column the row is known but the
// column is not (the terminal may be waiting to wrap); a carriage return
// settles it. -1: no relative move from here.
int RelativeLength(const Pen& pen, int row1, int col1) {
    if (pen.row == 0 || (pen.col == 0 && col1 != 1)) return -1;
    int n = 0;
    const int down = row1 - pen.row;
    if (down == 1)
        n += 1;
    else if (down != 0)
        n += CsiLength(std::abs(down));
    if (col1 != pen.col) n += col1 == 1 ? 1 : CsiLength(std::abs(col1 - pen.col));
    return n;
}

int MoveLength(const Pen& pen, int row1, int col1) {
    const int rel = RelativeLength(pen, row1, col1);
    const int cup = CupLength(row1, col1);
    return rel >= 0 && rel < cup ? rel : cup;
}

void AppendMove(std::string& s, const Pen& pen, int row1, int col1) {
    const int rel = RelativeLength(pen, row1, col1);
    if (rel < 0 || rel >= CupLength(row1, col1)) {
        AppendCup(s, row1, col1);
        return;
    }
    const bool cr = col1 != pen.col && col1 == 1;
    if (cr) s += '\r';
    const int down = row1 - pen.row;
    if (down == 1)
        s += '\n';
    else if (down > 0)
        AppendCsi(s, down, 'B');
    else if (down < 0)
        AppendCsi(s, -down, 'A');
    if (!cr && col1 > pen.col) AppendCsi(s, col1 - pen.col, 'C');
    if (!cr && col1 < pen.col) AppendCsi(s, pen.col - col1, 'D');
}

void AppendCell(std::string& s, Pen& pen, int row1, int col1, const pc::Cell& c, const Frame& f) {
    if (pen.row != row1 || pen.col != col1) AppendMove(s, pen, row1, col1);
    if (pen.attr != c.attr) AppendSgr(s, c.attr, f.blink, f.monochrome, pen.attr);
    s += pc::Cp437ToUtf8(c.ch);
    pen.row = row1;
    pen.col = col1 < pc::kCols ? col1 + 1 : 0;  // no wrap: the cursor stays on the last column
    pen.attr = c.attr;
}

// Bytes that bring the pen to cell (row1, col1) drawn as `c`: a move unless
// the pen is there, and a colour unless it has it.
std::size_t CostAt(const Pen& pen, int row1, int col1, const pc::Cell& c, const Frame& f) {
    std::size_t n = 0;
    if (pen.row != row1 || pen.col != col1)
        n += static_cast<std::size_t>(MoveLength(pen, row1, col1));
    if (pen.attr != c.attr) n += SgrLength(c.attr, pen.attr, f);
    return n;
}

// Unchanged cells between the pen and the next change on its row are
// rewritten when that is shorter than moving over them (colours counted);
// beyond this many it never is (a move is at most 8 bytes).
constexpr int kMaxRewriteGap = 8;

bool RewriteGap(const Pen& pen, int row1, int col1, const pc::Cell* line, const Frame& f) {
    if (pen.row != row1 || pen.col <= 0 || col1 <= pen.col || col1 - pen.col > kMaxRewriteGap)
        return false;
    Pen after = pen;
    std::size_t rewrite = 0;
    for (int c = pen.col; c < col1; ++c) {
        const pc::Cell& cell = line[c - 1];
        rewrite += CostAt(after, row1, c, cell, f) + std::strlen(pc::Cp437ToUtf8(cell.ch));
        after = Pen{row1, c + 1, cell.attr};
    }
    rewrite += CostAt(after, row1, col1, line[col1 - 1], f);
    return rewrite <= CostAt(pen, row1, col1, line[col1 - 1], f);
}

// Changed cells of one row and one colour, side by side.
struct Span {
    int row;
    int from, to;  // columns, 1-based, inclusive
    uint8_t attr;
};

// A later frame's changes: every span of one colour before the next colour
// (the pen's own first), each colour's spans in screen order, so that a
// highlight that moves costs one colour change rather than one per cell.
void AppendChanges(std::string& cells, Pen& pen, const std::vector<Span>& spans, const Frame& f) {
    std::array<int, 256> rank;
    rank.fill(-1);
    int ranks = 0;
    if (pen.attr >= 0) rank[static_cast<std::size_t>(pen.attr)] = ranks++;
    for (const Span& sp : spans)
        if (rank[sp.attr] < 0) rank[sp.attr] = ranks++;
    std::vector<const Span*> order;
    order.reserve(spans.size());
    for (const Span& sp : spans) order.push_back(&sp);
    std::stable_sort(order.begin(), order.end(),
                     [&](const Span* a, const Span* b) { return rank[a->attr] < rank[b->attr]; });
    for (const Span* sp : order) {
        const pc::Cell* line = f.cells + (sp->row - 1) * pc::kCols;
        if (RewriteGap(pen, sp->row, sp->from, line, f))
            for (int c = pen.col; c < sp->from; ++c)
                AppendCell(cells, pen, sp->row, c, line[c - 1], f);
        for (int c = sp->from; c <= sp->to; ++c) AppendCell(cells, pen, sp->row, c, line[c - 1], f);
    }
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
        AppendCup(s, row++, 1);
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
    std::vector<Span> spans;
    for (int row = 1; row <= pc::kRows; ++row) {
        const pc::Cell* line = f.cells + (row - 1) * pc::kCols;
        pc::Cell* old = r.shown.data() + (row - 1) * pc::kCols;
        if (!full && std::memcmp(line, old, sizeof(pc::Cell) * pc::kCols) == 0) continue;
        for (int col = 1; col <= pc::kCols; ++col) {
            if (full) {
                AppendCell(cells, pen, row, col, line[col - 1], f);
            } else {
                if (SameCell(line[col - 1], old[col - 1])) continue;
                const uint8_t attr = line[col - 1].attr;
                if (!spans.empty() && spans.back().row == row && spans.back().to == col - 1 &&
                    spans.back().attr == attr)
                    spans.back().to = col;
                else
                    spans.push_back(Span{row, col, col, attr});
            }
            old[col - 1] = line[col - 1];
            ++written;
        }
    }
    AppendChanges(cells, pen, spans, f);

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
        if (pen.row != row || pen.col != col) AppendMove(after, pen, row, col);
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
