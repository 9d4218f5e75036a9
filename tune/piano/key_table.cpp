#include "key_table.h"

#include <cstring>

#include "platform/pc/pc.h"
#include "platform/pc/scan_codes.h"

namespace piano {
namespace {

struct ShippedRow {
    uint8_t scan;
    PianoKey key;  // label column, label row, octave offset, pitch
};

// Pitch codes: 1 = C .. 12 = B.
enum : uint8_t { C = 1, Cs, D, Ds, E, F, Fs, G, Gs, A, As, B };

// Laid out for the keyboard on which Esc stands left of 1 and backslash left
// of Z. Backspace is held like a piano key but sounds nothing; its label lies
// off the screen.
constexpr ShippedRow kShipped[] = {
    {pc::kScanEsc, {4, 3, 1, As}},
    {pc::kScan2, {12, 3, 2, Cs}},
    {pc::kScan3, {16, 3, 2, Ds}},
    {pc::kScan5, {24, 3, 2, Fs}},
    {pc::kScan6, {28, 3, 2, Gs}},
    {pc::kScan7, {32, 3, 2, As}},
    {pc::kScan9, {40, 3, 3, Cs}},
    {pc::kScan0, {44, 3, 3, Ds}},
    {pc::kScanEquals, {52, 3, 3, Fs}},
    {pc::kScanBackspace, {96, 61, 255, 32}},
    {pc::kScanTab, {5, 5, 1, B}},
    {pc::kScanQ, {9, 5, 2, C}},
    {pc::kScanW, {13, 5, 2, D}},
    {pc::kScanE, {17, 5, 2, E}},
    {pc::kScanR, {21, 5, 2, F}},
    {pc::kScanT, {25, 5, 2, G}},
    {pc::kScanY, {29, 5, 2, A}},
    {pc::kScanU, {33, 5, 2, B}},
    {pc::kScanI, {37, 5, 3, C}},
    {pc::kScanO, {41, 5, 3, D}},
    {pc::kScanP, {45, 5, 3, E}},
    {pc::kScanLeftBracket, {49, 5, 3, F}},
    {pc::kScanRightBracket, {53, 5, 3, G}},
    {pc::kScanA, {10, 7, 0, Fs}},
    {pc::kScanS, {14, 7, 0, Gs}},
    {pc::kScanD, {18, 7, 0, As}},
    {pc::kScanG, {26, 7, 1, Cs}},
    {pc::kScanH, {30, 7, 1, Ds}},
    {pc::kScanK, {38, 7, 1, Fs}},
    {pc::kScanL, {42, 7, 1, Gs}},
    {pc::kScanSemicolon, {46, 7, 1, As}},
    {pc::kScanBackslash, {9, 9, 0, F}},
    {pc::kScanZ, {13, 9, 0, G}},
    {pc::kScanX, {17, 9, 0, A}},
    {pc::kScanC, {21, 9, 0, B}},
    {pc::kScanV, {25, 9, 1, C}},
    {pc::kScanB, {29, 9, 1, D}},
    {pc::kScanN, {33, 9, 1, E}},
    {pc::kScanM, {37, 9, 1, F}},
    {pc::kScanComma, {41, 9, 1, G}},
    {pc::kScanPeriod, {45, 9, 1, A}},
    {pc::kScanSlash, {49, 9, 1, B}},
    {pc::kScanRightShift, {53, 9, 2, C}},
};

}  // namespace

PianoKey ShippedKeyRow(uint8_t scan) {
    for (const ShippedRow& row : kShipped)
        if (row.scan == scan) return row.key;
    return PianoKey{};
}

void LoadKeyTable() {
    State& s = S();
    for (auto& row : s.key_table) row = PianoKey{};
    for (const ShippedRow& row : kShipped) s.key_table[row.scan] = row.key;
}

bool InKeySet(const uint8_t key_set[32], unsigned code) {
    return code < 256 && (key_set[code >> 3] & (1u << (code & 7))) != 0;
}

void MoveKeyRow(uint8_t own_row, uint16_t scan, uint8_t key_set[32]) {
    if (scan == own_row) return;
    State& s = S();
    // Codes past the table cannot come from the keyboard; the set still
    // follows the setting so the piano key set reads as configured.
    if (scan < kScanCodes) s.key_table[scan] = s.key_table[own_row];
    s.key_table[own_row] = PianoKey{};
    key_set[own_row >> 3] &= static_cast<uint8_t>(~(1u << (own_row & 7)));
    if (scan < 256) key_set[scan >> 3] |= static_cast<uint8_t>(1u << (scan & 7));
}

void DerivePianoKeys(const uint8_t key_set[32]) {
    State& s = S();
    for (int i = 0; i < kScanCodes; ++i)
        s.is_piano_key[i] = InKeySet(key_set, static_cast<unsigned>(i));
}

bool LabelOnScreen(const PianoKey& key) {
    return key.label_row >= 1 && key.label_row <= pc::kRows && key.label_col >= 1 &&
           key.label_col + 2 <= pc::kCols;
}

}  // namespace piano
