// The mastering routine: show directories, compiled scripts, the show
// library, the copies, and one further disk per disk-change script.
#pragma once

#include <string>

#include "reporters.h"

namespace mastering {

// current_drive is the letter of the drive that was current at start-up:
// nothing but compiled scripts and libraries is copied onto it.
// Returns 0 when every disk is complete, -1 after an abort reporter ran.
int MasterShow(const std::string& script, char drive, bool hide, bool hard_disk,
               const Reporters& report, const std::string& opening_screen, char current_drive);

}  // namespace mastering
