#include "tools/muz/midi_in.h"

#include <smf.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>

#include "smf_free.h"

namespace muz {

namespace {

std::string g_library_messages;

void CollectMessage(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    if (!g_library_messages.empty()) g_library_messages += "; ";
    g_library_messages += message ? message : "";
}

uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// A variable-length number of at most four bytes; false past `end`.
template <typename Byte>
bool ReadVarLen(Byte*& p, const uint8_t* end, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= end) return false;
        const uint8_t b = *p++;
        value = value << 7 | (b & 0x7F);
        if ((b & 0x80) == 0) return true;
    }
    return false;
}

using Tempos = std::vector<std::pair<uint64_t, uint64_t>>;  // pulse, us per quarter

// Checks one track's events. With `tempos`, also takes its tempo changes
// and hides them and the time signatures from the library (see ScanMidi).
std::string CheckTrack(uint8_t* p, const uint8_t* end, int number, Tempos* tempos, bool& ended) {
    const std::string where = "track " + std::to_string(number) + ": ";
    uint8_t status = 0;  // running status
    uint64_t time = 0;
    ended = false;
    while (p < end) {
        if (ended) return where + "events after the end of the track";
        uint32_t delta = 0;
        if (!ReadVarLen(p, end, delta)) return where + "a bad or cut-off delta time";
        time += delta;
        if (time > 0x7FFFFFFF) return where + "times beyond 2^31 ticks";
        if (p >= end) return where + "cut off after a delta time";
        uint8_t b = *p;
        if (b & 0x80) {
            ++p;
        } else {
            if (status == 0) return where + "a data byte with no status before it";
            b = status;
        }
        if (b == 0xFF) {
            if (p >= end) return where + "a cut-off meta event";
            const uint8_t type = *p++;
            uint32_t len = 0;
            uint8_t* type_byte = p - 1;
            if (!ReadVarLen(p, end, len)) return where + "a bad meta event length";
            if (len > static_cast<uint32_t>(end - p))
                return where + "a meta event longer than its track";
            if (type == 0x2F) ended = true;
            if (type == 0x51 && len != 3) return where + "a tempo event that is not 3 bytes";
            if (tempos != nullptr && (type == 0x51 || type == 0x58)) {
                if (type == 0x51)
                    tempos->emplace_back(time, uint64_t{p[0]} << 16 | uint64_t{p[1]} << 8 | p[2]);
                *type_byte = 0x7F;  // sequencer-specific: the library passes it by
            }
            p += len;
            status = 0;
        } else if (b == 0xF0 || b == 0xF7) {
            // The library knows only F0 system exclusive events; an F7
            // escape has the same shape, and the import reads neither.
            if (b == 0xF7) p[-1] = 0xF0;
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
            p += data;
            status = b;
        }
    }
    return "";
}

// Exact times: each boundary's time in microseconds x ppqn, from the
// tempo map, so a sum of lengths can never drift from the sum of ticks.
struct Clock {
    uint64_t ppqn = 0;
    struct Tempo {
        uint64_t pulse;
        uint64_t us_per_quarter;
        uint64_t before;  // microseconds x ppqn up to `pulse`
    };
    std::vector<Tempo> map;

    // Pulses below 2^31 and tempos below 2^24 keep every product within
    // 64 bits.
    uint64_t Ms(uint64_t pulse) const {
        auto it = std::upper_bound(map.begin(), map.end(), pulse,
                                   [](uint64_t p, const Tempo& t) { return p < t.pulse; });
        --it;  // map[0] is at pulse 0
        const uint64_t num = it->before + (pulse - it->pulse) * it->us_per_quarter;
        const uint64_t den = ppqn * 1000;
        return (num + den / 2) / den;
    }
};

struct Note {
    uint64_t start = 0, end = 0;  // pulses
    int key = 0;
    int track = 0, channel = 0;  // 1-based
    uint32_t id = 0;
};

struct Marker {
    uint64_t pulse;
    char digit;
};

struct Song {
    std::vector<Note> notes;
    std::vector<Marker> markers;
    Clock clock;
    uint64_t end_pulse = 0;  // the last event of the chosen tracks, end of track included
    uint32_t other_markers = 0;
};

std::string LoadSong(const std::vector<uint8_t>& bytes, Tempos tempos, const ImportOptions& o,
                     Song& song, ImportSummary& sum) {
    CaptureLibraryMessages();
    TakeLibraryMessages();
    smf_t* smf = smf_load_from_memory(bytes.data(), static_cast<int>(bytes.size()));
    if (smf == nullptr) {
        const std::string said = TakeLibraryMessages();
        return "not a MIDI file the reader accepts" + (said.empty() ? std::string() : ": " + said);
    }
    TakeLibraryMessages();
    if (o.track > smf->number_of_tracks) {
        const int n = smf->number_of_tracks;
        FreeSmf(smf);
        return "--track " + std::to_string(o.track) + ": the file has " + std::to_string(n) +
               (n == 1 ? " track" : " tracks");
    }
    Clock& c = song.clock;
    c.ppqn = static_cast<uint64_t>(smf->ppqn > 0 ? smf->ppqn : 1);
    uint32_t next_id = 0;
    for (int tn = 1; tn <= smf->number_of_tracks; ++tn) {
        smf_track_t* track = smf_get_track_by_number(smf, tn);
        if (track == nullptr) continue;
        std::map<std::pair<int, int>, std::vector<size_t>> open;  // channel, key: notes on
        uint64_t last = 0;
        for (int en = 1; en <= track->number_of_events; ++en) {
            smf_event_t* e = smf_track_get_event_by_number(track, en);
            if (e == nullptr || e->midi_buffer_length < 1 || e->time_pulses < 0) continue;
            const uint8_t* m = e->midi_buffer;
            const int len = e->midi_buffer_length;
            const uint64_t at = static_cast<uint64_t>(e->time_pulses);
            last = std::max(last, at);
            if (m[0] == 0xFF && len >= 2) {
                // Meta event: type, length, data.
                const uint8_t* p = m + 2;
                uint32_t mlen = 0;
                if (!ReadVarLen(p, m + len, mlen) || mlen > static_cast<uint32_t>(m + len - p))
                    continue;
                if (m[1] == 0x06) {
                    if (mlen == 1 && p[0] >= '0' && p[0] <= '9')
                        song.markers.push_back(Marker{at, static_cast<char>(p[0])});
                    else
                        ++song.other_markers;
                }
                continue;
            }
            const int kind = m[0] & 0xF0;
            if ((kind != 0x80 && kind != 0x90) || len < 3) continue;
            const int channel = (m[0] & 0x0F) + 1;
            if (o.track && tn != o.track) continue;
            const bool on = kind == 0x90 && m[2] > 0;
            if (o.channel ? channel != o.channel : channel == 10) {
                if (!o.channel && on) ++sum.drum_notes;
                continue;
            }
            auto& stack = open[{channel, m[1]}];
            if (on) {
                stack.push_back(song.notes.size());
                song.notes.push_back(Note{at, at, m[1], tn, channel, next_id++});
            } else if (!stack.empty()) {
                // The earliest note of that key still on ends first.
                song.notes[stack.front()].end = at;
                stack.erase(stack.begin());
            }
        }
        if (!o.track || tn == o.track) song.end_pulse = std::max(song.end_pulse, last);
        // Notes never switched off end with their track.
        for (const auto& [key, stack] : open)
            for (size_t i : stack) song.notes[i].end = last;
    }
    FreeSmf(smf);
    sum.notes_read = static_cast<uint32_t>(song.notes.size());
    // The tempo map: 120 beats a minute until the first tempo event; the
    // last of several at one tick counts.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    c.map.push_back(Clock::Tempo{0, o.quarter_ms ? o.quarter_ms * 1000ull : 500000, 0});
    if (!o.quarter_ms) {
        for (const auto& [pulse, tempo] : tempos) {
            if (tempo == 0) {
                ++sum.zero_tempos;
                continue;
            }
            Clock::Tempo& back = c.map.back();
            if (pulse == back.pulse) {
                back.us_per_quarter = tempo;
                continue;
            }
            const uint64_t before = back.before + (pulse - back.pulse) * back.us_per_quarter;
            c.map.push_back(Clock::Tempo{pulse, tempo, before});
        }
    }
    return "";
}

struct Segment {
    uint64_t start, end;  // pulses
    int key;              // -1 = rest
};

// The highest line through the notes, rests in the gaps, from pulse 0. An
// entry ends where the highest sounding key changes or that key is struck
// again; a copy of the key (another track or channel) that ends while
// another still sounds ends nothing.
std::vector<Segment> HighestLine(const std::vector<Note>& notes, ImportSummary& sum) {
    struct Edge {
        uint64_t at;
        bool on;
        size_t note;
    };
    std::vector<Edge> edges;
    for (size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].end <= notes[i].start) continue;  // no length: nothing to hear
        edges.push_back({notes[i].start, true, i});
        edges.push_back({notes[i].end, false, i});
    }
    // Ends before starts at one tick: a note that ends as the next begins
    // does not overlap it.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
        return a.at != b.at ? a.at < b.at : (!a.on && b.on);
    });
    std::vector<Segment> line;
    std::multimap<int, size_t> sounding;  // key -> note
    std::vector<uint8_t> was_top(notes.size(), 0), lost_top(notes.size(), 0);
    uint64_t seg_start = 0;
    int seg_key = -1;
    std::vector<int> struck;  // keys struck at this tick
    for (size_t i = 0; i < edges.size();) {
        const uint64_t at = edges[i].at;
        struck.clear();
        for (; i < edges.size() && edges[i].at == at; ++i) {
            const Edge& e = edges[i];
            const int key = notes[e.note].key;
            if (e.on) {
                sounding.emplace(key, e.note);
                struck.push_back(key);
                continue;
            }
            auto range = sounding.equal_range(key);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second == e.note) {
                    sounding.erase(it);
                    break;
                }
        }
        const int top = sounding.empty() ? -1 : std::prev(sounding.end())->first;
        if (top >= 0) {
            auto range = sounding.equal_range(top);
            for (auto r = range.first; r != range.second; ++r) was_top[r->second] = 1;
        }
        const bool again = top >= 0 && top == seg_key &&
                           std::find(struck.begin(), struck.end(), top) != struck.end();
        if (top == seg_key && !again) continue;
        if (at > seg_start) line.push_back(Segment{seg_start, at, seg_key});
        // A key that goes on under a higher one is cut by it.
        if (seg_key >= 0 && top > seg_key) {
            auto range = sounding.equal_range(seg_key);
            for (auto r = range.first; r != range.second; ++r) lost_top[r->second] = 1;
        }
        seg_start = at;
        seg_key = top;
    }
    // Trailing silence is no part of the tune.
    for (size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].end <= notes[i].start) {
            ++sum.too_short;
        } else if (!was_top[i]) {
            ++sum.hidden;
        } else if (lost_top[i]) {
            ++sum.cut;
        }
    }
    return line;
}

// Appends e for ms from `from`, in pieces of at most `piece`; before each
// piece, `before(start, end)` may put marker entries. wanted counts the
// entries the tune needs; past what a tune holds nothing more is stored
// (the import is refused), so a file of huge times cannot fill the memory.
template <typename Before>
void AppendSplit(std::vector<tune::MuzNote>& out, const tune::MuzNote& e, uint64_t from,
                 uint64_t ms, uint64_t piece, ImportSummary& sum, uint64_t& wanted, Before before) {
    if (ms > tune::kMaxDuration) ++sum.split;
    wanted += (ms + piece - 1) / piece;
    if (wanted > kMaxEntries) return;
    while (ms > 0) {
        const uint64_t d = std::min(ms, piece);
        before(from + d);
        tune::MuzNote part = e;
        part.duration = static_cast<uint16_t>(d);
        out.push_back(part);
        from += d;
        ms -= d;
    }
}

tune::MuzNote EntryForKey(int key, ImportSummary& sum) {
    if (key < 0) return tune::MakeRest(0);
    const int k = key - 24;  // 0 = C1
    int octave = k >= 0 ? k / 12 : -((-k + 11) / 12);
    const int pitch = k - 12 * octave + 1;
    if (octave < 1 || octave > 8) {
        ++sum.moved;
        octave = std::clamp(octave, 1, 8);
    }
    return tune::MakeNote(static_cast<uint8_t>(octave), static_cast<uint8_t>(pitch), 0, 0);
}

// One voice's entries from its line and the markers, boundaries rounded on
// their own (and to the grid, when there is one).
struct MsSegment {
    uint64_t start, end;
    int key;
};
std::vector<MsSegment> ToMs(const std::vector<Segment>& line, const Clock& c, uint32_t grid,
                            ImportSummary& sum) {
    std::vector<MsSegment> out;
    auto snap = [grid](uint64_t ms) { return grid ? (ms + grid / 2) / grid * grid : ms; };
    for (const Segment& s : line) {
        const uint64_t a = snap(c.Ms(s.start)), b = snap(c.Ms(s.end));
        if (b <= a) {
            if (s.key >= 0) ++sum.too_short;
            continue;
        }
        if (!out.empty() && out.back().end != a) {
            // A dropped segment between: the one before takes its time.
            out.back().end = a;
        }
        out.push_back(MsSegment{a, b, s.key});
    }
    return out;
}

// A marker goes in front of the entry whose time it falls in (or that
// starts at its time): a note is never cut for it.
Tune Build(const std::vector<MsSegment>& segs,
           const std::vector<std::pair<uint64_t, char>>& markers, uint64_t pad_to, uint64_t piece,
           ImportSummary& sum, uint64_t& wanted) {
    Tune t;
    for (int m = 0; m < 10; ++m) t.markers.pos[m] = tune::kMarkerUnset;
    t.info.field2 = 1;
    size_t mk = 0;
    // The markers before `end`: those inside the entry about to be added.
    auto put_markers = [&](uint64_t end) {
        for (; mk < markers.size() && markers[mk].first < end; ++mk) {
            const int digit = markers[mk].second - '0';
            if (t.markers.pos[digit] != tune::kMarkerUnset) continue;
            t.markers.pos[digit] =
                static_cast<uint16_t>(std::min<size_t>(t.entries.size(), 0xFFFE));
            t.entries.push_back(tune::MakeMarkerEntry(markers[mk].second));
        }
    };
    uint64_t at = 0;
    for (const MsSegment& s : segs) {
        if (s.start > at)
            AppendSplit(t.entries, tune::MakeRest(0), at, s.start - at, piece, sum, wanted,
                        put_markers);
        AppendSplit(t.entries, EntryForKey(s.key, sum), s.start, s.end - s.start, piece, sum,
                    wanted, put_markers);
        at = s.end;
    }
    if (pad_to > at)
        AppendSplit(t.entries, tune::MakeRest(0), at, pad_to - at, piece, sum, wanted, put_markers);
    put_markers(UINT64_MAX);  // at or past the end
    t.info.count = static_cast<uint16_t>(t.entries.size());
    return t;
}

uint64_t Gcd(uint64_t a, uint64_t b) {
    return std::gcd(a, b);
}

}  // namespace

namespace {

// Checks the whole file, chunks and events, before the library reads it.
// With `tempos`, takes the tempo changes and turns the tempo and time
// signature events into sequencer-specific ones in place: the library
// works out its own times again at every tempo change it meets, which
// takes minutes on a file of a few thousand of them, and the import keeps
// its own exact tempo map anyway.
std::string ScanMidi(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out, Tempos* tempos) {
    const size_t n = bytes.size();
    if (n < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0)
        return n >= 4 && std::memcmp(bytes.data(), "MThd", 4) == 0
                   ? "the header chunk is cut off"
                   : "not a Standard MIDI File (no MThd header)";
    const uint32_t header_len = Be32(bytes.data() + 4);
    if (header_len < 6 || header_len > n - 8) return "the header chunk has a bad length";
    const uint8_t* h = bytes.data() + 8;
    const int format = h[0] << 8 | h[1];
    const int tracks = h[2] << 8 | h[3];
    if (format > 2) return "MIDI file format " + std::to_string(format) + " is not one of 0, 1, 2";
    if (format == 2)
        return "the file is of format 2 (independent patterns), which the MIDI reader (libsmf) "
               "does not support; only formats 0 and 1";
    if (h[4] == 0 && h[5] == 0) return "the header gives 0 ticks per quarter note";
    if (h[4] & 0x80)
        return "the file counts time in SMPTE frames, which the MIDI reader (libsmf) does not "
               "support; only ticks per quarter note";
    // The library gets a plain copy: a six-byte header, the track chunks
    // alone, each closed by its end event (some writers leave it out; the
    // library would read past the chunk without it).
    out.assign(bytes.begin(), bytes.begin() + 14);
    out[7] = 6;
    out[4] = out[5] = out[6] = 0;
    size_t at = 8 + header_len;
    int found = 0;
    while (at < n) {
        if (n - at < 8) return "a chunk header is cut off at byte " + std::to_string(at);
        const uint32_t len = Be32(bytes.data() + at + 4);
        if (len > n - at - 8)
            return "a chunk at byte " + std::to_string(at) + " claims " + std::to_string(len) +
                   " bytes, more than the file has";
        if (std::memcmp(bytes.data() + at, "MTrk", 4) == 0) {
            if (++found > 0xFFFF) return "more than 65,535 tracks";
            const size_t start = out.size();
            out.insert(out.end(), bytes.begin() + static_cast<long>(at),
                       bytes.begin() + static_cast<long>(at + 8 + len));
            bool ended = false;
            const std::string bad =
                CheckTrack(out.data() + start + 8, out.data() + out.size(), found, tempos, ended);
            if (!bad.empty()) return bad;
            if (!ended) {
                out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
                const uint32_t closed = len + 4;
                for (int i = 0; i < 4; ++i)
                    out[start + 4 + i] = static_cast<uint8_t>(closed >> (24 - 8 * i));
            }
        }
        at += 8 + len;
    }
    if (found == 0) return "no track chunks";
    if (found < tracks)
        return "the header names " + std::to_string(tracks) + " tracks, the file holds " +
               std::to_string(found);
    if (format == 0 && found > 1) out[9] = 1;  // several tracks: format 1
    out[10] = static_cast<uint8_t>(found >> 8);
    out[11] = static_cast<uint8_t>(found & 0xFF);
    return "";
}

}  // namespace

void CaptureLibraryMessages() {
    g_log_set_default_handler(CollectMessage, nullptr);
}

std::string TakeLibraryMessages() {
    std::string s;
    s.swap(g_library_messages);
    return s;
}

std::string CheckChunks(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> copy;
    return ScanMidi(bytes, copy, nullptr);
}

ImportResult ImportMidi(const std::vector<uint8_t>& bytes, const ImportOptions& o) {
    ImportResult r;
    ImportSummary& sum = r.summary;
    if (bytes.size() > 0x7FFFFFFF) {
        r.error = "the file is too large for a MIDI file";
        return r;
    }
    std::vector<uint8_t> copy;
    Tempos tempos;
    r.error = ScanMidi(bytes, copy, &tempos);
    if (!r.error.empty()) return r;
    Song song;
    r.error = LoadSong(copy, tempos, o, song, sum);
    if (!r.error.empty()) return r;
    if (song.other_markers)
        sum.lines.push_back(std::to_string(song.other_markers) +
                            " markers whose text is not one digit left out");

    // The groups of notes that become tunes: one, or one per track (or per
    // channel when a single track holds them all).
    std::vector<std::vector<Note>> groups;
    if (!o.voices) {
        groups.push_back(song.notes);
    } else {
        std::map<int, std::vector<Note>> by_track, by_channel;
        for (const Note& n : song.notes) {
            by_track[n.track].push_back(n);
            by_channel[n.channel].push_back(n);
        }
        const auto& chosen = by_track.size() == 1 ? by_channel : by_track;
        for (const auto& [k, v] : chosen) groups.push_back(v);
        if (groups.size() > 4) {
            sum.voices_left_out = static_cast<uint32_t>(groups.size() - 4);
            groups.resize(4);
        }
    }
    if (song.notes.empty()) {
        r.error = sum.drum_notes
                      ? "nothing to import: the only notes are " + std::to_string(sum.drum_notes) +
                            " drum notes on channel 10 (--channel 10 takes them)"
                      : "nothing to import: the chosen tracks and channels hold no notes";
        return r;
    }
    if (o.voices && groups.size() < 2) {
        r.error =
            "--voices needs notes on two tracks or more; this file has them on one (and one "
            "channel)";
        return r;
    }
    std::vector<std::vector<Segment>> lines;
    for (const auto& g : groups) lines.push_back(HighestLine(g, sum));

    std::vector<std::pair<uint64_t, char>> markers;
    for (const Marker& m : song.markers) markers.emplace_back(song.clock.Ms(m.pulse), m.digit);
    std::stable_sort(markers.begin(), markers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    {
        bool seen[10] = {};
        uint32_t dup = 0;
        for (const auto& m : markers) {
            if (seen[m.second - '0']) ++dup;
            seen[m.second - '0'] = true;
        }
        sum.markers = static_cast<uint32_t>(markers.size() - dup);
        if (dup)
            sum.lines.push_back(std::to_string(dup) +
                                " repeated marker digits left out (the first of each kept)");
    }

    const int voices = static_cast<int>(groups.size());
    uint32_t grid = 0;
    std::vector<std::vector<MsSegment>> ms_lines;
    auto convert = [&] {
        ms_lines.clear();
        ImportSummary scratch = sum;
        for (const auto& l : lines) ms_lines.push_back(ToMs(l, song.clock, grid, scratch));
        return scratch;
    };
    ImportSummary after = convert();
    // Silence up to the end of the track is part of the tune too.
    uint64_t end = song.clock.Ms(song.end_pulse);
    for (const auto& l : ms_lines)
        if (!l.empty()) end = std::max(end, l.back().end);
    uint64_t unit = 1;
    if (o.voices) {
        // The Harmony merge slices every voice by the GCD of all lengths,
        // and needs 10 ms a voice: boundaries go to a grid when it is less.
        uint64_t g = 0;
        for (const auto& l : ms_lines) {
            uint64_t at = 0;
            for (const MsSegment& s : l) {
                if (s.start > at) g = Gcd(g, s.start - at);
                g = Gcd(g, s.end - s.start);
                at = s.end;
            }
            if (end > at) g = Gcd(g, end - at);
        }
        // Entries are at most 8,191 ms, so the slice must be too: the
        // largest divisor of the GCD that fits (at most 8,191 tries). The
        // merge gives each voice GCD / voices ms of every slice, a whole
        // millisecond only when the voices divide it.
        const uint64_t least = static_cast<uint64_t>(10 * voices);
        const uint64_t n = static_cast<uint64_t>(voices);
        if (g > tune::kMaxDuration) {
            uint64_t fit = 0;
            for (uint64_t k = (g + tune::kMaxDuration - 1) / tune::kMaxDuration; g / k >= least;
                 ++k)
                if (g % k == 0 && g / k % n == 0) {
                    fit = g / k;
                    break;
                }
            g = fit;
        }
        if (g < least || g % n != 0) {
            grid = static_cast<uint32_t>(10 * voices);
            after = convert();
            end = (end + grid / 2) / grid * grid;
            for (const auto& l : ms_lines)
                if (!l.empty()) end = std::max(end, l.back().end);
            g = grid;
        }
        unit = g;
        for (auto& m : markers) m.first = grid ? (m.first + grid / 2) / grid * grid : m.first;
    }
    sum = after;
    sum.grid_ms = grid;
    bool any_note = false;
    for (const auto& l : ms_lines)
        for (const MsSegment& seg : l) any_note = any_note || seg.key >= 0;
    if (!any_note) {
        r.error =
            "nothing to import: " +
            (sum.notes_read == 1 ? std::string("the one note read is")
                                 : "all " + std::to_string(sum.notes_read) + " notes read are") +
            " shorter than a millisecond at the file's tempo" +
            (grid ? " (or than a step of the " + std::to_string(grid) + " ms grid)" : "") +
            "; a note never switched off ends with its track";
        return r;
    }
    const uint64_t piece = tune::kMaxDuration / unit * unit;
    for (size_t v = 0; v < ms_lines.size(); ++v) {
        uint64_t wanted = 0;
        Tune t = Build(ms_lines[v], v == 0 ? markers : std::vector<std::pair<uint64_t, char>>{},
                       end, piece, sum, wanted);
        if (wanted > kMaxEntries) {
            r.tunes.clear();
            r.error = "the tune would have " + std::to_string(wanted) +
                      " entries; a MUZ tune holds at most 63,487 (import part of the file with "
                      "--track or --channel)";
            return r;
        }
        r.tunes.push_back(std::move(t));
    }
    return r;
}

std::string SummaryText(const ImportResult& r) {
    const ImportSummary& s = r.summary;
    std::string out;
    auto line = [&](uint32_t n, const std::string& text) {
        if (n) out += std::to_string(n) + " " + text + "\n";
    };
    out += std::to_string(s.notes_read) + " notes read";
    if (r.tunes.size() == 1) {
        out += ", " + std::to_string(r.tunes[0].entries.size()) + " entries written\n";
    } else {
        uint64_t total = 0;
        if (!r.tunes.empty())
            for (const tune::MuzNote& e : r.tunes[0].entries) total += e.duration;
        out += ", " + std::to_string(r.tunes.size()) + " voices of " + std::to_string(total) +
               " ms each\n";
    }
    line(s.cut, "notes cut or split by a higher note over them (the highest note wins)");
    line(s.hidden, "notes left out: a higher note sounded for all of their time");
    line(s.drum_notes, "drum notes on channel 10 left out");
    line(s.moved, "notes moved by octaves into octaves 1 to 8");
    line(s.split, "entries longer than 8,191 ms split");
    line(s.too_short, "notes left out: shorter than a millisecond (or a grid step)");
    line(s.markers, "markers taken over");
    line(s.voices_left_out, "tracks left out: a merge takes four voices at most");
    if (s.grid_ms)
        out += "times moved to a " + std::to_string(s.grid_ms) +
               " ms grid so that the Harmony merge can slice them\n";
    for (const std::string& l : s.lines) out += l + "\n";
    return out;
}

std::vector<std::string> VoiceNames(const std::string& out, int voices) {
    std::string base = out;
    const size_t slash = base.rfind('/');
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string ext = base.substr(dot);
        for (char& ch : ext) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (ext == ".MUZ") base.resize(dot);
    }
    std::vector<std::string> names;
    for (int v = 1; v <= voices; ++v) names.push_back(base + std::to_string(v) + ".MUZ");
    return names;
}

}  // namespace muz
