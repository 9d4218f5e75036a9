// Reading a named file whole, for the show file tools: only regular files,
// and only up to a size, checked before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace showfiles {

// False with a message naming the file when it is not a regular file, is
// larger than limit or cannot be read.
bool ReadFileUpTo(const std::string& path, std::size_t limit, std::vector<uint8_t>& bytes,
                  std::string& error);

// Reads count bytes at offset; false with a message when it cannot.
bool ReadFileAt(const std::string& path, uint64_t offset, std::size_t count,
                std::vector<uint8_t>& bytes, std::string& error);

// The size of a regular file; false with a message for anything else.
bool RegularFileSize(const std::string& path, uint64_t& size, std::string& error);

}  // namespace showfiles
