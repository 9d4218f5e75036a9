#include "tools/muz/timeline.h"

#include <algorithm>
#include <array>

#include "platform/pc/machine.h"
#include "platform/pc/pc.h"
#include "tune/core/tone.h"

namespace muz {

namespace {

struct Recorder {
    Timeline* out = nullptr;
    uint64_t now_ms = 0;
    uint32_t entry = 0;
};
// The machine's callbacks take no context argument, so they reach the timeline being built through
// this global. It points at a local of BuildTimeline and is cleared before that returns.
Recorder g_rec;

void NoPresent() {}
void NoWait(uint64_t) {}
void Pass(uint32_t ms) {
    g_rec.now_ms += ms;
}
uint32_t NoClock() {
    return 0;
}
void Note(uint32_t hz) {
    g_rec.out->tones.push_back(ToneStep{g_rec.now_ms, hz, g_rec.entry});
}
const pc::Machine kRecorder = {NoPresent, NoWait, Pass, NoClock, Note};

bool g_tables_built = false;

void EnsureTables() {
    if (!g_tables_built) {
        tune::BuildPitchTables();
        g_tables_built = true;
    }
}

}  // namespace

Timeline BuildTimeline(const Tune& t, uint32_t first, uint32_t last) {
    EnsureTables();
    Timeline out;
    if (t.entries.empty() || first >= t.entries.size()) return out;
    if (last >= t.entries.size()) last = static_cast<uint32_t>(t.entries.size() - 1);
    const pc::Machine* before = pc::CurrentMachine();
    g_rec = Recorder{&out, 0};
    pc::SetMachine(&kRecorder);
    out.spans.reserve(last >= first ? last - first + 1 : 0);
    // A last entry before the first gives no spans; the closing silence is still recorded.
    for (uint32_t i = first; i <= last && last >= first; ++i) {
        const tune::MuzNote& e = t.entries[i];
        const uint64_t start = g_rec.now_ms;
        g_rec.entry = i;
        tune::PlayEntry(e.octave, e.pitch_staccato, static_cast<int16_t>(e.duration));
        out.spans.push_back(EntrySpan{i, start, g_rec.now_ms});
    }
    // The closing silence gets the number after the last entry played, so it is not taken for part
    // of that entry.
    g_rec.entry = last + 1;
    pc::NoSound();
    out.end_ms = g_rec.now_ms;
    pc::SetMachine(before);
    g_rec = Recorder{};
    return out;
}

// Only an exact table frequency names a note; anything between two notes, and silence, gives false
// and leaves the note untouched.
bool NoteOfFrequency(uint32_t hz, ToneNote& note) {
    // The 96 frequencies rise strictly, so each names one note.
    static const std::array<uint32_t, 96> kTable = [] {
        EnsureTables();
        std::array<uint32_t, 96> table{};
        for (int o = 1; o <= 8; ++o)
            for (int p = 1; p <= 12; ++p) table[(o - 1) * 12 + p - 1] = tune::ToneFrequency(p, o);
        return table;
    }();
    const auto it = std::lower_bound(kTable.begin(), kTable.end(), hz);
    if (it == kTable.end() || *it != hz) return false;
    const int i = static_cast<int>(it - kTable.begin());
    // Undoes the table's index: 33 gives pitch 33 % 12 + 1 = 10 and octave 33 / 12 + 1 = 3, which
    // is A3.
    note = ToneNote{i % 12 + 1, i / 12 + 1};
    return true;
}

const char* PitchName(int pitch) {
    static const char* const kNames[] = {"?",  "C", "C#", "D", "D#", "E", "F",
                                         "F#", "G", "G#", "A", "A#", "B"};
    return pitch >= 1 && pitch <= 12 ? kNames[pitch] : "?";
}

}  // namespace muz
