// Reading an input file whole, with a bound: a name of a device that never
// ends (/dev/zero) or a file far larger than any the format can hold is
// refused with its size instead of filling the memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Reads a plain file, or standard input for "-" and /dev/stdin, of at most
// max_bytes. False with a message otherwise (`what` names the kind of file
// in it: "a MIDI file").
bool ReadInputFile(const std::string& path, uint64_t max_bytes, const std::string& what,
                   std::vector<uint8_t>& out, std::string& error);

}  // namespace host
