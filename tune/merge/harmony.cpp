// Harmony style: every voice has the same total length; the output cuts
// time into slices of the greatest common divisor of all note lengths and
// plays a slice of each voice in turn.
#include "dosui/install_block.h"
#include "dosui/paint_image.h"
#include "merge_state.h"
#include "platform/kit/kit.h"
#include "tune/dialogs/status_line.h"
#include "tune/merge/merge.h"

namespace tune {

bool ScanVoices() {
    MergeState& m = Merge();
    const dosui::InstallBlock& b = dosui::Block();
    uint16_t& gcd = m.reference;
    gcd = 0;
    const uint32_t smallest = static_cast<uint32_t>(m.voices) * 10;
    for (int v = 0; v < m.voices; ++v) {
        m.voice[v].length = 0;
        m.voice[v].buffer.fill(MuzNote{});
    }
    for (int v = 0; v < m.voices; ++v) {
        Voice& voice = m.voice[v];
        ClearStatusLine(b.HighlightColour);
        kit::Write("NOW scanning file " + voice.name);
        bool too_small = false;
        uint16_t rc = RewindVoice(voice);
        if (rc == dos::kOk) {
            rc = ScanVoice(voice, too_small, [&](const MuzNote& e) {
                if (IsMarkerEntry(e)) return true;
                // A note of no length has no divisor: shown as a GCD of 0.
                if (e.duration == 0) {
                    gcd = 0;
                    return false;
                }
                const uint16_t g = Gcd(gcd, e.duration);
                if (g != gcd) {
                    for (int w = 0; w < m.voices; ++w) m.voice[w].length *= gcd / g;
                    gcd = g;
                }
                voice.length += e.duration / gcd;
                return smallest <= gcd;
            });
        }
        if (rc != dos::kOk) {
            ShowReadError(rc);
            return false;
        }
        if (too_small) {
            ShowGcdError(gcd);
            return false;
        }
        if ((rc = RewindVoice(voice)) != dos::kOk) {
            ShowReadError(rc);
            return false;
        }
    }
    // No note in any voice leaves nothing to divide.
    if (gcd < smallest) {
        ShowGcdError(gcd);
        return false;
    }
    for (int v = 1; v < m.voices; ++v) {
        if (m.voice[v].length != m.voice[0].length) {
            ShowTotalLengthError();
            return false;
        }
    }
    return true;
}

bool WriteHarmony() {
    MergeState& m = Merge();
    if (!StartWriting()) return false;
    m.slice = static_cast<uint16_t>(m.reference / m.voices);
    return WriteTurns(true) && EndOutput();
}

void HarmonyMerge() {
    if (!ChooseVoices()) return;
    MergeState& m = Merge();
    for (int v = 0; v < m.voices; ++v) RewindVoice(m.voice[v]);
    dosui::ShowPage(12);
    if (ScanVoices() && AskDivisor() && WriteHarmony()) ShowCreated();
    CloseVoices();
}

}  // namespace tune
