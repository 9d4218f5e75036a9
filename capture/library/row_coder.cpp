/*
 * Pulls picture bytes from a source, codes each row against the one above and feeds the result to
 * the packer. The working rows are shared static storage, so only one coding can run at a time.
 * The caller resets the packer beforehand and finishes it afterwards.
 */
#include "row_coder.h"

namespace capture {

namespace {

RowCoderState g_rows;

}  // namespace

RowCoderState& RowCoder() {
    return g_rows;
}

bool CodeRows(int row_length, int row_count, ByteSource next, void* context, Packer& packer) {
    if (row_length < 1 || row_length > kMaxRowLength) return false;
    if (row_count <= 0) return true;
    RowCoderState& s = g_rows;
    const int map_length = MapLength(row_length);

    for (int i = 0; i < row_length; ++i) s.previous[i] = next(context);
    PackerFeed(packer, s.previous, static_cast<std::size_t>(row_length));
    if (packer.status != 0) return false;

    for (int row = 1; row < row_count; ++row) {
        int changed = 0;
        uint8_t bits = 0;
        for (int i = 0; i < row_length; ++i) {
            const uint8_t b = next(context);
            bits = static_cast<uint8_t>(bits << 1);
            if (b != s.previous[i]) {
                s.changed[changed++] = b;
                // Updated in place, so at the row's end previous holds this whole row, ready for
                // the next.
                s.previous[i] = b;
                bits |= 1;
            }
            if ((i & 7) == 7) s.map[i >> 3] = bits;
        }
        // Left-aligns a partial map byte: with 10 bytes per row, the last two bits move up by 6.
        if (row_length & 7) {
            s.map[map_length - 1] = static_cast<uint8_t>(bits << (8 - (row_length & 7)));
        }
        PackerFeed(packer, s.map, static_cast<std::size_t>(map_length));
        PackerFeed(packer, s.changed, static_cast<std::size_t>(changed));
        if (packer.status != 0) return false;
    }
    return true;
}

}  // namespace capture
