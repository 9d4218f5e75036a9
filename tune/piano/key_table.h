// The piano drawn on the PC keyboard: which scan codes play which note and
// where their key label sits on the main screen.
#pragma once

#include <cstdint>

#include "piano_state.h"
#include "platform/pc/scan_codes.h"

namespace piano {

// Scan codes the piano handles by name.
enum : uint8_t {
    kScanEscRow = pc::kScanEsc,              // the key left of 1 on the old keyboard
    kScanBackslashRow = pc::kScanBackslash,  // the key left of Z on the old keyboard
};

// The shipped row of a scan code (all zero for codes that are no piano key).
PianoKey ShippedKeyRow(uint8_t scan);

// Loads the shipped table into the piano state.
void LoadKeyTable();

// An extra-key setting: the row of `own_row` moves to `scan`, and the
// piano key set `key_set` (bit n mod 8 of byte n div 8) follows. Nothing
// happens when the setting names the row itself.
void MoveKeyRow(uint8_t own_row, uint16_t scan, uint8_t key_set[32]);

// is-piano-key[i] for i = 0..127 from the key set.
void DerivePianoKeys(const uint8_t key_set[32]);

bool InKeySet(const uint8_t key_set[32], unsigned code);

// True when the label cells of a row lie on the screen (Backspace's do not).
bool LabelOnScreen(const PianoKey& key);

}  // namespace piano
