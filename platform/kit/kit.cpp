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
    bool direct_video = true;
    pc::CursorState start_cursor;
};
KitState state;

bool OnScreen(int row, int col) {
    return row >= 1 && row <= pc::kRows && col >= 1 && col <= pc::kCols;
}

void ScrollWindowUp() {
    for (int row = state.top; row < state.bottom; ++row) {
        for (int col = state.left; col <= state.right; ++col) {
            pc::CellAt(row, col) = pc::CellAt(row + 1, col);
        }
    }
    for (int col = state.left; col <= state.right; ++col) {
        pc::CellAt(state.bottom, col) = pc::Cell{' ', state.attr};
    }
}

}  // namespace

void Window(int left, int top, int right, int bottom) {
    // Like the CRT unit, a rectangle that does not fit the screen is ignored.
    if (left < 1 || top < 1 || right > pc::kCols || bottom > pc::kRows || left > right ||
        top > bottom) {
        return;
    }
    state.left = left;
    state.top = top;
    state.right = right;
    state.bottom = bottom;
    pc::MoveCursor(top, left);
}

void FullWindow() {
    Window(1, 1, pc::kCols, pc::kRows);
}

void SetTextColour(uint8_t attr) {
    state.attr = attr;
}
uint8_t TextColour() {
    return state.attr;
}

void GotoXY(int x, int y) {
    int row = state.top + y - 1;
    int col = state.left + x - 1;
    if (x < 1 || y < 1 || row > state.bottom || col > state.right) return;
    pc::MoveCursor(row, col);
}

int WhereX() {
    return pc::GetCursor().col - state.left + 1;
}
int WhereY() {
    return pc::GetCursor().row - state.top + 1;
}

void ClearScreen() {
    for (int row = state.top; row <= state.bottom; ++row) {
        for (int col = state.left; col <= state.right; ++col) {
            pc::CellAt(row, col) = pc::Cell{' ', state.attr};
        }
    }
    pc::MoveCursor(state.top, state.left);
}

void ClearToEndOfLine() {
    pc::CursorState cursor = pc::GetCursor();
    if (cursor.row < state.top || cursor.row > state.bottom) return;
    for (int col = std::max(cursor.col, state.left); col <= state.right; ++col) {
        pc::CellAt(cursor.row, col) = pc::Cell{' ', state.attr};
    }
}

void Write(const std::string& text) {
    pc::CursorState cursor = pc::GetCursor();
    // A cursor left outside the window (by direct moves) starts at its corner.
    int row = std::clamp(cursor.row, state.top, state.bottom);
    int col = std::clamp(cursor.col, state.left, state.right);
    auto line_feed = [&] {
        if (row < state.bottom) {
            ++row;
        } else {
            ScrollWindowUp();
        }
    };
    for (char c : text) {
        auto ch = static_cast<uint8_t>(c);
        switch (ch) {
            case '\r': col = state.left; break;
            case '\n': line_feed(); break;
            case '\b':
                if (col > state.left) --col;
                break;
            case '\a':
                pc::MoveCursor(row, col);
                Beep();
                break;
            default:
                pc::CellAt(row, col) = pc::Cell{ch, state.attr};
                if (++col > state.right) {
                    col = state.left;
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

void WriteAt(int row, int col, uint8_t attr, const std::string& text) {
    if (!OnScreen(row, col)) return;
    // Screen memory is one run of cells: a long text goes on at the next row.
    int index = (row - 1) * pc::kCols + (col - 1);
    pc::Cell* cells = pc::TextBuffer();
    for (char c : text) {
        if (index >= pc::kRows * pc::kCols) break;
        cells[index++] = pc::Cell{static_cast<uint8_t>(c), attr};
    }
}

void Recolour(int row, int col, int count, uint8_t attr) {
    if (!OnScreen(row, col)) return;
    int index = (row - 1) * pc::kCols + (col - 1);
    pc::Cell* cells = pc::TextBuffer();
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
    return state.scan_pending || pc::KeyWaiting();
}

uint8_t ReadKey() {
    if (state.scan_pending) {
        state.scan_pending = false;
        return state.pending_scan;
    }
    pc::Keystroke key = pc::ReadKeystroke();
    if (key.ch == 0) {
        state.scan_pending = true;
        state.pending_scan = key.scan;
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
    pc::Delay(kBeepMs);
    pc::NoSound();
}

void Init() {
    state = KitState{};
    state.start_cursor = pc::GetCursor();
}

void RestoreScreen() {
    state.left = 1;
    state.top = 1;
    state.right = pc::kCols;
    state.bottom = pc::kRows;
    state.attr = 0x07;
    pc::CursorState cursor = pc::GetCursor();
    cursor.start_line = state.start_cursor.start_line;
    cursor.end_line = state.start_cursor.end_line;
    cursor.visible = true;
    pc::SetCursor(cursor);
}

void SetDirectVideo(bool direct) {
    state.direct_video = direct;
}

}  // namespace kit
