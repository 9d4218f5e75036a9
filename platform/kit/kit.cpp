/*
 * Lays a text window with a current colour over the screen and turns keystrokes into the bytes
 * ReadKey returns. GotoXY, Write and the clearing calls work inside the window; WriteAt and
 * Recolour address the whole screen and leave the cursor alone. The window, the colour and a
 * half-read key live in one shared state, while the cursor position is asked from the pc layer
 * each time. Init has to run before RestoreScreen, which takes the cursor shape recorded there.
 */
#include "platform/kit/kit.h"

#include <algorithm>

#include "platform/pc/pc.h"

namespace kit {
namespace {

constexpr uint32_t kBeepHz = 880;
constexpr uint32_t kBeepMs = 120;

struct KitState {
    int left = 1, top = 1, right = pc::kCols, bottom = pc::kRows;
    uint8_t attr = 0x07;
    // ReadKey hands out an extended key in two calls: 0, then this scan.
    bool scan_pending = false;
    uint8_t pending_scan = 0;
    bool straight_writes = true;
    pc::CursorState start_cursor;
};
KitState g_state;

bool OnScreen(int row, int col) {
    return row >= 1 && row <= pc::kRows && col >= 1 && col <= pc::kCols;
}

void ScrollWindowUp() {
    // Goes from top to bottom so that a row is copied before it is overwritten. In a window of one
    // row nothing is copied and the row is just blanked.
    for (int row = g_state.top; row < g_state.bottom; ++row) {
        for (int col = g_state.left; col <= g_state.right; ++col) {
            pc::CellAt(row, col) = pc::CellAt(row + 1, col);
        }
    }
    for (int col = g_state.left; col <= g_state.right; ++col) {
        pc::CellAt(g_state.bottom, col) = pc::Cell{' ', g_state.attr};
    }
}

}  // namespace

void Window(int left, int top, int right, int bottom) {
    // A rectangle that does not fit the screen is ignored: the window stays.
    if (left < 1 || top < 1 || right > pc::kCols || bottom > pc::kRows || left > right ||
        top > bottom) {
        return;
    }
    g_state.left = left;
    g_state.top = top;
    g_state.right = right;
    g_state.bottom = bottom;
    // The new window starts with the cursor in its top left corner: Window(10, 5, 40, 20) puts it
    // at row 5, column 10.
    pc::MoveCursor(top, left);
}

void FullWindow() {
    Window(1, 1, pc::kCols, pc::kRows);
}

void SetTextColour(uint8_t attr) {
    g_state.attr = attr;
}
uint8_t TextColour() {
    return g_state.attr;
}

void GotoXY(int x, int y) {
    int row = g_state.top + y - 1;
    int col = g_state.left + x - 1;
    // A target outside the window is ignored and the cursor stays. With the window's corner at
    // column 10, row 5, GotoXY(3, 2) goes to row 6, column 12.
    if (x < 1 || y < 1 || row > g_state.bottom || col > g_state.right) return;
    pc::MoveCursor(row, col);
}

int WhereX() {
    // Can be below 1 if the cursor was moved outside the window: column 5 with the left edge at 10
    // gives -4.
    return pc::GetCursor().col - g_state.left + 1;
}
int WhereY() {
    return pc::GetCursor().row - g_state.top + 1;
}

void ClearScreen() {
    for (int row = g_state.top; row <= g_state.bottom; ++row) {
        for (int col = g_state.left; col <= g_state.right; ++col) {
            pc::CellAt(row, col) = pc::Cell{' ', g_state.attr};
        }
    }
    pc::MoveCursor(g_state.top, g_state.left);
}

void ClearToEndOfLine() {
    pc::CursorState cursor = pc::GetCursor();
    if (cursor.row < g_state.top || cursor.row > g_state.bottom) return;
    // A cursor left of the window clears from the left edge, one right of it clears nothing. The
    // cursor itself does not move.
    for (int col = std::max(cursor.col, g_state.left); col <= g_state.right; ++col) {
        pc::CellAt(cursor.row, col) = pc::Cell{' ', g_state.attr};
    }
}

void Write(const std::string& text) {
    pc::CursorState cursor = pc::GetCursor();
    // A cursor left outside the window (by direct moves) starts at its corner.
    int row = std::clamp(cursor.row, g_state.top, g_state.bottom);
    int col = std::clamp(cursor.col, g_state.left, g_state.right);
    // A line feed keeps the column, which is why WriteLine sends CR as well. On the bottom row the
    // text moves up and row stays.
    auto line_feed = [&] {
        if (row < g_state.bottom) {
            ++row;
        } else {
            ScrollWindowUp();
        }
    };
    for (char c : text) {
        auto ch = static_cast<uint8_t>(c);
        switch (ch) {
            case '\r': col = g_state.left; break;
            case '\n': line_feed(); break;
            case '\b':
                // Moves back without erasing, and not past the left edge.
                if (col > g_state.left) --col;
                break;
            case '\a':
                // row and col are local until the end of the text, so the cursor is brought up to
                // date before the beep holds things up.
                pc::MoveCursor(row, col);
                Beep();
                break;
            default:
                pc::CellAt(row, col) = pc::Cell{ch, g_state.attr};
                // Wraps as soon as the last column is filled, not at the next character, so a
                // character in the bottom right corner scrolls the window at once.
                if (++col > g_state.right) {
                    col = g_state.left;
                    line_feed();
                }
                break;
        }
    }
    pc::MoveCursor(row, col);
}

void WriteLine(const std::string& text) {
    Write(text + "\r\n");
}

// Control characters are stored as cells here, not acted on as in Write.
void WriteAt(int row, int col, uint8_t attr, const std::string& text) {
    if (!OnScreen(row, col)) return;
    // Screen memory is one run of cells: a long text goes on at the next row.
    int index = (row - 1) * pc::kCols + (col - 1);
    pc::Cell* cells = pc::TextBuffer();
    for (char c : text) {
        // Text past the last cell of the screen is dropped: at column 79 of the last row of 80,
        // two characters fit.
        if (index >= pc::kRows * pc::kCols) break;
        cells[index++] = pc::Cell{static_cast<uint8_t>(c), attr};
    }
}

void Recolour(int row, int col, int count, uint8_t attr) {
    if (!OnScreen(row, col)) return;
    int index = (row - 1) * pc::kCols + (col - 1);
    pc::Cell* cells = pc::TextBuffer();
    // The characters stay and only their colour changes; a count of zero or less does nothing.
    for (int i = 0; i < count && index < pc::kRows * pc::kCols; ++i) {
        cells[index++].attr = attr;
    }
}

CursorShape SaveCursor() {
    pc::CursorState c = pc::GetCursor();
    return CursorShape{c.row, c.col, c.start_line, c.end_line, c.visible};
}

void RestoreCursor(const CursorShape& cursor) {
    pc::SetCursor(pc::CursorState{cursor.row, cursor.col, cursor.start_line, cursor.end_line,
                                  cursor.visible});
}

void HideCursor() {
    pc::ShowCursor(false);
}
void ShowCursor() {
    pc::ShowCursor(true);
}

bool KeyPressed() {
    // A scan code still to be fetched counts as a key, so a program that polls before ReadKey gets
    // the second half too.
    return g_state.scan_pending || pc::KeyWaiting();
}

uint8_t ReadKey() {
    if (g_state.scan_pending) {
        g_state.scan_pending = false;
        return g_state.pending_scan;
    }
    pc::Keystroke key = pc::ReadKeystroke();
    // Left, for example, gives 0 on this call and 0x4B on the next, which does not wait for the
    // keyboard.
    if (key.ch == 0) {
        g_state.scan_pending = true;
        g_state.pending_scan = key.scan;
    }
    return key.ch;
}

void Sound(uint32_t hz) {
    pc::Sound(hz);
}
void NoSound() {
    pc::NoSound();
}
void Delay(uint32_t ms) {
    pc::Delay(ms);
}

void Beep() {
    pc::Sound(kBeepHz);
    // The caller is held for the length of the tone.
    pc::Delay(kBeepMs);
    pc::NoSound();
}

void Init() {
    // The reset comes first, as it would wipe a start cursor recorded before it. It also drops a
    // pending scan code.
    g_state = KitState{};
    g_state.start_cursor = pc::GetCursor();
}

void RestoreScreen() {
    // Set field by field because FullWindow would send the cursor to the top left. The screen's
    // contents stay as they are.
    g_state.left = 1;
    g_state.top = 1;
    g_state.right = pc::kCols;
    g_state.bottom = pc::kRows;
    g_state.attr = 0x07;
    // The position is kept from now; only the shape comes from Init, and the cursor is shown even
    // if it was hidden at the start.
    pc::CursorState cursor = pc::GetCursor();
    cursor.start_line = g_state.start_cursor.start_line;
    cursor.end_line = g_state.start_cursor.end_line;
    cursor.visible = true;
    pc::SetCursor(cursor);
}

void SetStraightWrites(bool on) {
    g_state.straight_writes = on;
}

}  // namespace kit
