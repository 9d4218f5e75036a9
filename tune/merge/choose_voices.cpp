// Choosing the voices and the output: how many, each voice's file (the next
// name guessed from the one before), and the name of the merged tune.
#include "dosui/install_block.h"
#include "merge_state.h"
#include "platform/kit/entries.h"
#include "platform/kit/strings.h"
#include "tune/core/tune_state.h"
#include "tune/dialogs/file_dialogs.h"
#include "tune/dialogs/status_line.h"
#include "tune/merge/merge.h"

namespace tune {

namespace {
// Holds the one state that the merge steps share through Merge(), and asks the questions that fill
// it. ChooseVoices asks the count, opens each voice under a name offered from the one before, then
// settles the output name. Giving up at any question leaves no voice open, and only an agreed
// output name becomes the tune's file name.
MergeState g_merge;
}  // namespace

MergeState& Merge() {
    return g_merge;
}

void ResetMerge() {
    // Handles are closed before the state is replaced, since the fresh state holds -1 and the old
    // numbers would be lost.
    CloseVoices();
    if (g_merge.output.handle >= 0) dos::Close(g_merge.output.handle);
    g_merge = MergeState{};
}

void ResetMergeModules() {
    ResetMerge();
}

// Gcd(480, 300) runs through the remainders 180, 120, 60 and 0, and gives 60.
uint16_t Gcd(uint16_t a, uint16_t b) {
    while (b != 0) {
        const uint16_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

int NameDigitIndex(const std::string& name) {
    const int n = static_cast<int>(name.size());
    const std::size_t tail = n >= 4 ? static_cast<std::size_t>(n - 4) : 0;
    const std::size_t dot = name.find('.', tail);
    // For "V1.MUZ" the search starts at 2, finds the dot there and gives 1; ".MUZ" gives -1.
    const int at = dot != std::string::npos ? static_cast<int>(dot) - 1 : n - 6;
    return at >= 0 ? at : -1;
}

std::string NextVoiceName(const std::string& name) {
    std::string next = name;
    const int at = NameDigitIndex(name);
    // A character at the top of the code page has nothing above it.
    if (at >= 0 && static_cast<uint8_t>(next[at]) < 0xFF) ++next[at];
    return next;
}

std::string MergedName(const std::string& name) {
    std::string merged = name;
    const int at = NameDigitIndex(name);
    if (at >= 0) merged.erase(static_cast<std::size_t>(at), 1);
    return kit::SetExtension(merged, "MUZ");
}

void CloseVoices() {
    for (Voice& v : g_merge.voice) {
        if (v.file >= 0) dos::Close(v.file);
        // With -1 stored, a second call closes nothing twice.
        v.file = -1;
    }
}

bool ChooseVoices() {
    MergeState& m = g_merge;
    const dosui::InstallBlock& b = dosui::Block();
    CloseVoices();

    ClearStatusLine(b.HighlightColour);
    bool escaped = false;
    uint16_t voices = 2;
    kit::NumberEntry("How many voices? ", 1, 1, 1, b.HighlightColour, b.NormalColour, 2, kMaxVoices,
                     escaped, voices);
    if (escaped) return false;
    m.voices = voices;

    for (int v = 0; v < m.voices; ++v) {
        Voice& voice = m.voice[v];
        // Clears what an earlier merge left; CloseVoices has already closed its file.
        voice = Voice{};
        voice.name = v == 0 ? Tune().file_name : NextVoiceName(m.voice[v - 1].name);
        const std::string prompt = "Voice #" + std::string(1, static_cast<char>('1' + v)) + ":";
        dos::Handle file = -1;
        if (!OpenInputFile(file, voice.name, "MUZ", dosui::Monochrome(), prompt)) {
            CloseVoices();
            return false;
        }
        voice.file = file;
    }

    m.output_name = MergedName(m.voice[0].name);
    if (!AskOutputFile(m.output_name)) {
        CloseVoices();
        return false;
    }
    Tune().file_name = m.output_name;
    return true;
}

}  // namespace tune
