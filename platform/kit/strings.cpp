/*
 * Small helpers for byte strings that swap a file name's extension, capitalise ASCII letters and
 * strip outer blanks, each returning a new value.
 */
#include "platform/kit/strings.h"

namespace kit {

std::string SetExtension(const std::string& name, const std::string& extension) {
    std::string::size_type dot = name.rfind('.');
    // Both separators end a directory name, as they do for the DOS layer.
    if (dot != std::string::npos && name.find_first_of("\\/", dot) == std::string::npos) {
        // Keeps the dot itself, so the extension is passed without one: "A.B.C" with "MUZ" gives
        // "A.B.MUZ".
        return name.substr(0, dot + 1) + extension;
    }
    return name + "." + extension;
}

char UpCase(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string text) {
    for (char& c : text) c = UpCase(c);
    return text;
}

std::string TrimBlanks(const std::string& text) {
    std::string::size_type first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    std::string::size_type last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace kit
