// Undo and redo in the note editor. A step keeps only the entries a command
// changed: the window of the tune it touched as it was and as it became,
// with what points into the tune (markers, block, current note) around it,
// so a Del on a full tune costs a few bytes, not the tune.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tune {

// The history keeps this many steps, or this many bytes, whichever is
// reached first; the oldest steps go.
constexpr std::size_t kHistorySteps = 1000;
constexpr std::size_t kHistoryBytes = 64u << 20;

// A command named `name` is about to run. Nothing is kept until it says
// which entries it may change (WillChangeEntries).
void BeginStep(const std::string& name);
// The entries first .. end - 1 (cut to the tune) may change; the entries
// from end on only move with what the command removes or inserts. Only the
// first call after BeginStep counts.
void WillChangeEntries(uint32_t first, uint32_t end);
// The command has run: a change becomes the newest step (and the steps
// undone before it are gone); no change keeps nothing.
void EndStep();

// Puts the tune back as it was before the newest step, or as it was after
// the step undone last. False when there is none. The name of the step is
// given back.
bool UndoStep(std::string& name);
bool RedoStep(std::string& name);

// Forgets every step.
void ClearHistory();

// What the history holds, for tests and benchmarks.
std::size_t HistorySteps();
std::size_t HistoryBytes();

// The fingerprint (TuneFingerprint) the history stands on; the editor forgets the history
// when the tune it comes back to has another one.
void RememberFingerprint();
bool FingerprintMatches();

}  // namespace tune
