/*
 * Writes the current screen to a GX2 file: header, mode block, image flags and palette first, then
 * the coded pixel rows. All of it passes through one WriteTarget, which Put fills and Flush hands
 * to the file layer, so the packed rows follow the palette without a gap. The first status that is
 * not 0 ends the capture, and a failure while writing discards the file.
 */
#include "capture/library/capture_screen.h"

#include <algorithm>
#include <cstring>

#include "capture/library/capture_file.h"
#include "capture/library/gx2_format.h"
#include "capture/library/palette.h"
#include "capture/library/screen_modes.h"
#include "capture/library/screen_reader.h"
#include "packer.h"
#include "platform/win16/win16.h"
#include "row_coder.h"

namespace capture {

namespace {

// Joins the failed step and the low byte of the error in one word; an error of 0x0105 would keep
// only 0x05.
uint16_t Status(uint16_t step, uint16_t error) {
    return static_cast<uint16_t>(step | (error & 0xFF));
}

// The file goes out in pieces of kPieceSize: one write per packet would be
// over a thousand system calls for an ordinary desktop.
struct WriteTarget {
    FileHandle handle = -1;
    // Below kPieceSize whenever Put is entered, because a full piece is flushed at once; this lets
    // each pass of its loop copy at least one byte.
    std::size_t used = 0;
    uint8_t piece[kPieceSize];
};

// The piece counts as empty even after a failed write, as the caller then gives up the file.
uint16_t Flush(WriteTarget& t) {
    if (t.used == 0) return 0;
    const uint16_t error = WriteFile(t.handle, t.piece, t.used);
    t.used = 0;
    return error == 0 ? 0 : Status(kStepWrite, error);
}

// With 10 bytes of room left, 25 bytes go in as 10, a flush, and then 15 at the start of the
// piece.
uint16_t Put(WriteTarget& t, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const std::size_t n = std::min(size, kPieceSize - t.used);
        std::memcpy(t.piece + t.used, data, n);
        t.used += n;
        data += n;
        size -= n;
        if (t.used == kPieceSize) {
            const uint16_t status = Flush(t);
            if (status != 0) return status;
        }
    }
    return 0;
}

uint16_t WritePacket(void* context, const uint8_t* data, std::size_t size) {
    return Put(*static_cast<WriteTarget*>(context), data, size);
}

// Needs no context: the screen reader keeps its own position, which BeginReading sets.
uint8_t NextScreenByte(void*) {
    return ReadNextByte();
}

}  // namespace

uint16_t CaptureScreen(const char* file_name, int mode_id) {
    // The display driver's drawing must all be in adapter memory first.
    win16::SyncDisplayAdapter();
    ScreenDescription screen;
    // Refused before the file is created, so an existing picture of that name is left alone.
    if (!CanReadMode(mode_id) || !DescribeScreen(mode_id, screen)) return kStatusNoSuchScreen;
    PrepareAdapterMode(mode_id);
    CapturePalette palette;
    BuildPalette(mode_id, palette);
    const uint8_t page = ActiveDisplayPage();

    ModeBlock block;
    block.mode_id = static_cast<uint8_t>(mode_id);
    block.cga_background = palette.cga_background;
    block.cga_palette = palette.cga_palette;
    block.palette_kind = palette.kind;
    block.display_page = page;
    block.block_length = static_cast<uint16_t>(ModeBlockLength(palette.kind));

    Gx2Header header;
    // Counts the header and the mode block only, not the flags or palette after them.
    header.header_length = static_cast<uint16_t>(kHeaderSize + block.block_length);
    header.bits = static_cast<uint8_t>(screen.bits);
    header.width = static_cast<uint16_t>(screen.width);
    header.height = static_cast<uint16_t>(screen.height);

    uint8_t header_bytes[kHeaderSize];
    EncodeHeader(header, header_bytes);
    uint8_t block_bytes[kModeBlockLong];
    const std::size_t block_size = EncodeModeBlock(block, block_bytes);
    const uint8_t flags[kImageFlagsSize] = {
        static_cast<uint8_t>((screen.planar ? kImagePlanar : 0) | kPaletteFormRgb), 0};
    // Room for 16 colours of three bytes, so palette.count must not exceed 16.
    uint8_t palette_bytes[16 * 3];
    for (int i = 0; i < palette.count; ++i) {
        palette_bytes[i * 3 + 0] = palette.entries[i].r;
        palette_bytes[i * 3 + 1] = palette.entries[i].g;
        palette_bytes[i * 3 + 2] = palette.entries[i].b;
    }

    static WriteTarget target;  // one capture at a time; too big for a stack
    // The static buffer outlives the call, so its count has to start afresh.
    target.used = 0;
    uint16_t error = CreateFile(file_name, target.handle);
    if (error != 0) return Status(kStepCreate, error);

    // The order here is the order in the file; a palette of 16 entries adds 48 bytes.
    const struct {
        const void* data;
        std::size_t size;
    } parts[] = {{header_bytes, kHeaderSize},
                 {block_bytes, block_size},
                 {flags, kImageFlagsSize},
                 {palette_bytes, static_cast<std::size_t>(palette.count) * 3}};
    for (const auto& part : parts) {
        const uint16_t status = Put(target, static_cast<const uint8_t*>(part.data), part.size);
        if (status != 0) {
            DiscardFile(target.handle);
            return status;
        }
    }

    Packer packer;
    PackerReset(packer, WritePacket, &target);
    const int row_length = RowLength(kPaletteFormRgb, screen.planar, screen.bits, screen.width);
    const int row_count = RowCount(screen.planar, screen.bits, screen.height);
    // Must come before CodeRows, which pulls its bytes through NextScreenByte.
    BeginReading(screen);
    CodeRows(row_length, row_count, NextScreenByte, nullptr, packer);
    // Finishing may still send packets into the target, so the last flush follows it. Each step
    // runs only while the status is 0, which keeps the first error.
    if (packer.status == 0) PackerFinish(packer);
    if (packer.status == 0) packer.status = Flush(target);
    if (packer.status != 0) {
        DiscardFile(target.handle);
        return packer.status;
    }
    // The system's close commits the file and puts it in place, so success is known only now. If
    // that fails it has already removed the new picture, and the handle must not be discarded
    // again.
    error = CloseFile(target.handle);
    if (error != 0) return Status(kStepClose, error);
    return 0;
}

}  // namespace capture
