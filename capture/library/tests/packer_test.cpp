/*
 * Checks a run-length packer by feeding it input and gathering what it writes through a callback.
 * In the packed stream a count byte of 1 to 127 is followed by that many literal bytes, while 0x84
 * to 0xFF is followed by one byte to repeat, the low seven bits being the count. Pack makes the
 * calls in the order the packer needs: PackerReset, PackerFeed for each piece, then PackerFinish
 * for what is still held. Fixed examples pin the exact stream; random inputs go through a separate
 * reference decoder and must come back unchanged.
 */
#include "packer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "capture/library/tests/unpack_reference.h"

namespace {

// Collect appends here once per packet, so packet_sizes.size() is also the index of the next
// packet. That is what fail_at is compared with, and -1 matches no index.
struct Collected {
    std::vector<uint8_t> bytes;
    std::vector<std::size_t> packet_sizes;
    int fail_at = -1;  // packet index whose write fails
};

uint16_t Collect(void* context, const uint8_t* data, std::size_t size) {
    auto* c = static_cast<Collected*>(context);
    // A refused packet leaves no trace in bytes or packet_sizes.
    if (static_cast<int>(c->packet_sizes.size()) == c->fail_at) return 0x4065;
    c->bytes.insert(c->bytes.end(), data, data + size);
    c->packet_sizes.push_back(size);
    return 0;
}

// A piece of 0 feeds everything in one call and needs its own branch, since a step of 0 would
// never end the loop. The last piece may be short: 10 bytes in pieces of 7 go in as 7 and 3.
Collected Pack(const std::vector<uint8_t>& input, std::size_t piece = 0) {
    Collected c;
    capture::Packer p;
    capture::PackerReset(p, Collect, &c);
    if (piece == 0) {
        capture::PackerFeed(p, input.data(), input.size());
    } else {
        for (std::size_t i = 0; i < input.size(); i += piece)
            capture::PackerFeed(p, input.data() + i, std::min(piece, input.size() - i));
    }
    capture::PackerFinish(p);
    return c;
}

// Steps of 37 modulo 256 reach each byte value once before repeating, because 37 is odd. Up to 256
// bytes are therefore all different, and longer results still hold no run.
std::vector<uint8_t> Distinct(int n) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(static_cast<uint8_t>(i * 37 + 11));  // no two neighbours equal
    return v;
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Case {
    const char* name;
    std::vector<uint8_t> input;
    std::vector<uint8_t> packed;
};

// Pairs each input with its exact stream. For 200 equal bytes the first packet covers 127, and the
// other 73 give the count 0x80 + 73 = 0xC9. Equal bytes become a run from four on; three stay
// literal.
std::vector<Case> Cases() {
    const auto d131 = Distinct(131);
    const auto d128 = Distinct(128);
    std::vector<uint8_t> first127(d131.begin(), d131.begin() + 127);
    return {
        {"run then literal", {0, 0, 0, 0, 0, 1, 2}, {0x85, 0, 0x02, 1, 2}},
        {"three equal stay literal", {5, 5, 5}, {0x03, 5, 5, 5}},
        {"four equal become a run", {7, 7, 7, 7}, {0x84, 7}},
        {"literal, run, literal", {1, 2, 3, 4, 4, 4, 4, 9}, {0x03, 1, 2, 3, 0x84, 4, 0x01, 9}},
        {"200 equal bytes", std::vector<uint8_t>(200, 0xFF), {0xFF, 0xFF, 0xC9, 0xFF}},
        {"131 different bytes", d131,
         Cat(Cat({0x7F}, first127), {0x04, d131[127], d131[128], d131[129], d131[130]})},
        {"128 different bytes at the end", d128,
         Cat(Cat({0x7F}, std::vector<uint8_t>(d128.begin(), d128.begin() + 127)),
             {0x01, d128[127]})},
        {"single byte", {0x42}, {0x01, 0x42}},
        {"run of 127 exactly", std::vector<uint8_t>(127, 3), {0xFF, 3}},
        {"run of 128: the extra byte is a literal",
         std::vector<uint8_t>(128, 3),
         {0xFF, 3, 0x01, 3}},
        {"run broken by another byte", {9, 9, 9, 9, 9, 8}, {0x85, 9, 0x01, 8}},
        {"nothing", {}, {}},
        // 127 different bytes then four equal ones: at 130 held bytes the
        // fourth equal byte turns the tail into a run before any split.
        {"run wins at the literal's limit", Cat(first127, {0xEE, 0xEE, 0xEE, 0xEE}),
         Cat(Cat({0x7F}, first127), {0x84, 0xEE})},
        {"129 different bytes at the end", std::vector<uint8_t>(d131.begin(), d131.begin() + 129),
         Cat(Cat({0x7F}, first127), {0x02, d131[127], d131[128]})},
    };
}

TEST(Packer, PacksTheKnownExamples) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Pack(c.input).bytes, c.packed);
        // The packer keeps its state between calls: byte-by-byte feeding
        // gives the same stream.
        EXPECT_EQ(Pack(c.input, 1).bytes, c.packed);
    }
}

// Inputs with runs of every length around the limits, and long literals.
std::vector<uint8_t> Mixed(std::mt19937& rng, std::size_t size) {
    std::vector<uint8_t> v;
    std::uniform_int_distribution<int> kind(0, 3), len(1, 300), val(0, 255);
    while (v.size() < size) {
        const int n = len(rng);
        if (kind(rng) == 0) {
            for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(val(rng)));
        } else {
            // Multiples of 9 keep their length, 9 up to 297, so some pass the 127 limit; other
            // values shrink to 2 to 9, on both sides of the four-byte minimum. With only three
            // byte values, neighbouring runs can merge into longer ones.
            v.insert(v.end(), static_cast<std::size_t>(n % 9 == 0 ? n : n % 9 + 1),
                     static_cast<uint8_t>(val(rng) % 3));
        }
    }
    return v;
}

TEST(Packer, StreamsUnpackToTheInputWhateverThePieces) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        const auto input = Mixed(rng, 2000 + static_cast<std::size_t>(round) * 37);
        const Collected whole = Pack(input);
        EXPECT_EQ(testref::Unpack(whole.bytes), input) << "round " << round;
        for (std::size_t piece : {1u, 3u, 7u, 128u, 131u}) {
            EXPECT_EQ(Pack(input, piece).bytes, whole.bytes) << "piece " << piece;
        }
        // The smallest packet is a count and one byte; the largest is a count and 127 literals.
        for (std::size_t s : whole.packet_sizes) {
            EXPECT_GE(s, 2u);
            EXPECT_LE(s, 128u);
        }
    }
}

TEST(Packer, NeverWritesReservedCountBytesNorGrowsMuch) {
    // Counts 0 and 0x80-0x83 never appear; the worst case costs one count
    // byte per 127 data bytes.
    std::mt19937 rng(99);
    const auto input = Mixed(rng, 20000);
    const auto packed = Pack(input).bytes;
    std::size_t i = 0;
    while (i < packed.size()) {
        const uint8_t c = packed[i];
        ASSERT_TRUE((c >= 1 && c <= 127) || c >= 0x84) << "count byte " << int(c);
        // Steps to the next count byte: over the literals it announces, or over the single
        // repeated byte of a run.
        i += c <= 127 ? c + 1u : 2u;
    }
    EXPECT_LE(packed.size(), input.size() + input.size() / 127 + 1);
}

TEST(Packer, StopsWritingAfterAFailedWrite) {
    Collected c;
    c.fail_at = 1;
    capture::Packer p;
    capture::PackerReset(p, Collect, &c);
    // No neighbours are equal, so 1000 bytes need several literal packets and the second write,
    // index 1, is sure to be tried.
    const auto input = Distinct(1000);
    capture::PackerFeed(p, input.data(), input.size());
    capture::PackerFinish(p);
    EXPECT_EQ(p.status, 0x4065);
    EXPECT_EQ(c.packet_sizes.size(), 1u);
}

}  // namespace
