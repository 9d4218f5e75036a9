#include "private/names.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace dos::internal {
namespace {

// Characters DOS refuses in a name, besides control characters.
constexpr std::array<bool, 256> kBadNameChars = [] {
    std::array<bool, 256> bad{};
    for (int c = 0; c < 0x20; ++c) bad[c] = true;
    for (unsigned char c : std::string_view(" \"*+,/:;<=>?[\\]|")) bad[c] = true;
    return bad;
}();

bool IsBadNameChar(unsigned char c) {
    return kBadNameChars[c];
}

bool IsWildcard(unsigned char c) {
    return c == '*' || c == '?';
}

// The bytes [from, to) of text: letters are checked as they stand, since
// upper-casing turns no bad character into a good one or back.
bool FieldOk(const std::string& text, std::size_t from, std::size_t to, bool allow_wildcards) {
    for (std::size_t i = from; i < to; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (allow_wildcards && IsWildcard(c)) continue;
        if (IsBadNameChar(c)) return false;
    }
    return true;
}

void AppendUpper(std::string& out, const std::string& text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        out += c;
    }
}

}  // namespace

std::string Upper(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Both below are asked for every name of every path, so they work on the
// text as it stands instead of on upper-cased copies.
bool NormalizeComponent(const std::string& typed, bool allow_wildcards, std::string& name83) {
    if (typed == "." || typed == "..") {
        name83 = typed;
        return true;
    }
    const std::size_t dot = typed.find('.');
    const std::size_t name_end = dot == std::string::npos ? typed.size() : dot;
    const std::size_t ext_start = dot == std::string::npos ? typed.size() : dot + 1;
    if (ext_start < typed.size() && typed.find('.', ext_start) != std::string::npos) return false;
    if (name_end == 0) return false;
    if (!FieldOk(typed, 0, name_end, allow_wildcards) ||
        !FieldOk(typed, ext_start, typed.size(), allow_wildcards))
        return false;
    // DOS cuts overlong fields rather than refusing them.
    const std::size_t ext_size = std::min<std::size_t>(typed.size() - ext_start, 3);
    name83.clear();
    AppendUpper(name83, typed, 0, std::min<std::size_t>(name_end, 8));
    if (ext_size > 0) {
        name83 += '.';
        AppendUpper(name83, typed, ext_start, ext_size);
    }
    return true;
}

bool IsVisibleHostName(const std::string& host_name) {
    if (host_name == "." || host_name == "..") return false;
    const std::size_t dot = host_name.find('.');
    const std::size_t name_end = dot == std::string::npos ? host_name.size() : dot;
    if (name_end == 0 || name_end > 8) return false;
    if (dot != std::string::npos) {
        const std::size_t ext_size = host_name.size() - dot - 1;
        if (ext_size == 0 || ext_size > 3 || host_name.find('.', dot + 1) != std::string::npos)
            return false;
        if (!FieldOk(host_name, dot + 1, host_name.size(), false)) return false;
    }
    return FieldOk(host_name, 0, name_end, false);
}

bool IsNullDevice(const std::string& name83) {
    return name83 == "NUL" || name83.rfind("NUL.", 0) == 0;
}

}  // namespace dos::internal
