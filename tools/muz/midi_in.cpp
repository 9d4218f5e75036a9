#include "tools/muz/midi_in.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <set>

#include "midi_events.h"

namespace muz {

namespace {

uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

using Tempos = std::vector<std::pair<uint32_t, uint32_t>>;  // pulse, us per quarter

// Where the file's track chunks lie, found and checked by ScanMidi.
struct Layout {
    uint64_t ppqn = 0;
    std::vector<std::pair<size_t, size_t>> tracks;  // start and end of each one's events
};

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

// Twelve bytes a note: a large file holds millions of them.
struct Note {
    uint32_t start = 0, end = 0;  // pulses
    uint8_t key = 0;
    uint8_t channel = 0;  // 1-based
    uint16_t track = 0;   // 1-based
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

// A note of the chosen track and channel (every channel but the drums
// when none is chosen).
bool Chosen(const ImportOptions& o, int track, int channel) {
    if (o.track && track != o.track) return false;
    return o.channel ? channel == o.channel : channel != 10;
}

bool IsNote(const TrackEvent& e) {
    return (e.status & 0xF0) == 0x80 || (e.status & 0xF0) == 0x90;
}

bool IsNoteOn(const TrackEvent& e) {
    return (e.status & 0xF0) == 0x90 && e.data2 > 0;
}

std::string LoadSong(const std::vector<uint8_t>& bytes, const Layout& layout, Tempos tempos,
                     const ImportOptions& o, Song& song, ImportSummary& sum) {
    const int tracks = static_cast<int>(layout.tracks.size());
    if (o.track > tracks)
        return "--track " + std::to_string(o.track) + ": the file has " + std::to_string(tracks) +
               (tracks == 1 ? " track" : " tracks");
    Clock& c = song.clock;
    c.ppqn = layout.ppqn;
    const uint8_t* file = bytes.data();
    // The notes are counted first so that they take no more room than they
    // need.
    size_t count = 0;
    for (int tn = 1; tn <= tracks; ++tn) {
        if (o.track && tn != o.track) continue;
        bool ended = false;
        WalkTrack(file + layout.tracks[tn - 1].first, file + layout.tracks[tn - 1].second, tn,
                  ended, [&](const TrackEvent& e) {
                      if (IsNoteOn(e) && Chosen(o, tn, (e.status & 0x0F) + 1)) ++count;
                  });
    }
    song.notes.reserve(count);
    struct Open {
        std::vector<uint32_t> notes;  // of one channel and key, still on, earliest first
        size_t first = 0;
    };
    for (int tn = 1; tn <= tracks; ++tn) {
        std::map<std::pair<int, int>, Open> open;  // channel, key
        uint64_t last = 0;
        bool ended = false;
        WalkTrack(
            file + layout.tracks[tn - 1].first, file + layout.tracks[tn - 1].second, tn, ended,
            [&](const TrackEvent& e) {
                last = e.pulse;
                if (e.status == 0xFF) {
                    if (e.type == 0x06) {
                        if (e.length == 1 && e.data[0] >= '0' && e.data[0] <= '9')
                            song.markers.push_back(Marker{e.pulse, static_cast<char>(e.data[0])});
                        else
                            ++song.other_markers;
                    }
                    return;
                }
                if (!IsNote(e)) return;
                const int channel = (e.status & 0x0F) + 1;
                if (o.track && tn != o.track) return;
                const bool on = IsNoteOn(e);
                if (!Chosen(o, tn, channel)) {
                    if (!o.channel && on) ++sum.drum_notes;
                    return;
                }
                Open& stack = open[{channel, e.data1}];
                if (on) {
                    stack.notes.push_back(static_cast<uint32_t>(song.notes.size()));
                    song.notes.push_back(Note{e.pulse, e.pulse, e.data1,
                                              static_cast<uint8_t>(channel),
                                              static_cast<uint16_t>(tn)});
                } else if (stack.first < stack.notes.size()) {
                    // The earliest note of that key still on ends first.
                    song.notes[stack.notes[stack.first++]].end = e.pulse;
                    if (stack.first == stack.notes.size()) {
                        stack.notes.clear();
                        stack.first = 0;
                    }
                }
            });
        if (!o.track || tn == o.track) song.end_pulse = std::max(song.end_pulse, last);
        // Notes never switched off end with their track.
        for (const auto& [key, stack] : open)
            for (size_t i = stack.first; i < stack.notes.size(); ++i)
                song.notes[stack.notes[i]].end = static_cast<uint32_t>(last);
    }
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
    uint32_t start, end;  // pulses
    int key;              // -1 = rest
};

// The highest line through the notes, rests in the gaps, from pulse 0. An
// entry ends where the highest sounding key changes or that key is struck
// again; a copy of the key (another track or channel) that ends while
// another still sounds ends nothing.
std::vector<Segment> HighestLine(std::vector<Note> notes, ImportSummary& sum) {
    // Ends before starts at one tick (a note that ends as the next begins
    // does not overlap it): the pulse times two, plus one for a start.
    struct Edge {
        uint32_t order;
        uint32_t note;
        uint64_t At() const { return order >> 1; }
        bool On() const { return order & 1; }
    };
    size_t sounding_notes = 0;
    for (const Note& n : notes) sounding_notes += n.end > n.start;
    std::vector<Edge> edges;
    edges.reserve(2 * sounding_notes);
    // The edges carry the times: of each note only its key is kept.
    const size_t count = notes.size();
    std::vector<uint8_t> keys(count), no_length(count);
    for (size_t i = 0; i < count; ++i) {
        keys[i] = notes[i].key;
        if (notes[i].end <= notes[i].start) {
            no_length[i] = 1;  // nothing to hear
            continue;
        }
        edges.push_back({notes[i].start * 2 + 1, static_cast<uint32_t>(i)});
        edges.push_back({notes[i].end * 2, static_cast<uint32_t>(i)});
    }
    std::vector<Note>().swap(notes);
    std::sort(edges.begin(), edges.end(),
              [](const Edge& a, const Edge& b) { return a.order < b.order; });
    std::vector<Segment> line;
    // The notes sounding, as a count for each key. Each time a key is the
    // highest, and each time it is cut by a higher one, its tally goes up:
    // a note saw that while it sounded when the tally at its end differs
    // from the one at its start. No note is visited again, however many
    // sound together.
    uint32_t sounding[128] = {}, topped[128] = {}, cut[128] = {};
    struct Seen {
        uint32_t topped, cut;
    };
    std::vector<Seen> seen(count);
    std::vector<uint8_t> was_top(count, 0), lost_top(count, 0);
    uint32_t seg_start = 0;
    int seg_key = -1;
    int top = -1;
    std::vector<int> struck;  // keys struck at this tick
    for (size_t i = 0; i < edges.size();) {
        const uint32_t at = static_cast<uint32_t>(edges[i].At());
        struck.clear();
        for (; i < edges.size() && edges[i].At() == at; ++i) {
            const Edge& e = edges[i];
            const int key = keys[e.note];
            if (e.On()) {
                ++sounding[key];
                seen[e.note] = Seen{topped[key], cut[key]};
                top = std::max(top, key);
                struck.push_back(key);
                continue;
            }
            --sounding[key];
            was_top[e.note] = topped[key] != seen[e.note].topped;
            lost_top[e.note] = cut[key] != seen[e.note].cut;
        }
        while (top >= 0 && sounding[top] == 0) --top;
        if (top >= 0) ++topped[top];
        const bool again = top >= 0 && top == seg_key &&
                           std::find(struck.begin(), struck.end(), top) != struck.end();
        if (top == seg_key && !again) continue;
        if (at > seg_start) line.push_back(Segment{seg_start, at, seg_key});
        // A key that goes on under a higher one is cut by it.
        if (seg_key >= 0 && top > seg_key) ++cut[seg_key];
        seg_start = at;
        seg_key = top;
    }
    // Trailing silence is no part of the tune.
    for (size_t i = 0; i < count; ++i) {
        if (no_length[i]) {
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

// Checks the whole file, chunks and events, before anything is taken from
// it; with `layout`, notes where the tracks lie, and with `tempos`, takes
// the tempo changes.
std::string ScanMidi(const std::vector<uint8_t>& bytes, Layout* layout, Tempos* tempos) {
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
        return "the file is of format 2 (independent patterns), which the import does not "
               "read; only formats 0 and 1";
    if (h[4] == 0 && h[5] == 0) return "the header gives 0 ticks per quarter note";
    if (h[4] & 0x80)
        return "the file counts time in SMPTE frames, which the import does not read; only "
               "ticks per quarter note";
    if (layout != nullptr) layout->ppqn = static_cast<uint64_t>(h[4] << 8 | h[5]);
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
            bool ended = false;
            const std::string bad = WalkTrack(
                bytes.data() + at + 8, bytes.data() + at + 8 + len, found, ended,
                [tempos](const TrackEvent& e) {
                    if (tempos != nullptr && e.status == 0xFF && e.type == 0x51)
                        tempos->emplace_back(e.pulse, uint32_t{e.data[0]} << 16 |
                                                          uint32_t{e.data[1]} << 8 | e.data[2]);
                });
            if (!bad.empty()) return bad;
            // A track without its end event ends with its chunk.
            if (layout != nullptr) layout->tracks.emplace_back(at + 8, at + 8 + len);
        }
        at += 8 + len;
    }
    if (found == 0) return "no track chunks";
    if (found < tracks)
        return "the header names " + std::to_string(tracks) + " tracks, the file holds " +
               std::to_string(found);
    return "";
}

}  // namespace

std::string CheckChunks(const std::vector<uint8_t>& bytes) {
    return ScanMidi(bytes, nullptr, nullptr);
}

ImportResult ImportMidi(const std::vector<uint8_t>& bytes, const ImportOptions& o) {
    ImportResult r;
    ImportSummary& sum = r.summary;
    if (bytes.size() > 0x7FFFFFFF) {
        r.error = "the file is too large for a MIDI file";
        return r;
    }
    Layout layout;
    Tempos tempos;
    r.error = ScanMidi(bytes, &layout, &tempos);
    if (!r.error.empty()) return r;
    Song song;
    r.error = LoadSong(bytes, layout, std::move(tempos), o, song, sum);
    if (!r.error.empty()) return r;
    if (song.other_markers)
        sum.lines.push_back(std::to_string(song.other_markers) +
                            " markers whose text is not one digit left out");

    // The groups of notes that become tunes: one, or one per track (or per
    // channel when a single track holds them all).
    std::vector<std::vector<Note>> groups;
    if (!o.voices) {
        groups.push_back(std::move(song.notes));
    } else {
        std::set<int> tracks;
        for (const Note& n : song.notes) tracks.insert(n.track);
        const bool by_channel = tracks.size() == 1;
        std::map<int, std::vector<Note>> chosen;
        for (const Note& n : song.notes) chosen[by_channel ? n.channel : n.track].push_back(n);
        std::vector<Note>().swap(song.notes);
        for (auto& [k, v] : chosen) groups.push_back(std::move(v));
        if (groups.size() > 4) {
            sum.voices_left_out = static_cast<uint32_t>(groups.size() - 4);
            groups.resize(4);
        }
    }
    if (sum.notes_read == 0) {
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
    for (auto& g : groups) lines.push_back(HighestLine(std::move(g), sum));
    groups.clear();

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

    const int voices = static_cast<int>(lines.size());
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
