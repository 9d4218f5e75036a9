// Running MELODECK on the virtual PC, and reading back its tune.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backends/virtual/vm.h"
#include "platform/pc/scan_codes.h"

namespace piano_test {

// Scan codes of the keys the tests play.
enum : uint8_t {
    kQ = pc::kScanQ,
    kW = pc::kScanW,
    kE = pc::kScanE,
    kY = pc::kScanY,
    kN = pc::kScanN,
    kV = pc::kScanV,
    kSpace = pc::kScanSpace,
    kEnter = pc::kScanEnter,
    kAlt = pc::kScanAlt,
    kBackspace = pc::kScanBackspace,
    kBackquote = pc::kScanBackquote,
    kEsc = pc::kScanEsc,
    kScrollLock = pc::kScanScrollLock,
    kHome = pc::kScanHome,
    kUp = pc::kScanUp,
    kEnd = pc::kScanEnd,
    kDown = pc::kScanDown,
    kIns = pc::kScanIns,
    kDel = pc::kScanDel,
    kF1 = pc::kScanF1,
    kF2 = pc::kScanF2,
    kF3 = pc::kScanF3,
    kF4 = pc::kScanF4,
    kF5 = pc::kScanF5,
    kF6 = pc::kScanF6,
};

// Pitch codes.
enum : uint8_t { C = 1, Cs, D, Ds, E, F, Fs, G, Gs, A, As, B, kRest };

// The equal-tempered pitch, worked out independently of the program's tables.
inline uint32_t Hz(int octave, int pitch) {
    return static_cast<uint32_t>(
        std::lround(440.0 * std::pow(2.0, (octave - 3) + (pitch - 10) / 12.0)));
}

struct Entry {
    uint8_t octave;
    uint8_t pitch_byte;
    uint16_t duration;
    bool operator==(const Entry&) const = default;
};
inline Entry Note(int octave, int pitch, int ms) {
    return {static_cast<uint8_t>(octave), static_cast<uint8_t>(pitch << 4),
            static_cast<uint16_t>(ms)};
}
inline Entry Rest(int ms) {
    return {1, 0xD0, static_cast<uint16_t>(ms)};
}
void PrintTo(const Entry& e, std::ostream* os);

// The tune in memory, entries 0 .. NoteCount - 1.
std::vector<Entry> Tune();
bool SavedFlag();
std::string CurrentFileName();
uint8_t CurrentOctave();

// Colours as shipped and after "/BW".
constexpr uint8_t kNormal = 0x1E, kHighlight = 0x71, kSecondary = 0x17;
constexpr uint8_t kMonoNormal = 0x0F, kMonoHighlight = 0x70;

class Piano : public ::testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the program; the title screen waits for its key.
    void StartAtTitle(const std::vector<std::string>& args = {}, bool restore_block = true);
    // Starts it and goes past the title screen to the main screen.
    // restore_block false keeps changes a test made to the installation block.
    void StartAtMain(const std::vector<std::string>& args = {}, bool restore_block = true);
    // The row's bytes (code page 437), so columns are string positions.
    static std::string Row(int row);
    // Row 1 without trailing blanks.
    static std::string StatusText();
    // A keystroke that comes with no make code (an Alt combination).
    static void AltKey(uint8_t scan);
};

// The installation block's 88 bytes, to change them for one test, and back
// to what the program shipped with (as a fresh run finds them).
uint8_t* InstallBlock();
void RestoreInstallBlock();

}  // namespace piano_test
