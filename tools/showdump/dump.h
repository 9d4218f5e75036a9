// Readable listings of the files a show disk holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace showfiles {

enum class Kind { kScript, kCompiled, kList, kLibrary, kUnknown };

// By extension: .PRO, .PR2, .FOF, .SLB (any case).
Kind KindOf(const std::string& name);

// Each returns the listing; ok turns false when the file is malformed (the
// listing then says where).
std::string DumpScript(const std::vector<uint8_t>& bytes, bool& ok);
std::string DumpCompiled(const std::vector<uint8_t>& bytes, bool& ok);
std::string DumpList(const std::vector<uint8_t>& bytes, bool& ok);
std::string DumpLibrary(const std::vector<uint8_t>& bytes, bool& ok);
// A library from its first bytes (at least its offset table, when that fits
// kMaxLibraryTable) and its length: the members themselves are not needed.
std::string DumpLibraryTable(const std::vector<uint8_t>& head, uint64_t file_size, bool& ok);
// The longest offset table a library can have: 16-bit file numbers.
constexpr std::size_t kMaxLibraryTable = (0xFFFEu + 2) * 4;

// Texts with control and non-ASCII characters as \xHH.
std::string Escape(const std::string& text);

}  // namespace showfiles
