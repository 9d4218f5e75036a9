// MELODECK under key storms: the piano, the recorder, the editor, the file
// dialogs and the merges, with random keys, held keys and breaks. After
// every key the tune must hold together and the screen must show it; the
// saved flag must never hide a change; the program must always come back
// for keys and end when asked to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backends/virtual/vm.h"
#include "storm.h"
#include "tests/support/drive_folder.h"
#include "tests/support/files.h"
#include "tune/core/note_memory.h"
#include "tune/core/tune_data.h"
#include "tune/core/tune_state.h"
#include "tune/program/melodeck_program.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kEsc = 0x01, kY = 0x15, kN = 0x31, kEnd = 0x4F;

// The keys the screens read: piano rows, the command keys, answers, the
// editor's letters and movement keys, modifiers for Alt and Ctrl.
const storm::Bias kBias = [] {
    storm::Bias b;
    b.favoured = {
        0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,  // Q..P
        0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,        // A..L
        0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32,                    // Z..M
        0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,  // 1..0
        0x0C, 0x34, 0x35, 0x29, 0x2B,                                // - . / ` backslash
        0x3B, 0x3C, 0x3D, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44,        // F1-F3, F5-F10
        0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53,  // Home..Del
        0x47, 0x47, 0x47, 0x52, 0x3B, 0x3B,                          // more Home (record), Ins, F1
        0x01, 0x1C, 0x0E, 0x46,                                      // Esc Enter BkSp ScrLk
        0x1D, 0x38, 0x2A,                                            // Ctrl Alt Shift
    };
    b.break_per_mille = 2;
    // Alt Q W E T Y U I O P, A S D G H J K L, Z X C V B N M; Ctrl with the
    // arrows, End, PgDn, Home, PgUp; Alt F1-F10 and Ctrl F1-F10 pass by too.
    b.extended = {0x10, 0x11, 0x12, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                  0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32,
                  0x73, 0x74, 0x75, 0x76, 0x77, 0x84, 0x5E, 0x63, 0x68, 0x71};
    b.extended_percent = 15;
    return b;
}();

struct Entries {
    std::vector<tune::MuzNote> notes;  // without marker entries
};

bool Same(const tune::MuzNote& a, const tune::MuzNote& b) {
    return a.octave == b.octave && a.pitch_staccato == b.pitch_staccato && a.duration == b.duration;
}

// The tune's notes and rests in memory, marker entries left out.
Entries TuneEntries() {
    Entries out;
    const tune::TuneState& t = tune::Tune();
    for (uint32_t i = 0; i < t.NoteCount; ++i) {
        const tune::MuzNote& e = tune::EntryAt(static_cast<uint16_t>(i));
        if (!tune::IsMarkerEntry(e)) out.notes.push_back(e);
    }
    return out;
}

// A MUZ file's notes and rests, read by its layout: 20 bytes of markers,
// 16 of FileInfo, then 4-byte entries.
Entries FileEntries(const std::string& path) {
    Entries out;
    const std::vector<uint8_t> bytes = test_support::ReadBytes(path);
    for (std::size_t at = 36; at + 4 <= bytes.size(); at += 4) {
        tune::MuzNote e;
        e.octave = bytes[at];
        e.pitch_staccato = bytes[at + 1];
        e.duration = static_cast<uint16_t>(bytes[at + 2] | bytes[at + 3] << 8);
        if (!tune::IsMarkerEntry(e)) out.notes.push_back(e);
    }
    return out;
}

bool Contains(const Entries& file, const Entries& tune) {
    if (tune.notes.empty()) return true;
    if (tune.notes.size() > file.notes.size()) return false;
    return std::search(file.notes.begin(), file.notes.end(), tune.notes.begin(), tune.notes.end(),
                       Same) != file.notes.end();
}

std::string TuneHoldsTogether() {
    const tune::TuneState& t = tune::Tune();
    if (t.NoteCount > tune::Capacity())
        return "note count " + std::to_string(t.NoteCount) + " above the capacity " +
               std::to_string(tune::Capacity());
    for (int m = 0; m < 10; ++m) {
        const uint16_t pos = t.markers.pos[m];
        if (pos == tune::kMarkerUnset) continue;
        if (pos >= t.NoteCount) return "marker " + std::to_string(m) + " beyond the tune";
        const tune::MuzNote& e = tune::EntryAt(pos);
        if (!tune::IsMarkerEntry(e) || e.octave != '0' + m)
            return "marker " + std::to_string(m) + " at " + std::to_string(pos) +
                   " is not its marker entry";
    }
    const int n = t.NoteCount;
    if (t.block_begin < -1 || t.block_begin > n || t.block_end < -1 || t.block_end > n)
        return "block " + std::to_string(t.block_begin) + ".." + std::to_string(t.block_end) +
               " outside -1.." + std::to_string(n);
    if (t.current_note > t.NoteCount) return "current note beyond the tune";
    return "";
}

// A saved tune is on disk: its notes stand, in order, in one of the tune
// files of the drive (an append puts them after others).
std::string SavedTuneIsOnDisk(const std::string& drive) {
    if (!tune::Tune().saved) return "";
    const Entries in_memory = TuneEntries();
    if (in_memory.notes.empty()) return "";
    std::error_code ec;
    for (const auto& f : fs::recursive_directory_iterator(drive, ec))
        if (f.is_regular_file() && Contains(FileEntries(f.path().string()), in_memory)) return "";
    return "the tune counts as saved but no file holds its " +
           std::to_string(in_memory.notes.size()) + " notes";
}

// ---- the grid, read off the screen ----------------------------------------------

std::string ScreenAt(int row, int col, int width) {
    std::string out;
    for (int c = col; c < col + width; ++c) out += static_cast<char>(vm::CharAt(row, c));
    return out;
}

std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

// The row labels at the right: top + 10, top + 20, ... when the grid is up.
bool GridTop(int& top) {
    const std::string first = Trim(ScreenAt(3, 72, 5));
    if (first.empty() || first.find_first_not_of("0123456789") != std::string::npos) return false;
    const int label = std::atoi(first.c_str());
    for (int r = 1; r < 6; ++r)
        if (Trim(ScreenAt(3 + 3 * r, 72, 5)) != std::to_string(label + 10 * r)) return false;
    top = label - 10;
    return top >= 0 && top % 60 == 0;
}

std::string ExpectedFirstRow(const tune::MuzNote& e) {
    static const char* kNames = " C C#D D#E F F#G G#A A#B RR";
    const int pitch = tune::Pitch(e);
    if (tune::IsMarkerEntry(e)) return "MARKER";
    if (tune::IsRest(e)) return "Rest  ";
    const std::string name =
        pitch >= 1 && pitch <= 13 ? std::string(kNames + 2 * pitch - 1, 2) : "X ";
    char octave[8];
    std::snprintf(octave, sizeof octave, "%2u", e.octave);
    return name + " " + octave + " ";
}

int g_grid_checks = 0;

// The grid shows the notes in memory at the cells the layout gives: cell k
// at row 3 x (k div 10) + 3, column 7 x (k mod 10) + 2.
std::string GridShowsTheTune() {
    int top = 0;
    // Only at the command loop: row 1 is free, the labels are up.
    if (!Trim(ScreenAt(1, 1, 80)).empty() || !GridTop(top)) return "";
    ++g_grid_checks;
    const tune::TuneState& t = tune::Tune();
    for (int k = 0; k < 60; ++k) {
        const int row = 3 * (k / 10) + 3, col = 7 * (k % 10) + 2;
        const std::string first = ScreenAt(row, col, 6), second = ScreenAt(row + 1, col, 6);
        const int index = top + k;
        const std::string where = "cell " + std::to_string(k) + " (note " + std::to_string(index) +
                                  ") shows \"" + first + "\"/\"" + second + "\"";
        if (index >= t.NoteCount) {
            if (first != "      " || second != "      ") return where + " past the tune's end";
            continue;
        }
        const tune::MuzNote& e = tune::EntryAt(static_cast<uint16_t>(index));
        if (first != ExpectedFirstRow(e)) return where + ", not " + ExpectedFirstRow(e);
        if (tune::IsMarkerEntry(e)) {
            if (second[2] != static_cast<char>(e.octave)) return where + ": wrong marker digit";
            continue;
        }
        if (Trim(second.substr(1)) != std::to_string(e.duration))
            return where + ", duration " + std::to_string(e.duration);
        if (!tune::IsRest(e) && tune::Staccato(e) <= 9 && second[0] != '0' + tune::Staccato(e))
            return where + ", staccato " + std::to_string(tune::Staccato(e));
    }
    return "";
}

// ---- one storm ------------------------------------------------------------------

std::string Storm(const storm::Keys& keys) {
    test_support::TempDir place("melodeck-storm");
    const std::string drive = place.Folder("drive");
    test_support::DriveFolder drives("melodeck-storm-cwd", place.path());
    drives.Map("C=" + drive);
    // One page of note memory, so the memory-full edge comes within reach.
    setenv("DOS_MEMORY", "20000", 1);
    storm::Watchdog dog(120, "melodeck storm stopped reading keys");
    vm::Start(melodeck::MelodeckProgram);
    std::string failure;
    std::size_t step = 0;
    int runs = 1;
    for (; step < keys.size() && failure.empty(); ++step) {
        storm::Send(keys[step]);
        vm::Run();
        if (vm::Ended()) {
            // Quit or broken off: the user starts it again, in the same folder.
            if (vm::ExitCode() != 0 && vm::ExitCode() != 255)
                failure = "ended with exit code " + std::to_string(vm::ExitCode());
            vm::Stop();
            vm::Start(melodeck::MelodeckProgram);
            ++runs;
            continue;
        }
        failure = TuneHoldsTogether();
        if (failure.empty()) failure = SavedTuneIsOnDisk(drive);
        if (failure.empty()) failure = GridShowsTheTune();
    }
    // Back to the piano and out: a changed tune must be offered for saving.
    for (int round = 0; failure.empty() && round < 8 && !vm::Ended(); ++round) {
        // Esc leaves the editor, dialogs and the chooser; N answers a
        // yes/no question that Esc does not.
        for (uint8_t scan : {kEsc, kEsc, kN, kEsc}) {
            vm::Tap(scan);
            vm::Wait(50);
        }
        vm::Run();
        const bool unsaved = !tune::Tune().saved;
        vm::Tap(kEnd);
        vm::Wait(50);
        vm::Run();
        if (vm::RowText(1).find("Really quit?") == std::string::npos) continue;
        vm::Tap(kY);
        vm::Wait(50);
        vm::Run();
        if (unsaved && !vm::Ended() &&
            vm::RowText(1).find("Save current tune?") == std::string::npos)
            failure = "quitting an unsaved tune did not offer the save";
        if (unsaved && vm::Ended()) failure = "quitting an unsaved tune did not offer the save";
        vm::Tap(kN);
        vm::Wait(50);
        vm::Run();
    }
    if (std::getenv("STORM_VERBOSE"))
        std::printf("storm: %zu of %zu events, %d runs, %d grid checks, %u notes\n", step,
                    keys.size(), runs, g_grid_checks, tune::Tune().NoteCount);
    if (failure.empty() && !vm::Ended()) {
        failure = "End and Y did not end the program";
        if (std::getenv("STORM_VERBOSE")) std::printf("%s\n", vm::ScreenText().c_str());
    }
    if (failure.empty() && vm::ExitCode() != 0 && vm::ExitCode() != 255)
        failure = "ended with exit code " + std::to_string(vm::ExitCode());
    vm::Stop();
    unsetenv("DOS_MEMORY");
    // Nothing is written outside the drive folder.
    for (const auto& e : fs::directory_iterator(place.path())) {
        const std::string name = e.path().filename().string();
        if (failure.empty() && name != "drive" && e.path().string() != drives.path())
            failure = "wrote " + name + " outside the drive folder";
    }
    for (const auto& e : fs::directory_iterator(drives.path()))
        if (failure.empty())
            failure = "wrote " + e.path().filename().string() + " in the start folder";
    if (!failure.empty() && step <= keys.size())
        return "after event " + std::to_string(step) + ": " + failure;
    return failure;
}

TEST(MelodeckStorm, EveryInvariantHoldsUnderRandomKeys) {
    const std::size_t sent =
        storm::RunStorms("melodeck", storm::Seeds(6), storm::KeysPerSeed(3000), kBias, Storm);
    std::printf("melodeck storm: %zu key events\n", sent);
}

}  // namespace
