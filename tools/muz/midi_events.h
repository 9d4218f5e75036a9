// The events of one MIDI track chunk, walked where they lie in the file:
// running status, variable-length numbers, meta and system exclusive
// lengths. The import keeps only what it needs of each, so its memory
// follows the notes, not the events.
#pragma once

#include <cstdint>
#include <string>

namespace muz {

// A variable-length number of at most four bytes; false past `end`.
inline bool ReadVarLen(const uint8_t*& p, const uint8_t* end, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= end) return false;
        const uint8_t b = *p++;
        value = value << 7 | (b & 0x7F);
        if ((b & 0x80) == 0) return true;
    }
    return false;
}

struct TrackEvent {
    uint32_t pulse = 0;
    uint8_t status = 0;            // a channel status, 0xFF (meta), 0xF0 or 0xF7 (system exclusive)
    uint8_t type = 0;              // of a meta event
    uint8_t data1 = 0, data2 = 0;  // of a channel message
    const uint8_t* data = nullptr;  // of a meta event, `length` bytes
    uint32_t length = 0;
};

// Calls on_event(const TrackEvent&) for each event of the track in
// [p, end) up to the first fault, and returns that fault ("" when the
// track is sound). `ended`: the track has its end event.
template <typename OnEvent>
std::string WalkTrack(const uint8_t* p, const uint8_t* end, int number, bool& ended,
                      OnEvent&& on_event) {
    const std::string where = "track " + std::to_string(number) + ": ";
    uint8_t status = 0;  // running status
    uint64_t time = 0;
    ended = false;
    TrackEvent e;
    while (p < end) {
        if (ended) return where + "events after the end of the track";
        uint32_t delta = 0;
        if (!ReadVarLen(p, end, delta)) return where + "a bad or cut-off delta time";
        time += delta;
        if (time > 0x7FFFFFFF) return where + "times beyond 2^31 ticks";
        if (p >= end) return where + "cut off after a delta time";
        e.pulse = static_cast<uint32_t>(time);
        uint8_t b = *p;
        if (b & 0x80) {
            ++p;
        } else {
            if (status == 0) return where + "a data byte with no status before it";
            b = status;
        }
        e.status = b;
        if (b == 0xFF) {
            if (p >= end) return where + "a cut-off meta event";
            e.type = *p++;
            if (!ReadVarLen(p, end, e.length)) return where + "a bad meta event length";
            if (e.length > static_cast<uint32_t>(end - p))
                return where + "a meta event longer than its track";
            if (e.type == 0x2F) ended = true;
            if (e.type == 0x51 && e.length != 3) return where + "a tempo event that is not 3 bytes";
            e.data = p;
            p += e.length;
            status = 0;
        } else if (b == 0xF0 || b == 0xF7) {
            uint32_t len = 0;
            if (!ReadVarLen(p, end, len)) return where + "a bad system exclusive length";
            if (len > static_cast<uint32_t>(end - p))
                return where + "a system exclusive event longer than its track";
            p += len;
            status = 0;
        } else if (b >= 0xF0) {
            return where + "a system message that has no place in a file";
        } else {
            const int data = (b & 0xE0) == 0xC0 ? 1 : 2;  // program change, channel pressure
            if (end - p < data) return where + "a cut-off channel message";
            for (int i = 0; i < data; ++i)
                if (p[i] & 0x80) return where + "a channel message with a missing data byte";
            e.data1 = p[0];
            e.data2 = data == 2 ? p[1] : 0;
            p += data;
            status = b;
        }
        on_event(static_cast<const TrackEvent&>(e));
    }
    return "";
}

}  // namespace muz
