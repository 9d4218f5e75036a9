/*
 * Turns run-coded screen images back into character cells, either into a list or straight into a
 * screen buffer. Both ways read the header first and then use WalkItems, which hands out cells in
 * window order until the window is full. ShowPage sits on top: it fetches a page, paints it and,
 * for a few pages, adds text or clears the top row.
 */
#include "dosui/paint_image.h"

#include <string>

#include "dosui/images.h"
#include "dosui/install_block.h"
#include "platform/kit/kit.h"

namespace dosui {

// h is filled in before the window is checked, so after false it may hold coordinates off the
// screen; the callers here use it only on true.
bool ReadImageHeader(const uint8_t* image, std::size_t size, ImageHeader& h) {
    if (image == nullptr || size < kImageHeaderSize || image[0] != 0x53 || image[1] != 3)
        return false;
    h.top = image[2];
    h.left = image[3];
    h.bottom = image[4];
    h.right = image[5];
    h.fill_background = image[6];
    h.spare = image[7];
    h.mode = image[8];
    return h.top >= 1 && h.left >= 1 && h.bottom <= pc::kRows && h.right <= pc::kCols &&
           h.top <= h.bottom && h.left <= h.right;
}

int WindowCells(const ImageHeader& h) {
    return (h.bottom - h.top + 1) * (h.right - h.left + 1);
}

namespace {

// Walks the items of an image, handing each cell to `put` until `cells`
// cells came out. Returns the bytes of items used, or 0 when the data runs
// out first (only possible when a size is given).
template <typename Put>
std::size_t WalkItems(const uint8_t* items, std::size_t size, int cells, Put put) {
    std::size_t at = 0;
    int done = 0;
    // SIZE_MAX means the length is unknown: no bound is checked then, and the walk ends only when
    // enough cells have come out.
    auto have = [&](std::size_t n) { return size == SIZE_MAX || at + n <= size; };
    while (done < cells) {
        if (!have(2)) return 0;
        const uint8_t a = items[at], b = items[at + 1];
        at += 2;
        if (b == 0xFF) {
            if (!have(2)) return 0;
            const pc::Cell c{items[at], items[at + 1]};
            at += 2;
            for (int i = 0; i < a && done < cells; ++i, ++done) put(done, c);
        } else if (b == 0x00) {
            if (!have(2u * a)) return 0;
            // at moves over the whole block even when the window fills up inside it, so the byte
            // count returned covers complete items.
            for (int i = 0; i < a; ++i, at += 2) {
                if (done < cells) put(done++, pc::Cell{items[at], items[at + 1]});
            }
        } else {
            put(done++, pc::Cell{a, b});
        }
    }
    return at;
}

}  // namespace

std::size_t DecodeImage(const uint8_t* image, std::size_t size, std::vector<pc::Cell>& cells) {
    ImageHeader h;
    cells.clear();
    if (!ReadImageHeader(image, size, h)) return 0;
    const int n = WindowCells(h);
    cells.resize(n);
    std::size_t used = WalkItems(image + kImageHeaderSize, size - kImageHeaderSize, n,
                                 [&](int i, pc::Cell c) { cells[i] = c; });
    // Zero can only mean failure, since a valid window has at least one cell and a cell takes two
    // bytes or more.
    if (used == 0) {
        cells.clear();
        return 0;
    }
    return kImageHeaderSize + used;
}

int PaintImageTo(pc::Cell* screen, const uint8_t* image, bool monochrome, bool cga) {
    ImageHeader h;
    if (!ReadImageHeader(image, SIZE_MAX, h)) return 0;
    const int width = h.right - h.left + 1;
    const int cells = WindowCells(h);
    auto attr = [monochrome](uint8_t a) { return monochrome ? MonochromeAttribute(a) : a; };
    const uint8_t* items = image + kImageHeaderSize;

    // 24 x 80 is 1920 cells, and no other window that fits the screen has that many, so the count
    // alone identifies a full-width picture of 24 rows.
    if (cells == (pc::kRows - 1) * pc::kCols) {
        // A 24-row picture is one stream from its top row; the other row gets
        // blanks (on a CGA in the picture's background colour).
        pc::Cell* start = screen + (h.top - 1) * pc::kCols;
        WalkItems(items, SIZE_MAX, cells, [&](int i, pc::Cell c) {
            c.attr = attr(c.attr);
            start[i] = c;
        });
        // top is 1 or 2 here, which leaves row 25 or row 1 free.
        const int fill_row = h.top == 1 ? pc::kRows : 1;
        const uint8_t fill = cga ? static_cast<uint8_t>((h.fill_background & 0x0F) << 4) : 0x07;
        for (int col = 0; col < pc::kCols; ++col)
            screen[(fill_row - 1) * pc::kCols + col] = pc::Cell{' ', attr(fill)};
    } else {
        WalkItems(items, SIZE_MAX, cells, [&](int i, pc::Cell c) {
            c.attr = attr(c.attr);
            // With left 11 and a width of 20, cell 45 lands in the third window row, at column 16.
            const int row = h.top + i / width, col = h.left + i % width;
            screen[(row - 1) * pc::kCols + (col - 1)] = c;
        });
    }
    return cells;
}

uint8_t DisplayModeByte(const uint8_t* image) {
    const uint8_t mode = image[8];
    return mode == 9 || mode == 41 ? mode : 41;
}

void PaintImage(const uint8_t* image, bool monochrome) {
    // A multitasker may hand out a shadow buffer to paint into instead.
    pc::Cell* screen = pc::MultitaskerShadowBuffer(pc::TextBuffer());
    const int cells = PaintImageTo(screen, image, monochrome, pc::IsCgaDisplay());
    // A bad header leaves the screen and the display mode as they were. DisplayModeByte reads the
    // image without checking it, so it has to come after this test.
    if (cells == 0) return;
    pc::WriteModeControl(DisplayModeByte(image));
    pc::MultitaskerUpdate(screen, cells);
}

namespace {

void ClearStatusRow(uint8_t colour) {
    kit::FullWindow();
    kit::SetTextColour(colour);
    kit::GotoXY(1, 1);
    kit::ClearToEndOfLine();
}

}  // namespace

void ShowPage(int n) {
    const uint8_t* image = PageImage(n);
    if (image == nullptr) {
        kit::Write("\a\a\a\a");
        return;
    }
    PaintImage(image, Monochrome());
    // Goes on after the picture, whose cells could otherwise cover it.
    if (n == 12) kit::WriteAt(11, 18, Block().SecondaryColour, NoticeText());
    if (n == 11 || n == 12 || n == 13) ClearStatusRow(Block().NormalColour);
}

}  // namespace dosui
