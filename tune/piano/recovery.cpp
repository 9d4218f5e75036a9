#include "recovery.h"

#include <cstdio>
#include <functional>

#include "dosui/install_block.h"
#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "platform/pc/pc.h"
#include "tune/core/muz_format.h"
#include "tune/core/tune_state.h"
#include "tune/dialogs/status_line.h"
#include "tune/files/tune_files.h"

namespace piano {
namespace {

constexpr int kBreakCode = 255;

struct RecoveryState {
    bool open = false;
    bool kept = false;  // a copy was handed to the store and not dropped
    uint64_t fingerprint = 0;
};
RecoveryState g_recovery;

uint64_t Fingerprint() {
    const tune::TuneState& t = tune::Tune();
    return tune::TuneFingerprint() ^ (std::hash<std::string>{}(t.file_name) * 31);
}

// Before every wait for a key: a changed unsaved tune goes to the store,
// which writes it within a second; a saved or erased one takes its copy
// away.
void KeepUp() {
    if (!g_recovery.open) return;
    const tune::TuneState& t = tune::Tune();
    if (t.saved) {
        if (g_recovery.kept) state::DropCopy();
        g_recovery.kept = false;
        return;
    }
    const uint64_t fingerprint = Fingerprint();
    if (g_recovery.kept && fingerprint == g_recovery.fingerprint) return;
    state::KeepCopy(tune::WholeTuneBytes(), t.file_name);
    g_recovery.kept = true;
    g_recovery.fingerprint = fingerprint;
}

void RecoveryExitHandler() {
    pc::SetIdleHook(nullptr);
    if (!g_recovery.open) return;
    const int code = dos::ExitCode();
    if (code != 0 && code != kBreakCode) return;  // a fault: what is on the disk stays
    bool keep = false;
    if (code == kBreakCode) {
        // A break, a closed terminal or a signal: the tune as it stands.
        KeepUp();
        state::WriteCopyNow();
        keep = g_recovery.kept;
    }
    state::CloseRecovery(keep);
    g_recovery = RecoveryState{};
}

}  // namespace

std::string RecoverQuestion(const state::LeftCopy& c) {
    char when[40];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, c.hour,
                  c.minute);
    const std::size_t notes = tune::EntriesInFile(c.data.size());
    return "Recover the tune not saved on " + std::string(when) + " (" + std::to_string(notes) +
           " notes, " + (c.note.empty() ? std::string("no name") : c.note) + ")? (Y/N)";
}

void ResetRecovery() {
    g_recovery = RecoveryState{};
}

void StartRecovery() {
    std::string error;
    if (!state::OpenRecovery("melodeck", error)) {
        dos::Warn("melodeck: " + error + "; no recovery copy is kept\n");
        return;
    }
    g_recovery.open = true;
    pc::SetIdleHook(KeepUp);
    dos::AddExitHandler(RecoveryExitHandler);
}

bool OfferLeftCopies() {
    if (!g_recovery.open) return false;
    const dosui::InstallBlock& b = dosui::Block();
    for (const state::LeftCopy& copy : state::FindLeftCopies()) {
        // No default: Return must not throw a tune away.
        const bool yes =
            tune::AskYesNo(RecoverQuestion(copy), 1, 1, b.HighlightColour, b.NormalColour, ' ');
        if (!yes) {
            state::RemoveLeftCopy(copy);
            continue;
        }
        if (!tune::TakeTuneBytes(copy.data)) {
            state::RemoveLeftCopy(copy);
            continue;
        }
        tune::Tune().file_name = copy.note;
        // This run's own copy is on the disk before the old one goes.
        KeepUp();
        state::WriteCopyNow();
        state::RemoveLeftCopy(copy);
        return true;
    }
    return false;
}

void WriteRecoveryNow() {
    KeepUp();
    state::WriteCopyNow();
}

}  // namespace piano
