/*
 * Turns a byte stream into run-length packets, keeping just one open packet in the Packer. Call
 * PackerReset, then PackerFeed as often as needed, then PackerFinish, which writes what is still
 * held. Packets may span feed calls.
 */
#include "packer.h"

#include <cstring>

namespace capture {

namespace {

// The first sink failure stays in status and blocks later packets.
void Emit(Packer& p, const uint8_t* data, std::size_t size) {
    if (p.status != 0) return;
    p.status = p.sink(p.context, data, size);
}

// Writes the first n held literal bytes as one packet (n is 1 to 127).
void EmitLiteral(Packer& p, int n) {
    p.packet[0] = static_cast<uint8_t>(n);
    Emit(p, p.packet, static_cast<std::size_t>(n) + 1);
}

void EmitRun(Packer& p) {
    const uint8_t run[2] = {static_cast<uint8_t>(p.count), p.run_byte};
    Emit(p, run, 2);
}

void OpenLiteral(Packer& p, uint8_t b) {
    p.open = true;
    p.is_run = false;
    p.count = 1;
    p.packet[1] = b;
}

void PackByte(Packer& p, uint8_t b) {
    if (!p.open) {
        OpenLiteral(p, b);
        return;
    }
    if (p.is_run) {
        if (b == p.run_byte) {
            // 0xFF is 127 copies, the longest run. A 128th equal byte starts a new literal.
            if (p.count == kLastRunCount) {
                EmitRun(p);
                OpenLiteral(p, b);
            } else {
                ++p.count;
            }
        } else {
            EmitRun(p);
            OpenLiteral(p, b);
        }
        return;
    }
    const int n = p.count;
    uint8_t* held = p.packet + 1;
    // Three equal held bytes plus this one make the shortest run. With A B B B held and B
    // arriving, A leaves as a literal and the run starts at 0x84.
    if (n >= 3 && held[n - 1] == b && held[n - 2] == b && held[n - 3] == b) {
        if (n > 3) EmitLiteral(p, n - 3);
        p.is_run = true;
        p.count = kFirstRunCount;
        p.run_byte = b;
    } else if (n == kLiteralHold) {
        EmitLiteral(p, kLiteralLimit);
        std::memmove(held, held + kLiteralLimit, 3);
        held[3] = b;
        p.count = 4;
    } else {
        held[n] = b;
        p.count = n + 1;
    }
}

}  // namespace

void PackerReset(Packer& p, PacketSink sink, void* context) {
    p = Packer{};
    p.sink = sink;
    p.context = context;
}

void PackerFeed(Packer& p, const uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size && p.status == 0; ++i) PackByte(p, data[i]);
}

void PackerFinish(Packer& p) {
    if (!p.open) return;
    if (p.is_run) {
        EmitRun(p);
    } else if (p.count > kLiteralLimit) {
        // A literal may hold up to 130 bytes but a packet only 127, so 129 held bytes leave as 127
        // and 2.
        const int rest = p.count - kLiteralLimit;
        EmitLiteral(p, kLiteralLimit);
        std::memmove(p.packet + 1, p.packet + 1 + kLiteralLimit, static_cast<std::size_t>(rest));
        EmitLiteral(p, rest);
    } else {
        EmitLiteral(p, p.count);
    }
    p.open = false;
}

}  // namespace capture
