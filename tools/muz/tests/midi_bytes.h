// Standard MIDI Files made byte by byte for the tests, so the reader is
// checked against files no writer of ours produced.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace muztest {

using Bytes = std::vector<uint8_t>;

// Writes the low n bytes of v, highest first: 480 in two bytes is 01 E0.
inline void Be(Bytes& b, uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Seven bits go into each byte, and all but the last carry 0x80. The groups are collected lowest
// first and written in reverse: 480 becomes 83 60. The do loop makes zero take one byte, and five
// bytes are enough for 32 bits.
inline void VarLen(Bytes& b, uint32_t v) {
    uint8_t tmp[5];
    int n = 0;
    do {
        tmp[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (n--) b.push_back(static_cast<uint8_t>(tmp[n] | (n ? 0x80 : 0)));
}

// One track's events: delta time, then the raw bytes (running status is
// whatever the caller writes).
struct Track {
    Bytes body;
    // Nothing is checked here, so a test can write broken events on purpose.
    Track& Ev(uint32_t delta, std::initializer_list<int> bytes) {
        VarLen(body, delta);
        for (int x : bytes) body.push_back(static_cast<uint8_t>(x));
        return *this;
    }
    // Channels count from 1 here and from 0 in the status byte.
    Track& On(uint32_t delta, int key, int channel = 1) {
        return Ev(delta, {0x90 | (channel - 1), key, 100});
    }
    Track& Off(uint32_t delta, int key, int channel = 1) {
        return Ev(delta, {0x80 | (channel - 1), key, 64});
    }
    Track& Tempo(uint32_t delta, uint32_t us) {
        return Ev(delta, {0xFF, 0x51, 3, static_cast<int>(us >> 16 & 0xFF),
                          static_cast<int>(us >> 8 & 0xFF), static_cast<int>(us & 0xFF)});
    }
    Track& Marker(uint32_t delta, const std::string& text) {
        VarLen(body, delta);
        body.push_back(0xFF);
        body.push_back(0x06);
        VarLen(body, static_cast<uint32_t>(text.size()));
        body.insert(body.end(), text.begin(), text.end());
        return *this;
    }
    // Without this call the track has no end event, which some tests want.
    Track& End(uint32_t delta = 0) { return Ev(delta, {0xFF, 0x2F, 0}); }
};

inline Bytes Smf(int format, int division, const std::vector<Track>& tracks) {
    Bytes b = {'M', 'T', 'h', 'd'};
    Be(b, 6, 4);
    Be(b, static_cast<uint32_t>(format), 2);
    Be(b, static_cast<uint32_t>(tracks.size()), 2);
    Be(b, static_cast<uint32_t>(division), 2);
    // Each length is taken from the finished body, so it matches even when the events are
    // malformed.
    for (const Track& t : tracks) {
        b.insert(b.end(), {'M', 'T', 'r', 'k'});
        Be(b, static_cast<uint32_t>(t.body.size()), 4);
        b.insert(b.end(), t.body.begin(), t.body.end());
    }
    return b;
}

}  // namespace muztest
