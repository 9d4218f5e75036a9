// libFuzzer target: any bytes as a MIDI file, imported as one tune and as
// voices. Whatever comes in, the import either refuses it with a message
// or gives tunes that hold together: no more entries than a tune holds,
// every duration within the editor's limit, markers on their own entries,
// and voices of one total length.
#include <cstdint>
#include <vector>

#include "tools/muz/midi_in.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void CheckTune(const muz::Tune& t) {
    Check(t.entries.size() <= muz::kMaxEntries);
    Check(t.info.count == t.entries.size());
    for (const tune::MuzNote& e : t.entries) {
        if (tune::IsMarkerEntry(e)) {
            Check(e.duration == 0 && e.octave >= '0' && e.octave <= '9');
            continue;
        }
        Check(e.duration >= 1 && e.duration <= tune::kMaxDuration);
        Check(tune::Staccato(e) == 0);
        if (!tune::IsRest(e))
            Check(e.octave >= 1 && e.octave <= 8 && tune::Pitch(e) >= 1 && tune::Pitch(e) <= 12);
    }
    for (int m = 0; m < 10; ++m)
        if (t.markers.pos[m] != tune::kMarkerUnset) Check(muz::MarkerValid(t, m));
}

uint64_t Total(const muz::Tune& t) {
    uint64_t sum = 0;
    for (const tune::MuzNote& e : t.entries) sum += e.duration;
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const muz::ImportResult one = muz::ImportMidi(bytes, {});
    Check(one.error.empty() == !one.tunes.empty());
    for (const muz::Tune& t : one.tunes) CheckTune(t);
    muz::ImportOptions voices;
    voices.voices = 4;
    const muz::ImportResult many = muz::ImportMidi(bytes, voices);
    Check(many.tunes.size() <= 4);
    for (const muz::Tune& t : many.tunes) {
        CheckTune(t);
        Check(Total(t) == Total(many.tunes[0]));
    }
    return 0;
}
