// Fugue style: every note of every voice has the same length; the output
// plays one note of each voice in turn, each for that length divided among
// the voices.
#include "merge_state.h"
#include "tune/merge/merge.h"

namespace tune {

bool CheckNoteLengths() {
    MergeState& m = Merge();
    m.reference_set = false;
    for (int v = 0; v < m.voices; ++v) {
        Voice& voice = m.voice[v];
        voice.note_count = 0;
        uint16_t rc = RewindVoice(voice);
        bool differs = false;
        uint16_t found = 0;
        if (rc == dos::kOk) {
            rc = ScanVoice(voice, differs, [&](const MuzNote& e) {
                if (IsMarkerEntry(e)) return true;
                // Voice 1's first note sets the length; only when voice 1 has
                // none does a later voice's, and the count check refuses it.
                if (!m.reference_set) {
                    m.reference = e.duration;
                    m.reference_set = true;
                } else if (e.duration != m.reference) {
                    found = e.duration;
                    return false;
                }
                ++voice.note_count;
                return true;
            });
        }
        if (rc != dos::kOk) {
            ShowReadError(rc);
            return false;
        }
        if (differs) {
            ShowNoteLengthError(v + 1, found, m.reference);
            return false;
        }
        if ((rc = RewindVoice(voice)) != dos::kOk) {
            ShowReadError(rc);
            return false;
        }
    }
    return true;
}

bool CheckNoteCounts() {
    const MergeState& m = Merge();
    bool equal = m.voice[0].note_count != 0;
    for (int v = 1; v < m.voices; ++v)
        equal = equal && m.voice[v].note_count == m.voice[0].note_count;
    if (!equal) ShowNoteCountError();
    return equal;
}

bool WriteFugue() {
    MergeState& m = Merge();
    if (!StartWriting()) return false;
    m.slice = static_cast<uint16_t>(m.reference / m.voices);
    return WriteTurns(false) && EndOutput();
}

void FugueMerge() {
    if (!ChooseVoices()) return;
    if (CheckNoteLengths() && CheckNoteCounts() && WriteFugue()) ShowCreated();
    CloseVoices();
}

}  // namespace tune
