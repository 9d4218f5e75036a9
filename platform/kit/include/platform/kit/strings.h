// The kit's string unit: file-name extensions and upper-casing, on the
// length-prefixed texts of the DOS programs (held here in std::string).
#pragma once

#include <string>

namespace kit {

// Puts a three-letter extension on a DOS name. The last "." counts only when
// no "\" follows it (else it belongs to a directory name): the name keeps
// everything up to that dot and gets the extension; otherwise "." and the
// extension are appended. "SONG.TXT" -> "SONG.MUZ", "..\SONG" -> "..\SONG.MUZ".
std::string SetExtension(const std::string& name, const std::string& extension);

// ASCII letters to capitals; every other byte stays.
char UpCase(char c);
std::string UpperCase(std::string text);

// The text without blanks at either end.
std::string TrimBlanks(const std::string& text);

}  // namespace kit
