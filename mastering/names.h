// Name and text helpers of the mastering tool.
#pragma once

#include <string>

namespace mastering {

// Upper-cases a to z only, as the tool always has.
std::string UpperAz(std::string text);
bool Contains(const std::string& text, const char* part);
// True for a bare file name in the current directory: 1 to 13 characters,
// no drive, no directory part, no "..", no wildcard, no control character.
// Names in a show script come from outside and must stay where they belong.
bool IsPlainName(const std::string& name);
// True for a pattern of the same kind, where wildcards are allowed.
bool IsPlainPattern(const std::string& pattern);
// The name up to its first "." (the whole name when it has none).
std::string BaseName(const std::string& name);
// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace mastering
