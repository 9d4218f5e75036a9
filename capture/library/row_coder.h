// Codes rows against the row above: the first row as its bytes, every later
// row as a change map (one bit per byte, most significant first, 1 = differs
// from the byte above) followed by the bytes that differ. Everything goes to
// the packer as one stream.
#pragma once

#include <cstdint>

#include "capture/library/gx2_format.h"
#include "packer.h"

namespace capture {

// Gives the next byte of the picture in file order.
using ByteSource = uint8_t (*)(void* context);

// The writer's working storage: the row above, the current change map and
// the changed bytes.
struct RowCoderState {
    uint8_t previous[kMaxRowLength] = {};
    uint8_t map[kMaxMapLength] = {};
    uint8_t changed[kMaxRowLength] = {};
};
RowCoderState& RowCoder();

// Pulls row_length x row_count bytes from next and packs their coding. False
// for a row length outside 1 to 1024 or when the packer's sink failed (its
// status is in packer.status).
bool CodeRows(int row_length, int row_count, ByteSource next, void* context, Packer& packer);

}  // namespace capture
