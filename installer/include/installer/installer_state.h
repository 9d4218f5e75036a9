// MDSETUP's state for one run: the target file, the piece of it in the
// buffer, where the notice was found, the settings as read and answered,
// and the byte the keyboard hook shares with the key capture.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace installer {

constexpr std::size_t kPieceSize = 32768;
constexpr uint32_t kSecondPassStart = 16384;
// A match this close to the piece's end is looked for again, shifted.
constexpr std::size_t kMinBytesAfterMatch = 256;
constexpr uint8_t kNormalColour = 0x07;
constexpr uint8_t kHighlightColour = 0x70;
constexpr uint8_t kNoScan = 0xFF;
constexpr const char* kDefaultTarget = "MELODECK.EXE";

// The four fields MDSETUP edits.
struct Settings {
    uint8_t monochrome = 0;
    uint16_t quarter_note_length = 0;
    uint16_t key_left_of_one = 0;
    uint16_t key_left_of_z = 0;
};

struct State {
    std::string target_name = kDefaultTarget;
    bool found = false;  // the target is open
    dos::Handle file = -1;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kPieceSize);
    uint32_t piece_position = 0;
    uint16_t bytes_read = 0;
    uint16_t match_index = 0;
    uint16_t read_error = 0;  // DOS code of a failed read during the search
    std::array<uint8_t, 6> version_read{};
    Settings settings;
};

State& S();
// A fresh state (closes a target left open). For tests and for each run.
void ResetState();
// Closes the target when it is open.
void CloseTarget();

// Written by the keyboard hook at interrupt time, read and reset by
// CaptureKey; one byte, so no lock.
extern std::atomic<uint8_t> g_last_scan;

}  // namespace installer
