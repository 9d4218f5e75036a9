// The tune editor on the virtual PC: MELODECK started to its main screen
// with a tune put straight into note memory, F1 pressed, keys typed, and the
// grid read back off the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backends/virtual/vm.h"
#include "platform/pc/scan_codes.h"
#include "tune/core/tests/muz_note_compare.h"
#include "tune/core/tune_data.h"

namespace editor_test {

enum : uint8_t {
    kScanEsc = pc::kScanEsc,
    kScanSpace = pc::kScanSpace,
    kScanEnter = pc::kScanEnter,
    kScanY = pc::kScanY,
    kScanN = pc::kScanN,
    kF1 = pc::kScanF1,
    kF2 = pc::kScanF2,
    kF3 = pc::kScanF3,
    kF7 = pc::kScanF7,
    kF8 = pc::kScanF8,
    kF9 = pc::kScanF9,
    kF10 = pc::kScanF10,
    kHome = pc::kScanHome,
    kUp = pc::kScanUp,
    kPgUp = pc::kScanPgUp,
    kLeft = pc::kScanLeft,
    kRight = pc::kScanRight,
    kEnd = pc::kScanEnd,
    kDown = pc::kScanDown,
    kPgDn = pc::kScanPgDn,
    kIns = pc::kScanIns,
    kDel = pc::kScanDel,
    kCtrlLeft = pc::kKeyCtrlLeft,
    kCtrlRight = pc::kKeyCtrlRight,
    kCtrlEnd = pc::kKeyCtrlEnd,
    kCtrlPgDn = pc::kKeyCtrlPgDn,
    kCtrlHome = pc::kKeyCtrlHome,
    kCtrlPgUp = pc::kKeyCtrlPgUp,
};

constexpr uint8_t kNormal = 0x1E, kHighlight = 0x71, kHidden = 0x11;

// Entry i of a test tune: all different, ordinary notes only.
tune::MuzNote Distinct(uint32_t i);
std::vector<tune::MuzNote> DistinctRun(uint32_t n);

class Editor : public ::testing::Test {
   public:
    void SetUp() override;
    void TearDown() override;
    // MELODECK at its main screen with this tune in memory, the tune saved.
    void StartWith(const std::vector<tune::MuzNote>& notes,
                   const std::vector<std::string>& args = {});
    // ... and F1: the editor shows the grid.
    void EditWith(const std::vector<tune::MuzNote>& notes);

    // Keys, each followed by running the program until it waits again.
    static void Key(uint8_t scan);               // an extended key (no character)
    static void Chars(const std::string& text);  // character keys
    static void Esc();

    // The two rows of cell k (0..59) as CP437 text, "row1|row2".
    static std::string Cell(int k);
    static uint8_t CellAttr(int k, int row);  // row 0 or 1, the first column
    // The cell whose both rows are lit (the highlight), or -1; more than one: -2.
    static int HighlightCell();
    static std::string Text(int row, int col, int n);
    static std::string StatusText();

    static std::vector<tune::MuzNote> Notes();
    static uint16_t Current();
};

}  // namespace editor_test
