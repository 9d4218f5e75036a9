// One editing session as a user has it, the same in every terminal: record
// a few notes, F1, edit them (W, R, Del, Ins), play with F10, save with F2
// under a new name, quit. The terminal is reached through three calls.
#pragma once

#include <functional>
#include <string>

namespace melodeck_e2e {

struct Terminal {
    // Sends one key: "Home", "F1", "Right", "Delete", "Insert", "Escape",
    // "Return", "End", "F2", "F10" or a character.
    std::function<void(const std::string& key)> key;
    // Plays a piano key for about ms milliseconds.
    std::function<void(const std::string& key, int ms)> hold;
    // The screen with SGR colour codes.
    std::function<std::string()> screen;
    std::string dir;  // the program's folder, where it saves and writes its WAV
};

// Runs the session from the main screen to the program's end, checking
// each step with gtest assertions; the caller then checks the exit code.
void RunEditingSession(const Terminal& t);

}  // namespace melodeck_e2e
