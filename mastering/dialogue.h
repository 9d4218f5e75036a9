// Diskwright's front end: start-up checks, the questions, the confirmation,
// the start batch file, and the reporters handed to the mastering routine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reporters.h"

namespace mastering {

struct Dialogue {
    std::string saved_place;  // "C:\DIR" as DOS reports it
    std::string drive_list;   // letters that exist, ascending
    char last_floppy = 0;     // 0 when no floppy drive is fitted
};

Dialogue& DialogueState();
void ResetDialogue();

// Fills the drive list from the equipment word and by probing.
void BuildDriveList();

// Answer forms after a pass through the questions.
std::string ScriptNameDefault(std::string name);
std::string BatchNameDefault(std::string name);
std::string OpeningScreenDefault(std::string name);

// The reporters this front end passes to the mastering routine.
Reporters DialogueReporters();

// The whole program; returns the exit status (255 after an abort, 1 after
// a completed run).
int DiskwrightMain(const std::vector<std::string>& args);

}  // namespace mastering
