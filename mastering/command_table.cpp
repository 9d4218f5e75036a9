/*
 * Looks up, in a constant table with one byte for each command code, whether a record's text is
 * stored, names a file, or both.
 */
#include "mastering/command_table.h"

#include <array>

#include "sizes.h"

namespace mastering {

namespace {

constexpr uint8_t T = 1;  // text flag
constexpr uint8_t F = 2;  // file flag

// Indexed by command code.
constexpr std::array<uint8_t, kLastCommandCode + 1> kTable = {
    F, F,     F,     F,     F,     F, F,     F, F, F,      //  0- 9
    F, T,     T,     T,     T,     T, T,     T, T, T,      // 10-19
    0, 0,     0,     0,     0,     T, F,     T, T, 0,      // 20-29
    0, T,     T,     T | F, F,     0, T | F, T, T, T | F,  // 30-39
    T, T | F, T,     T,     T,     T, T,     F, F, F,      // 40-49
    F, F,     T | F, F,     T,     F, F,     T, T, 0,      // 50-59
    T, T | F, T,     T,     T | F, T, T,     T, T, T,      // 60-69
    T, T,     0,     T,                                    // 70-73
};

}  // namespace

CommandFlags FlagsOf(int code) {
    // Out of range gives both flags false, just like a 0 entry such as code 29, so the walk must
    // refuse codes above 73 itself before it asks.
    if (code < 0 || code > kLastCommandCode) return {};
    const uint8_t bits = kTable[static_cast<std::size_t>(code)];
    return {(bits & T) != 0, (bits & F) != 0};
}

}  // namespace mastering
