/*
 * Checks the row coder and the packer behind it, both against exact bytes and by decoding the
 * result back. CodeRows pulls the screen one byte at a time through Next, and the packer hands its
 * output to a callback, here mostly Collect. The source's read position shows how far the coder
 * got, which the failure and refusal tests rely on.
 */
#include "row_coder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "capture/library/tests/unpack_reference.h"

namespace {

struct Source {
    std::vector<uint8_t> bytes;
    std::size_t at = 0;
};

uint8_t Next(void* context) {
    auto* s = static_cast<Source*>(context);
    // at() throws when the coder asks for more than the rows hold, so reading too far fails the
    // test instead of returning stray memory.
    return s->bytes.at(s->at++);
}

// Returning 0 reports a successful write; a nonzero result makes CodeRows stop, as the failing
// callback further down shows.
uint16_t Collect(void* context, const uint8_t* data, std::size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), data, data + size);
    return 0;
}

// The size of `rows` must be a multiple of row_length: the division would drop a partial last row,
// and the check on src.at would then fail. PackerFinish has to run before `out` is used, since the
// packer may still hold bytes.
std::vector<uint8_t> CodeAndPack(const std::vector<uint8_t>& rows, int row_length) {
    Source src{rows};
    std::vector<uint8_t> out;
    capture::Packer p;
    capture::PackerReset(p, Collect, &out);
    EXPECT_TRUE(
        capture::CodeRows(row_length, static_cast<int>(rows.size()) / row_length, Next, &src, p));
    capture::PackerFinish(p);
    EXPECT_EQ(src.at, rows.size());
    return out;
}

TEST(RowCoder, TwoRowsCodeAgainstTheRowAbove) {
    std::vector<uint8_t> rows(10, 0x00);
    const std::vector<uint8_t> second = {0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0x01};
    rows.insert(rows.end(), second.begin(), second.end());
    // 8A 00 is a run of ten zeros, the first row as it is. 04 announces four literal bytes: the
    // map 20 40, then the changed bytes FF 01. Byte 2 sets bit 5 of the first map byte (20), and
    // byte 9 sets bit 6 of the second (40).
    EXPECT_EQ(CodeAndPack(rows, 10),
              (std::vector<uint8_t>{0x8A, 0x00, 0x04, 0x20, 0x40, 0xFF, 0x01}));

    // A third row equal to the second adds the map 00 00 only.
    rows.insert(rows.end(), second.begin(), second.end());
    // The literal count grows from 4 to 6: the two zero map bytes join the open literal rather
    // than starting a run.
    EXPECT_EQ(CodeAndPack(rows, 10),
              (std::vector<uint8_t>{0x8A, 0x00, 0x06, 0x20, 0x40, 0xFF, 0x01, 0x00, 0x00}));
}

TEST(RowCoder, MapBitsFollowByteOrderAndPadWithZeros) {
    // Row length 9: the map has two bytes, the second with only its top bit used.
    struct Case {
        std::vector<uint8_t> second;
        std::vector<uint8_t> coded_tail;  // map bytes then changed bytes
    } cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0, 0}, {0x80, 0x00, 1}},
        {{0, 0, 0, 0, 0, 0, 0, 2, 0}, {0x01, 0x00, 2}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 3}, {0x00, 0x80, 3}},
        {{4, 5, 6, 7, 8, 9, 10, 11, 12}, {0xFF, 0x80, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    // The packing is undone first, so the cases check the map alone. The expected bytes are the
    // nine zeros of the first row, then the map and the changed bytes of the second.
    for (const Case& c : cases) {
        std::vector<uint8_t> rows(9, 0);
        rows.insert(rows.end(), c.second.begin(), c.second.end());
        const auto coded = testref::Unpack(CodeAndPack(rows, 9));
        std::vector<uint8_t> expected(9, 0);
        expected.insert(expected.end(), c.coded_tail.begin(), c.coded_tail.end());
        EXPECT_EQ(coded, expected);
    }
}

TEST(RowCoder, RandomScreensDecodeBack) {
    std::mt19937 rng(7);
    // Lengths 7 and 8 lie on either side of a full map byte, 1 is the shortest row and 1024 the
    // longest that is accepted. The fixed seed makes a failure repeatable.
    for (int row_length : {1, 7, 8, 80, 90, 1024}) {
        const int rows = 23;
        std::vector<uint8_t> bytes(static_cast<std::size_t>(row_length) * rows);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Mostly the byte above, sometimes a new value.
            bytes[i] = i >= static_cast<std::size_t>(row_length) && rng() % 4 != 0
                           ? bytes[i - static_cast<std::size_t>(row_length)]
                           : static_cast<uint8_t>(rng());
        }
        const auto decoded = testref::DecodeRows(testref::Unpack(CodeAndPack(bytes, row_length)),
                                                 static_cast<std::size_t>(row_length), rows);
        std::vector<uint8_t> flat;
        for (const auto& r : decoded) flat.insert(flat.end(), r.begin(), r.end());
        EXPECT_EQ(flat, bytes) << "row length " << row_length;
    }
}

// A write that fails ends the coding at the end of that row: the rest of
// the screen is not read for nothing.
TEST(RowCoder, AFailedWriteStopsTheReadingAtTheEndOfItsRow) {
    std::mt19937 rng(3);
    Source src;
    for (int i = 0; i < 1024 * 8; ++i) src.bytes.push_back(static_cast<uint8_t>(rng()));
    for (int fail_at : {1, 12}) {
        SCOPED_TRACE("packet " + std::to_string(fail_at));
        src.at = 0;
        // Static so that the lambda below can use it without a capture; a capturing lambda would
        // not convert to the plain function pointer the packer takes.
        static int packets;
        packets = fail_at;
        capture::Packer p;
        // With fail_at 1 the first packet already fails; with 12, eleven succeed and the twelfth
        // returns 5. Later calls would fail as well, since the count stays at or below zero.
        capture::PackerReset(
            p, [](void*, const uint8_t*, std::size_t) -> uint16_t { return --packets > 0 ? 0 : 5; },
            nullptr);
        EXPECT_FALSE(capture::CodeRows(1024, 8, Next, &src, p));
        EXPECT_EQ(src.at % 1024, 0u);
        EXPECT_LT(src.at, src.bytes.size());
        // Only the first packet is sure to fall within the first row; for the twelfth the test
        // asks just for a stop at a row's end before the last row.
        if (fail_at == 1) {
            EXPECT_EQ(src.at, 1024u);
        }
    }
}

TEST(RowCoder, RefusesRowsBeyondItsStorage) {
    // The source holds more than 1025 bytes, so a refused row that was read anyway would show up
    // in src.at instead of throwing.
    Source src{std::vector<uint8_t>(2000, 0)};
    std::vector<uint8_t> out;
    capture::Packer p;
    capture::PackerReset(p, Collect, &out);
    EXPECT_FALSE(capture::CodeRows(1025, 1, Next, &src, p));
    EXPECT_FALSE(capture::CodeRows(0, 1, Next, &src, p));
    EXPECT_EQ(src.at, 0u);
}

}  // namespace
