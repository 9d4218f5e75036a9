// The run-length packer of GX2 image data. Count byte 1 to 127: that many
// literal bytes follow; 0x84 to 0xFF: one byte follows, standing for
// (count - 0x80) copies. It is fed byte strings of any length and writes each
// packet to its sink as soon as the packet is complete.
#pragma once

#include <cstddef>
#include <cstdint>

namespace capture {

// Writes one packet; returns 0 or the write step's status (non-zero).
using PacketSink = uint16_t (*)(void* context, const uint8_t* data, std::size_t size);

constexpr int kLiteralLimit = 127;
constexpr int kLiteralHold = 130;  // bytes a literal may gather before it splits
constexpr uint8_t kFirstRunCount = 0x84;
constexpr uint8_t kLastRunCount = 0xFF;

struct Packer {
    PacketSink sink = nullptr;
    void* context = nullptr;
    bool open = false;
    bool is_run = false;
    int count = 0;  // literal: bytes held; run: the count byte
    uint8_t run_byte = 0;
    uint8_t packet[1 + kLiteralHold] = {};  // count byte, then the data
    uint16_t status = 0;  // first failure of the sink; nothing is written after it
};

void PackerReset(Packer& p, PacketSink sink, void* context);
void PackerFeed(Packer& p, const uint8_t* data, std::size_t size);
void PackerFinish(Packer& p);

}  // namespace capture
