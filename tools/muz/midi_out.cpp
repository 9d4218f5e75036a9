#include "tools/muz/midi_out.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "tools/muz/muz_tune.h"
#include "tune/core/tone.h"

namespace muz {

namespace {

// One track's events as they stand in the file: each a delta time (a
// variable-length number of at most four 7-bit groups, highest first) and
// its bytes. Times only go forward; an event is never put before the one
// written last. A silence longer than the largest delta (74 hours) is
// bridged by empty text events.
struct TrackBytes {
    static constexpr uint32_t kMaxDelta = 0x0FFFFFFF;
    std::vector<uint8_t> bytes;
    uint32_t tick = 0;

    void Delta(uint32_t delta) {
        uint8_t groups[4];
        int n = 0;
        groups[n++] = delta & 0x7F;
        while ((delta >>= 7) != 0) groups[n++] = static_cast<uint8_t>(0x80 | (delta & 0x7F));
        while (n > 0) bytes.push_back(groups[--n]);
    }
    void Event(uint32_t at, std::initializer_list<int> data) {
        for (; at > tick && at - tick > kMaxDelta; tick += kMaxDelta) {
            Delta(kMaxDelta);
            bytes.insert(bytes.end(), {0xFF, 0x01, 0x00});
        }
        Delta(at > tick ? at - tick : 0);
        tick = std::max(tick, at);
        for (int b : data) bytes.push_back(static_cast<uint8_t>(b));
    }
    void Marker(uint32_t at, char digit) { Event(at, {0xFF, 0x06, 1, digit}); }
};

void Be16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void Be32(std::vector<uint8_t>& out, uint32_t v) {
    Be16(out, v >> 16);
    Be16(out, v & 0xFFFF);
}

// A format 0 file: the header chunk, then the one track chunk.
std::vector<uint8_t> FormatZeroFile(const TrackBytes& track, uint32_t ticks_per_quarter) {
    std::vector<uint8_t> out;
    out.reserve(22 + track.bytes.size());
    for (char c : {'M', 'T', 'h', 'd'}) out.push_back(static_cast<uint8_t>(c));
    Be32(out, 6);
    Be16(out, 0);  // format
    Be16(out, 1);  // tracks
    Be16(out, ticks_per_quarter);
    for (char c : {'M', 'T', 'r', 'k'}) out.push_back(static_cast<uint8_t>(c));
    Be32(out, static_cast<uint32_t>(track.bytes.size()));
    out.insert(out.end(), track.bytes.begin(), track.bytes.end());
    return out;
}

struct Writer {
    TrackBytes* track;
    MidiOutcome* out;
    int sounding = -1;  // key now on, -1 none
    int pending = -1;   // key put on at pending_ms, not yet written
    uint32_t pending_ms = 0;

    int KeyOf(uint32_t hz) {
        ToneNote n;
        if (!NoteOfFrequency(hz, n)) return -1;
        int key = MidiKey(n.pitch, n.octave);
        if (key > 127) {
            key -= 12;
            ++out->moved_down;
        }
        return key;
    }
    void Flush() {
        if (pending < 0) return;
        track->Event(pending_ms, {0x90, pending, 100});
        ++out->notes;
        sounding = pending;
        pending = -1;
    }
    void Off(uint32_t ms) {
        if (pending >= 0 && pending_ms == ms) {
            // On and off at one tick: a click without a sounding part.
            pending = -1;
            return;
        }
        Flush();
        if (sounding >= 0) track->Event(ms, {0x80, sounding, 64});
        sounding = -1;
    }
    void On(uint32_t ms, uint32_t hz) {
        const int key = KeyOf(hz);
        if (key < 0) return;  // not a note of the pitch table: nothing to write
        pending = key;
        pending_ms = ms;
    }
};

}  // namespace

int MidiKey(int pitch, int octave) {
    // Pitch 10 in octave 3 gives 36 + 10 + 23 = 69.
    return 12 * octave + pitch + 23;
}

MidiOutcome WriteTimelineMidi(const Tune& t, const Timeline& tl, const MidiOptions& o,
                              const std::string& path, const std::vector<std::string>& inputs) {
    MidiOutcome out;
    TrackBytes track;
    track.bytes.reserve(16 * tl.tones.size() + 64);
    const uint32_t tempo_us = o.quarter_ms * 1000;
    track.Event(0, {0xFF, 0x51, 0x03, static_cast<int>(tempo_us >> 16 & 0xFF),
                    static_cast<int>(tempo_us >> 8 & 0xFF), static_cast<int>(tempo_us & 0xFF)});
    track.Event(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});  // 4/4
    track.Event(0, {0xC0, o.program});

    Writer w{&track, &out};
    // Markers go in among the tone changes by their place in the tune, so
    // one that follows a note comes after that note's end at the same tick.
    size_t span = 0;
    auto markers_before = [&](uint32_t entry) {
        for (; span < tl.spans.size() && tl.spans[span].index < entry; ++span) {
            const EntrySpan& s = tl.spans[span];
            const tune::MuzNote& e = t.entries[s.index];
            if (!tune::IsMarkerEntry(e)) continue;
            // A note struck at the marker's own tick may yet end there, a
            // click and no note: it waits, and the marker goes first.
            if (w.pending_ms < s.start_ms) w.Flush();
            track.Marker(static_cast<uint32_t>(s.start_ms), static_cast<char>(e.octave));
            ++out.markers;
        }
    };
    // As the speaker does: the same tone again goes on sounding, any other
    // change ends the note that sounds.
    uint32_t current_hz = 0;
    for (const ToneStep& step : tl.tones) {
        const uint32_t ms = static_cast<uint32_t>(step.ms);
        markers_before(step.entry);
        if (step.hz == current_hz) continue;
        w.Off(ms);
        if (step.hz != 0) w.On(ms, step.hz);
        current_hz = step.hz;
    }
    markers_before(UINT32_MAX);
    w.Off(static_cast<uint32_t>(tl.end_ms));
    // Counted by entry, as the editor sounds each: several in a row of one
    // pitch make one tone change only.
    for (const EntrySpan& s : tl.spans) {
        const tune::MuzNote& e = t.entries[s.index];
        const int pitch = tune::Pitch(e);
        if (pitch < 1 || pitch > 12) continue;
        if (tune::StaccatoSplit(tune::Staccato(e), static_cast<int16_t>(e.duration)).sound_ms == 0)
            ++out.silent_notes;
    }
    track.Event(static_cast<uint32_t>(tl.end_ms), {0xFF, 0x2F, 0x00});  // end of track
    WriteWholeFile(path, FormatZeroFile(track, o.quarter_ms), out.error, inputs);
    return out;
}

}  // namespace muz
