// Show scripts (.PRO) from a readable description, for fixtures and for
// users who want a script without the editor.
//
// One record per line; blank lines and lines starting with # are ignored.
//   <code> '<text>' [params=<36 hex digits>]   an ordinary record
//   skip ['<text>']                             a skipped record (first byte 0xFE)
//   end                                         the end record
//   raw <hex digits>                            bytes as they stand (any length)
// Texts take \\, \' and \xHH escapes; 24 characters leave no NUL in the
// field. Without params= the block holds the bytes index*18+1.. (mod 256),
// all different, with the command code in its byte 13.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace showfiles {

// False with a message naming the line for a description it cannot read.
bool BuildScript(const std::string& description, std::vector<uint8_t>& script, std::string& error);

// The default parameter block of the record at that 0-based position.
std::vector<uint8_t> DefaultParams(std::size_t index, uint8_t code);

}  // namespace showfiles
