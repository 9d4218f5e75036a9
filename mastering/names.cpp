/*
 * Folds case, checks names and builds formatted strings without shared state; IsPlainName and
 * IsPlainPattern both rest on PlainCharacters and differ only in whether * and ? pass.
 */
#include "names.h"

#include <cstdarg>
#include <cstdio>

#include "sizes.h"

namespace mastering {

std::string UpperAz(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

namespace {

bool PlainCharacters(const std::string& name, bool wildcards) {
    if (name.empty() || name.size() > kMaxName) return false;
    // A lone dot is the current directory; two dots are refused anywhere in the name, so A..B
    // fails too.
    if (name == "." || Contains(name, "..")) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == ':' || c == '\\' || c == '/') return false;
        if (!wildcards && (c == '*' || c == '?')) return false;
    }
    return true;
}

}  // namespace

bool IsPlainName(const std::string& name) {
    return PlainCharacters(name, false);
}

bool IsPlainPattern(const std::string& pattern) {
    return PlainCharacters(pattern, true);
}

std::string BaseName(const std::string& name) {
    return name.substr(0, name.find('.'));
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring call uses up its argument list, so it gets a copy and args stays fresh for the
    // writing call. A negative or zero size gives an empty string.
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

}  // namespace mastering
