#include "key_table.h"

#include <cstring>

#include "platform/pc/pc.h"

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
    {0x01, {4, 3, 1, As}},     {0x03, {12, 3, 2, Cs}}, {0x04, {16, 3, 2, Ds}},
    {0x06, {24, 3, 2, Fs}},    {0x07, {28, 3, 2, Gs}}, {0x08, {32, 3, 2, As}},
    {0x0A, {40, 3, 3, Cs}},    {0x0B, {44, 3, 3, Ds}}, {0x0D, {52, 3, 3, Fs}},
    {0x0E, {96, 61, 255, 32}}, {0x0F, {5, 5, 1, B}},   {0x10, {9, 5, 2, C}},
    {0x11, {13, 5, 2, D}},     {0x12, {17, 5, 2, E}},  {0x13, {21, 5, 2, F}},
    {0x14, {25, 5, 2, G}},     {0x15, {29, 5, 2, A}},  {0x16, {33, 5, 2, B}},
    {0x17, {37, 5, 3, C}},     {0x18, {41, 5, 3, D}},  {0x19, {45, 5, 3, E}},
    {0x1A, {49, 5, 3, F}},     {0x1B, {53, 5, 3, G}},  {0x1E, {10, 7, 0, Fs}},
    {0x1F, {14, 7, 0, Gs}},    {0x20, {18, 7, 0, As}}, {0x22, {26, 7, 1, Cs}},
    {0x23, {30, 7, 1, Ds}},    {0x25, {38, 7, 1, Fs}}, {0x26, {42, 7, 1, Gs}},
    {0x27, {46, 7, 1, As}},    {0x2B, {9, 9, 0, F}},   {0x2C, {13, 9, 0, G}},
    {0x2D, {17, 9, 0, A}},     {0x2E, {21, 9, 0, B}},  {0x2F, {25, 9, 1, C}},
    {0x30, {29, 9, 1, D}},     {0x31, {33, 9, 1, E}},  {0x32, {37, 9, 1, F}},
    {0x33, {41, 9, 1, G}},     {0x34, {45, 9, 1, A}},  {0x35, {49, 9, 1, B}},
    {0x36, {53, 9, 2, C}},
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
