// The record layouts of show scripts (.PRO) and compiled scripts (.PR2), as
// the mastering tool reads and writes them and showdump lists them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mastering {

// A script record: its text, NUL-padded, then its parameter block.
constexpr std::size_t kScriptRecordSize = 42;
constexpr std::size_t kTextFieldSize = 24;
constexpr std::size_t kParamBlockSize = 18;
constexpr std::size_t kCodeInRecord = 37;  // byte 13 of the parameter block
constexpr std::size_t kCodeInParams = 13;
// A compiled record: a 4-byte text offset, then the parameter block.
constexpr std::size_t kCompiledRecordSize = 22;

constexpr uint8_t kEndRecordMark = 0xFF;
constexpr uint8_t kSkippedRecordMark = 0xFE;
constexpr int kLastCommandCode = 73;

// The walk reads a script whole into a buffer of this size (401 records);
// a longer script is refused.
constexpr std::size_t kScriptBufferSize = 16842;

}  // namespace mastering
