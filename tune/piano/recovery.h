// The recovery copy: while the tune differs from what was last saved or
// loaded, a copy of it is kept in the user's state folder, so that a crash,
// a break, a closed terminal or a power cut costs at most the last second.
// A later start offers a copy its run left behind.
#pragma once

#include <string>

#include "platform/state/recovery.h"

namespace piano {

// Back to the start value: no copy open.
void ResetRecovery();
// This run's copy: opened, kept up while the program waits for keys, and
// put away by its exit handler (gone after a normal end, kept after a break).
void StartRecovery();
// After the title screen: each copy a run left, newest first, until one is
// taken. True when the tune was replaced by one (then unsaved).
bool OfferLeftCopies();
// The copy on the disk now: before a question after which the program may
// be gone.
void WriteRecoveryNow();

// "Recover the tune not saved on <date time> (<n> notes, <name>)? (Y/N)"
std::string RecoverQuestion(const state::LeftCopy& copy);

}  // namespace piano
