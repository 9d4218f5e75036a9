// Sizes of the mastering tool's buffers and tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mastering/script_record.h"

namespace mastering {

constexpr std::size_t kTextAreaSize = 8400;
constexpr std::size_t kCompiledSize = 17222;
constexpr std::size_t kCopyBufferSize = 65519;

constexpr std::size_t kNameSlot = 14;  // 13 characters and the NUL
constexpr std::size_t kMaxName = kNameSlot - 1;
// Longest command line of a program command: the text field keeps its NUL
// after the blank and CR are appended.
constexpr std::size_t kMaxCommandLine = kTextFieldSize - 3;

// Free conventional memory the tool needs before it starts.
constexpr uint32_t kRequiredMemory = 102400;

}  // namespace mastering
