// An independent reader for the tests: unpacks a GX2 packed stream and undoes
// the row coding, with no code shared with the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace testref {

// Each count byte decides what follows: 1 to 127 copies that many bytes, 0x84 and up repeats the
// next byte, count minus 0x80 times. So 02 41 42 85 20 gives 41 42 and then five times 20.
inline std::vector<uint8_t> Unpack(const std::vector<uint8_t>& packed, std::size_t from = 0) {
    std::vector<uint8_t> out;
    std::size_t i = from;
    while (i < packed.size()) {
        const uint8_t c = packed[i++];
        if (c >= 1 && c <= 127) {
            if (i + c > packed.size()) throw std::runtime_error("literal runs past the end");
            out.insert(out.end(), packed.begin() + static_cast<long>(i),
                       packed.begin() + static_cast<long>(i + c));
            i += c;
        } else if (c >= 0x84) {
            if (i >= packed.size()) throw std::runtime_error("run without its byte");
            out.insert(out.end(), c - 0x80u, packed[i++]);
        } else {
            // Lands here for 0 and for 0x80 to 0x83, which would be runs shorter than four.
            throw std::runtime_error("count byte never written");
        }
    }
    return out;
}

// Rows of row_length bytes from an unpacked stream of coded rows.
inline std::vector<std::vector<uint8_t>> DecodeRows(const std::vector<uint8_t>& coded,
                                                    std::size_t row_length, std::size_t rows) {
    std::vector<std::vector<uint8_t>> out;
    std::size_t i = 0;
    auto take = [&]() {
        if (i >= coded.size()) throw std::runtime_error("coded rows end early");
        return coded[i++];
    };
    // The buffer lives across rows, so a byte whose map bit is clear keeps the value of the row
    // above.
    std::vector<uint8_t> row(row_length);
    for (std::size_t r = 0; r < rows; ++r) {
        if (r == 0) {
            for (auto& b : row) b = take();
        } else {
            // One bit per byte of the row, highest bit first, with the whole map before the
            // changed bytes. For rows of ten bytes the map takes two, and 0x40 in the second marks
            // byte 9.
            std::vector<uint8_t> map((row_length + 7) / 8);
            for (auto& m : map) m = take();
            for (std::size_t k = 0; k < row_length; ++k)
                if (map[k / 8] & (0x80 >> (k % 8))) row[k] = take();
        }
        out.push_back(row);
    }
    if (i != coded.size()) throw std::runtime_error("bytes left after the last row");
    return out;
}

}  // namespace testref
